/*
 * Turns picture addresses into files in the package folder and into the entries of the row's
 * picture field. MakePackageFolder has to run first, since both store functions build their paths
 * from its PackageFolder. A picture's name depends on its address alone, so an entry is written
 * without waiting for the save, and the SKU table can work out the same path again later.
 */
#include "jobs/package/package_pictures.h"

#include <string>
#include <vector>

#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/file_names.h"
#include "jobs/harvest_steps.h"
#include "pages/package_main_pictures.h"
#include "pages/picture_addresses.h"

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

// Index 2 gives the name followed by ":0:2:|;".
Text MainEntry(std::string_view name, std::size_t index) {
  return TextJoin({name, kMainEntryRole, AsText(static_cast<std::int32_t>(index)), kMainEntryEnd});
}

}  // namespace

// The leading backslash is kept out of FitFileName, which gets the bare name with the suffix
// already on it: "\\job" and "csv" are fitted as "jobcsv", and the backslash goes back in front.
Text PackageFileName(std::string_view jobFolderName, std::string_view suffix) {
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
  // A package that runs always writes its CSV file into the job folder, which no earlier phase
  // may have made: it is made here with the package folder.
  if (!jobFolderName.empty()) {
    folder.error = MakeFolderBelow(folder.saveFolder, folder.baseFolder);
  }
  // Skipped after a failure, so that the error of the job folder is the one kept.
  if (folder.error == 0) {
    folder.error = MakeFolderBelow(folder.saveFolder, packageFolder);
  }
  // Set even when a folder could not be made; the picture entries are still built then.
  folder.picturePrefix = packageFolder + "\\";
  return folder;
}

Text AddressName(std::string_view address) {
  const TextList items = TextSplit(address, "/");
  return items.empty() ? Text() : items.back();
}

Text PackagePictureName(std::string_view address, DigitCase digits) {
  // Only the last part of the address is hashed: the same file name on two hosts gives one picture
  // name, while a size mark left on it gives another.
  const Text digest = Md5Hex(AsBytes(AddressName(address)).view());
  return digits == DigitCase::Upper ? TextUpper(digest) : digest;
}

Text StorePropertyPictures(const std::vector<PropertyPicture>& pictures,
                           const PackageFolder& folder, JobFetcher& fetcher,
                           const SaveReport& report) {
  // Saves are requested in page order but the entries are joined backwards: pictures A, B give the
  // field "B-entry A-entry".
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
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    field += *entry;
  }
  return field;
}

Text StoreMainPictures(std::string_view pageText, const WindowState& state,
                       std::string_view jobFolderName, PackageFolder& folder, JobFetcher& fetcher,
                       const SaveReport& report) {
  const ThumbnailList* list = ThumbnailListOf(pageText);
  if (list != nullptr && list->freshPackageFolder) {
    // Replaces the caller's folder, so the files written after this follow the new read of 编辑框2.
    folder = MakePackageFolder(state, jobFolderName);
  }
  const std::vector<PackageMainPicture> pictures =
      PackageMainPictures(pageText, list, DocumentScheme(state.GetText(TextControl::编辑框4)));
  Text entries;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // The name comes from `address`, although the bytes are fetched from `fetchAddress`.
    const Text name = PackagePictureName(pictures[i].address, DigitCase::Lower);
    fetcher.SavePicture(pictures[i].fetchAddress, folder.saveFolder, PicturePath(folder, name),
                        report);
    entries += MainEntry(name, i);
  }
  return entries;
}

}  // namespace kelvrane
