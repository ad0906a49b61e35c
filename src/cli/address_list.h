// The address files of --input, read a line at a time as the batch goes, so that a list of any
// length takes the memory of one line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/list_input.h"
#include "jobs/batch_list.h"

namespace kelvrane::cli {

// One line of an address file is sorted as the batch window sorts a pasted list's lines.
using LineKind = ListLineKind;
using kelvrane::kLongestAddressLine;
using kelvrane::ListLine;
// A line of an address file, which is UTF-8.
inline ListLine ReadListLine(std::string_view utf8Line) {
  return ReadUtf8ListLine(utf8Line);
}

// Why an address file cannot be read; empty when it can be.
std::string ListFileProblem(const std::string& utf8Path);

// One address file, open for as long as the object lives.
class AddressFile {
 public:
  // Opens the file; `problem` says why when it cannot be read.
  explicit AddressFile(const std::string& utf8Path);

  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }
  // A file on a disk, not a pipe or a device: it can be read through again.
  bool regular() const { return regular_; }

  // The next line that is not skipped into `line`, its line number (from 1) into `number`;
  // false at the end of the file, when reading failed (problem() then says so) or when a read
  // that waited gave way to `stopped` (stopped() then says so). A UTF-8 byte-order mark at the
  // start of the file is skipped.
  bool Next(ListLine& line, std::int64_t& number, const std::function<bool()>& stopped = {});

  // Whether reading broke off because it was stopped.
  bool stopped() const { return stopped_; }
  // Whether every line has been read, told without waiting for a pipe.
  bool AtEnd() const { return !input_.is_open() || input_.AtEnd(); }
  // The number of the first line not read yet.
  std::int64_t nextLine() const { return lineNumber_ + 1; }

 private:
  // One raw line into `line`, at most kLongestAddressLine + 1 bytes of it kept; false at the
  // end, on a failed read and when stopped.
  bool RawLine(std::string& line, const std::function<bool()>& stopped);

  std::string path_;
  std::string problem_;
  ListInput input_;
  std::string start_;  // the first bytes, read before the first line
  bool regular_ = false;
  bool stopped_ = false;
  std::int64_t lineNumber_ = 0;
};

// How many lines of the file are addresses or not addresses, read through once and nothing
// kept: the size of the batch. -1 for what is no regular file, such as a pipe, which can be
// read only once.
std::int64_t CountListLines(const std::string& utf8Path);

}  // namespace kelvrane::cli
