// What a typed, pasted, dropped or listed text names: the address to fetch, what kind of thing
// it is, the marketplace whose block claims its host and the item id. Every entry of an address
// (the address box, a drop, 立即下载, a batch line, a kelvrane-cli argument or list line) is
// read here once; each marketplace's part of it is data in its block (marketplaces.cpp).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/types.h"
#include "pages/marketplaces.h"

namespace kelvrane {

enum class AddressKind {
  ItemPage,       // a page to harvest: an item page, or a page of another site taken as it is
  SinglePicture,  // one picture, downloaded alone
  ShortLink,      // a marketplace's short link, fetched first to find the item it leads to
  NotAnAddress,   // nothing to fetch: `problem` says why
};

// The build settings that take part (GBK).
struct AddressSettings {
  std::string_view itemHost1688;
  // Hosts whose addresses are short links besides the blocks' own (a test's own server).
  std::span<const Text> shortLinkHosts = {};
};

struct ItemAddress {
  AddressKind kind = AddressKind::NotAnAddress;
  // What is fetched and shown (GBK): an item page of a block as the block's desktop item page
  // with nothing but its id (and the scheme it was given with), any other address cleaned and
  // with its scheme.
  Text address;
  const Marketplace* marketplace = nullptr;  // the block whose host it is; null for other sites
  // The item id: the block's id rule on its hosts; elsewhere what follows the first "id=" up to
  // the next "&" (possibly empty), or else the digits of a path that ends in "/offer/<id>.html".
  // Absent when the address names no item.
  std::optional<Text> itemId;
  Text problem;  // for NotAnAddress: the message for the user (GBK)
};

// Reads `text` (GBK): blanks around it go (U+3000 too), full-width ASCII becomes ASCII, and out
// of a longer text (the share text of a marketplace app) the first "http://" or "https://" run
// is taken. An address without a scheme gets "http://" (every "http://" in it removed first);
// one that begins with "https://" keeps it. Then, in this order: an address ending in "_.webp",
// ".jpg", ".gif" or ".png" is a single picture; one on a block's item-page host names that
// block's item (and is refused when the block needs an id and it has none); one on a block's
// short-link host is a short link; any other is a page taken as it is.
ItemAddress ReadItemAddress(std::string_view text, const AddressSettings& settings);

// The addresses of a text that holds several, one a line or apart by blanks (GBK), each as
// ReadItemAddress gives it, in order; a share text counts once. Pieces that are no address are
// left out.
TextList AddressesIn(std::string_view text, const AddressSettings& settings);

// The address that a short link's page leads to in its script (`var url = '…'`), or empty when
// it names none (GBK page text, GBK address).
Text ShortLinkTarget(std::string_view pageText);

// The parts of an address with its scheme.
struct AddressParts {
  std::string_view scheme;     // "http://" or "https://" as written
  std::string_view authority;  // host and port, without a user part
  std::string_view host;       // without the port
  std::string_view path;       // from the first "/" up to the query or fragment; may be empty
  std::string_view query;      // after "?" up to "#"
};
AddressParts PartsOf(std::string_view address);

// The block whose item-page hosts hold the host of `address`, or null.
const Marketplace* MarketplaceOfAddress(std::string_view address, std::string_view itemHost1688);

// The address with its scheme, as the address box has always kept it: one that begins with
// "https://" (any letter case) as it is; any other with every "http://" (any letter case)
// removed and exactly one in front, unless that removal uncovers a leading "https://", which
// is then kept.
Text AddressWithScheme(std::string_view address);

// Whether `address` names a single picture by its ending ("_.webp", ".jpg", ".gif", ".png",
// letter case counting).
bool IsSinglePictureAddress(std::string_view address);

// The messages of the refusals, for the callers that refuse on their own (GBK).
Text NothingTypedMessage();
Text ShortLinkWithoutItemMessage();

}  // namespace kelvrane
