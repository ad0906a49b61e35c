// Links to the local files of a description copy: absolute, native and percent-encoded.
#include "jobs/local_file_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/codepage.h"

namespace kelvrane::test {
namespace {

struct LinkCase {
  std::string folder;  // UTF-8
  std::string fileName;
  std::string link;
};

TEST(LocalFileLinkTest, AbsoluteNativePathPercentEncoded) {
  const LinkCase cases[] = {
#ifdef _WIN32
      // A drive's colon stays; a share's name gives the host part.
      {"C:\\s\\123_Vantoq\\宝贝描述\\", "A0.jpg",
       "file:///C:/s/123_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/A0.jpg"},
      {"D:\\a b\\\\x", "\\c%d#e?.jpg", "file:///D:/a%20b/x/c%25d%23e%3F.jpg"},
      {"\\\\srv\\~me\\-._", "Q.png", "file://srv/~me/-._Q.png"},
#else
      {"/tmp/s\\123_Vantoq\\宝贝描述\\", "A0.jpg",
       "file:///tmp/s/123_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/A0.jpg"},
      {"/tmp/a b\\\\x", "\\c%d#e?.jpg", "file:///tmp/a%20b/x/c%25d%23e%3F.jpg"},
      {"/srv/~me/-._", "Q.png", "file:///srv/~me/-._Q.png"},
#endif
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(LocalFileLink(Utf8ToGbk(c.folder), c.fileName), c.link) << c.folder;
  }
}

TEST(LocalFileLinkTest, RelativeFolderIsTakenFromTheCurrentDirectory) {
  const std::u8string utf8 = std::filesystem::current_path().u8string();
  const std::string current(utf8.begin(), utf8.end());
  EXPECT_EQ(LocalFileLink("rel\\", "A0.jpg"),
            LocalFileLink(Utf8ToGbk(current + "/rel/"), "A0.jpg"));
}

}  // namespace
}  // namespace kelvrane::test
