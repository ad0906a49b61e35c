#include "jobs/package/data_package.h"

#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/failure_reasons.h"
#include "jobs/harvest_steps.h"
#include "jobs/package/csv_file.h"
#include "jobs/package/item_row.h"
#include "jobs/package/location_document.h"
#include "jobs/package/package_gate.h"
#include "jobs/package/package_pictures.h"
#include "jobs/package/sku_table.h"
#include "jobs/text_helpers.h"
#include "pages/item_facts.h"
#include "pages/picture_addresses.h"
#include "pages/sku_record.h"

namespace kelvrane {

namespace {

// What the page and the window give before any picture is stored: the row's facts and the
// property pictures the page names.
struct ItemFacts {
  ItemRow row;
  std::vector<PropertyPicture> propertyPictures;
  SkuRecord skus;
};

// The entries of a well-formed 销售属性组合: each holds one "::", before its pairs.
std::size_t CombinationCount(std::string_view combinations) {
  std::size_t count = 0;
  for (std::size_t at = combinations.find("::"); at != std::string_view::npos;
       at = combinations.find("::", at + 2)) {
    ++count;
  }
  return count;
}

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

  // The SKUs, read once: the price, the three SKU fields, the SKU table and the property
  // pictures.
  facts.skus = ReadSkuRecord(page, kind);
  row.price = LowestItemPrice(ItemPrice(page, kind), facts.skus);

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

  if (facts.skus.leftOut > 0) {
    LogLine(context, TextJoin({Gbk("规格超过"), std::to_string(kMostSkus), Gbk("个，未写入："),
                               std::to_string(facts.skus.leftOut), Gbk("个")}));
  }
  // The values and their names come from the record, whose <li data-value> reading takes the
  // old markers within each value's own element: the old reading ran the last value on into
  // the amount buttons (减1, 请输入购买量). The old combinations come first where they are
  // well-formed (every price and stock a number) and within the cap.
  row.propertyValues = PropertyValuesField(facts.skus);
  row.aliases = PropertyAliasesField(facts.skus);
  const Text markedCombinations = SaleCombinations(page);
  row.combinations = !markedCombinations.empty() &&
                             HasItsForm(&ItemRow::combinations, markedCombinations) &&
                             CombinationCount(markedCombinations) <= kMostSkus
                         ? markedCombinations
                         : SaleCombinationsField(facts.skus, kDefaultQuantity, row.price);
  if (facts.skus.valuesHaveIds) {
    for (const SaleProperty& property : facts.skus.properties) {
      for (const SkuValue& value : property.values) {
        if (!value.picture.empty()) {
          facts.propertyPictures.push_back(
              {TextJoin({property.pid, ":", value.vid}), value.picture});
        }
      }
    }
  } else {
    facts.propertyPictures = ReadProperties(page).pictures;
  }
  row.brandAndModel = BrandAndModel(page);
  return facts;
}

// Stores the property pictures, then the main pictures, into the package folder; gives the
// picture field, the main picture entries before the property picture ones.
// Property pictures written protocol-relative ("//host/...") take the scheme of the item
// address, and lose the size marks after their own name (…/a.jpg_40x40q90.jpg).
Text PackagedAddress(const WindowState& state, std::string_view address) {
  return StripSizeMarks(
      ResolveAddress(address, DocumentScheme(state.GetText(TextControl::编辑框4))));
}

Text StorePictures(HarvestContext& context, std::vector<PropertyPicture> propertyPictures,
                   PackageFolder& folder) {
  WindowState& state = context.state;
  for (PropertyPicture& picture : propertyPictures) {
    picture.address = PackagedAddress(state, picture.address);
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

// Writes 宝贝规格.csv beside the CSV file. Its pictures are the values' pictures in the package
// folder: stored there with the property pictures where the values have ids; a 1688 offer's
// are stored for the table alone, as the row names none of them.
void StoreSkuTable(HarvestContext& context, const PackageFolder& folder, const SkuRecord& skus) {
  if (skus.skus.empty()) {
    return;
  }
  WindowState& state = context.state;
  if (!skus.valuesHaveIds) {
    std::vector<PropertyPicture> pictures;
    for (const SaleProperty& property : skus.properties) {
      for (const SkuValue& value : property.values) {
        if (!value.picture.empty()) {
          pictures.push_back({{}, PackagedAddress(state, value.picture)});
        }
      }
    }
    StorePropertyPictures(pictures, folder, context.fetcher,
                          FailureReporter(context, folder.error));
  }
  const Text packageFolder = PackageFileName(context.jobFolderName, "csv");
  const Text relativeFolder =
      packageFolder.starts_with("\\") ? packageFolder.substr(1) : packageFolder;
  const ValuePicturePath picturePath = [&](const SkuValue& value) -> Text {
    return NativePath(TextJoin(
        {relativeFolder, "\\",
         PackagePictureName(PackagedAddress(state, value.picture), DigitCase::Upper), ".tbi"}));
  };
  const Text path = SkuTablePath(folder.baseFolder);
  if (const FileError error =
          WriteSkuTable(context.fetcher, folder.saveFolder, path, skus, picturePath)) {
    ReportFailure(context, state.GetText(TextControl::编辑框4), path, WriteFailureReason(error));
  }
}

}  // namespace

void RunDataPackage(HarvestContext& context) {
  if (!PassesPackageGate(context.state, context.settings)) {
    return;
  }
  ItemFacts facts = GatherFacts(context);
  PackageFolder folder = MakePackageFolder(context.state, context.jobFolderName);
  facts.row.pictures = StorePictures(context, std::move(facts.propertyPictures), folder);
  WriteRow(context, folder, std::move(facts.row));
  StoreSkuTable(context, folder, facts.skus);
}

}  // namespace kelvrane
