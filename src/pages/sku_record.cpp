#include "pages/sku_record.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <span>

#include "base/codepage.h"
#include "base/text.h"
#include "pages/item_facts.h"
#include "pages/script_values.h"

namespace kelvrane {

namespace {

// The <li data-value="pid:vid"> list of the older 淘宝 and 天猫 pages: each value's name in
// its title="…" or <span>, its picture in background:url(…), its property's name in the
// data-property="…" of the list around it. Each entry is read up to its own </li>.
constexpr std::string_view kPropertyEntry = "<li data-value=\"";
constexpr std::string_view kPropertyName = "data-property=\"";
constexpr std::string_view kEntryEnd = "</li>";
constexpr CutMarkers kNameTitle = {"title=\"", "\""};
constexpr CutMarkers kNameSpan = {"<span>", "</span>"};
constexpr CutMarkers kValuePicture = {"background:url(", "\""};
// 1688 joins the value names of a SKU's key with this.
constexpr std::string_view kNameJoin = "&gt;";

constexpr std::size_t kMostIdDigits = 20;
constexpr std::size_t kMostStockDigits = 9;

bool IsDigits(std::string_view text, std::size_t mostDigits) {
  return !text.empty() && text.size() <= mostDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

struct PidVid {
  Text pid;
  Text vid;
};

std::optional<PidVid> PidVidOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view pid = text.substr(0, colon);
  const std::string_view vid = text.substr(colon + 1);
  if (!IsDigits(pid, kMostIdDigits) || !IsDigits(vid, kMostIdDigits)) {
    return std::nullopt;
  }
  return PidVid{Text(pid), Text(vid)};
}

// "1627207:28320;20509:28314" or ";1627207:28320;20509:28314;": every piece a pair, at least
// one.
std::optional<std::vector<PidVid>> PathOf(std::string_view text) {
  std::vector<PidVid> pairs;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find(';', from), text.size());
    const std::string_view piece = text.substr(from, end - from);
    if (!piece.empty()) {
      std::optional<PidVid> pair = PidVidOf(piece);
      if (!pair) {
        return std::nullopt;
      }
      pairs.push_back(std::move(*pair));
    }
    from = end + 1;
  }
  if (pairs.empty()) {
    return std::nullopt;
  }
  return pairs;
}

std::optional<Text> PlainStock(std::string_view stock) {
  const Text trimmed = TextTrim(stock);
  if (!IsDigits(trimmed, kMostStockDigits)) {
    return std::nullopt;
  }
  // "007" is 7.
  const std::size_t first = std::min(trimmed.find_first_not_of('0'), trimmed.size() - 1);
  return trimmed.substr(first);
}

// Gathers properties and values once each, in the order the page first names them.
class RecordBuilder {
 public:
  explicit RecordBuilder(bool valuesHaveIds) { record_.valuesHaveIds = valuesHaveIds; }

  std::size_t Property(std::string_view pid, std::string_view name) {
    const auto [at, added] = properties_.try_emplace(Text(pid), record_.properties.size());
    if (added) {
      record_.properties.push_back({Text(pid), PlainName(name).value_or(Text()), {}});
    } else if (SaleProperty& property = record_.properties[at->second]; property.name.empty()) {
      property.name = PlainName(name).value_or(Text());
    }
    return at->second;
  }

  std::size_t Value(std::size_t property, std::string_view vid, std::string_view name,
                    std::string_view picture) {
    const auto [at, added] =
        values_.try_emplace({property, Text(vid)}, record_.properties[property].values.size());
    SkuValue& value = added ? record_.properties[property].values.emplace_back()
                            : record_.properties[property].values[at->second];
    if (added) {
      value.vid = Text(vid);
    }
    if (value.name.empty()) {
      value.name = PlainName(name).value_or(Text());
    }
    if (value.picture.empty() && IsPictureAddress(picture)) {
      value.picture = Text(picture);
    }
    return at->second;
  }

