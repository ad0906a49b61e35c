/*
 * Turns the command-line arguments into Options and renders the usage text, both from the one
 * table kOptions. ParseCommandLine walks the arguments from left to right, finds each option's row
 * with FindOption and calls the row's apply function, which writes into the result through
 * ParseState; the first error text ends the walk. After the walk it loads the cookies file and
 * checks that there is something to fetch. UsageText puts Synopsis, the fixed paragraphs and one
 * OptionLines block per row together, so a new row reaches the parser, the usage and OptionNames
 * at once.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "jobs/cookies_file.h"

namespace kelvrane::cli {

namespace {

// What the parser knows besides the options read so far.
struct ParseState {
  // Bound to the Options inside the ParseResult being returned, so what was applied before an
  // error stays in the result beside the error text.
  Options& options;
  bool onlyAddresses = false;  // after "--"
};

// What an option does with its value (empty for an option that takes none): an error text, or
// empty when the value was usable.
using Apply = std::string (*)(ParseState& state, const std::string& value);

struct OptionRow {
  std::string_view name;
  // Also decides whether ParseCommandLine consumes the next argument as the value.
  std::string_view valueName;  // empty: the option takes no value
  bool inSynopsis;             // shown in the usage's first lines
  std::string_view help;       // its lines in the usage, joined by '\n'
  Apply apply;
};

// The order of the rows is the order in the synopsis, the option list and OptionNames. The lambdas
// capture nothing, which lets them convert to the plain function pointer Apply; whatever they need
// must come through ParseState.
constexpr OptionRow kOptions[] = {
    {"--save-folder", "DIR", true, "save into DIR (default: the current directory)",
     [](ParseState& state, const std::string& value) {
       state.options.saveFolder = value;
       return std::string();
     }},
    {"--no-page-pictures", "", true,
     "leave out the item page's own pictures, the description and the\n"
     "data package; only the style sheets' pictures are saved",
     [](ParseState& state, const std::string&) {
       state.options.pagePictures = false;
       return std::string();
     }},
    {"--no-classify", "", true,
     "no job folder: every file goes straight into the save folder\n"
     "under its address name, and no 详情.html is written",
     [](ParseState& state, const std::string&) {
       state.options.classify = false;
       return std::string();
     }},
    {"--no-csv", "", true, "write no data package (CSV file and its pictures)",
     [](ParseState& state, const std::string&) {
       state.options.csv = false;
       return std::string();
     }},
    {"--keep-links", "", true, "keep the links in the data package's description",
     [](ParseState& state, const std::string&) {
       // Inverted: the option switches off a removal that is on by default.
       state.options.removeLinks = false;
       return std::string();
     }},
    {"--no-video", "", true,
     "leave out the item's main videos (主图视频.mp4, 主图视频2.mp4, ...),\n"
     "which are otherwise saved with the main pictures",
     [](ParseState& state, const std::string&) {
       state.options.videos = false;
       return std::string();
     }},
    {"--input", "FILE", true,
     "also take the addresses in FILE, one on each line, after those\n"
     "on the command line, reading the file as the batch goes; empty\n"
     "lines and lines starting with \"#\" are skipped, a line that is no\n"
     "address is reported with its line number and the batch goes on",
     [](ParseState& state, const std::string& value) {
       // A repeated --input adds a file, while the other options with a value overwrite, so that
       // their last use wins.
       state.options.inputFiles.push_back(value);
       return std::string();
     }},
    {"--failed", "FILE", true,
     "at the end, write the addresses of the items that had failures\n"
     "(and, after Ctrl-C, of those not done) into FILE, one on each\n"
     "line, so that --input FILE repeats only them",
     [](ParseState& state, const std::string& value) {
       state.options.failedFile = value;
       return std::string();
     }},
    {"--cookies", "FILE", true,
     "send the cookies of FILE (a cookies.txt in the Netscape format, as\n"
     "browsers' cookie-export extensions write it), so that pages shown\n"
     "in full only to a signed-in browser come whole. Only the cookies\n"
     "for 淘宝, 天猫 and 1688 that have not expired are taken, and they\n"
     "go only with the requests for pages and descriptions to those\n"
     "sites, over https; pictures are fetched without cookies",
     [](ParseState& state, const std::string& value) {
       state.options.cookiesFile = value;
       return std::string();
     }},
    {"--pace", "SECONDS", true,
     "let at least SECONDS (default 1.5, with a little random extra) pass\n"
     "between two item pages of one marketplace, as a person reading\n"
     "one page after another would; 0 for no pause. Pictures,\n"
     "descriptions and style sheets are not held back",
     [](ParseState& state, const std::string& value) {
       // Starts out of range, so a value that from_chars leaves unset cannot pass for a pace.
       double seconds = -1;
       const char* end = value.data() + value.size();
       const auto [stop, error] = std::from_chars(value.data(), end, seconds);
       // The whole value has to be the number: "1.5s" stops before the end and is refused. The
       // test is written as !(seconds >= 0) because from_chars also reads "nan", for which every
       // comparison is false; "inf" fails the upper limit.
       if (value.empty() || error != std::errc() || stop != end || !(seconds >= 0) ||
           seconds > kLongestPaceSeconds) {
         return "--pace needs a number of seconds from 0 to " +
                std::to_string(kLongestPaceSeconds) + ", not " + value;
       }
       // Adding 0.5 rounds to the nearest millisecond where the cast alone would cut off: 0.0006
       // gives 1.1 and so 1. A value such as 0.0004 gives 0.9 and so 0, which means no pacing.
       state.options.paceMilliseconds = static_cast<long>(seconds * 1000 + 0.5);
       return std::string();
     }},
    {"--items-ahead", "N", true,
     "while an item's pictures download, fetch the pages and\n"
     "descriptions of the next N items (0 to 8, default 2); the items\n"
     "still run one after another and give what they give alone. 0\n"
     "fetches nothing ahead",
     [](ParseState& state, const std::string& value) {
       // Exactly one character from '0' to '8' passes, so "08", "+2" and "9" are refused and the
       // subtraction below needs no further check.
       if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kMostItemsAhead) {
         return "--items-ahead needs a whole number from 0 to " + std::to_string(kMostItemsAhead) +
                ", not " + value;
       }
       state.options.itemsAhead = value[0] - '0';
       return std::string();
     }},
    {"--help", "", false, "show this text and exit",
     [](ParseState& state, const std::string&) {
       // Only sets a flag; the walk goes on, so a wrong option after --help is still reported as
       // an error.
       state.options.help = true;
       return std::string();
     }},
    {"--", "", false, "everything after it is an address",
     [](ParseState& state, const std::string&) {
       // Takes effect from the next argument on: after it, "-x" is an address.
       state.onlyAddresses = true;
       return std::string();
     }},
};

// A short spelling that the usage does not show.
constexpr std::string_view kHelpShort = "-h";

// Its 20 characters are also the indent of the synopsis's further lines, and its final blank
// separates the first piece.
constexpr std::string_view kSynopsisStart = "Usage: kelvrane-cli ";
constexpr std::size_t kSynopsisWidth = 90;
constexpr std::size_t kHelpColumn = 22;  // where an option's help starts on its lines

constexpr std::string_view kBeforeOptions =
    "\n"
    "Downloads what each ADDRESS names, one address after another, as the window's download\n"
    "button does: the one picture of a picture address (ending in .jpg, .gif, .png or _.webp),\n"
    "or the pictures, description and data package of an item page.\n"
    "\n"
    "Options:\n";

constexpr std::string_view kAfterOptions =
    "\n"
    "An address without \"http://\" gets one in front; an address that begins with https://\n"
    "is kept as it is.\n"
    "\n"
    "Output: stdout carries the picture addresses and style-sheet addresses as the window's\n"
    "log boxes list them; stderr carries the download count, the progress and messages, and\n"
    "a line for everything that could not be saved:\n"
    "  未能保存：ADDRESS -> PATH（REASON）   a picture, 详情.html or the CSV file\n"
    "  未能下载：ADDRESS（REASON）           a page, description or style sheet\n"
    "An item page that comes back as a sign-in page (REASON 需要登录) or a check (需要验证),\n"
    "with a hint to --cookies, or that holds no item (页面中没有宝贝) is a failure too. An\n"
    "address counts once per job: the same page fetched again is one line, another file of a\n"
    "picture that failed one more line but no more failure.\n"
    "When stderr is a terminal, the count and progress show on one line that is updated in\n"
    "place. At the end a summary follows: items done, files written, failures and the\n"
    "addresses of the items that had failures. Ctrl-C lets the item in progress end, starts\n"
    "no other and names in the summary what was not done; a second Ctrl-C ends at once.\n"
    "\n"
    "Verification: once 淘宝, 天猫 or 1688 answers with its sign-in page, a slider check or a\n"
    "deny answer (需要登录, 需要验证), no further item page of that marketplace is asked for in\n"
    "the run; items of other sites go on. One line says what to do, the item that met the\n"
    "check and every item of that marketplace not tried go into --failed, and the summary\n"
    "counts them. An answer of 429 or 503 is asked again once, after its Retry-After (up to\n"
    "60 seconds; Ctrl-C ends the wait) or after 2 seconds when it names no time.\n"
    "\n"
    "Exit status:\n"
    "  0 when every address was taken and everything saved,\n"
    "  1 when an address was rejected for holding no \".\", when a line of an address file\n"
    "    was no address, when an address file could not be read (then nothing is fetched)\n"
    "    or the --failed file could not be written, or when every cookie of the cookies file\n"
    "    for the marketplaces has expired (then nothing is fetched),\n"
    "  2 on a usage error (then nothing is fetched or written),\n"
    "  3 when no address was rejected but a job finished with failures (a marketplace that\n"
    "    asked for verification among them),\n"
    "  130 when Ctrl-C (or SIGTERM) stopped the batch.\n";

// Reads at most `limit` + 1 bytes of whatever the path names, a file, a pipe or a device that
// never ends: a content of more than `limit` bytes says that it is larger.
bool ReadAtMost(const std::string& utf8Path, std::size_t limit, std::string& content) {
  // Through UTF-8, which every system's paths take.
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  // With an error_code the check does not throw; a path that cannot be examined counts as no
  // directory and is left for the open below to refuse.
  std::error_code error;
  // On some systems a directory opens like a file and fails only when read, so it is turned away
  // first.
  if (std::filesystem::is_directory(path, error)) {
    return false;
  }
  // Binary keeps the bytes as they are; text mode on Windows would change line ends.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  std::string bytes;
  std::vector<char> chunk(64 * 1024);
  // Stops at the end of the input or at limit + 1 bytes. With a limit of 100000 the first round
  // asks for 65536 bytes and the second for 34465, which makes 100001. The subtraction cannot
  // wrap, because the loop condition holds the size to at most the limit.
  while (bytes.size() <= limit && file) {
    const std::size_t wanted = std::min(chunk.size(), limit + 1 - bytes.size());
    file.read(chunk.data(), static_cast<std::streamsize>(wanted));
    // The last read usually comes up short and sets the fail state, yet its bytes count; gcount
    // tells how many arrived.
    bytes.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
  }
  // End of file sets only eof and fail, so bad singles out a real read error. `content` is left
  // untouched on every failure.
  if (file.bad()) {
    return false;
  }
  content = std::move(bytes);
  return true;
}

// "[--save-folder DIR] [--no-page-pictures] …" wrapped below the program's name.
std::string Synopsis() {
  std::string text(kSynopsisStart);
  std::size_t lineStart = 0;
  bool first = true;
  const auto add = [&](const std::string& piece) {
    // The 1 is the joining blank. The first line reaches 87 columns with [--no-csv];
    // [--keep-links] would make it 87 + 1 + 14 = 102, over 90, so it opens the next line.
    if (!first && text.size() - lineStart + 1 + piece.size() > kSynopsisWidth) {
      text += '\n';
      // Taken before the indent is added, so that the indent counts towards the width.
      lineStart = text.size();
      text.append(kSynopsisStart.size(), ' ');
    } else if (!first) {
      text += ' ';
    }
    text += piece;
    first = false;
  };
  for (const OptionRow& row : kOptions) {
    if (row.inSynopsis) {
      add("[" + std::string(row.name) + (row.valueName.empty() ? "" : " ") +
          std::string(row.valueName) + "]");
    }
  }
  add("[ADDRESS...]");
  return text + '\n';
}

// "  --save-folder DIR   save into DIR …", the help's further lines below its first.
std::string OptionLines(const OptionRow& row) {
  std::string text = "  " + std::string(row.name);
  if (!row.valueName.empty()) {
    text += ' ';
    text += row.valueName;
  }
  // Fills up to the help column, but leaves at least two blanks. "  --save-folder DIR" has 19
  // characters and gets 3; a label of 21 or more would get 2 and push its first help line to the
  // right.
  text.append(text.size() + 2 <= kHelpColumn ? kHelpColumn - text.size() : 2, ' ');
  for (const char c : row.help) {
    text += c;
    // The help must not end in '\n', since the line end is added after the loop and a blank
    // indented line would appear.
    if (c == '\n') {
      text.append(kHelpColumn, ' ');
    }
  }
  return text + '\n';
}

// Matches whole names only, so "--pace=2" is unknown. The short spelling is looked up again as
// --help, which cannot recurse a second time. The pointer leads into the constant table and stays
// valid.
const OptionRow* FindOption(const std::string& argument) {
  for (const OptionRow& row : kOptions) {
    if (argument == row.name) {
      return &row;
    }
  }
  return argument == kHelpShort ? FindOption("--help") : nullptr;
}

}  // namespace

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::string& UsageText() {
  static const std::string text = [] {
    std::string all = Synopsis();
    all += kBeforeOptions;
    for (const OptionRow& row : kOptions) {
      all += OptionLines(row);
    }
    all += kAfterOptions;
    return all;
  }();
  return text;
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionRow& row : kOptions) {
    names.emplace_back(row.name);
  }
  return names;
}

// Callers must look at `error` before using the options, because an early return leaves them
// partly filled.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& options = result.options;
  ParseState state{options};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" are taken as addresses too, and count as such in the check
    // at the end.
    if (state.onlyAddresses || argument.empty() || argument[0] != '-' || argument == "-") {
      options.addresses.push_back(argument);
      continue;
    }
    const OptionRow* row = FindOption(argument);
    if (row == nullptr) {
      result.error = "unknown option " + argument;
      return result;
    }
    std::string value;
    if (!row->valueName.empty()) {
      if (i + 1 >= arguments.size()) {
        result.error = argument + " needs a value";
        return result;
      }
      // The value is taken whatever it looks like: "--save-folder --no-csv" names a folder
      // "--no-csv". Advancing i keeps the loop from reading it again as an option.
      value = arguments[++i];
      // Empty paths in Options mean that the option was not given, so an empty value would
      // silently be lost.
      if (value.empty()) {
        result.error = argument + " needs a non-empty value";
        return result;
      }
    }
    result.error = row->apply(state, value);
    if (!result.error.empty()) {
      return result;
    }
  }
  // Comes before the checks below, so that --help works without an address and reads no cookies
  // file.
  if (options.help) {
    return result;
  }
  // Read after the walk, so that a wrong argument is reported without touching the file and only
  // the last --cookies is opened.
  if (!options.cookiesFile.empty()) {
    if (!ReadAtMost(options.cookiesFile, kMostCookiesFileBytes, options.cookies)) {
      result.error = "cannot read the cookies file " + options.cookiesFile;
      return result;
    }
    // ReadAtMost delivers one byte more than the limit for a larger file; a file of exactly the
    // limit passes.
    if (options.cookies.size() > kMostCookiesFileBytes) {
      options.cookies.clear();
      result.error = "the cookies file " + options.cookiesFile +
                     " is larger than 10 MB, which no exported cookies file is";
      return result;
    }
  }
  // An --input file is enough here even if it turns out to hold no address, since it is not opened
  // yet.
  if (options.addresses.empty() && options.inputFiles.empty()) {
    result.error = "no address given";
  }
  return result;
}

}  // namespace kelvrane::cli
