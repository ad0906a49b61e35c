#include "pages/script_values.h"

#include <algorithm>
#include <string>

#include "base/codepage.h"
#include "base/text.h"
#include "pages/entities.h"

namespace kelvrane {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
// What may follow the double quote that closes a value.
constexpr std::string_view kAfterValue = ",}]:;+";

bool IsNameByte(char byte) {
  return IsAsciiLetterOrDigit(byte) || byte == '_' || byte == '$';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && kBlanks.find(text[at]) != std::string_view::npos) {
    ++at;
  }
  return at;
}

// Where the value after the key found at `at` starts, or npos when the text there is not the
// key standing alone and followed by ":".
std::size_t ValueStart(std::string_view text, std::size_t at, std::string_view key) {
  std::size_t after = at + key.size();
  const char before = at > 0 ? text[at - 1] : ' ';
  if ((before == '"' || before == '\'') && after < text.size() && text[after] == before) {
    ++after;
  } else if (IsNameByte(before) || (after < text.size() && IsNameByte(text[after]))) {
    return std::string_view::npos;
  }
  after = SkipBlanks(text, after);
  if (after >= text.size() || text[after] != ':') {
    return std::string_view::npos;
  }
  return SkipBlanks(text, after + 1);
}

std::optional<unsigned> HexNumber(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (IsAsciiDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The \u escape at `at` (just after the backslash and "u"), a surrogate pair taken whole:
// the code point and the bytes it took, or nothing when it is not four hex digits.
std::optional<std::pair<unsigned, std::size_t>> UnicodeEscape(std::string_view text,
                                                              std::size_t at) {
  const std::optional<unsigned> first = HexNumber(text, at, 4);
  if (!first) {
    return std::nullopt;
  }
  if (*first >= 0xD800 && *first <= 0xDBFF && text.substr(at + 4).starts_with("\\u")) {
    const std::optional<unsigned> second = HexNumber(text, at + 6, 4);
    if (second && *second >= 0xDC00 && *second <= 0xDFFF) {
      return std::pair{0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00), std::size_t{10}};
    }
  }
  if (*first >= 0xD800 && *first <= 0xDFFF) {
    return std::pair{unsigned{'?'}, std::size_t{4}};
  }
  return std::pair{*first, std::size_t{4}};
}

struct ReadValue {
  Text value;
  std::size_t end = 0;  // just after the value
};

// The quoted value that starts at `at` (its quote), or nothing when it never ends: the text
// ends, or a line ends, before its closing quote.
std::optional<ReadValue> QuotedValue(std::string_view text, std::size_t at) {
  const char quote = text[at];
  Text value;
  std::size_t i = at + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      return std::nullopt;
    }
    if (IsLeadByte(c)) {
      value += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= text.size()) {
        return std::nullopt;
      }
      const char escaped = text[i + 1];
      if (escaped == 'u') {
        if (const auto code = UnicodeEscape(text, i + 2)) {
          value += CodePointText(code->first);
          i += 2 + code->second;
          continue;
        }
      } else if (escaped == 'x') {
        if (const auto code = HexNumber(text, i + 2, 2)) {
          value += CodePointText(*code);
          i += 4;
          continue;
        }
      } else if (escaped == 'n' || escaped == 'r' || escaped == 't') {
        value += ' ';
        i += 2;
        continue;
      }
      if (IsLeadByte(escaped)) {
        value += text.substr(i + 1, 2);
        i += 3;
        continue;
      }
      value += escaped;
      i += 2;
      continue;
    }
    if (c == quote) {
      const std::size_t next = SkipBlanks(text, i + 1);
      if (quote == '\'' || next >= text.size() ||
          kAfterValue.find(text[next]) != std::string_view::npos) {
        return ReadValue{std::move(value), i + 1};
      }
    }
    // A double quote that does not end the value stands for a ")" of the page.
    value += c == '"' ? ')' : c;
    ++i;
  }
  return std::nullopt;
}

std::optional<ReadValue> ValueAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return std::nullopt;
  }
  if (text[at] == '"' || text[at] == '\'') {
    return QuotedValue(text, at);
  }
  std::size_t end = at;
  while (end < text.size() &&
         (IsNameByte(text[end]) || text[end] == '.' || text[end] == '-' || text[end] == '+')) {
    ++end;
  }
  if (end == at) {
    return std::nullopt;
  }
  return ReadValue{Text(text.substr(at, end - at)), end};
}

// The end of the object or array that starts at `at`, just after its closing bracket.
std::optional<std::size_t> BlockEnd(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  std::size_t i = at;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::optional<ReadValue> quoted = QuotedValue(text, i);
      if (!quoted) {
        return std::nullopt;
      }
      i = quoted->end;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) {
        return i + 1;
      }
    }
    i += UnitSize(text, i);
  }
  return std::nullopt;
}

