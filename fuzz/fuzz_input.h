// Reading a fuzz input: option bytes first, then texts separated by NUL bytes (a Text never
// holds one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kelvrane::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next option byte, or 0 when none is left.
  unsigned Byte() {
    if (rest_.empty()) {
      return 0;
    }
    const auto byte = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // The next text, up to the next NUL byte or the end.
  std::string Text() {
    const std::size_t end = rest_.find('\0');
    const std::string text(rest_.substr(0, end));
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return text;
  }

  // Every text that is left.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    while (!rest_.empty()) {
      texts.push_back(Text());
    }
    return texts;
  }

 private:
  std::string_view rest_;
};

// Stops the run with a message, so that libFuzzer keeps the input that broke the invariant.
[[noreturn]] inline void Broken(const char* invariant, std::string_view detail = {}) {
  const std::string_view shown = detail.substr(0, 300);
  std::fprintf(stderr, "invariant broken: %s\n%.*s\n", invariant, static_cast<int>(shown.size()),
               shown.data());
  std::abort();
}

inline void Check(bool holds, const char* invariant, std::string_view detail = {}) {
  if (!holds) {
    Broken(invariant, detail);
  }
}

}  // namespace kelvrane::fuzz
