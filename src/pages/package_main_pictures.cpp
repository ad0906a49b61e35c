#include "pages/package_main_pictures.h"

#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "pages/cut.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"

namespace kelvrane {

namespace {

// The text between the first `start` and the next `end`; nothing when the list never ends.
std::string_view ClosedList(std::string_view text, CutMarkers markers) {
  const int start = TextFind(text, markers.start);
  if (start < 1) {
    return {};
  }
  const std::string_view rest =
      text.substr(static_cast<std::size_t>(start - 1) + markers.start.size());
  const int end = TextFind(rest, markers.end);
  return end < 1 ? std::string_view() : rest.substr(0, static_cast<std::size_t>(end - 1));
}

}  // namespace

const ThumbnailList* ThumbnailListOf(std::string_view pageText) {
  for (const ThumbnailList* list : ThumbnailOrder()) {
    if (Contains(pageText, list->test)) {
      return list;
    }
  }
  return nullptr;
}

std::vector<PackageMainPicture> ThumbnailPictures(std::string_view pageText,
                                                  const ThumbnailList& list) {
  const TextList items = TextSplit(Cut(pageText, list.listStart, list.listEnd), list.itemSeparator);
  std::vector<PackageMainPicture> pictures;
  for (std::size_t i = 1; i < items.size(); ++i) {
    Text address = FirstItem(items[i], list.thumbnailSuffix);
    Text fetchAddress = TextJoin({list.fetchPrefix, address, list.fetchSuffix});
    pictures.push_back({std::move(address), std::move(fetchAddress)});
  }
  return pictures;
}

std::vector<Text> GalleryPictures(std::string_view pageText, std::string_view scheme) {
  for (const PictureList* form : PictureListOrder()) {
    const std::string_view list = ClosedList(pageText, form->list);
    std::vector<Text> pictures;
    std::unordered_set<Text> seen;
    for (const AddressCandidate& candidate : FindAddressCandidates(list, scheme)) {
      Text address = StripSizeMarks(candidate.address);
      if (IsPicture(address) && seen.insert(address).second) {
        pictures.push_back(std::move(address));
      }
    }
    if (!pictures.empty()) {
      return pictures;
    }
  }
  return {};
}

std::vector<PackageMainPicture> PackageMainPictures(std::string_view pageText,
                                                    std::string_view scheme) {
  return PackageMainPictures(pageText, ThumbnailListOf(pageText), scheme);
}

std::vector<PackageMainPicture> PackageMainPictures(std::string_view pageText,
                                                    const ThumbnailList* list,
                                                    std::string_view scheme) {
  if (list != nullptr) {
    std::vector<PackageMainPicture> pictures = ThumbnailPictures(pageText, *list);
    if (!pictures.empty()) {
      return pictures;
    }
  }
  std::vector<PackageMainPicture> pictures;
  for (Text& address : GalleryPictures(pageText, scheme)) {
    Text fetchAddress = address;
    pictures.push_back({std::move(address), std::move(fetchAddress)});
  }
  return pictures;
}

}  // namespace kelvrane
