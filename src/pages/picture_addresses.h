// Finding picture addresses in a page or a description and turning the addresses that the
// marketplaces write into addresses of full-size pictures that can be fetched.
//
// The address pattern ("http" up to the next double quote) comes first, as it is. Beside it a
// scan finds the addresses that the pattern misses or cuts wrongly: protocol-relative
// addresses ("//host/...") after a quote, "=", "(" or a quote entity, and addresses that end
// before the closing double quote (at a single quote, "&quot;", a space, a line end, ...).
// Everything here runs in time linear in the size of the text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

// How an address starts: with a scheme of its own, or protocol-relative ("//host/...").
inline constexpr std::string_view kAbsoluteAddressStarts[] = {"http://", "https://"};
inline constexpr std::string_view kRelativeAddressStart = "//";

// The longest address that can be fetched: web servers refuse a longer request line (8 KiB is
// the common limit). A longer one is page text that only looks like an address, such as a run
// of "http://", and is no candidate: it is neither fetched nor rewritten.
inline constexpr std::size_t kLongestFetchableAddress = 8 * 1024;

// Where the host starts in an address with a scheme of its own (either, in any case) or a
// protocol-relative one; 0 in any other text.
std::size_t AddressHostStart(std::string_view address);

// "https" when the document's own address is a secure one, otherwise "http".
std::string_view DocumentScheme(std::string_view documentAddress);

// A protocol-relative address ("//host/...") gets the document's scheme, as a browser gives
// it; every other address stays as it is.
Text ResolveAddress(std::string_view written, std::string_view scheme);

// The first position at or after `from` that cannot belong to an address: a control byte or
// space, a quote, "<", ">", "(", ")", "{", "}", "|", "^", "`", or the start of a quote or
// angle entity ("&quot;", "&#34;", "&#39;", "&apos;", "&lt;", "&gt;"). GBK double-byte
// characters belong to an address as a whole.
std::size_t AddressEnd(std::string_view text, std::size_t from);

// Removes the marketplaces' size marks that follow a picture's own name, by their pattern:
// "_<w>x<h>[q<n>].jpg", "_q<n>.jpg" and "_b.jpg" after ".jpg", ".jpeg", ".png" or ".gif"
// (…/a.jpg_430x430q90.jpg, …/a.png_40x40q90.jpg), ".<w>x<h>[q<n>].jpg", ".summ.jpg" and
// ".search.jpg" (…/a.310x310.jpg becomes …/a.jpg), and a trailing "_.webp"; repeated marks go
// one after the other. An address without such a mark is given back unchanged.
Text StripSizeMarks(std::string_view address);

struct AddressCandidate {
  // Found by the address pattern ("http" up to the next double quote), not by the scan.
  bool fromPattern = false;
  // The address as the document writes it: the pattern's match without its quotes, single
  // quotes and parentheses, or what the scan found.
  Text written;
  // The address to fetch: as written, a protocol-relative one resolved with the document's
  // scheme. Size marks are not removed here.
  Text address;
};

// Every candidate of `text` in order of position: each match of the address pattern that
// holds nothing but address bytes, and every address that the scan finds outside such a
// match, none longer than kLongestFetchableAddress. A pattern match that crosses a byte that cannot
// belong to an address (two addresses in single quotes, an attribute holding JSON) gives way to the
// addresses inside it.
std::vector<AddressCandidate> FindAddressCandidates(std::string_view text, std::string_view scheme);

}  // namespace kelvrane
