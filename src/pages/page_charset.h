// Pages and descriptions that declare UTF-8 become GBK Text before any rule reads them.
#pragma once

#include <string_view>

#include "base/types.h"
#include "web/fetch.h"

namespace kelvrane {

enum class DeclaredCharset { None, Utf8, Other };

// The character set of an answer: the charset of its Content-Type header when it names one,
// otherwise that of the first <meta charset=…> or <meta http-equiv=… content="…; charset=…">
// tag within the first kCharsetReach bytes of the page. A page that starts with the UTF-8
// byte-order mark is UTF-8 whatever it declares.
inline constexpr std::size_t kCharsetReach = 64 * 1024;
DeclaredCharset DeclaredCharsetOf(std::string_view contentType, std::string_view page);

// The answer's body as Text: converted from UTF-8 to GBK when it is declared UTF-8 (without
// the byte-order mark; '?' for a character that GBK lacks), or when it declares no charset in
// its answer or markup and its bytes are valid UTF-8 with multi-byte sequences; as it is
// otherwise.
Text PageText(const FetchResult& answer);
Text PageText(FetchResult&& answer);  // the same, taking the body over where it can

}  // namespace kelvrane
