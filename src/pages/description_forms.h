// The keyed forms in which item pages name their description document (a quoted address after a
// key such as "descUrl"), and the forms of the document itself (the 1688 offer_details JSON,
// var desc='…' and plain HTML).
#pragma once

#include <optional>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

// An address that a fetch can reach: "http://" or "https://" (any letter case) or a
// protocol-relative "//", each followed by a letter or digit of a host name.
bool IsFetchableAddress(std::string_view address);

// The first quoted value (in double or single quotes) after an occurrence of `key` that is a
// fetchable address, as written; occurrences are tried in order. A value is looked for up to
// the next occurrence of the key, at most kKeyValueReach bytes on, so the search stays linear
// in the size of the page.
inline constexpr std::size_t kKeyValueReach = 1024;
std::optional<Text> AddressAfterKey(std::string_view page, std::string_view key);

// The description as the harvest reads it. The 1688 form, var offer_details={"content":"…"},
// gives its content value with \", \/, \\, \n, \r and \t unescaped; a value that never ends
// gives nothing. Every other document (var desc='…' and plain HTML) is given back as it is.
Text DescriptionDocumentText(std::string_view document);

// A JSON string's content (from just after its opening quote) up to its closing quote, with
// the escapes above undone; an unknown escape keeps its backslash. Nothing when the string
// never ends.
std::optional<Text> UnescapeJsonString(std::string_view fromContent);

}  // namespace kelvrane
