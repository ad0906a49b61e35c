/*
 * Finds the addresses of the description documents that an item page names. Each marketplace's
 * locator is tried in the sequence of DescriptionOrder, and each hit is kept; only when none hits
 * does the search by key run, which stops at its first find. DescriptionAddresses resolves what
 * was found with the scheme taken from the item address, while LocatedAddress and FindKeyedAddress
 * return it as the page wrote it.
 */
#include "pages/description_addresses.h"

#include <utility>

#include "base/text.h"
#include "pages/description_forms.h"
#include "pages/picture_addresses.h"

namespace kelvrane {

namespace {

// The description address that a locator cuts from the page, or nothing when the cut finds
// no text to take.
std::optional<Text> CutDescriptionAddress(std::string_view page, const DescriptionLocator& loc) {
  // Piece 1 is what follows the first cut, and its part before the next quote is the address: with
  // the cut `d="`, the page `a d="//x/y" b` gives `//x/y`. Fewer than two pieces means that the
  // cut does not occur.
  const TextList afterCut = TextSplit(page, loc.cut);
  if (afterCut.size() < 2) {
    return std::nullopt;
  }
  const TextList upToQuote = TextSplit(afterCut[1], "\"");
  if (upToQuote.empty()) {
    return std::nullopt;
  }
  return upToQuote[0];
}

}  // namespace

Text DocumentAddress(std::string_view written, std::string_view itemAddress) {
  return ResolveAddress(written, DocumentScheme(itemAddress));
}

std::optional<Text> LocatedAddress(std::string_view page, const DescriptionLocator& locator) {
  // TextFind counts positions from 1, so a hit at the very start of the page is 1 and passes.
  if (TextFind(page, locator.marker) <= 0) {
    return std::nullopt;
  }
  std::optional<Text> address = CutDescriptionAddress(page, locator);
  if (!address || !IsFetchableAddress(*address)) {
    return std::nullopt;
  }
  return address;
}

std::optional<KeyedAddress> FindKeyedAddress(std::string_view page) {
  for (const Marketplace* marketplace : DescriptionOrder()) {
    for (std::string_view key : marketplace->descriptionKeys) {
      std::optional<Text> address = AddressAfterKey(page, key);
      if (!address) {
        continue;
      }
      // The key serves as marker and cut alike, which gives a keyed find the same form as a
      // marketplace's own locator; only numberByDownload is taken over from that one.
      const DescriptionLocator keyed{.progressBefore = std::nullopt,
                                     .marker = key,
                                     .cut = key,
                                     .numberByDownload = marketplace->description.numberByDownload,
                                     .progressBeforeLoop = std::nullopt};
      return KeyedAddress{keyed, std::move(*address)};
    }
  }
  return std::nullopt;
}

std::vector<Text> DescriptionAddresses(std::string_view pageText, std::string_view itemAddress) {
  std::vector<Text> addresses;
  for (const Marketplace* marketplace : DescriptionOrder()) {
    if (const std::optional<Text> written = LocatedAddress(pageText, marketplace->description)) {
      addresses.push_back(DocumentAddress(*written, itemAddress));
    }
  }
  if (addresses.empty()) {
    if (const std::optional<KeyedAddress> keyed = FindKeyedAddress(pageText)) {
      addresses.push_back(DocumentAddress(keyed->address, itemAddress));
    }
  }
  return addresses;
}

}  // namespace kelvrane
