// The seller tool's CSV file: its header line and the one row of an item, both rendered from
// one table of the layout's columns.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "jobs/package/item_row.h"

namespace kelvrane {

// The layout names 46 columns; the row fills the first 43 of them and leaves the last three
// to the header alone (no field and no separator).
inline constexpr std::size_t kCsvColumnCount = 46;
inline constexpr std::size_t kCsvRowFieldCount = 43;

// 宝贝数量, the item's quantity; also the quantity of a SKU whose page states no stock.
inline constexpr std::string_view kDefaultQuantity = "1000";

// The 46 column names, comma-separated, in GBK.
Text CsvHeaderLine();

// One data row, built field by field in column order.
class CsvRow {
 public:
  // A field written as it is.
  void Bare(std::string_view text);
  // A field written between double quotes.
  void Quoted(std::string_view text);

  int FieldCount() const { return static_cast<int>(fields_.size()); }

  // The row as it goes into the file: fields separated by ",", every double quote inside a
  // field doubled, quoted fields between double quotes. A bare field that holds a comma, a
  // double quote or a line break is quoted as well, so that it stays one field.
  Text Render() const;

 private:
  struct Field {
    Text text;
    bool quoted;
  };
  std::vector<Field> fields_;
};

// The facts each in the form of its field: a title without formula signs in front, plain
// text without markup, line breaks or control characters, ids digits, a price a decimal
// number, the SKU fields their entries; a fact that lacks its form is left empty (宝贝属性
// "0:0"). A description that starts with a formula sign gets a space in front.
ItemRow ItemRowInForm(const ItemRow& item);

// Whether `text` has the form of the field that holds `fact` (a fact of no column has none).
bool HasItsForm(Text ItemRow::*fact, std::string_view text);

// The item's row: its 43 fields in column order, the facts of `item` in their forms
// (ItemRowInForm) among the layout's fixed values, each quoted or bare as its column says.
CsvRow ItemCsvRow(const ItemRow& item);

// base folder + "\\" + job folder name + "csv.csv"
Text CsvFilePath(std::string_view baseFolder, std::string_view jobFolderName);

// Writes header line, "\r\n" and the rendered row (no line end after it) through the job's
// fetcher, replacing the file at `path` below `saveFolder`. 0 or the errno of the failed write.
FileError WriteCsvFile(JobFetcher& fetcher, std::string_view saveFolder, std::string_view path,
                       const CsvRow& row);

}  // namespace kelvrane