  // The value of an id pair, added when the page names it only in a SKU.
  std::pair<std::size_t, std::size_t> PairValue(const PidVid& pair) {
    const std::size_t property = Property(pair.pid, {});
    return {property, Value(property, pair.vid, {}, {})};
  }

  std::optional<std::size_t> ValueNamed(std::size_t property, std::string_view name) const {
    const std::optional<Text> plain = PlainName(name);
    if (!plain || property >= record_.properties.size()) {
      return std::nullopt;
    }
    const std::vector<SkuValue>& values = record_.properties[property].values;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i].name == *plain) {
        return i;
      }
    }
    return std::nullopt;
  }

  void NameValue(const PidVid& pair, std::string_view name) {
    const auto property = properties_.find(pair.pid);
    if (property == properties_.end()) {
      return;
    }
    const auto value = values_.find({property->second, pair.vid});
    if (value == values_.end()) {
      return;
    }
    if (std::optional<Text> plain = PlainName(name)) {
      record_.properties[property->second].values[value->second].name = std::move(*plain);
    }
  }

  // A SKU that a map names twice (a duplicated key) counts once, as it first stands.
  void AddSku(Sku sku) {
    if (sku.values.empty() || !skus_.insert(sku.values).second) {
      return;
    }
    if (record_.skus.size() >= kMostSkus) {
      ++record_.leftOut;
      return;
    }
    record_.skus.push_back(std::move(sku));
  }

  // SKUs that a map named past the members its reader keeps.
  void LeftOut(std::size_t count) { record_.leftOut += count; }

  bool HasSkus() const { return !record_.skus.empty(); }
  bool HasValues() const { return !values_.empty(); }

  SkuRecord Take() { return std::move(record_); }

 private:
  static bool IsPictureAddress(std::string_view address) {
    return !address.empty() && address.find_first_of("<>\"' \t\r\n") == std::string_view::npos;
  }

  SkuRecord record_;
  std::map<Text, std::size_t> properties_;
  std::map<std::pair<std::size_t, Text>, std::size_t> values_;
  std::set<std::vector<std::pair<std::size_t, std::size_t>>> skus_;
};

double Amount(std::string_view decimal) {
  double amount = 0;
  std::from_chars(decimal.data(), decimal.data() + decimal.size(), amount);
  return amount;
}

std::string_view ScalarOf(const ScriptNode* node) {
  return node == nullptr ? std::string_view() : node->Scalar();
}

// The lowest listed price among the members under `keys` (a member may be an object holding
// "priceText"); empty when none is a price.
Text LowestPrice(const ScriptNode& entry, std::initializer_list<std::string_view> keys) {
  std::optional<Text> lowest;
  for (std::string_view key : keys) {
    const ScriptNode* member = entry.Member(key);
    if (member != nullptr && member->kind == ScriptNode::Kind::Object) {
      member = member->Member("priceText");
    }
    const std::optional<Text> price = PlainPrice(ScalarOf(member));
    if (price && (!lowest || Amount(*price) < Amount(*lowest))) {
      lowest = price;
    }
  }
  return lowest.value_or(Text());
}

