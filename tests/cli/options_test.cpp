// The options table: every option parses, the usage shows it, and the README and the usage
// document name it, so that an option added to the table cannot stay undocumented.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace kelvrane::test {
namespace {

std::string SourceFile(const std::string& name) {
  std::ifstream file(std::filesystem::path(KELVRANE_SOURCE_DIR) / name, std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  return all.str();
}

// Whether `text` holds `name` as a word of its own, not only as the start of a longer option
// ("--no-c" inside "--no-csv" does not count).
bool NamesOption(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool wordEnds =
        end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                text[end] == '-' || text[end] == '_');
    const bool wordStarts = at == 0 || text[at - 1] != '-';
    if (wordEnds && wordStarts) {
      return true;
    }
  }
  return false;
}

TEST(OptionsTest, EveryOptionIsDocumented) {
  const std::vector<std::string> names = cli::OptionNames();
  ASSERT_FALSE(names.empty());
  const std::string readme = SourceFile("README.md");
  const std::string usage = SourceFile("docs/usage.md");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(usage.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(NamesOption(cli::UsageText(), name));
    if (name != "--") {
      EXPECT_TRUE(NamesOption(readme, name));
      EXPECT_TRUE(NamesOption(usage, name));
    }
  }
}

TEST(OptionsTest, EveryOptionParses) {
  for (const std::string& name : cli::OptionNames()) {
    SCOPED_TRACE(name);
    // An option that takes a value takes the next argument; one that takes none leaves it
    // an address. Either way the command line is usable.
    const cli::ParseResult alone = cli::ParseCommandLine({name, "1", "a.test/x.jpg"});
    // The cookies file is read while parsing: that it is looked for shows the value was taken.
    EXPECT_EQ(alone.error, name == "--cookies" ? "cannot read the cookies file 1" : "");
    const cli::ParseResult valueMissing = cli::ParseCommandLine({"a.test/x.jpg", name});
    if (name == "--" || name == "--help" || name.rfind("--no-", 0) == 0 || name == "--keep-links") {
      EXPECT_EQ(valueMissing.error, "");
    } else {
      EXPECT_EQ(valueMissing.error, name + " needs a value");
    }
  }
}

TEST(OptionsTest, OptionsSetWhatTheyName) {
  const cli::ParseResult parsed = cli::ParseCommandLine(
      {"--save-folder", "存", "--no-page-pictures", "--no-classify", "--no-csv", "--keep-links",
       "--no-video", "--input", "a.txt", "--failed", "f.txt", "--input", "b.txt", "--items-ahead",
       "0", "a.test/1", "--", "--no-csv", "-h"});
  ASSERT_EQ(parsed.error, "");
  const cli::Options& options = parsed.options;
  EXPECT_EQ(options.saveFolder, "存");
  EXPECT_FALSE(options.pagePictures);
  EXPECT_FALSE(options.classify);
  EXPECT_FALSE(options.csv);
  EXPECT_FALSE(options.removeLinks);
  EXPECT_FALSE(options.videos);
  EXPECT_EQ(options.inputFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(options.failedFile, "f.txt");
  EXPECT_EQ(options.itemsAhead, 0);
  EXPECT_FALSE(options.help);
  EXPECT_EQ(options.addresses, (std::vector<std::string>{"a.test/1", "--no-csv", "-h"}));

  EXPECT_TRUE(cli::ParseCommandLine({"-h"}).options.help);
  EXPECT_EQ(cli::ParseCommandLine({"--items-ahead", "9", "a.test/1"}).error,
            "--items-ahead needs a whole number from 0 to 8, not 9");
  for (const char* pace : {"-1", "61", "1,5", "abc", "nan", "2s"}) {
    EXPECT_EQ(cli::ParseCommandLine({"--pace", pace, "a.test/1"}).error,
              std::string("--pace needs a number of seconds from 0 to 60, not ") + pace)
        << pace;
  }
  EXPECT_EQ(cli::ParseCommandLine({"--pace", "0.25", "a.test/1"}).options.paceMilliseconds, 250);
  EXPECT_EQ(cli::ParseCommandLine({"--pace", "0", "a.test/1"}).options.paceMilliseconds, 0);
  EXPECT_EQ(cli::ParseCommandLine({"a.test/1"}).options.paceMilliseconds, 1500);
  EXPECT_EQ(cli::ParseCommandLine({"--save-folder", "", "a.test/1"}).error,
            "--save-folder needs a non-empty value");
  EXPECT_EQ(cli::ParseCommandLine({"--bogus", "a.test/1"}).error, "unknown option --bogus");
  EXPECT_EQ(cli::ParseCommandLine({"--no-csv"}).error, "no address given");
}

TEST(OptionsTest, UsageListsEachOptionOnceWithItsValue) {
  const std::string& usage = cli::UsageText();
  EXPECT_EQ(usage.rfind("Usage: kelvrane-cli [--save-folder DIR] [--no-page-pictures]", 0), 0u);
  EXPECT_NE(usage.find("[--items-ahead N] [ADDRESS...]\n"), std::string::npos);
  EXPECT_NE(usage.find("\n  --save-folder DIR   save into DIR"), std::string::npos);
  EXPECT_NE(usage.find("\n  --help              show this text and exit\n"), std::string::npos);
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 100u) << line;
  }
}

}  // namespace
}  // namespace kelvrane::test
