// The main videos that item pages name, read from small pages of our own, one form a case.
#include "pages/main_videos.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kelvrane {
namespace {

// Runs small page texts through the search for main videos, then checks two helpers: one takes a
// file name from an address, the other judges whether an answer's body is a video. The page rows
// carry their input and the full expected result, and go through one loop that calls MainVideosOf
// with a fixed scheme. Both result lists are compared whole, so an extra, missing or reordered
// entry fails just as a wrong one does. The helpers have tables of their own and share no state
// with the page rows.
struct VideoCase {
  // Printed when a row fails; it has no part in the check.
  const char* what;
  std::string page;
  // Expected after the scheme is added, JSON slashes are unescaped and &amp; is decoded, in page
  // order.
  std::vector<Text> addresses;
  // Empty by default so that most rows can leave it out. The loop still compares it, so such a row
  // also demands that no id is reported.
  std::vector<Text> idsWithoutAddress = {};
};

// A video counts once however often the page names it. Video 50005 stands in an element under p/2
// and in JSON under p/1 with the ending .MP4; the row expects the p/2 address alone, which is also
// the first in the text. The unrelated 50009 follows as a second entry.
TEST(MainVideosTest, EveryFormOnceInPageOrder) {
  // Where a value ends matters as much as where it starts. In the last row a quote closes 60005
  // and 60006, so both stay, while the unquoted text from 60007 on runs to the end of the page and
  // gives neither 60007 nor 60008.
  const std::vector<VideoCase> cases = {
      {"protocol-relative address in a script takes the item's scheme",
       "<script>var v='//cloud.video.taobao.com/play/u/77/p/1/e/6/t/1/50001.mp4';</script>",
       {"https://cloud.video.taobao.com/play/u/77/p/1/e/6/t/1/50001.mp4"}},
      {"https address in a video element",
       "<video class=\"lib-video\" src=\"https://cloud.video.taobao.com/play/u/77/p/2/e/6/t/1/"
       "50002.mp4\" poster=\"//img.alicdn.com/a.jpg\"></video>",
       {"https://cloud.video.taobao.com/play/u/77/p/2/e/6/t/1/50002.mp4"}},
      {"JSON videoUrl with escaped slashes next to its videoId",
       "<script>var d={\"videoId\":\"50003\",\"videoUrl\":\"https:\\/\\/cloud.video.taobao.com"
       "\\/play\\/u\\/77\\/p\\/1\\/e\\/6\\/t\\/1\\/50003.mp4\"};</script>",
       {"https://cloud.video.taobao.com/play/u/77/p/1/e/6/t/1/50003.mp4"}},
      {"JSON videoUrl on another host",
       "{\"videoId\":50008,\"videoUrl\":\"https://v.example.test/v/50008.mp4\"}",
       {"https://v.example.test/v/50008.mp4"}},
      {"two qualities inside videoUrls are one video",
       "{\"videoId\":\"50004\",\"videoUrls\":{\"hd\":\"//v.example.test/p/2/50004.mp4\","
       "\"ld\":\"//v.example.test/p/1/50004.mp4\"}}",
       {"https://v.example.test/p/2/50004.mp4"}},
      {"the same video in an element, a script and JSON is one; a second one follows",
       "<video src=\"//cloud.video.taobao.com/play/u/1/p/2/e/6/t/1/50005.mp4\"></video>"
       "<script>g={\"videoId\":\"50005\",\"videoUrl\":\"https://cloud.video.taobao.com/play/u/1/"
       "p/1/e/6/t/1/50005.MP4\"};h='https://tbm-auth.alicdn.com/e/50009.mp4?auth_key=1&amp;t=2'"
       ";</script>",
       {"https://cloud.video.taobao.com/play/u/1/p/2/e/6/t/1/50005.mp4",
        "https://tbm-auth.alicdn.com/e/50009.mp4?auth_key=1&t=2"}},
      {"a videoId with no address gives no video, each id once",
       "{\"videoId\":\"777\"} {\"videoId\": 777} {\"videoId\":\"778\",\"videoUrl\":\"\"}",
       {},
       {"777", "778"}},
      {"other files on the video host and look-alike hosts are no videos",
       "'//cloud.video.taobao.com/play/u/1/p/1/e/6/t/1/50007.m3u8' "
       "'//cloud.video.taobao.com.example.test/a/50010.mp4' "
       "'//xcloud.video.taobao.com/a/50011.mp4' '//cloud.video.taobao.com/50012.mp4.jpg'",
       {}},
      {"a videoUrl that is not http(s) is refused",
       "{\"videoUrl\":\"javascript:alert(1)//a.mp4\"} {\"videoUrl\":\"file:///etc/x.mp4\"} "
       "{\"videoUrl\":\"ftp://v.example.test/a.mp4\"} {\"videoUrl\":\"v.example.test/b.mp4\"}",
       {}},
      {"a videoUrl whose name carries a path is refused",
       "{\"videoUrl\":\"https://v.example.test/a/..%2F..%2Fb.mp4\"} "
       "{\"videoUrl\":\"https://v.example.test/a/..\\\\b.mp4\"} "
       "{\"videoUrl\":\"https://v.example.test/a/c%5Cd.mp4\"} "
       "{\"videoUrl\":\"https://v.example.test/a/C%3Ae.mp4\"} "
       "{\"videoUrl\":\"https://v.example.test/a/%2E%2E.mp4\"}",
       {}},
      {"a JSON value that never ends yields nothing",
       "{\"videoUrls\":[\"https://v.example.test/1/60001.mp4\",\"https://v.example.test/2/"
       "60002.mp4\" {\"videoUrl\":\"https://v.example.test/3/60003.mp4",
       {}},
      {"an address that runs to the end of the page never ended",
       "<video src=\"//cloud.video.taobao.com/play/u/1/p/1/e/6/t/1/60004.mp4",
       {}},
      {"a list inside a list is read once; one after a list that breaks off is read",
       "{\"videoUrls\":{\"hd\":{\"videoUrls\":[\"//v.example.test/2/60010.mp4\"]}}} "
       "{\"videoUrls\":[\"x\"} {\"videoUrls\":[\"//v.example.test/3/60011.mp4\"]}",
       {"https://v.example.test/2/60010.mp4", "https://v.example.test/3/60011.mp4"}},
      {"a list inside a list that never closes is not read",
       "{\"videoUrls\":[{\"videoUrls\":[\"//v.example.test/1/60009.mp4\"]}",
       {}},
      {"the addresses before one that runs to the end stay, on every host",
       "'//tbm.alicdn.com/e/60005.mp4' '//cloud.video.taobao.com/a/60006.mp4' "
       "src=//cloud.video.taobao.com/b/60007.mp4//tbm.alicdn.com/c/60008.mp4",
       {"https://tbm.alicdn.com/e/60005.mp4", "https://cloud.video.taobao.com/a/60006.mp4"}},
  };
  for (const VideoCase& item : cases) {
    // The scheme is the same for all rows, which is why a row written with a bare // expects
    // https.
    const MainVideos videos = MainVideosOf(item.page, "https");
    EXPECT_EQ(videos.addresses, item.addresses) << item.what;
    // A videoId whose address was found must not turn up here: 50003 has both, so its row expects
    // an empty list, while 777 has an id alone and is reported once although it is written twice.
    EXPECT_EQ(videos.idsWithoutAddress, item.idsWithoutAddress) << item.what;
  }
}

// Counterpart to the table above, where the scheme is always https: with http passed in, the same
// kind of address must become http, so a fixed https would fail here.
TEST(MainVideosTest, ProtocolRelativeTakesPlainHttpFromAnHttpItem) {
  const MainVideos videos =
      MainVideosOf("<video src=\"//cloud.video.taobao.com/play/u/1/p/1/e/6/t/1/9.mp4\">", "http");
  EXPECT_EQ(videos.addresses,
            (std::vector<Text>{"http://cloud.video.taobao.com/play/u/1/p/1/e/6/t/1/9.mp4"}));
}

// The name is lower-cased and percent-decoded, and a query or fragment does not count:
// 123.MP4?x=/a.jpg#f gives 123.mp4, not a.jpg. Decoding comes before the check for path parts, so
// %2e%2e%2fb.mp4, which decodes to ../b.mp4, gives nothing instead of being cut down to b.mp4.
TEST(VideoNameTest, TheLastPartOfThePathDecodedOrNothing) {
  // nullopt stands for a refused address, whether the ending, the name or the host is at fault.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://h.test/p/1/e/6/t/1/123.mp4", "123.mp4"},
      {"//h.test/p/2/123.MP4?x=/a.jpg#f", "123.mp4"},
      {"HTTP://h.test/%31%32.mp4", "12.mp4"},
      {"https://h.test/a.mp4.html", std::nullopt},
      {"https://h.test/.mp4", std::nullopt},
      {"https://h.test/a/%2e%2e%2fb.mp4", std::nullopt},
      {"https://h.test/a/b%00.mp4", std::nullopt},
      {"https://h.test/a\\b.mp4", std::nullopt},
      {"https:///a.mp4", std::nullopt},
      {"https://h.test", std::nullopt},
      {"data:video/mp4,a.mp4", std::nullopt},
  };
  for (const auto& [address, name] : cases) {
    EXPECT_EQ(VideoName(address), name) << address;
  }
}

