// Answers that would never end or that grow without bound: every transfer stays within the size
// limit and the total deadline of its kind, and says which limit ended it.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web/fetch.h"
#include "web/raw_listener.h"
#include "web/transfer_group.h"

namespace kelvrane {
namespace {

using test::RawListener;

constexpr std::int64_t kTextBytes = 1024 * 1024;
constexpr std::int64_t kPictureBytes = 2 * 1024 * 1024;
// Small size limits, a deadline of one second, and a speed rule that a trickle of a few
// kilobytes a second passes, so that only the deadline can end it.
// A small video cap, so that its cases move little.
constexpr std::int64_t kVideoBytes = 3 * 1024 * 1024;
constexpr FetchLimits kBounded{
    5, 5, 100, 30, {kTextBytes, 1}, {kPictureBytes, 1}, {kVideoBytes, 2}};
constexpr std::size_t kEndless = std::numeric_limits<std::size_t>::max();

// Writes bits the way deflate packs them: the first bit in the lowest place of each byte.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      Bit((value >> i) & 1u);
    }
  }
  // A Huffman code goes out from its highest bit down.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      Bit((code >> i) & 1u);
    }
  }
  const std::string& bytes() const { return bytes_; }

 private:
  void Bit(std::uint32_t bit) {
    if (used_ == 0) {
      bytes_.push_back('\0');
    }
    bytes_.back() = static_cast<char>(static_cast<unsigned char>(bytes_.back()) | (bit << used_));
    used_ = (used_ + 1) % 8;
  }
  std::string bytes_;
  int used_ = 0;
};

// A gzip stream that never ends: one deflate block with fixed codes, a zero byte and then
// copies of 258 bytes from one back, 13 bits each, so that every byte on the wire unpacks to
// about 160 zero bytes. Gives the start (gzip header and the block's first bytes) and a piece
// that repeats for ever after it.
struct EndlessGzip {
  std::string start;
  std::string repeat;
};

EndlessGzip MakeEndlessGzip() {
  constexpr int kCopiesPerPeriod = 8;  // 8 copies of 13 bits fill 13 whole bytes
  BitWriter writer;
  writer.Bits(0, 1);     // not the last block
  writer.Bits(1, 2);     // fixed codes
  writer.Code(0x30, 8);  // the literal 0
  for (int i = 0; i < 2 * kCopiesPerPeriod; ++i) {
    writer.Code(0xC5, 8);  // length 258
    writer.Code(0, 5);     // distance 1
  }
  // 11 bits come before the copies: from the second byte on the bytes repeat every 13.
  const std::string& bits = writer.bytes();
  const std::string header("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  return {header + bits.substr(0, 2), bits.substr(2, 13)};
}

std::string Chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// A chunk of endless gzip: many repeats at once, so that the server keeps ahead.
std::string GzipChunk(const EndlessGzip& gzip) {
  std::string data;
  for (int i = 0; i < 1000; ++i) {
    data += gzip.repeat;
  }
  return Chunk(data);
}

// Whether this libcurl unpacks a gzip transfer encoding; one built without zlib refuses such
// an answer outright, which bounds it as well.
bool UnpacksGzip() {
  return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_LIBZ) != 0;
}

struct Case {
  const char* name;
  std::string answer;
  RawListener::Trickle trickle;
  BodyKind kind;
  bool complete;
  bool tooLarge;
  bool timedOut;
  std::size_t bodyBytes;  // exactly, when complete; at most, otherwise
};

