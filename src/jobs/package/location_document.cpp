#include "jobs/package/location_document.h"

#include "pages/item_facts.h"
#include "pages/page_charset.h"

namespace kelvrane {

Text FetchLocationDocument(const DocumentFetch& fetch, std::string_view pageText, PageKind kind) {
  const Text address = LocationDocumentAddress(pageText, kind);
  if (address.empty()) {
    return {};
  }
  // Declared UTF-8, the document becomes GBK Text as the page did.
  return PageText(fetch(address));
}

}  // namespace kelvrane
