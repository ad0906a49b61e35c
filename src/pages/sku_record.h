// The item's SKUs as its page states them: the sale properties with their values, and each
// SKU's values, price and stock. Read from the page's data objects by the SKU forms of the
// marketplace's block, the names of the values from its <li data-value> list where the data
// names none. Everything kept has the form the CSV fields need: ids are digits, names plain
// text, prices decimal numbers, stocks integers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"
#include "pages/marketplaces.h"

namespace kelvrane {

struct SkuValue {
  Text vid;      // digits; empty on a 1688 offer
  Text name;     // as the page shows it, GBK, plain text; may be empty
  Text picture;  // the value's picture address as the page writes it; may be empty
};

struct SaleProperty {
  Text pid;   // digits; empty on a 1688 offer
  Text name;  // 颜色分类, 尺码 …; may be empty
  std::vector<SkuValue> values;
};

struct Sku {
  // (property, value) indexes into SkuRecord::properties, in the order the page writes them.
  std::vector<std::pair<std::size_t, std::size_t>> values;
  Text price;                 // a decimal number above 0, or empty
  std::optional<Text> stock;  // digits, where the page states it
};

// The most SKUs an item keeps; the seller tool takes no more.
inline constexpr std::size_t kMostSkus = 1000;

struct SkuRecord {
  std::vector<SaleProperty> properties;
  std::vector<Sku> skus;
  std::size_t leftOut = 0;     // SKUs past kMostSkus
  bool valuesHaveIds = false;  // pid:vid keys (淘宝 and 天猫)
};

SkuRecord ReadSkuRecord(std::string_view pageText, PageKind kind);

// A name as the CSV takes it: references decoded, blanks collapsed, double quotes dropped;
// nothing when it holds markup, a control character, or the SKU fields' separator ";".
std::optional<Text> PlainName(std::string_view name);

// A price as the CSV takes it: a decimal number above 0 with at most two decimals shown
// ("1490" gives "1490.00"); nothing for a word, NaN, a negative or huge number.
std::optional<Text> PlainPrice(std::string_view price);

// The item's price: the lowest of the price the page states for the item and its SKUs'
// prices, in the SKUs' form ("1490" of an item whose SKUs state 1490.00 gives "1490.00"); the
// SKUs' lowest when the page states no item price, or 0.
Text LowestItemPrice(std::string_view itemPrice, const SkuRecord& record);

// 宝贝属性: "pid:vid;" for each value; "0:0" without values.
Text PropertyValuesField(const SkuRecord& record);
// 销售属性组合: "price:quantity::pid:vid;pid:vid;" per SKU, the price the SKU's or else the
// item's, the quantity the SKU's stock or else `defaultQuantity`; empty for SKUs without ids.
Text SaleCombinationsField(const SkuRecord& record, std::string_view defaultQuantity,
                           std::string_view itemPrice);
// 销售属性别名: "pid:vid:name;" for each value with a name.
Text PropertyAliasesField(const SkuRecord& record);

}  // namespace kelvrane
