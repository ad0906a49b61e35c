// A batch's list of addresses, one a line, as pasted into the batch window or read from a
// file: blank lines and "#" comments are skipped, so is a byte-order mark at the start; a line
// that is not an address is told with its line number and the list goes on.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

// What one line of an address list holds.
enum class ListLineKind {
  Skipped,       // empty, blanks only, or a comment starting with "#"
  Address,       // an address to download
  NotAnAddress,  // something else: told with its line number, then the batch goes on
};

struct ListLine {
  ListLineKind kind = ListLineKind::Skipped;
  Text text;  // the line without a trailing "\r" and surrounding blanks
};

// The longest line taken as an address; a longer one is not an address.
inline constexpr std::size_t kLongestAddressLine = 64 * 1024;

// Sorts one line (its "\n" taken off). A line of no more than kLongestAddressLine bytes is an
// address when it names something to fetch (ReadItemAddress): an address alone, or a share
// text that holds one; the line is kept as it is, and each press reads it again. kelvrane-cli
// reads its list files with it.
ListLine ReadListLine(std::string_view line);
// The same for a line in UTF-8 (a list file of kelvrane-cli), sorted by its GBK form and kept
// in UTF-8.
ListLine ReadUtf8ListLine(std::string_view line);

struct BadListLine {
  int number = 0;  // from 1
  Text text;       // the line without its surrounding blanks
};

struct BatchList {
  TextList addresses;  // in list order
  std::vector<BadListLine> badLines;
};

// Sorts the lines of `text` (GBK; "\n", "\r\n" or "\r" end a line) with ReadListLine.
BatchList ReadBatchList(std::string_view text);

// Where the batch window keeps its last list: "批量下载列表.txt" in the data folder.
Text RememberedBatchListPath();
// The list as the batch window last held it (GBK); empty when there is none.
Text RememberedBatchList();
// Keeps `text` (GBK) for the next start; false when it could not be written.
bool RememberBatchList(std::string_view text);

// A list file of `addresses` (GBK), one a line, in UTF-8 as kelvrane-cli --input reads it.
Bytes AddressListFile(const TextList& addresses);

}  // namespace kelvrane