// Where the object or array after the key found at `at` starts: after "key:" as ValueStart
// has it, after "key =" of a variable, or right after the key ("skuMap{", as the old pages'
// markers read it); npos when no bracket opens there.
std::size_t ObjectStart(std::string_view text, std::size_t at, std::string_view key) {
  std::size_t start = ValueStart(text, at, key);
  if (start == std::string_view::npos) {
    const char before = at > 0 ? text[at - 1] : ' ';
    const std::size_t end = at + key.size();
    const std::size_t after = SkipBlanks(text, end);
    if (IsNameByte(before) || after >= text.size()) {
      return std::string_view::npos;
    }
    if (text[after] == '=' && (after + 1 >= text.size() || text[after + 1] != '=')) {
      start = SkipBlanks(text, after + 1);
    } else if (after == end && text[after] == '{') {
      start = after;
    } else {
      return std::string_view::npos;
    }
  }
  if (start >= text.size() || (text[start] != '{' && text[start] != '[')) {
    return std::string_view::npos;
  }
  return start;
}

// Reads one value of a script literal, with its members, within the limits. Every failure
// (a value that never ends, a bracket that does not match, a limit reached) gives nothing.
class ScriptReader {
 public:
  ScriptReader(std::string_view text, std::size_t at, const ScriptLimits& limits)
      : text_(text.substr(0, std::min(text.size(), at + limits.mostBytes))),
        at_(at),
        limits_(limits) {}

  std::optional<ScriptNode> Read() {
    ScriptNode node;
    if (!Value(node, 0)) {
      return std::nullopt;
    }
    return node;
  }

 private:
  void SkipBlanksAndComments() {
    while (true) {
      at_ = SkipBlanks(text_, at_);
      if (text_.substr(at_).starts_with("//")) {
        const std::size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else if (text_.substr(at_).starts_with("/*")) {
        const std::size_t end = text_.find("*/", at_ + 2);
        at_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  bool Counted() { return ++nodes_ <= limits_.mostNodes; }

  bool Quoted(Text& out) {
    std::optional<ReadValue> value = QuotedValue(text_, at_);
    if (!value) {
      return false;
    }
    out = std::move(value->value);
    at_ = value->end;
    return true;
  }

  bool Key(Text& key) {
    if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\'')) {
      return Quoted(key);
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && (IsNameByte(text_[at_]) || IsLeadByte(text_[at_]))) {
      at_ += UnitSize(text_, at_);
    }
    at_ = std::min(at_, text_.size());
    key = Text(text_.substr(start, at_ - start));
    return !key.empty();
  }

  // A bare value runs to the "," or bracket that ends it; quoted text inside it (the
  // arguments of new Date("…")) is stepped over.
  bool Bare(ScriptNode& node) {
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ',' || c == '}' || c == ']' || c == ';' || c == '\n' || c == '\r') {
        break;
      }
      if (c == '"' || c == '\'') {
        Text skipped;
        if (!Quoted(skipped)) {
          return false;
        }
        continue;
      }
      at_ += UnitSize(text_, at_);
    }
    at_ = std::min(at_, text_.size());
    node.kind = ScriptNode::Kind::Bare;
    node.text = TextTrim(text_.substr(start, at_ - start));
    return !node.text.empty();
  }

  bool Members(ScriptNode& node, int depth, char close, bool keyed) {
    ++at_;
    while (true) {
      SkipBlanksAndComments();
      if (at_ >= text_.size()) {
        return false;
      }
      if (text_[at_] == close) {
        ++at_;
        return true;
      }
      // Past the members kept, a member is read and let go: its nodes count against nothing.
      const bool kept = node.members.size() < limits_.mostMembers;
      const std::size_t nodesBefore = nodes_;
      ScriptMember member;
      if (keyed) {
        if (!Key(member.key)) {
          return false;
        }
        SkipBlanksAndComments();
        if (at_ >= text_.size() || text_[at_] != ':') {
          return false;
        }
        ++at_;
      }
      if (!Value(member.value, depth + 1)) {
        return false;
      }
      if (kept) {
        node.members.push_back(std::move(member));
      } else {
        nodes_ = nodesBefore;
        ++node.skipped;
      }
      SkipBlanksAndComments();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
      } else if (at_ >= text_.size() || text_[at_] != close) {
        return false;
      }
    }
  }

  bool Value(ScriptNode& node, int depth) {
    if (depth > limits_.mostDepth || !Counted()) {
      return false;
    }
    SkipBlanksAndComments();
    if (at_ >= text_.size()) {
      return false;
    }
    const char c = text_[at_];
    if (c == '{') {
      node.kind = ScriptNode::Kind::Object;
      return Members(node, depth, '}', true);
    }
    if (c == '[') {
      node.kind = ScriptNode::Kind::Array;
      return Members(node, depth, ']', false);
    }
    if (c == '"' || c == '\'') {
      node.kind = ScriptNode::Kind::String;
      return Quoted(node.text);
    }
    return Bare(node);
  }

  std::string_view text_;
  std::size_t at_;
  const ScriptLimits& limits_;
  std::size_t nodes_ = 0;
};

}  // namespace

