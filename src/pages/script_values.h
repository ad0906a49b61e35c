// Values that an item page's scripts state after a key: "key":"value", key: 'value',
// "key":12.5, and the object or array after a key. Page scripts are outside input: a value
// that never ends gives nothing, and nothing is read past the end of the text.
#pragma once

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

}  // namespace kelvrane