std::vector<Case> Cases() {
  const EndlessGzip gzip = MakeEndlessGzip();
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const auto exactly = [](std::int64_t bytes) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes) +
           "\r\nConnection: close\r\n\r\n";
  };
  // Named, not written into the rows: nested lists of them trip a false warning of the
  // mingw build.
  const RawListener::Trickle endless{64 * 1024, 0, kEndless};
  const RawListener::Trickle endlessChunks{0, 0, kEndless, Chunk(std::string(64 * 1024, 'x'))};
  const RawListener::Trickle endlessGzip{0, 0, kEndless, GzipChunk(gzip)};
  const RawListener::Trickle pastTheTextLimit{64 * 1024, 0,
                                              static_cast<std::size_t>(kTextBytes + 1)};
  const RawListener::Trickle nothingMore{};
  const RawListener::Trickle slow{1000, 50, 200000};
  std::string sixteenChunks;
  for (int i = 0; i < 16; ++i) {
    sixteenChunks += Chunk(std::string(kTextBytes / 16, 'x'));
  }
  std::vector<Case> cases;
  cases.push_back({"endless body without a length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
                   endless, BodyKind::Text, false, true, false, kTextBytes});
  cases.push_back({"endless chunked picture", chunked, endlessChunks, BodyKind::Picture, false,
                   true, false, kPictureBytes});
  cases.push_back(
      {"endless gzip transfer encoding",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + Chunk(gzip.start),
       endlessGzip, BodyKind::Picture, false, UnpacksGzip(), false,
       UnpacksGzip() ? static_cast<std::size_t>(kPictureBytes) : 0});
  cases.push_back({"announced 10 GB", "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n",
                   endless, BodyKind::Picture, false, true, false, 0});
  cases.push_back({"announced one byte past the text limit", exactly(kTextBytes + 1),
                   pastTheTextLimit, BodyKind::Text, false, true, false, 0});
  cases.push_back({"the same answer as a picture", exactly(kTextBytes + 1), pastTheTextLimit,
                   BodyKind::Picture, true, false, false, kTextBytes + 1});
  cases.push_back({"chunked text of exactly the limit", chunked + sixteenChunks + "0\r\n\r\n",
                   nothingMore, BodyKind::Text, true, false, false, kTextBytes});
  cases.push_back({"endless video without a length",
                   "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n\r\n",
                   endless, BodyKind::Video, false, true, false, kVideoBytes});
  cases.push_back({"video announced one byte past its cap", exactly(kVideoBytes + 1), endless,
                   BodyKind::Video, false, true, false, 0});
  cases.push_back({"a picture's too large answer is a video's whole one", exactly(kTextBytes + 1),
                   pastTheTextLimit, BodyKind::Video, true, false, false, kTextBytes + 1});
  cases.push_back({"trickle past the deadline", exactly(200000), slow, BodyKind::Picture, false,
                   false, true, 100000});
  return cases;
}

void ExpectBounded(const Case& c, const FetchResult& result) {
  EXPECT_EQ(result.complete, c.complete);
  EXPECT_EQ(result.tooLarge, c.tooLarge);
  EXPECT_EQ(result.timedOut, c.timedOut);
  if (c.complete) {
    EXPECT_EQ(result.body.size(), c.bodyBytes);
  } else {
    EXPECT_LE(result.body.size(), c.bodyBytes);
  }
  // The room held never goes past the limit of the kind.
  EXPECT_LE(result.body.str().capacity(),
            static_cast<std::size_t>(LimitsOf(kBounded, c.kind).maxBytes));
}

TEST(BoundedAnswerTest, EveryTransferEndsWithinItsLimits) {
  const std::vector<Case> cases = Cases();
  std::vector<std::unique_ptr<RawListener>> listeners;
  std::vector<std::future<FetchResult>> results;
  for (const Case& c : cases) {
    listeners.push_back(std::make_unique<RawListener>(c.answer, c.trickle));
    results.push_back(std::async(std::launch::async, [&listener = *listeners.back(), &c] {
      return FetchChecked(listener.Url("/body"), kBounded, RequestCookies::Sent, c.kind);
    }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectBounded(cases[i], results[i].get());
  }
}

// The same answers fetched together by one group, each with its own kind.
TEST(BoundedAnswerTest, GroupFetchesEndWithinTheLimitsOfTheirKinds) {
  const std::vector<Case> cases = Cases();
  std::vector<std::unique_ptr<RawListener>> listeners;
  TransferGroup group(nullptr, kBounded);
  std::map<TransferGroup::Ticket, const Case*> caseOf;
  for (const Case& c : cases) {
    listeners.push_back(std::make_unique<RawListener>(c.answer, c.trickle));
    caseOf[group.Add(listeners.back()->Url("/body"), FetchPriority::InTurn, RequestCookies::Sent,
                     c.kind)] = &c;
  }
  std::size_t seen = 0;
  for (auto ended = group.Wait(); !ended.empty(); ended = group.Wait()) {
    for (TransferGroup::Ended& one : ended) {
      const Case& c = *caseOf.at(one.ticket);
      SCOPED_TRACE(c.name);
      ExpectBounded(c, one.result);
      ++seen;
    }
  }
  EXPECT_EQ(seen, cases.size());
}

TEST(BoundedAnswerTest, UnsetLimitsStandForTheDefaults) {
  FetchLimits unset;
  unset.text = {0, -1};
  unset.picture = {-5, 0};
  EXPECT_EQ(LimitsOf(unset, BodyKind::Text).maxBytes, 16 * 1024 * 1024);
  EXPECT_EQ(LimitsOf(unset, BodyKind::Text).totalSeconds, 120);
  EXPECT_EQ(LimitsOf(unset, BodyKind::Picture).maxBytes, 50 * 1024 * 1024);
  EXPECT_EQ(LimitsOf(unset, BodyKind::Picture).totalSeconds, 600);
  unset.video = {0, 0};
  EXPECT_EQ(LimitsOf(unset, BodyKind::Video).maxBytes, std::int64_t{512} * 1024 * 1024);
  EXPECT_EQ(LimitsOf(unset, BodyKind::Video).totalSeconds, 4 * 3600);
}

}  // namespace
}  // namespace kelvrane
