/*
 * Turns the argument list into Options in two stages: a scan of the arguments that stops at the
 * first error, then the reading of the files they named. Because the scan only notes file names,
 * --help works even when a named file cannot be read, and the --input addresses follow those of
 * the command line wherever the option stands. An error comes back as text beside options that may
 * be half filled, so a caller has to test error before using them.
 */
#include "cli/options.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace kelvrane::cli {

const char* const kUsage =
    "Usage: kelvrane-cli [--save-folder DIR] [--no-page-pictures] [--no-classify] [--no-csv]\n"
    "                    [--keep-links] [--input FILE] [--cookies FILE] [ADDRESS...]\n"
    "\n"
    "Downloads what each ADDRESS names, one address after another, as the window's download\n"
    "button does: the one picture of a picture address (ending in .jpg, .gif, .png or _.webp),\n"
    "or the pictures, description and data package of an item page.\n"
    "\n"
    "Options:\n"
    "  --save-folder DIR   save into DIR (default: the current directory)\n"
    "  --no-page-pictures  leave out the item page's own pictures, the description and the\n"
    "                      data package; only the style sheets' pictures are saved\n"
    "  --no-classify       no job folder: every file goes straight into the save folder\n"
    "                      under its address name, and no 详情.html is written\n"
    "  --no-csv            write no data package (CSV file and its pictures)\n"
    "  --keep-links        keep the links in the data package's description\n"
    "  --input FILE        also take the addresses in FILE, one on each line, after those\n"
    "                      on the command line; empty lines are skipped\n"
    "  --cookies FILE      send the cookies of FILE (a cookies.txt in the Netscape format, as\n"
    "                      browsers' cookie-export tools write it) with every request, so\n"
    "                      that pages shown in full only to a signed-in browser come whole\n"
    "  --help              show this text and exit\n"
    "  --                  everything after it is an address\n"
    "\n"
    "An address without \"http://\" gets one in front; an address that begins with https://\n"
    "is kept as it is.\n"
    "\n"
    "Output: stdout carries the picture addresses and style-sheet addresses as the window's\n"
    "log boxes list them; stderr carries the download count, the progress and messages, and\n"
    "a line for everything that could not be saved:\n"
    "  未能保存：ADDRESS -> PATH（REASON）   a picture, 详情.html or the CSV file\n"
    "  未能下载：ADDRESS（REASON）           a page, description or style sheet\n"
    "\n"
    "Exit status: 0 when every address was taken and everything saved, 1 when an address was\n"
    "rejected for holding no \".\", 2 on a usage error (then nothing is fetched or written),\n"
    "3 when no address was rejected but a job finished with failures.\n";

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Ties an option's spelling to the bool it clears; the member pointer lets one loop in
// ParseCommandLine serve the whole table.
struct Flag {
  std::string_view name;
  bool Options::*field;
};

// These options only switch off members that start as true, so giving one twice changes nothing.
// --keep-links fits the same pattern because its member says the opposite: clearing removeLinks
// keeps the links.
constexpr Flag kFlags[] = {
    {"--no-page-pictures", &Options::pagePictures},
    {"--no-classify", &Options::classify},
    {"--no-csv", &Options::csv},
    {"--keep-links", &Options::removeLinks},
};

bool ReadFile(const std::string& utf8Path, std::string& content) {
  // Through UTF-8, which every system's paths take.
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  std::error_code error;
  // On Linux a folder can be opened as a stream and fails only on reading, so it is turned away
  // first. A failed check is ignored here: a path that does not exist is no directory, and opening
  // it below then fails.
  if (std::filesystem::is_directory(path, error))
    return false;
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::ostringstream all;
  // For an empty file this sets the fail bit of `all`, which is not tested, so an empty file
  // counts as read and gives empty content.
  all << file.rdbuf();
  if (file.bad())
    return false;
  content = all.str();
  return true;
}

}  // namespace

std::vector<std::string> AddressLines(const std::string& content) {
  // Editors on Windows start a UTF-8 file with a byte-order mark; it is no part of an address.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::vector<std::string> lines;
  std::size_t start = content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos)
      end = content.size();
    std::string line = content.substr(start, end - start);
    // The "\r" has to go before the blanks are trimmed, as IsBlank does not count it and it would
    // shield blanks in front of it. For "\t a.com \r" the line becomes "\t a.com ", first stops at
    // 2 and last at 7, which leaves "a.com".
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
      ++first;
    std::size_t last = line.size();
    while (last > first && IsBlank(line[last - 1]))
      --last;
    // In a line of blanks alone, first runs up to the line's size and meets last, so nothing is
    // stored.
    if (last > first)
      lines.push_back(line.substr(first, last - first));
    // Steps over the "\n". After a last line without one, start lands one past the size, which
    // ends the loop as well.
    start = end + 1;
  }
  return lines;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& options = result.options;
  std::vector<std::string> inputFiles;
  bool onlyAddresses = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" count as addresses; "-" does not stand for standard input.
    // After "--" even text such as "--help" is an address.
    if (onlyAddresses || argument.empty() || argument[0] != '-' || argument == "-") {
      options.addresses.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyAddresses = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      // The scan goes on after --help, so a bad option later in the line still ends in an error.
      options.help = true;
      continue;
    }
    bool known = false;
    for (const Flag& flag : kFlags) {
      if (argument == flag.name) {
        options.*flag.field = false;
        known = true;
      }
    }
    if (known)
      continue;
    if (argument == "--save-folder" || argument == "--input" || argument == "--cookies") {
      if (i + 1 >= arguments.size()) {
        result.error = argument + " needs a value";
        return result;
      }
      // Advancing i here keeps the loop from reading the value as an argument of its own. The
      // value is taken whatever it begins with: "--input --help" names a file called "--help".
      const std::string& value = arguments[++i];
      if (value.empty()) {
        result.error = argument + " needs a non-empty value";
        return result;
      }
      // When repeated, --save-folder and --cookies keep the last value, while --input files add up
      // in the order given.
      if (argument == "--save-folder") {
        options.saveFolder = value;
      } else if (argument == "--cookies") {
        options.cookiesFile = value;
      } else {
        inputFiles.push_back(value);
      }
      continue;
    }
    result.error = "unknown option " + argument;
    return result;
  }
  // Leaves before any file is read and before the address check, so --help alone is no usage
  // error.
  if (options.help)
    return result;
  if (!options.cookiesFile.empty() && !ReadFile(options.cookiesFile, options.cookies)) {
    result.error = "cannot read the cookies file " + options.cookiesFile;
    return result;
  }
  for (const std::string& path : inputFiles) {
    std::string content;
    if (!ReadFile(path, content)) {
      result.error = "cannot read the address file " + path;
      return result;
    }
    for (std::string& line : AddressLines(content))
      options.addresses.push_back(std::move(line));
  }
  // Giving an --input file is enough: when it holds no address the list stays empty without an
  // error, and there is simply no job to run.
  if (options.addresses.empty() && inputFiles.empty()) {
    result.error = "no address given";
  }
  return result;
}

}  // namespace kelvrane::cli