std::vector<Text> ScriptValues(std::string_view text, std::string_view key) {
  std::vector<Text> values;
  if (key.empty()) {
    return values;
  }
  std::size_t found = text.find(key);
  while (found != std::string_view::npos) {
    std::size_t next = found + key.size();
    const std::size_t start = ValueStart(text, found, key);
    if (start != std::string_view::npos && start < text.size() && text[start] != '{' &&
        text[start] != '[') {
      std::optional<ReadValue> value = ValueAt(text, start);
      if (!value) {
        // A value that never ends holds the rest of the text: nothing after it is a key.
        if (text[start] == '"' || text[start] == '\'') {
          break;
        }
      } else {
        values.push_back(std::move(value->value));
        next = value->end;
      }
    }
    found = text.find(key, next);
  }
  return values;
}

std::optional<Text> FirstScriptValue(std::string_view text, std::string_view key) {
  std::vector<Text> values = ScriptValues(text, key);
  if (values.empty()) {
    return std::nullopt;
  }
  return std::move(values.front());
}

std::optional<std::string_view> ScriptBlock(std::string_view text, std::string_view key) {
  if (key.empty()) {
    return std::nullopt;
  }
  for (std::size_t found = text.find(key); found != std::string_view::npos;
       found = text.find(key, found + key.size())) {
    const std::size_t start = ValueStart(text, found, key);
    if (start == std::string_view::npos || start >= text.size() ||
        (text[start] != '{' && text[start] != '[')) {
      continue;
    }
    const std::optional<std::size_t> end = BlockEnd(text, start);
    if (!end) {
      return std::nullopt;
    }
    return text.substr(start, *end - start);
  }
  return std::nullopt;
}

}  // namespace kelvrane

namespace kelvrane {

const ScriptNode* ScriptNode::Member(std::string_view key) const {
  if (kind != Kind::Object) {
    return nullptr;
  }
  for (const ScriptMember& member : members) {
    if (member.key == key) {
      return &member.value;
    }
  }
  return nullptr;
}

const ScriptNode* ScriptNode::Path(std::initializer_list<std::string_view> keys) const {
  const ScriptNode* node = this;
  for (std::string_view key : keys) {
    node = node->Member(key);
    if (node == nullptr) {
      return nullptr;
    }
  }
  return node;
}

std::string_view ScriptNode::Scalar() const {
  return kind == Kind::String || kind == Kind::Bare ? std::string_view(text) : std::string_view();
}

namespace {

// Reads the objects after the occurrences of `key` until `enough` says so. A page names a data
// object's keys a few times (in the object, in a copy for a widget); more occurrences than
// these are not read, so that each costs at most one pass.
template <class Enough>
void ReadObjects(std::string_view text, std::string_view key, const ScriptLimits& limits,
                 std::vector<ScriptNode>& objects, Enough enough) {
  constexpr int kMostTries = 4;
  if (key.empty()) {
    return;
  }
  int tries = 0;
  for (std::size_t found = text.find(key); found != std::string_view::npos && tries < kMostTries;
       found = text.find(key, found + key.size())) {
    const std::size_t start = ObjectStart(text, found, key);
    if (start == std::string_view::npos) {
      continue;
    }
    ++tries;
    if (std::optional<ScriptNode> node = ScriptReader(text, start, limits).Read()) {
      objects.push_back(std::move(*node));
      if (enough()) {
        return;
      }
    }
  }
}

}  // namespace

std::optional<ScriptNode> ScriptObject(std::string_view text, std::string_view key,
                                       const ScriptLimits& limits) {
  std::vector<ScriptNode> objects;
  ReadObjects(text, key, limits, objects, [] { return true; });
  if (objects.empty()) {
    return std::nullopt;
  }
  return std::move(objects.front());
}

std::vector<ScriptNode> ScriptObjects(std::string_view text, std::string_view key,
                                      const ScriptLimits& limits) {
  std::vector<ScriptNode> objects;
  ReadObjects(text, key, limits, objects, [] { return false; });
  return objects;
}

}  // namespace kelvrane
