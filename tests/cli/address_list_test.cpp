// The lines of an address file: what is skipped, what is an address and what is reported, and
// a file read one line at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/address_list.h"
#include "support/test_environment.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;
using cli::LineKind;

TEST(AddressListTest, EachLineIsSkippedAnAddressOrNoAddress) {
  struct Case {
    std::string line;
    LineKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", LineKind::Skipped, ""},
      {" \t \r", LineKind::Skipped, ""},
      {"# 店铺 item.taobao.com", LineKind::Skipped, "# 店铺 item.taobao.com"},
      {"  #a.b", LineKind::Skipped, "#a.b"},
      {"item.taobao.com/item.htm?id=1", LineKind::Address, "item.taobao.com/item.htm?id=1"},
      {"\t http://a.test/x.jpg \t\r", LineKind::Address, "http://a.test/x.jpg"},
      {"a.test/#frag", LineKind::Address, "a.test/#frag"},
      {"宝贝", LineKind::NotAnAddress, "宝贝"},
      {"a.test/x y", LineKind::NotAnAddress, "a.test/x y"},
      {"a.test/x\ty", LineKind::NotAnAddress, "a.test/x\ty"},
      {std::string("a.\0b", 4), LineKind::NotAnAddress, std::string("a.\0b", 4)},
      // Only a last "\r" is a line end: one inside stays, and no host holds it.
      {"a\r.b", LineKind::NotAnAddress, "a\r.b"},
      // A share text is an address line, kept as it is; so are the forms an address is read in.
      {"【淘宝】https://m.tb.cn/h.5abc?tk=xyz CZ321 「宝贝标题」点击链接直接打开",
       LineKind::Address,
       "【淘宝】https://m.tb.cn/h.5abc?tk=xyz CZ321 「宝贝标题」点击链接直接打开"},
      {"item.taobao.com/item.htm？id＝1", LineKind::Address, "item.taobao.com/item.htm？id＝1"},
      {"https://item.taobao.com/item.htm?spm=1", LineKind::NotAnAddress,
       "https://item.taobao.com/item.htm?spm=1"},
      {std::string(cli::kLongestAddressLine - 4, 'a') + ".jpg", LineKind::Address,
       std::string(cli::kLongestAddressLine - 4, 'a') + ".jpg"},
      {std::string(cli::kLongestAddressLine - 3, 'a') + ".jpg", LineKind::NotAnAddress,
       std::string(cli::kLongestAddressLine - 3, 'a') + ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    const cli::ListLine line = cli::ReadListLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.text, c.text);
  }
}

std::vector<std::pair<std::int64_t, std::string>> AllLines(cli::AddressFile& file) {
  std::vector<std::pair<std::int64_t, std::string>> lines;
  cli::ListLine line;
  std::int64_t number = 0;
  while (file.Next(line, number)) {
    lines.emplace_back(number, line.text);
  }
  return lines;
}

// A byte-order mark goes only at the very start; a line without end, and one far longer than
// any address, are read through without keeping more than an address's worth of it.
TEST(AddressListTest, FileIsReadLineByLine) {
  const fs::path folder = MakeTempFolder("address-list");
  const std::string huge(5 * 1024 * 1024, 'x');
  std::ofstream(folder / "list.txt", std::ios::binary) << "\xEF\xBB\xBF"
                                                       << "a.test/1\r\n"
                                                       << "\xEF\xBB\xBF"
                                                       << "a.test/2\n"
                                                       << "\n# c\n"
                                                       << huge << ".jpg\n"
                                                       << "a.test/3";
  cli::AddressFile file((folder / "list.txt").string());
  ASSERT_EQ(file.problem(), "");
  const auto lines = AllLines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (std::pair<std::int64_t, std::string>{1, "a.test/1"}));
  EXPECT_EQ(lines[1], (std::pair<std::int64_t, std::string>{2,
                                                            "\xEF\xBB\xBF"
                                                            "a.test/2"}));
  EXPECT_EQ(lines[2].first, 5);
  EXPECT_EQ(lines[2].second.size(), cli::kLongestAddressLine + 1);
  EXPECT_EQ(cli::ReadListLine(lines[2].second).kind, LineKind::NotAnAddress);
  EXPECT_EQ(lines[3], (std::pair<std::int64_t, std::string>{6, "a.test/3"}));
  EXPECT_EQ(file.problem(), "");
  EXPECT_EQ(cli::CountListLines((folder / "list.txt").string()), 4);
}

TEST(AddressListTest, FilesThatCannotBeReadSayWhy) {
  const fs::path folder = MakeTempFolder("address-list");
  std::ofstream(folder / "le.txt", std::ios::binary) << std::string(
      "\xFF\xFE"
      "a\0",
      4);
  std::ofstream(folder / "be.txt", std::ios::binary) << std::string("\xFE\xFF\0a", 4);
  std::ofstream(folder / "empty.txt", std::ios::binary) << "";
  std::ofstream(folder / "one.txt", std::ios::binary) << "x";
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {folder / "missing.txt", "文件不存在"},
      {folder, "这是一个文件夹"},
      {folder / "le.txt", "是UTF-16编码，请另存为UTF-8编码"},
      {folder / "be.txt", "是UTF-16编码，请另存为UTF-8编码"},
      {folder / "empty.txt", ""},
      {folder / "one.txt", ""},
  };
  for (const auto& [path, problem] : cases) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(cli::ListFileProblem(path.string()), problem);
    cli::AddressFile file(path.string());
    EXPECT_EQ(file.problem(), problem);
    if (!problem.empty()) {
      EXPECT_TRUE(AllLines(file).empty());
    }
  }
}

// A list that comes through a pipe can be read only once: counting it for the progress line
// neither waits for the writer to finish nor takes lines from the batch's own reading of it.
TEST(AddressListTest, PipeIsNotCounted) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes in the file system are a POSIX tool";
#else
  const fs::path folder = MakeTempFolder("address-list");
  const std::string pipe = (folder / "list.pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // More than one read of the batch's file takes, less than the pipe holds.
  constexpr int kLines = 3000;
  std::string list;
  for (int i = 1; i <= kLines; ++i) {
    list += "a.test/" + std::to_string(i) + "\n";
  }
  std::promise<void> counted;
  std::atomic<bool> writerWaitedInVain = false;
  std::thread writer([&pipe, &list, &writerWaitedInVain, done = counted.get_future()] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd < 0) {
      return;
    }
    EXPECT_EQ(::write(fd, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    // A writer that has more to come keeps the pipe open: the count must not wait for it.
    writerWaitedInVain = done.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    ::close(fd);
  });
  std::vector<std::pair<std::int64_t, std::string>> lines;
  {
    cli::AddressFile file(pipe);
    EXPECT_EQ(file.problem(), "");
    EXPECT_FALSE(file.regular());
    EXPECT_EQ(cli::CountListLines(pipe), -1);
    counted.set_value();
    lines = AllLines(file);
  }
  writer.join();
  EXPECT_FALSE(writerWaitedInVain);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    ASSERT_EQ(lines[i].second, "a.test/" + std::to_string(i + 1)) << "line " << i + 1;
  }
#endif
}

}  // namespace
}  // namespace kelvrane::test
