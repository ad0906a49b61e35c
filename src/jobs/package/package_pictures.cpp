/*
 * Saves an item page's property and main pictures as files in the package folder and builds the
 * entries that name them. A picture's file name is a digest taken from its address, and the same
 * string goes into its entry, which ties the two together. MakePackageFolder has to run first,
 * because both store functions take their paths from the PackageFolder it fills. StoreMainPictures
 * may replace that folder, so paths built afterwards follow the new one. Main pictures come from a
 * thumbnail list or, when that yields no entry, from today's picture lists.
 */
#include "jobs/package/package_pictures.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/harvest_steps.h"
#include "jobs/marketplaces.h"
#include "jobs/picture_addresses.h"

namespace kelvrane {

namespace {

constexpr std::string_view kPackageFolderSuffix = "csv";
constexpr std::string_view kPictureExtension = ".tbi";
constexpr std::string_view kMainEntryRole = ":0:";
constexpr std::string_view kMainEntryEnd = ":|;";
constexpr std::string_view kPropertyEntryRole = ":1:0:";
constexpr std::string_view kPropertyEntryEnd = "|;";

Text PicturePath(const PackageFolder& folder, std::string_view name) {
  return TextJoin({folder.picturePrefix, name, kPictureExtension});
}

// Position 0 gives "name:0:0:|;" and position 2 gives "name:0:2:|;".
Text MainEntry(std::string_view name, std::size_t index) {
  return TextJoin({name, kMainEntryRole, AsText(static_cast<std::int32_t>(index)), kMainEntryEnd});
}

// The text between the first `start` and the next `end`; nothing when the list never ends.
std::string_view ClosedList(std::string_view text, CutMarkers markers) {
  // TextFind counts from 1 and gives less than 1 for no match, hence the "- 1" in the offsets. In
  // "a[xy]" with markers "[" and "]", start is 2, rest is "xy]", end is 3 and the result is "xy".
  const int start = TextFind(text, markers.start);
  if (start < 1)
    return {};
  const std::string_view rest =
      text.substr(static_cast<std::size_t>(start - 1) + markers.start.size());
  const int end = TextFind(rest, markers.end);
  return end < 1 ? std::string_view() : rest.substr(0, static_cast<std::size_t>(end - 1));
}

// The full-size pictures of the first of today's picture lists that names any, each once, in
// list order; protocol-relative addresses take the scheme of the item address.
std::vector<Text> ListedPictures(std::string_view pageText, std::string_view scheme) {
  for (const PictureList* form : PictureListOrder()) {
    const std::string_view list = ClosedList(pageText, form->list);
    std::vector<Text> pictures;
    std::unordered_set<Text> seen;
    for (const AddressCandidate& candidate : FindAddressCandidates(list, scheme)) {
      // Size marks go before the duplicate test, so two sizes of one picture count once. The
      // insert copies the address, which leaves it intact for the move.
      Text address = StripSizeMarks(candidate.address);
      if (IsPicture(address) && seen.insert(address).second)
        pictures.push_back(std::move(address));
    }
    if (!pictures.empty())
      return pictures;
  }
  return {};
}

}  // namespace

Text PackageFileName(std::string_view jobFolderName, std::string_view suffix) {
  // The leading backslash is kept out of FitFileName, which gets the bare name: "\\shoes" with
  // "csv" becomes "\\" plus the fitted "shoescsv".
  const std::size_t separator = jobFolderName.starts_with("\\") ? 1 : 0;
  return TextJoin({jobFolderName.substr(0, separator),
                   FitFileName(TextJoin({jobFolderName.substr(separator), suffix}))});
}

PackageFolder MakePackageFolder(const WindowState& state, std::string_view jobFolderName) {
  PackageFolder folder;
  folder.saveFolder = state.GetText(TextControl::编辑框2);
  folder.baseFolder = TextJoin({folder.saveFolder, jobFolderName});
  const Text packageFolder =
      TextJoin({folder.baseFolder, "\\", PackageFileName(jobFolderName, kPackageFolderSuffix)});
  // A failure shows only in `error`; the prefix is filled in either way.
  folder.error = MakeFolderBelow(folder.saveFolder, packageFolder);
  folder.picturePrefix = packageFolder + "\\";
  return folder;
}

Text AddressName(std::string_view address) {
  const TextList items = TextSplit(address, "/");
  return items.empty() ? Text() : items.back();
}

Text PackagePictureName(std::string_view address, DigitCase digits) {
  // Only the last part of the address is hashed, so addresses that differ just in host or folders
  // share a name.
  const Text digest = Md5Hex(AsBytes(AddressName(address)).view());
  return digits == DigitCase::Upper ? TextUpper(digest) : digest;
}

Text StorePropertyPictures(const std::vector<PropertyPicture>& pictures,
                           const PackageFolder& folder, JobFetcher& fetcher,
                           const SaveReport& report) {
  std::vector<Text> entries;
  entries.reserve(pictures.size());
  std::size_t size = 0;
  for (const PropertyPicture& picture : pictures) {
    const Text name = PackagePictureName(picture.address, DigitCase::Upper);
    fetcher.SavePicture(picture.address, folder.saveFolder, PicturePath(folder, name), report);
    entries.push_back(TextJoin({name, kPropertyEntryRole, picture.valueId, kPropertyEntryEnd}));
    size += entries.back().size();
  }
  Text field;
  field.reserve(size);
  // Pictures are saved in page order but joined from the back: entries A, B, C give "CBA".
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    field += *entry;
  return field;
}

Text StoreMainPictures(std::string_view pageText, const WindowState& state,
                       std::string_view jobFolderName, PackageFolder& folder, JobFetcher& fetcher,
                       const SaveReport& report) {
  const ThumbnailList* kind = nullptr;
  // The first kind whose test text occurs decides; later kinds are not tried even when it yields
  // nothing.
  for (const ThumbnailList* candidate : ThumbnailOrder()) {
    if (Contains(pageText, candidate->test)) {
      kind = candidate;
      break;
    }
  }
  Text entries;
  if (kind != nullptr) {
    // This has to precede the loop, since PicturePath reads the prefix from `folder`.
    if (kind->freshPackageFolder)
      folder = MakePackageFolder(state, jobFolderName);
    const TextList items =
        TextSplit(Cut(pageText, kind->listStart, kind->listEnd), kind->itemSeparator);
    // Item 0 is the text before the first separator, so pictures start at item 1 and their
    // positions at i - 1 = 0.
    for (std::size_t i = 1; i < items.size(); ++i) {
      const Text address = FirstItem(items[i], kind->thumbnailSuffix);
      const Text name = PackagePictureName(address, DigitCase::Lower);
      // The prefix and suffix serve the fetch alone; the name comes from the bare address.
      fetcher.SavePicture(TextJoin({kind->fetchPrefix, address, kind->fetchSuffix}),
                          folder.saveFolder, PicturePath(folder, name), report);
      entries += MainEntry(name, i - 1);
    }
  }
  if (!entries.empty())
    return entries;

  // Today's galleries: secure or protocol-relative addresses, JSON lists, other size marks.
  const std::vector<Text> pictures =
      ListedPictures(pageText, DocumentScheme(state.GetText(TextControl::编辑框4)));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Text name = PackagePictureName(pictures[i], DigitCase::Lower);
    fetcher.SavePicture(pictures[i], folder.saveFolder, PicturePath(folder, name), report);
    entries += MainEntry(name, i);
  }
  return entries;
}

}  // namespace kelvrane
