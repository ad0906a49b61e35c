// The command line of kelvrane-cli. Each option is declared once, in the table of options.cpp,
// from which both the parser and the usage text are made.
#pragma once

#include <string>
#include <vector>

namespace kelvrane::cli {

struct Options {
  bool help = false;
  std::string saveFolder;               // UTF-8 as given; empty: the current directory
  bool pagePictures = true;             // 选择框1
  bool classify = true;                 // 选择框2
  bool csv = true;                      // 选择框3
  bool removeLinks = true;              // 选择框4
  bool videos = true;                   // the main videos, with the main pictures
  std::string cookiesFile;              // UTF-8 as given; empty: no cookies file
  std::string cookies;                  // the cookies file's content
  std::vector<std::string> addresses;   // UTF-8: the addresses among the arguments
  std::vector<std::string> inputFiles;  // UTF-8 as given: the --input files, in order
  std::string failedFile;               // UTF-8 as given; empty: no --failed file
  int itemsAhead = 2;                   // items whose pages are fetched while one runs
  // The least time between two item pages of one marketplace; 0: no pacing.
  long paceMilliseconds = 1500;
};

// The longest pace that --pace takes, in seconds.
inline constexpr int kLongestPaceSeconds = 60;

// The most items that --items-ahead may fetch ahead.
inline constexpr int kMostItemsAhead = 8;

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line was usable
};

// Reads the arguments (without the program name) and the cookies file; finds every usage
// error before anything runs. The --input files are read as the batch goes (address_list.h).
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help, also shown after a usage error.
const std::string& UsageText();

// The name of every option of the table, in its order ("--save-folder", "--help", "--" …).
std::vector<std::string> OptionNames();

}  // namespace kelvrane::cli