// The <li data-value> list: its values with their names and pictures.
void ReadPropertyList(std::string_view page, RecordBuilder& builder) {
  std::size_t at = page.find(kPropertyEntry);
  std::size_t nameAt = page.find(kPropertyName);
  Text propertyName;
  while (at != std::string_view::npos) {
    // The data-property="…" last named before this entry names its property.
    while (nameAt != std::string_view::npos && nameAt < at) {
      const std::size_t from = nameAt + kPropertyName.size();
      const std::size_t end = page.find('"', from);
      propertyName =
          end == std::string_view::npos || end > at ? Text() : Text(page.substr(from, end - from));
      nameAt = page.find(kPropertyName, from);
    }
    const std::size_t from = at + kPropertyEntry.size();
    const std::size_t next = page.find(kPropertyEntry, from);
    const std::size_t close = page.find(kEntryEnd, from);
    const std::string_view entry = page.substr(from, std::min({next, close, page.size()}) - from);
    at = next;
    const std::optional<PidVid> pair = PidVidOf(FirstItem(entry, "\""));
    if (!pair) {
      continue;  // the amount buttons and other <li data-value> are no values
    }
    Text name;
    if (Contains(entry, kNameTitle.start)) {
      name = Cut(entry, kNameTitle.start, kNameTitle.end);
    }
    if (!PlainName(name) && Contains(entry, kNameSpan.start)) {
      name = Cut(entry, kNameSpan.start, kNameSpan.end);
    }
    Text picture;
    if (Contains(entry, kValuePicture.start)) {
      picture = WithoutPictureSuffixes(Cut(entry, kValuePicture.start, kValuePicture.end),
                                       &PictureSuffixes::propertyItems);
    }
    builder.Value(builder.Property(pair->pid, propertyName), pair->vid, name, picture);
  }
}

void ReadPropertyPaths(std::string_view page, const SkuForm& form, RecordBuilder& builder) {
  const std::optional<ScriptNode> base = ScriptObject(page, form.properties);
  if (!base) {
    return;
  }
  if (const ScriptNode* props = base->Member("props")) {
    for (const ScriptMember& prop : props->members) {
      const std::string_view pid = ScalarOf(prop.value.Member("pid"));
      if (!IsDigits(pid, kMostIdDigits)) {
        continue;
      }
      const std::size_t property = builder.Property(pid, ScalarOf(prop.value.Member("name")));
      if (const ScriptNode* values = prop.value.Member("values")) {
        for (const ScriptMember& value : values->members) {
          const std::string_view vid = ScalarOf(value.value.Member("vid"));
          if (IsDigits(vid, kMostIdDigits)) {
            builder.Value(property, vid, ScalarOf(value.value.Member("name")),
                          ScalarOf(value.value.Member("image")));
          }
        }
      }
    }
  }
  const ScriptNode* skus = base->Member("skus");
  if (skus == nullptr) {
    return;
  }
  // The static data's prices and the live data's after them: the lowest price, the last stock.
  const std::vector<ScriptNode> prices = ScriptObjects(page, form.prices);
  for (const ScriptMember& entry : skus->members) {
    const std::optional<std::vector<PidVid>> path =
        PathOf(ScalarOf(entry.value.Member("propPath")));
    if (!path) {
      continue;
    }
    Sku sku;
    for (const PidVid& pair : *path) {
      sku.values.push_back(builder.PairValue(pair));
    }
    const std::string_view skuId = ScalarOf(entry.value.Member("skuId"));
    for (const ScriptNode& map : prices) {
      const ScriptNode* info = IsDigits(skuId, kMostIdDigits) ? map.Member(skuId) : nullptr;
      if (info == nullptr) {
        continue;
      }
      const Text price = LowestPrice(*info, {"price"});
      if (!price.empty() && (sku.price.empty() || Amount(price) < Amount(sku.price))) {
        sku.price = price;
      }
      if (std::optional<Text> stock = PlainStock(ScalarOf(info->Member("quantity")))) {
        sku.stock = std::move(stock);
      }
    }
    builder.AddSku(std::move(sku));
  }
  builder.LeftOut(skus->skipped);
}

