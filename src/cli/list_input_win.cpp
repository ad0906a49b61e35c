#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "cli/list_input.h"

namespace kelvrane::cli {

// Windows hands Ctrl-C to a thread of its own, so a read that waits is not interrupted: the
// batch sees the interrupt when the read returns.
struct ListInput::State {
  std::ifstream file;
  bool regular = false;  // a file on a disk, whose end is known without waiting
};

ListInput::ListInput(const std::string& utf8Path) : state_(std::make_unique<State>()) {
  // Through UTF-8, which every system's paths take.
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  std::error_code error;
  state_->regular = std::filesystem::is_regular_file(path, error);
  state_->file.open(path, std::ios::binary);
}

ListInput::~ListInput() = default;
ListInput::ListInput(ListInput&&) noexcept = default;
ListInput& ListInput::operator=(ListInput&&) noexcept = default;

bool ListInput::is_open() const {
  return state_ && state_->file.is_open();
}

int ListInput::Next(const std::function<bool()>&) {
  std::ifstream& file = state_->file;
  if (!file.is_open()) {
    return kEnd;
  }
  const int c = file.rdbuf()->sbumpc();
  if (c == std::char_traits<char>::eof()) {
    return file.bad() ? kFailed : kEnd;
  }
  return c;
}

bool ListInput::AtEnd() const {
  std::ifstream& file = state_->file;
  return !file.is_open() ||
         (state_->regular && file.rdbuf()->sgetc() == std::char_traits<char>::eof());
}

void ListInput::Close() {
  state_->file.close();
}

}  // namespace kelvrane::cli
