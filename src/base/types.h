// Text and Bytes: the two value types everything else is written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvrane {

// An 8-bit string in the GBK code page that never holds a NUL byte. Positions in the
// Text operations count bytes from 1; the empty Text stands for "nothing".
using Text = std::string;

// Items of a split Text, in order.
using TextList = std::vector<Text>;

// A byte buffer with an explicit length; may hold NUL bytes. Empty means "nothing".
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  Bytes(const char* data, std::size_t size) : bytes_(data, size) {}

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const char* data() const { return bytes_.data(); }
  std::string_view view() const { return bytes_; }
  const std::string& str() const& { return bytes_; }
  std::string&& str() && { return std::move(bytes_); }
  std::string& mutable_str() { return bytes_; }

  void Append(std::string_view more) { bytes_.append(more); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string bytes_;
};

}  // namespace kelvrane