// Type and bytes must both agree. An empty or general type passes with MP4 bytes, a text type
// fails even with them, and video/mp4 does not rescue an HTML body.
TEST(IsVideoBodyTest, TheTypeNamesNoTextAndTheBytesStartAsAnMp4) {
  // The length is given because the bytes start with NUL, where a plain C string would end. The
  // literal is split after \x18 because the f of ftyp is a hex digit and would be drawn into the
  // escape.
  const std::string mp4(
      "\0\0\0\x18"
      "ftypisom\0\0\2\0",
      16);
  // The two short bodies probe the tag from both sides: 7 bytes cut ftyp after its third letter,
  // and 8 bytes are long enough but hold moov.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"video/mp4", mp4, true},
      {"application/octet-stream", mp4, true},
      {"", mp4, true},
      {"VIDEO/MP4", mp4 + "rest", true},
      {"text/html; charset=utf-8", mp4, false},
      {"application/json", mp4, false},
      {"application/xhtml+xml", mp4, false},
      {"video/mp4", "<!DOCTYPE html><html><body>404</body></html>", false},
      {"video/mp4",
       std::string("\0\0\0\x18"
                   "ftyp",
                   7),
       false},
      {"video/mp4",
       std::string("\0\0\0\x18"
                   "moov",
                   8),
       false},
      {"video/mp4", "", false},
  };
  for (const auto& [type, body, video] : cases) {
    // The body holds NUL bytes, so it is printed in escaped form.
    EXPECT_EQ(IsVideoBody(type, body), video) << type << " " << testing::PrintToString(body);
  }
}

}  // namespace
}  // namespace kelvrane
