#include "jobs/package/data_package.h"

#include "base/files.h"
#include "jobs/failure_reasons.h"
#include "jobs/harvest_steps.h"

#include "base/clock.h"
#include "jobs/package/csv_file.h"
#include "jobs/package/item_facts.h"
#include "jobs/package/package_pictures.h"
#include "jobs/picture_addresses.h"
#include "jobs/text_helpers.h"

namespace kelvrane {

namespace {

// Fixed values of the seller tool's columns, in column order.
constexpr std::string_view kNewOrUsed = "0";
constexpr std::string_view kSaleMode = "b";
// 加价幅度 to 橱窗推荐
constexpr std::string_view kListingDefaults[] = {"0", "1000", "7", "1", "0.1", "0", "0.1", "",
                                                 "",  "1",    "1", "0", "0",   "1", ""};
constexpr std::string_view kStoryField = "";    // 心情故事
constexpr std::string_view kPictureField = "";  // 宝贝图片
// 团购价 to 会员打折
constexpr std::string_view kGroupDefaults[] = {"0", "0", "1", "1"};
constexpr std::string_view kUploadState = "200";
constexpr std::string_view kPictureState = "";
constexpr std::string_view kRebate = "0";
constexpr std::string_view kVideo = "";
constexpr std::string_view kUserInputIds = "20000";
constexpr std::string_view kMerchantCode = "";

}  // namespace

void RunDataPackage(HarvestContext& context) {
  WindowState& state = context.state;
  const JobSettings& settings = context.settings;
  const std::string_view page = context.pageText;

  if (!PassesPackageGate(state, settings, page))
    return;

  CsvRow row;
  row.Bare(ItemTitle(page, settings.tmallTitleSuffix));

  const PageKind kind = PageKindOf(state.GetText(TextControl::编辑框4), page, settings);
  const CategoryAndShop categoryAndShop = ItemCategoryAndShop(page, kind);
  row.Bare(categoryAndShop.category);
  row.Bare(categoryAndShop.shopId);
  row.Bare(kNewOrUsed);

  // The location document comes through the job's fetcher, over its open connections. A fetch
  // of it that fails is a failure of the job like any other: counted and reported, while the
  // location falls back to what the page itself says, or stays empty.
  JobSettings throughJob = settings;
  throughJob.fetch = [&context](std::string_view address, const FetchLimits&) {
    return FetchJobAnswer(context, address);
  };
  const ProvinceAndCity place = SplitLocation(ItemLocation(page, kind, throughJob));
  row.Quoted(place.province);
  row.Quoted(place.city);
  row.Bare(kSaleMode);

  row.Bare(ItemPrice(page, kind));

  // The description goes into the row without its links when the user asked for that; the
  // box keeps the link-free text. A job that found no description of its own leaves the box
  // as it is and writes none: what the box holds then is an earlier job's.
  Text description;
  if (context.ownDescription) {
    if (state.IsTicked(TickControl::选择框4))
      RemoveHyperlinks(state);
    description = state.GetText(TextControl::编辑框5);
  }
  const Text startTime = DateTimeText(Now());
  for (std::string_view value : kListingDefaults)
    row.Bare(value);
  row.Bare(startTime);
  row.Bare(kStoryField);
  row.Quoted(description);
  row.Bare(kPictureField);

  PackageFolder folder = MakePackageFolder(state, context.jobFolderName);
  PropertyFacts properties = ReadProperties(page);
  // Today's pages name the property pictures protocol-relative and with other size marks.
  for (PropertyPicture& picture : properties.pictures) {
    picture.address = StripSizeMarks(
        ResolveAddress(picture.address, DocumentScheme(state.GetText(TextControl::编辑框4))));
  }
  const Text propertyEntries = StorePropertyPictures(properties.pictures, folder, context.fetcher,
                                                     FailureReporter(context, folder.error));
  row.Bare(properties.values);

  const Text mainEntries =
      StoreMainPictures(page, state, context.jobFolderName, folder, context.fetcher,
                        FailureReporter(context, folder.error));
  const Text pictureField = mainEntries + propertyEntries;

  Text combinations = SaleCombinations(page);
  Text brandAndModel = BrandAndModel(page);
  if (IsAlibaba1688Address(state, settings)) {
    combinations.clear();
    brandAndModel.clear();
  }

  const Text modifiedTime = DateTimeText(Now());
  for (std::string_view value : kGroupDefaults)
    row.Bare(value);
  row.Bare(modifiedTime);
  row.Bare(kUploadState);
  row.Bare(kPictureState);
  row.Bare(kRebate);
  row.Quoted(pictureField);
  row.Bare(kVideo);
  row.Quoted(combinations);
  row.Bare(kUserInputIds);
  row.Quoted(brandAndModel);
  row.Bare(kMerchantCode);
  row.Quoted(properties.aliases);

  const Text csvPath = CsvFilePath(folder.baseFolder, context.jobFolderName);
  context.fetcher.Settle(csvPath);
  if (const FileError error = WriteCsvFile(folder.saveFolder, csvPath, row)) {
    ReportFailure(context, state.GetText(TextControl::编辑框4), csvPath, WriteFailureReason(error));
  }
}

}  // namespace kelvrane