void ReadPathMap(std::string_view page, const SkuForm& form, RecordBuilder& builder) {
  const std::optional<ScriptNode> map = ScriptObject(page, form.skus);
  if (!map || map->kind != ScriptNode::Kind::Object) {
    return;
  }
  for (const ScriptMember& entry : map->members) {
    const std::optional<std::vector<PidVid>> path = PathOf(entry.key);
    if (!path) {
      continue;
    }
    Sku sku;
    for (const PidVid& pair : *path) {
      sku.values.push_back(builder.PairValue(pair));
    }
    sku.price = LowestPrice(entry.value, {"price"});
    sku.stock = PlainStock(ScalarOf(entry.value.Member("stock")));
    builder.AddSku(std::move(sku));
  }
  builder.LeftOut(map->skipped);
  if (const std::optional<ScriptNode> names = ScriptObject(page, form.names)) {
    for (const ScriptMember& name : names->members) {
      if (const std::optional<PidVid> pair = PidVidOf(name.key)) {
        builder.NameValue(*pair, name.value.Scalar());
      }
    }
  }
  if (const std::optional<ScriptNode> pictures = ScriptObject(page, form.pictures)) {
    for (const ScriptMember& picture : pictures->members) {
      const std::optional<std::vector<PidVid>> path = PathOf(picture.key);
      if (path && path->size() == 1 && !picture.value.members.empty()) {
        const std::size_t property = builder.PairValue(path->front()).first;
        builder.Value(property, path->front().vid, {},
                      ScalarOf(&picture.value.members.front().value));
      }
    }
  }
}

void ReadNamedMap(std::string_view page, const SkuForm& form, RecordBuilder& builder) {
  const std::optional<ScriptNode> props = ScriptObject(page, form.properties);
  const std::optional<ScriptNode> map = ScriptObject(page, form.skus);
  if (!props || !map || map->kind != ScriptNode::Kind::Object) {
    return;
  }
  std::size_t count = 0;
  for (const ScriptMember& prop : props->members) {
    // 1688's properties have no ids: their place in the list stands for one.
    const Text pid = std::to_string(count);
    const std::size_t property = builder.Property(pid, ScalarOf(prop.value.Member("prop")));
    if (const ScriptNode* values = prop.value.Member("value")) {
      std::size_t index = 0;
      for (const ScriptMember& value : values->members) {
        const std::string_view name = ScalarOf(value.value.Member("name"));
        if (PlainName(name)) {
          builder.Value(property, std::to_string(index++), name,
                        ScalarOf(value.value.Member("imageUrl")));
        }
      }
    }
    ++count;
  }
  for (const ScriptMember& entry : map->members) {
    Sku sku;
    std::size_t property = 0;
    std::string_view rest = entry.key;
    bool whole = true;
    while (whole) {
      // The names are joined by "&gt;", or by ">" where the page's data was decoded.
      const std::size_t entity = rest.find(kNameJoin);
      const std::size_t sign = rest.find('>');
      const std::size_t join = std::min(entity, sign);
      const std::optional<std::size_t> value = builder.ValueNamed(property, rest.substr(0, join));
      if (!value) {
        whole = false;
        break;
      }
      sku.values.emplace_back(property++, *value);
      if (join == std::string_view::npos) {
        break;
      }
      rest = rest.substr(join + (join == entity ? kNameJoin.size() : 1));
    }
    if (!whole || property != count) {
      continue;
    }
    sku.price = LowestPrice(entry.value, {"price", "discountPrice"});
    sku.stock = PlainStock(ScalarOf(entry.value.Member("canBookCount")));
    builder.AddSku(std::move(sku));
  }
  builder.LeftOut(map->skipped);
}

Text SkuPath(const SkuRecord& record, const Sku& sku) {
  Text path;
  for (const auto& [property, value] : sku.values) {
    path += TextJoin(
        {record.properties[property].pid, ":", record.properties[property].values[value].vid, ";"});
  }
  return path;
}

}  // namespace

std::optional<Text> PlainName(std::string_view name) {
  if (name.find_first_of("<>") != std::string_view::npos) {
    return std::nullopt;
  }
  // A double quote goes, as the old name markers have it: "20"码 is 20码.
  Text plain = TextReplace(MarkupText(name), "\"");
  if (plain.empty()) {
    return std::nullopt;
  }
  for (char c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>' || c == ';') {
      return std::nullopt;
    }
  }
  return plain;
}

