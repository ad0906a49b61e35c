#include "jobs/short_link.h"

#include <optional>

#include "jobs/address_box.h"
#include "pages/item_address.h"

namespace kelvrane {

namespace {

// The item page that `address` names, when it names one by an id.
std::optional<Text> ItemPageAddress(std::string_view address, const JobSettings& settings) {
  ItemAddress item = ReadEntry(address, settings);
  if (item.kind != AddressKind::ItemPage || !item.itemId || item.itemId->empty()) {
    return std::nullopt;
  }
  return std::move(item.address);
}

}  // namespace

Text ShortLinkItemAddress(JobFetcher& fetcher, std::string_view address,
                          const JobSettings& settings) {
  const FetchResult answer = fetcher.FetchTextChecked(address);
  // A redirect was followed to the item's page; its address is what counts, not the (mobile)
  // page that came back.
  if (!answer.address.empty()) {
    if (std::optional<Text> item = ItemPageAddress(answer.address, settings)) {
      return std::move(*item);
    }
  }
  if (!answer.succeeded()) {
    return {};
  }
  // The address in the script is ASCII, whatever the page's code page.
  if (std::optional<Text> item = ItemPageAddress(ShortLinkTarget(answer.body.view()), settings)) {
    return std::move(*item);
  }
  return {};
}

}  // namespace kelvrane
