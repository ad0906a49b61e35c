#include "jobs/package/package_pictures.h"

#include <string>

#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/harvest_steps.h"
#include "jobs/marketplaces.h"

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

}  // namespace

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
  folder.error = MakeFolderBelow(folder.saveFolder, packageFolder);
  folder.picturePrefix = packageFolder + "\\";
  return folder;
}

Text AddressName(std::string_view address) {
  const TextList items = TextSplit(address, "/");
  return items.empty() ? Text() : items.back();
}

Text PackagePictureName(std::string_view address, DigitCase digits) {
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
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    field += *entry;
  return field;
}

Text StoreMainPictures(std::string_view pageText, const WindowState& state,
                       std::string_view jobFolderName, PackageFolder& folder, JobFetcher& fetcher,
                       const SaveReport& report) {
  const ThumbnailList* kind = nullptr;
  for (const ThumbnailList* candidate : ThumbnailOrder()) {
    if (Contains(pageText, candidate->test)) {
      kind = candidate;
      break;
    }
  }
  if (kind == nullptr)
    return {};
  if (kind->freshPackageFolder)
    folder = MakePackageFolder(state, jobFolderName);

  const TextList items =
      TextSplit(Cut(pageText, kind->listStart, kind->listEnd), kind->itemSeparator);
  Text entries;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const Text address = FirstItem(items[i], kind->thumbnailSuffix);
    const Text name = PackagePictureName(address, DigitCase::Lower);
    fetcher.SavePicture(TextJoin({kind->fetchPrefix, address, kind->fetchSuffix}),
                        folder.saveFolder, PicturePath(folder, name), report);
    entries +=
        TextJoin({name, kMainEntryRole, AsText(static_cast<std::int32_t>(i - 1)), kMainEntryEnd});
  }
  return entries;
}

}  // namespace kelvrane
