#include "jobs/document_prefetch.h"

#include "base/convert.h"
#include "jobs/description.h"
#include "jobs/package/item_facts.h"
#include "jobs/style_sheets.h"

namespace kelvrane {

void PrefetchDocuments(HarvestContext& context, std::string_view itemAddress) {
  JobFetcher& fetcher = context.fetcher;
  const std::string_view page = context.pageText;
  for (const Text& address : DescriptionAddresses(page, itemAddress))
    fetcher.Prefetch(address);
  if (PassesPackageGate(context.state, context.settings, page)) {
    const PageKind kind = PageKindOf(itemAddress, page, context.settings);
    if (const Text address = LocationDocumentAddress(page, kind); !address.empty())
      fetcher.Prefetch(address);
  }
  // The style-sheet phase reads the page again as it was fetched, without the page text's
  // replacements; that answer is held when the fetch succeeded.
  if (const Bytes* secondPage = fetcher.HeldText(itemAddress)) {
    for (const Text& sheet : StyleSheetAddresses(AsText(*secondPage)))
      fetcher.Prefetch(sheet);
  }
}

}  // namespace kelvrane
