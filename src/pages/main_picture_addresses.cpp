#include "pages/main_picture_addresses.h"

#include <unordered_set>

#include "base/text.h"
#include "pages/marketplaces.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"

namespace kelvrane {

namespace {

// ".jpg" for a JPEG picture; ".png" for a PNG picture that the page names by a JPEG
// thumbnail; empty for what this phase does not take.
Text MainPictureKind(std::string_view written, std::string_view full) {
  if (TextFind(full, ".jpg") > 0) {
    return ".jpg";
  }
  if (TextFind(written, ".jpg") > 0 && PictureKind(full) == ".png") {
    return ".png";
  }
  return {};
}

// The address without the marketplaces' main-picture suffixes and "_.webp".
Text WithoutTableSuffixes(std::string_view address) {
  return TextReplace(WithoutPictureSuffixes(address, &PictureSuffixes::mainPictures), "_.webp");
}

}  // namespace

std::vector<MainPicture> MainPictureAddresses(std::string_view pageText, std::string_view scheme) {
  std::vector<MainPicture> pictures;
  std::unordered_set<Text> taken;
  for (const AddressCandidate& candidate : FindAddressCandidates(pageText, scheme)) {
    const Text tableAddress = WithoutTableSuffixes(candidate.address);
    Text address = StripSizeMarks(tableAddress);
    Text kind = MainPictureKind(candidate.written, address);
    if (kind.empty()) {
      continue;
    }
    // A picture named again is taken again only where the address pattern and the table alone
    // name it so.
    const bool asPatternAndTable = candidate.fromPattern && address == tableAddress;
    if (!taken.insert(address).second && !asPatternAndTable) {
      continue;
    }
    pictures.push_back({std::move(address), std::move(kind)});
  }
  return pictures;
}

}  // namespace kelvrane
