#include "pages/item_page_check.h"

#include <algorithm>

#include "base/text.h"
#include "pages/description_addresses.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"

namespace kelvrane {

namespace {

// What the marketplaces' login pages and slider checks carry and their item pages do not: the
// login form's fields, the check's own paths and scripts.
constexpr std::string_view kLoginMarkers[] = {
    "fm-login-id", "fm-login-password", "login-form", "_____tmd_____",
    "x5secdata",   "/punish?",          "nocaptcha",  "baxia-punish",
};

bool HasLoginMarker(std::string_view pageText) {
  return std::ranges::any_of(kLoginMarkers, [pageText](std::string_view marker) {
    return TextFind(pageText, marker) > 0;
  });
}

bool NamesAPicture(std::string_view pageText, std::string_view itemAddress) {
  return std::ranges::any_of(
      FindAddressCandidates(pageText, DocumentScheme(itemAddress)),
      [](const AddressCandidate& candidate) { return IsPicture(candidate.address); });
}

}  // namespace

ItemPageVerdict CheckItemPage(std::string_view pageText, std::string_view itemAddress) {
  if (!DescriptionAddresses(pageText, itemAddress).empty()) {
    return ItemPageVerdict::Item;
  }
  if (HasLoginMarker(pageText)) {
    return ItemPageVerdict::LoginPage;
  }
  return NamesAPicture(pageText, itemAddress) ? ItemPageVerdict::Item : ItemPageVerdict::NoItem;
}

}  // namespace kelvrane
