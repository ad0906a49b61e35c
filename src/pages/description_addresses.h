// Where an item page names its description documents: each marketplace's locator, and the
// marketplaces' keys when no locator finds an address.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "pages/marketplaces.h"

namespace kelvrane {

// The address of a description document as the page writes it, resolved against the item's.
Text DocumentAddress(std::string_view written, std::string_view itemAddress);

// The description address that the locator finds in the page: its marker occurs and its cut
// gives an address that can be fetched. A cut that gives something else (nothing, a scheme
// alone) gives none.
std::optional<Text> LocatedAddress(std::string_view page, const DescriptionLocator& locator);

// When no locator found an address: the first marketplace key that names one, with the
// locator that numbers as that marketplace does and leaves the progress alone.
struct KeyedAddress {
  DescriptionLocator locator;
  Text address;
};
std::optional<KeyedAddress> FindKeyedAddress(std::string_view page);

// The description documents that the description phase fetches for this page text and item
// address, in the order it fetches them: every locator's address (DescriptionOrder), or else
// the keyed one.
std::vector<Text> DescriptionAddresses(std::string_view pageText, std::string_view itemAddress);

}  // namespace kelvrane
