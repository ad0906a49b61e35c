// The command line of kelvrane-cli.
#pragma once

#include <string>
#include <vector>

namespace kelvrane::cli {

struct Options {
  bool help = false;
  std::string saveFolder;              // UTF-8 as given; empty: the current directory
  bool pagePictures = true;            // 选择框1
  bool classify = true;                // 选择框2
  bool csv = true;                     // 选择框3
  bool removeLinks = true;             // 选择框4
  std::string cookiesFile;             // UTF-8 as given; empty: no cookies file
  std::string cookies;                 // the cookies file's content
  std::vector<std::string> addresses;  // UTF-8: the arguments, then the --input lines
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line was usable
};

// Reads the arguments (without the program name) and the --input file; finds every usage
// error before anything runs.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The lines of an address file: a UTF-8 byte-order mark at its start, a trailing "\r" and
// surrounding blanks go, empty lines are skipped.
std::vector<std::string> AddressLines(const std::string& content);

extern const char* const kUsage;

}  // namespace kelvrane::cli
