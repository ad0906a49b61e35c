#include "jobs/document_prefetch.h"

#include "base/convert.h"
#include "jobs/package/package_gate.h"
#include "pages/description_addresses.h"
#include "pages/item_facts.h"
#include "pages/style_sheet_addresses.h"

namespace kelvrane {

TextList DocumentsToPrefetch(const WindowState& state, const JobSettings& settings,
                             std::string_view pageText, const Bytes* fetchedPage,
                             std::string_view itemAddress) {
  TextList addresses = DescriptionAddresses(pageText, itemAddress);
  if (PassesPackageGate(state, settings)) {
    const PageKind kind = PageKindOf(itemAddress, pageText, settings.itemHost1688);
    if (Text address = LocationDocumentAddress(pageText, kind); !address.empty()) {
      addresses.push_back(std::move(address));
    }
  }
  // The style-sheet phase reads the page again as it was fetched, without the page text's
  // replacements.
  if (fetchedPage != nullptr) {
    for (Text& sheet : StyleSheetAddresses(AsText(*fetchedPage))) {
      addresses.push_back(std::move(sheet));
    }
  }
  return addresses;
}

void PrefetchDocuments(HarvestContext& context, std::string_view itemAddress) {
  for (const Text& address :
       DocumentsToPrefetch(context.state, context.settings, context.pageText,
                           context.fetcher.HeldText(itemAddress), itemAddress)) {
    context.fetcher.Prefetch(address);
  }
}

}  // namespace kelvrane
