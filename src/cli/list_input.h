// The bytes of an address file, read in blocks as the batch goes: a file, a pipe or a device.
// A read that waits on a pipe gives way to Ctrl-C.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kelvrane::cli {

class ListInput {
 public:
  // What Next gives besides a byte (0 to 255).
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;
  static constexpr int kStopped = -3;

  explicit ListInput(const std::string& utf8Path);
  ~ListInput();
  ListInput(ListInput&&) noexcept;
  ListInput& operator=(ListInput&&) noexcept;

  bool is_open() const;
  // The next byte, kEnd at the end, kFailed when a read failed, or kStopped when `stopped`
  // holds once a read that waited was interrupted by a signal.
  int Next(const std::function<bool()>& stopped);
  // Whether every byte has been taken, told without waiting: false for a pipe whose end has not
  // been read yet.
  bool AtEnd() const;
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelvrane::cli