std::optional<Text> PlainPrice(std::string_view price) {
  constexpr std::size_t kMostIntegerDigits = 9;
  constexpr std::size_t kMostFractionDigits = 4;
  const Text trimmed = TextTrim(price);
  const std::size_t point = trimmed.find('.');
  const std::string_view text = trimmed;
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (!IsDigits(whole, kMostIntegerDigits) ||
      (point != std::string_view::npos && !IsDigits(fraction, kMostFractionDigits))) {
    return std::nullopt;
  }
  if (std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c == '0' || c == '.'; })) {
    return std::nullopt;  // a price of 0 is no price
  }
  Text plain(whole);
  plain += '.';
  plain += fraction;
  while (plain.size() - whole.size() - 1 < 2) {
    plain += '0';
  }
  return plain;
}

SkuRecord ReadSkuRecord(std::string_view pageText, PageKind kind) {
  const bool valuesHaveIds = kind != PageKind::Alibaba1688;
  for (const SkuForm& form : MarketplaceOf(kind).facts.skuForms) {
    RecordBuilder builder(valuesHaveIds);
    switch (form.kind) {
      case SkuFormKind::PropertyPaths:
        ReadPropertyPaths(pageText, form, builder);
        break;
      case SkuFormKind::PathMap:
        // The list's values and names come first: the map adds its SKUs to them.
        ReadPropertyList(pageText, builder);
        ReadPathMap(pageText, form, builder);
        break;
      case SkuFormKind::NamedMap:
        ReadNamedMap(pageText, form, builder);
        break;
    }
    if (builder.HasSkus()) {
      return builder.Take();
    }
  }
  // No SKU: the values of the <li data-value> list alone, where the page has one.
  RecordBuilder builder(valuesHaveIds);
  if (valuesHaveIds) {
    ReadPropertyList(pageText, builder);
  }
  return builder.Take();
}

Text LowestItemPrice(std::string_view itemPrice, const SkuRecord& record) {
  std::optional<Text> lowest;
  for (const Sku& sku : record.skus) {
    if (!sku.price.empty() && (!lowest || Amount(sku.price) < Amount(*lowest))) {
      lowest = sku.price;
    }
  }
  const std::optional<Text> item = PlainPrice(itemPrice);
  if (!lowest || (item && Amount(*item) < Amount(*lowest))) {
    return Text(itemPrice);
  }
  return std::move(*lowest);
}

Text PropertyValuesField(const SkuRecord& record) {
  Text field;
  if (record.valuesHaveIds) {
    for (const SaleProperty& property : record.properties) {
      for (const SkuValue& value : property.values) {
        field += TextJoin({property.pid, ":", value.vid, ";"});
      }
    }
  }
  return field.empty() ? Text("0:0") : field;
}

Text SaleCombinationsField(const SkuRecord& record, std::string_view defaultQuantity,
                           std::string_view itemPrice) {
  const Text fallbackPrice = PlainPrice(itemPrice).value_or(Text());
  Text field;
  if (!record.valuesHaveIds) {
    return field;
  }
  for (const Sku& sku : record.skus) {
    const Text& price = sku.price.empty() ? fallbackPrice : sku.price;
    if (price.empty()) {
      continue;
    }
    field += TextJoin(
        {price, ":", sku.stock.value_or(Text(defaultQuantity)), "::", SkuPath(record, sku)});
  }
  return field;
}

Text PropertyAliasesField(const SkuRecord& record) {
  Text field;
  if (!record.valuesHaveIds) {
    return field;
  }
  for (const SaleProperty& property : record.properties) {
    for (const SkuValue& value : property.values) {
      if (!value.name.empty()) {
        field += TextJoin({property.pid, ":", value.vid, ":", value.name, ";"});
      }
    }
  }
  return field;
}

}  // namespace kelvrane
