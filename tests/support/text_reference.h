// Step-by-step forms of the scanning text operations, written from their description rather
// than for speed: the text tests and the fuzz targets compare the real operations with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvrane::reference {

inline std::size_t Unit(std::string_view t, std::size_t i) {
  return static_cast<unsigned char>(t[i]) >= 0x80 ? 2 : 1;
}

inline int Find(std::string_view t, std::string_view sub, int start) {
  const std::size_t s = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (s >= t.size()) {
    return -1;
  }
  if (sub.empty()) {
    return 1;
  }
  for (std::size_t i = s; i < t.size() && t.size() - i >= sub.size(); i += Unit(t, i)) {
    if (t.substr(i, sub.size()) == sub) {
      return static_cast<int>(i) + 1;
    }
  }
  return -1;
}

inline std::string Replace(std::string_view t, std::string_view old, std::string_view replacement,
                           int start, int count) {
  const std::size_t s = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (t.empty() || old.empty() || s >= t.size() || count == 0) {
    return std::string(t);
  }
  std::string out(t.substr(0, s));
  std::size_t i = s;
  while (i < t.size()) {
    if (count != 0 && t.substr(i, old.size()) == old) {
      out += replacement;
      i += old.size();
      --count;
    } else {
      out += t.substr(i, Unit(t, i));
      i += Unit(t, i);
    }
  }
  return out;
}

inline std::vector<std::string> Split(std::string_view t, std::string_view separator,
                                      int maxItems) {
  std::vector<std::string> items;
  if (t.empty() || maxItems == 0) {
    return items;
  }
  if (separator.empty()) {
    return {std::string(t)};
  }
  std::size_t cut = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t.substr(i, separator.size()) == separator) {
      items.emplace_back(t.substr(cut, i - cut));
      i += separator.size();
      cut = i;
      if (static_cast<int>(items.size()) == maxItems) {
        return items;
      }
    } else {
      i += Unit(t, i);
    }
  }
  if (cut < t.size()) {
    items.emplace_back(t.substr(cut));
  }
  return items;
}

// Hyperlink removal as it is described: the text is cut at "<a "; each later piece up to its
// first ">" names a tag that is removed wherever it stands, piece after piece; then every
// "</a>" goes.
inline std::string RemoveHyperlinks(std::string t) {
  const std::vector<std::string> pieces = Split(t, "<a ", -1);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::vector<std::string> body = Split(pieces[i], ">", -1);
    if (!body.empty()) {
      t = Replace(t, "<a " + body.front() + ">", "", 1, -1);
    }
  }
  return Replace(t, "</a>", "", 1, -1);
}

}  // namespace kelvrane::reference
