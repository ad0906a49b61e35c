// Values that an item page's scripts state after a key: "key":"value", key: 'value',
// "key":12.5, and the object or array after a key. Page scripts are outside input: a value
// that never ends gives nothing, and nothing is read past the end of the text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

// Every value of `key` in `text`, in page order: the key stands alone (quoted, or bare with no
// letter, digit, "_" or "$" right before it), then ":" and the value. A quoted value comes
// with its escapes decoded (\uXXXX and surrogate pairs into GBK, '?' for what GBK lacks); a
// bare one (a number, true, null) as written. The page text has every ")" turned into "\"":
// a double quote inside a value that no ",", "}", "]" or ":" follows is taken as that ")".
std::vector<Text> ScriptValues(std::string_view text, std::string_view key);

// The first of them, if any.
std::optional<Text> FirstScriptValue(std::string_view text, std::string_view key);

// The object or array that follows the first `key` that has one, brackets included, quoted
// values stepped over; nothing when it never closes.
std::optional<std::string_view> ScriptBlock(std::string_view text, std::string_view key);

// A data object of a page script read whole: JSON, or a script literal that JSON would refuse
// (single quotes, bare keys, a trailing comma, a bare expression such as +new Date as a
// value). Strings come decoded as ScriptValues decodes them; numbers and other bare values as
// written.
struct ScriptMember;
struct ScriptNode {
  enum class Kind { Object, Array, String, Bare };
  Kind kind = Kind::Bare;
  Text text;                          // a string or a bare value
  std::vector<ScriptMember> members;  // an object's members in page order; an array's items
                                      // with empty keys
  std::size_t skipped = 0;            // members read past ScriptLimits::mostMembers and not kept

  // The first member of an object under `key`; nullptr for another kind or no such member.
  const ScriptNode* Member(std::string_view key) const;
  // The member reached through each key in turn.
  const ScriptNode* Path(std::initializer_list<std::string_view> keys) const;
  // A string's or bare value's text; empty for an object or array.
  std::string_view Scalar() const;
};

struct ScriptMember {
  Text key;
  ScriptNode value;
};

// What one object may cost: a page's object that is deeper, larger or longer is not read.
struct ScriptLimits {
  std::size_t mostBytes = std::size_t{16} << 20;
  int mostDepth = 64;
  std::size_t mostNodes = std::size_t{1} << 18;
  // Members kept of one object or array; the rest are read to the object's end and counted.
  std::size_t mostMembers = 4096;
};

// The object or array after the first `key` (as ScriptValues finds keys; "key = {" of a
// variable too) that reads whole within the limits. A few occurrences of the key are tried,
// so that a page with many copies of it is still read in time linear in the page.
std::optional<ScriptNode> ScriptObject(std::string_view text, std::string_view key,
                                       const ScriptLimits& limits = {});

// Every object or array after `key` that reads whole, in page order, from the same few
// occurrences: a page may hold the item's static data and, after it, the live data.
std::vector<ScriptNode> ScriptObjects(std::string_view text, std::string_view key,
                                      const ScriptLimits& limits = {});

}  // namespace kelvrane
