#include "pages/style_sheet_addresses.h"

#include <algorithm>

#include "base/text.h"
#include "pages/address_pattern.h"
#include "pages/cut.h"
#include "pages/marketplaces.h"
#include "pages/picture_kind.h"

namespace kelvrane {

namespace {

// "http://", as few bytes as possible, then the first ")": a picture inside url(...).
constexpr std::string_view kUrlPattern = "http:\\/\\/(.*?)\\)";

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsAsciiControl);
}

}  // namespace

std::optional<Text> StyleSheetOfMatch(std::string_view match) {
  const Text candidate =
      WithoutPictureSuffixes(RemoveEach(match, {")", "'", "\""}), &PictureSuffixes::styleSheets);
  if (TextFind(candidate, ".css") <= 0 || HoldsControlCharacter(candidate)) {
    return std::nullopt;
  }
  return candidate;
}

std::vector<Text> StyleSheetAddresses(std::string_view pageText) {
  std::vector<Text> sheets;
  for (const Text& match : FindAllMatchTexts(kAddressPattern, pageText)) {
    if (std::optional<Text> sheet = StyleSheetOfMatch(match)) {
      sheets.push_back(std::move(*sheet));
    }
  }
  return sheets;
}

std::vector<SheetPicture> SheetPictures(std::string_view sheetText) {
  std::vector<SheetPicture> pictures;
  for (const Text& match : FindAllMatchTexts(kUrlPattern, sheetText)) {
    Text kind = PictureKind(match);
    if (kind.empty() || HoldsControlCharacter(match)) {
      continue;
    }
    pictures.push_back({RemoveEach(match, {")", "'", "\""}), std::move(kind)});
  }
  return pictures;
}

}  // namespace kelvrane
