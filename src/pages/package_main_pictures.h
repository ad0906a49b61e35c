// The main pictures of the data package as the page lists them: the first thumbnail list
// whose test the page holds (ThumbnailOrder), or else the first gallery list that names any
// (PictureListOrder).
#pragma once

#include <string_view>
#include <vector>

#include "base/types.h"
#include "pages/marketplaces.h"

namespace kelvrane {

struct PackageMainPicture {
  Text address;       // what the picture's name is made of
  Text fetchAddress;  // where the picture is fetched from
};

// The first thumbnail list whose test the page holds; null when none does.
const ThumbnailList* ThumbnailListOf(std::string_view pageText);

// The pictures of that list in list order: the list cut from the page, split into items, each
// item (after the first) cut before the thumbnail suffix; it is fetched from the list's fetch
// prefix + that address + its fetch suffix.
std::vector<PackageMainPicture> ThumbnailPictures(std::string_view pageText,
                                                  const ThumbnailList& list);

// The full-size pictures of the first gallery list that names any, each once, in list order;
// protocol-relative addresses take `scheme` (that of the item address). A list counts only
// when it ends.
std::vector<Text> GalleryPictures(std::string_view pageText, std::string_view scheme);

// The package's main pictures: those of the thumbnail list the page holds, or when that gives
// none, the gallery pictures (each named and fetched by its own address).
std::vector<PackageMainPicture> PackageMainPictures(std::string_view pageText,
                                                    std::string_view scheme);
// The same for a caller that has looked for the list already: `list` is ThumbnailListOf the
// page.
std::vector<PackageMainPicture> PackageMainPictures(std::string_view pageText,
                                                    const ThumbnailList* list,
                                                    std::string_view scheme);

}  // namespace kelvrane
