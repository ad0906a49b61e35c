#include "cli/list_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kelvrane::cli {

struct ListInput::State {
  int fd = -1;
  std::vector<char> block = std::vector<char>(64 * 1024);
  std::size_t at = 0;
  std::size_t size = 0;
};

ListInput::ListInput(const std::string& utf8Path) : state_(std::make_unique<State>()) {
  state_->fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
}

ListInput::~ListInput() {
  Close();
}

ListInput::ListInput(ListInput&&) noexcept = default;
ListInput& ListInput::operator=(ListInput&&) noexcept = default;

bool ListInput::is_open() const {
  return state_ && state_->fd >= 0;
}

int ListInput::Next(const std::function<bool()>& stopped) {
  State& s = *state_;
  while (s.at == s.size) {
    if (s.fd < 0) {
      return kEnd;
    }
    // The interrupt's handler does not restart this read: a pipe that sends nothing gives way
    // to Ctrl-C instead of holding the batch.
    const ssize_t got = ::read(s.fd, s.block.data(), s.block.size());
    if (got < 0) {
      if (errno != EINTR) {
        return kFailed;
      }
      if (stopped && stopped()) {
        return kStopped;
      }
      continue;
    }
    if (got == 0) {
      return kEnd;
    }
    s.at = 0;
    s.size = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(s.block[s.at++]);
}

bool ListInput::AtEnd() const {
  const State& s = *state_;
  if (s.at < s.size) {
    return false;
  }
  if (s.fd < 0) {
    return true;
  }
  struct stat info {};
  const off_t offset = ::lseek(s.fd, 0, SEEK_CUR);
  return ::fstat(s.fd, &info) == 0 && S_ISREG(info.st_mode) && offset >= info.st_size;
}

void ListInput::Close() {
  if (state_ && state_->fd >= 0) {
    ::close(state_->fd);
    state_->fd = -1;
  }
}

}  // namespace kelvrane::cli
