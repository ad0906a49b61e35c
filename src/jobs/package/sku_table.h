// 宝贝规格.csv, the SKU table beside the data package's CSV file: one line per SKU with a
// column per sale property, its price, stock, the saved picture of its value and, where the
// values have ids, its pid:vid key. For a 1688 offer it is the only SKU data a seller gets.
#pragma once

#include <functional>
#include <string_view>

#include "base/files.h"
#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "pages/sku_record.h"

namespace kelvrane {

// The path, relative to the job folder, of the saved picture of a value; empty for none.
using ValuePicturePath = std::function<Text(const SkuValue& value)>;

// The table in GBK: one header line and one line per SKU, each ending in "\r\n".
Text SkuTableText(const SkuRecord& record, const ValuePicturePath& picturePath);

// base folder + "\\宝贝规格.csv" (GBK)
Text SkuTablePath(std::string_view baseFolder);

// Writes the table, whole or not at all, through the job's fetcher; nothing for an item
// without SKUs. 0 or the errno of the failed write.
FileError WriteSkuTable(JobFetcher& fetcher, std::string_view saveFolder, std::string_view path,
                        const SkuRecord& record, const ValuePicturePath& picturePath);

}  // namespace kelvrane
