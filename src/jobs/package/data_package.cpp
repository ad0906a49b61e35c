#include "jobs/package/data_package.h"

#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "jobs/failure_reasons.h"
#include "jobs/harvest_steps.h"
#include "jobs/package/csv_file.h"
#include "jobs/package/item_row.h"
#include "jobs/package/location_document.h"
#include "jobs/package/package_gate.h"
#include "jobs/package/package_pictures.h"
#include "jobs/text_helpers.h"
#include "pages/item_facts.h"
#include "pages/picture_addresses.h"

namespace kelvrane {

namespace {

// What the page and the window give before any picture is stored: the row's facts and the
// property pictures the page names.
struct ItemFacts {
  ItemRow row;
  std::vector<PropertyPicture> propertyPictures;
};

ItemFacts GatherFacts(HarvestContext& context) {
  WindowState& state = context.state;
  const JobSettings& settings = context.settings;
  const std::string_view page = context.pageText;

  ItemFacts facts;
  ItemRow& row = facts.row;
  const PageKind kind =
      PageKindOf(state.GetText(TextControl::编辑框4), page, settings.itemHost1688);
  row.title = ItemTitle(page, kind, settings.tmallTitleSuffix);

  CategoryAndShop categoryAndShop = ItemCategoryAndShop(page, kind);
  row.category = std::move(categoryAndShop.category);
  row.shopId = std::move(categoryAndShop.shopId);

  // The location document comes through the job's fetcher, over its open connections, and is
  // taken from what it fetched ahead when it did. A fetch of it that fails is a failure of the
  // job like any other: counted and reported, while the location falls back to what the page
  // itself says, or stays empty.
  const DocumentFetch throughJob = [&context](std::string_view address) {
    return FetchJobAnswer(context, address);
  };
  ProvinceAndCity place = ItemPlace(page, kind, FetchLocationDocument(throughJob, page, kind));
  row.province = std::move(place.province);
  row.city = std::move(place.city);

  row.price = ItemPrice(page, kind);

  // The description goes into the row without its links when the user asked for that; the
  // box keeps the link-free text. A job that found no description of its own leaves the box
  // as it is and writes none: what the box holds then is an earlier job's.
  if (context.ownDescription) {
    if (state.IsTicked(TickControl::选择框4)) {
      RemoveHyperlinks(state);
    }
    row.description = state.GetText(TextControl::编辑框5);
  }
  row.startTime = DateTimeText(Now());

  PropertyFacts properties = ReadProperties(page);
  row.propertyValues = std::move(properties.values);
  row.aliases = std::move(properties.aliases);
  facts.propertyPictures = std::move(properties.pictures);

  row.combinations = SaleCombinations(page);
  row.brandAndModel = BrandAndModel(page);
  return facts;
}

// Stores the property pictures, then the main pictures, into the package folder; gives the
// picture field, the main picture entries before the property picture ones.
Text StorePictures(HarvestContext& context, std::vector<PropertyPicture> propertyPictures,
                   PackageFolder& folder) {
  WindowState& state = context.state;
  // Property pictures written protocol-relative ("//host/...") take the scheme of the item
  // address, and lose the size marks after their own name (…/a.jpg_40x40q90.jpg).
  for (PropertyPicture& picture : propertyPictures) {
    picture.address = StripSizeMarks(
        ResolveAddress(picture.address, DocumentScheme(state.GetText(TextControl::编辑框4))));
  }
  const Text propertyEntries = StorePropertyPictures(propertyPictures, folder, context.fetcher,
                                                     FailureReporter(context, folder.error));
  const Text mainEntries =
      StoreMainPictures(context.pageText, state, context.jobFolderName, folder, context.fetcher,
                        FailureReporter(context, folder.error));
  return mainEntries + propertyEntries;
}

// Writes the CSV file beside the package folder. The address is read again now: a 1688
// address carries no sale combinations and no brand and model that the seller tool could use.
void WriteRow(HarvestContext& context, const PackageFolder& folder, ItemRow row) {
  WindowState& state = context.state;
  if (IsAlibaba1688Address(state, context.settings)) {
    row.combinations.clear();
    row.brandAndModel.clear();
  }
  row.modifiedTime = DateTimeText(Now());

  const Text csvPath = CsvFilePath(folder.baseFolder, context.jobFolderName);
  if (const FileError error =
          WriteCsvFile(context.fetcher, folder.saveFolder, csvPath, ItemCsvRow(row))) {
    ReportFailure(context, state.GetText(TextControl::编辑框4), csvPath, WriteFailureReason(error));
  }
}

}  // namespace

void RunDataPackage(HarvestContext& context) {
  if (!PassesPackageGate(context.state, context.settings, context.pageText)) {
    return;
  }
  ItemFacts facts = GatherFacts(context);
  PackageFolder folder = MakePackageFolder(context.state, context.jobFolderName);
  facts.row.pictures = StorePictures(context, std::move(facts.propertyPictures), folder);
  WriteRow(context, folder, std::move(facts.row));
}

}  // namespace kelvrane
