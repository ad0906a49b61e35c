#include "pages/item_facts.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "pages/entities.h"
#include "pages/script_values.h"

namespace kelvrane {

namespace {

constexpr std::string_view kAbsentFact = "0";
constexpr int kProvinceBytes = 4;
constexpr int kCityBytes = 4;
constexpr std::string_view kPriceRangeSeparator = " - ";

// Cut off the end of a title after the suffixes: a title shortened by the page. The title's
// own hyphens (a model number 884445-500) stay.
constexpr std::string_view kTitleShortening = "...";
constexpr CutMarkers kTitle = {"<title>", "</title>"};

// Property entries: one per "<li data-value=\"", running to the next one.
constexpr std::string_view kPropertyEntry = "<li data-value=\"";
constexpr std::string_view kNoProperties = "0:0";
constexpr std::string_view kValueIdEnd = "\"";
constexpr std::string_view kNameTitleTest = "title=";
constexpr CutMarkers kNameTitle = {"title=\"", "\""};
constexpr std::string_view kNameSpanTest = "<span>";
constexpr CutMarkers kNameSpan = {"<span>", "</span>"};
constexpr CutMarkers kPropertyPicture = {"background:url(", "\""};
constexpr std::string_view kValuesDrop = "title=;";

// Sale combinations.
constexpr std::string_view kSkuMap = "skuMap";
constexpr CutMarkers kSkuBlock = {"skuMap", "http://"};
constexpr std::string_view kSkuBlockDrops[] = {" ", "\r\n", ";Hub"};
constexpr std::string_view kSkuEntry = "\";";
constexpr std::string_view kSkuKeyEnd = ";\"";
constexpr CutMarkers kSkuPrice = {"price\":\"", "\""};
constexpr CutMarkers kSkuStock = {"stock\":", "}"};

// Brand and model (UTF-8 markers).
constexpr std::string_view kBrandMarker = "品牌:";
constexpr std::string_view kModelMarker = "型号:";
constexpr std::string_view kModelJoin = ";型号;";
constexpr std::string_view kFactEnd = "</li>";
constexpr std::string_view kSpaceEntity = "&nbsp;";
constexpr std::string_view kReferenceMarker = "&#";

Text CutOrAbsent(std::string_view text, CutMarkers markers) {
  if (markers.start.empty()) {
    return Text(kAbsentFact);
  }
  return Cut(text, markers.start, markers.end);
}

// Joins the pieces newest first, as a text that puts every new piece in front would hold.
Text JoinNewestFirst(const std::vector<Text>& pieces) {
  std::size_t size = 0;
  for (const Text& piece : pieces) {
    size += piece.size();
  }
  Text joined;
  joined.reserve(size);
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    joined += *piece;
  }
  return joined;
}

// Calls `visit` with items 2, 3, ... of `text` split at `separator`, read in place as TextSplit
// would cut them (inner empty items stay, a trailing empty one is dropped).
template <class Visit>
void ForEachItemAfterTheFirst(std::string_view text, std::string_view separator, Visit visit) {
  const int first = TextFind(text, separator);
  if (first < 1) {
    return;
  }
  std::size_t from = static_cast<std::size_t>(first - 1) + separator.size();
  while (from < text.size()) {
    const int found = TextFind(text, separator, static_cast<int>(from) + 1);
    const std::size_t end = found < 1 ? text.size() : static_cast<std::size_t>(found - 1);
    visit(text.substr(from, end - from));
    from = end + separator.size();
  }
}

// A brand or model text: cut up to the end of its list item, without spaces, references
// decoded.
Text NamedFact(std::string_view pageText, std::string_view marker) {
  Text fact = TextTrim(TextReplace(Cut(pageText, marker, kFactEnd), kSpaceEntity));
  if (Contains(fact, kReferenceMarker)) {
    fact = DecodeEntities(fact);
  }
  return fact;
}

// "0", "0.00": digits and points that are all zero, whatever follows them.
bool IsZero(std::string_view price) {
  const std::size_t end = price.find_first_not_of("0123456789.");
  const std::string_view number = price.substr(0, end);
  return number.find_first_not_of("0.") == std::string_view::npos;
}

bool StartsWithDigit(std::string_view text) {
  return !text.empty() && IsAsciiDigit(text[0]);
}

// The number ("12", "12.50") that follows an occurrence of `marker` after blanks and currency
// signs, from the first occurrence that has one. Each occurrence is looked at for a few bytes
// only.
Text FirstNumberAfter(std::string_view text, std::string_view marker) {
  constexpr std::size_t kLookAhead = 16;
  const std::string_view signs[] = {" ", "\t", "\r", "\n", "&yen;", "\xA3\xA4", "\xA1\xEA"};
  std::size_t found = marker.empty() ? std::string_view::npos : text.find(marker);
  while (found != std::string_view::npos) {
    std::size_t at = found + marker.size();
    const std::size_t limit = std::min(text.size(), at + kLookAhead);
    bool skipped = true;
    while (skipped && at < limit) {
      skipped = false;
      for (std::string_view sign : signs) {
        if (text.substr(at).starts_with(sign)) {
          at += sign.size();
          skipped = true;
          break;
        }
      }
    }
    std::size_t end = at;
    while (end < text.size() && IsAsciiDigit(text[end])) {
      ++end;
    }
    if (end > at) {
      if (end + 1 < text.size() && text[end] == '.' && IsAsciiDigit(text[end + 1])) {
        ++end;
        while (end < text.size() && IsAsciiDigit(text[end])) {
          ++end;
        }
      }
      return Text(text.substr(at, end - at));
    }
    found = text.find(marker, found + marker.size());
  }
  return {};
}

// The text after the first `scope`; the whole text for an empty scope, nothing when the
// text does not hold it.
std::optional<std::string_view> InScope(std::string_view text, std::string_view scope) {
  if (scope.empty()) {
    return text;
  }
  const std::size_t at = text.find(scope);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return text.substr(at + scope.size());
}

// Every cut(text, start, end), in page order: the text after each `start` up to the next
// `end` or `start`. One pass over the text, however many starts it holds.
std::vector<Text> EveryCut(std::string_view text, CutMarkers markers) {
  std::vector<Text> cuts;
  if (markers.start.empty() || markers.end.empty()) {
    return cuts;
  }
  std::size_t at = text.find(markers.start);
  std::size_t end = 0;  // the next `end` at or after the current start; npos: there is none
  while (at != std::string_view::npos) {
    const std::size_t from = at + markers.start.size();
    const std::size_t next = text.find(markers.start, from);
    if (end != std::string_view::npos && end < from) {
      end = text.find(markers.end, from);
    }
    const std::size_t stop = std::min({end, next, text.size()});
    cuts.emplace_back(text.substr(from, stop - from));
    at = next;
  }
  return cuts;
}

// The blocks of a script form looked in for its key, one after another.
constexpr int kMostBlocks = 4;

// The values that one form gives, in page order.
std::vector<Text> FormValues(std::string_view pageText, const FactForm& form) {
  std::vector<Text> values;
  const std::optional<std::string_view> scoped = InScope(pageText, form.scope);
  if (!scoped) {
    return values;
  }
  std::string_view text = *scoped;
  switch (form.kind) {
    case FactFormKind::Markup:
      values = EveryCut(text, form.markers);
      break;
    case FactFormKind::Script:
      if (form.block.empty()) {
        values = ScriptValues(text, form.key);
        break;
      }
      // The first of the blocks that states the key: a page may hold an empty copy of an
      // object ("delivery": {"from": null}) before the one that is filled in.
      for (int tries = 0; tries < kMostBlocks && values.empty(); ++tries) {
        const std::optional<std::string_view> block = ScriptBlock(text, form.block);
        if (!block) {
          break;
        }
        for (Text& value : ScriptValues(*block, form.key)) {
          if (value != "null" && value != "undefined") {
            values.push_back(std::move(value));
          }
        }
        text = text.substr(static_cast<std::size_t>(block->data() + block->size() - text.data()));
      }
      break;
    case FactFormKind::Attribute:
      for (const Text& cut : EveryCut(text, form.markers)) {
        if (std::optional<Text> value =
                FirstScriptValue(TextReplace(cut, "&quot;", "\""), form.key)) {
          values.push_back(std::move(*value));
        }
      }
      break;
    case FactFormKind::Ladder:
      if (const std::optional<std::string_view> ladder = ScriptBlock(text, form.key)) {
        // [[2, 80.00], [4, 75.00]]: the second number of each inner pair.
        std::size_t at = 1;
        while (at < ladder->size()) {
          const std::size_t open = ladder->find('[', at);
          if (open == std::string_view::npos) {
            break;
          }
          const std::size_t close = ladder->find(']', open);
          if (close == std::string_view::npos) {
            break;
          }
          const std::string_view pair = ladder->substr(open + 1, close - open - 1);
          if (const std::size_t comma = pair.find(','); comma != std::string_view::npos) {
            values.push_back(TextTrim(pair.substr(comma + 1)));
          }
          at = close + 1;
        }
      }
      break;
  }
  return values;
}

// A decimal number as the seller tool takes it: digits, then maybe a point and digits.
bool IsDecimal(std::string_view text) {
  constexpr std::size_t kMostIntegerDigits = 9;
  constexpr std::size_t kMostFractionDigits = 4;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return IsAsciiDigit(c); });
  };
  return !whole.empty() && whole.size() <= kMostIntegerDigits && digits(whole) &&
         (point == std::string_view::npos ||
          (!fraction.empty() && fraction.size() <= kMostFractionDigits && digits(fraction)));
}

double DecimalValue(std::string_view decimal) {
  double value = 0;
  std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  return value;
}

// The lowest price a value states: a decimal number, or a range of them ("3.80-8.20",
// "276.00 - 856.00", "3.80~8.20", "￥2.5-￥4.0"); nothing when any part is not a decimal
// number.
std::optional<Text> LowestOfValue(std::string_view value) {
  // Currency signs and the unit around the numbers: "￥2.5-￥4.0", "12.00元".
  const Text yuan = Gbk("元");
  const Text fullWidthYen = Gbk("￥");
  const Text numbers = RemoveEach(value, {"&yen;", fullWidthYen, yuan});
  std::optional<Text> lowest;
  std::string_view rest = numbers;
  while (true) {
    const std::size_t separator = rest.find_first_of("-~");
    const Text part = TextTrim(rest.substr(0, separator));
    if (!IsDecimal(part)) {
      return std::nullopt;
    }
    if (!lowest || DecimalValue(part) < DecimalValue(*lowest)) {
      lowest = part;
    }
    if (separator == std::string_view::npos) {
      return lowest;
    }
    rest = rest.substr(separator + 1);
  }
}

// The lowest price of the first form that states one; a price of 0 is none (a fee, a
// placeholder).
std::optional<Text> LowestFormPrice(std::string_view pageText, std::span<const FactForm> forms) {
  for (const FactForm& form : forms) {
    std::optional<Text> lowest;
    for (const Text& value : FormValues(pageText, form)) {
      const std::optional<Text> price = LowestOfValue(value);
      if (price && DecimalValue(*price) > 0 &&
          (!lowest || DecimalValue(*price) < DecimalValue(*lowest))) {
        lowest = price;
      }
    }
    if (lowest) {
      return lowest;
    }
  }
  return std::nullopt;
}

bool IsCategory(std::string_view text) {
  constexpr std::size_t kMostDigits = 20;
  return !text.empty() && text.size() <= kMostDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

// A place name: Chinese characters only (double-byte units, no '?' of a failed conversion).
bool IsPlaceName(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (std::size_t at = 0; at < text.size(); at += 2) {
    if (!IsLeadByte(text[at]) || at + 1 >= text.size()) {
      return false;
    }
  }
  return true;
}

// A location whose characters, blanks aside, are a place name.
bool IsPlace(std::string_view location) {
  return IsPlaceName(TextReplace(location, " "));
}

// `name` without the `mark` (省, 市) after it, where a name stays.
void DropMark(Text& name, const Text& mark) {
  if (name.size() >= mark.size() + 4 && name.ends_with(mark)) {
    name.resize(name.size() - mark.size());
  }
}

// A place that today's forms state: "浙江 金华", "浙江省金华市" or "浙江金华", province and
// city without the 省 and 市 after them.
std::optional<ProvinceAndCity> PlaceOf(std::string_view text) {
  const Text trimmed = TextTrim(text);
  const std::size_t space = trimmed.find(' ');
  Text province;
  Text city;
  const Text provinceMark = Gbk("省");
  const Text cityMark = Gbk("市");
  if (space != std::string_view::npos) {
    province = TextTrim(std::string_view(trimmed).substr(0, space));
    city = TextTrim(std::string_view(trimmed).substr(space + 1));
  } else if (const int mark = TextFind(trimmed, provinceMark); mark > 0) {
    const std::size_t end = static_cast<std::size_t>(mark - 1) + provinceMark.size();
    province = trimmed.substr(0, end);
    city = trimmed.substr(end);
  } else {
    // 浙江金华市: the city's 市 goes before the split; 上海市 keeps it, as SplitLocation
    // does.
    constexpr std::size_t kPlaceBytes = 8;
    std::string_view whole = trimmed;
    if (whole.ends_with(cityMark) && whole.size() >= kPlaceBytes + cityMark.size()) {
      whole.remove_suffix(cityMark.size());
    }
    ProvinceAndCity split = SplitLocation(whole);
    province = std::move(split.province);
    city = std::move(split.city);
  }
  DropMark(province, provinceMark);
  DropMark(city, cityMark);
  if (!IsPlaceName(province) || !IsPlaceName(city)) {
    return std::nullopt;
  }
  return ProvinceAndCity{std::move(province), std::move(city)};
}

// The title without the marketplaces' suffixes and a trailing "..."; a suffix written another
// way at the end of the title goes first.
Text WithoutTitleSuffixes(Text title, std::string_view tmallTitleSuffix) {
  for (const Marketplace* marketplace : TitleSuffixOrder()) {
    for (std::string_view variant : marketplace->titleSuffixVariants) {
      const Text suffix = Gbk(variant);
      if (title.ends_with(suffix)) {
        title.resize(title.size() - suffix.size());
      }
    }
  }
  for (const Marketplace* marketplace : TitleSuffixOrder()) {
    title = marketplace->titleSuffixIsSetting ? TextReplace(title, tmallTitleSuffix)
                                              : TextReplace(title, Gbk(marketplace->titleSuffix));
  }
  title = TextTrim(title);
  if (title.ends_with(kTitleShortening)) {
    title.resize(title.size() - kTitleShortening.size());
  }
  return title;
}

// A title as the seller tool takes it: text, no markup, no template placeholder.
bool IsTitle(std::string_view title) {
  return !TextTrim(title).empty() && !Contains(title, "{{") && !Contains(title, "<") &&
         !Contains(title, ">");
}

std::optional<Text> FormTitle(std::string_view pageText, std::span<const FactForm> forms,
                              std::string_view tmallTitleSuffix) {
  for (const FactForm& form : forms) {
    for (const Text& value : FormValues(pageText, form)) {
      // Tags go before the suffixes; a "<" that a reference stands for is text.
      Text title = TextTrim(WithoutTitleSuffixes(MarkupText(value), tmallTitleSuffix));
      if (!title.empty() && !Contains(title, "{{")) {
        return title;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Text MarkupText(std::string_view markup) {
  constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
      {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
  Text text;
  std::size_t i = 0;
  while (i < markup.size()) {
    const char c = markup[i];
    if (c == '<') {
      const std::size_t close = markup.find('>', i);
      if (close == std::string_view::npos) {
        break;
      }
      text += ' ';
      i = close + 1;
      continue;
    }
    if (c == '&') {
      bool named = false;
      for (const auto& [reference, character] : kNamed) {
        if (markup.substr(i).starts_with(reference)) {
          text += character;
          i += reference.size();
          named = true;
          break;
        }
      }
      if (named) {
        continue;
      }
      if (markup.substr(i).starts_with("&#")) {
        const bool hex = i + 2 < markup.size() && (markup[i + 2] == 'x' || markup[i + 2] == 'X');
        const std::size_t digits = i + (hex ? 3 : 2);
        // A reference has at most 8 digits, so its ";" is looked for only that far: a text of
        // "&#" without one is read in one pass.
        constexpr std::size_t kMostDigits = 8;
        const std::size_t semicolon = digits < markup.size()
                                          ? markup.substr(digits, kMostDigits + 1).find(';')
                                          : std::string_view::npos;
        const std::size_t end =
            semicolon == std::string_view::npos ? std::string_view::npos : digits + semicolon;
        unsigned long code = 0;
        if (end != std::string_view::npos && end > digits && end - digits <= kMostDigits) {
          const auto [ptr, error] =
              std::from_chars(markup.data() + digits, markup.data() + end, code, hex ? 16 : 10);
          if (error == std::errc() && ptr == markup.data() + end) {
            text += CodePointText(code);
            i = end + 1;
            continue;
          }
        }
      }
    }
    const std::size_t unit = std::min(UnitSize(markup, i), markup.size() - i);
    text += markup.substr(i, unit);
    i += unit;
  }
  Text collapsed;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!collapsed.empty() && collapsed.back() != ' ') {
        collapsed += ' ';
      }
      ++at;
      continue;
    }
    const std::size_t unit = std::min(UnitSize(text, at), text.size() - at);
    collapsed += text.substr(at, unit);
    at += unit;
  }
  return TextTrim(collapsed);
}

Text ItemTitle(std::string_view pageText, std::string_view tmallTitleSuffix) {
  return WithoutTitleSuffixes(Cut(pageText, kTitle.start, kTitle.end), tmallTitleSuffix);
}

Text ItemTitle(std::string_view pageText, PageKind kind, std::string_view tmallTitleSuffix) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  if (rules.titleFormsFirst) {
    if (std::optional<Text> title = FormTitle(pageText, rules.titleForms, tmallTitleSuffix)) {
      return std::move(*title);
    }
  }
  Text title = ItemTitle(pageText, tmallTitleSuffix);
  if (IsTitle(title)) {
    return title;
  }
  if (!rules.titleFormsFirst) {
    if (std::optional<Text> formTitle = FormTitle(pageText, rules.titleForms, tmallTitleSuffix)) {
      return std::move(*formTitle);
    }
  }
  // A <title> that holds markup: what it reads as, when that is a title.
  title = TextTrim(MarkupText(title));
  return IsTitle(title) ? title : Text();
}

CategoryAndShop ItemCategoryAndShop(std::string_view pageText, PageKind kind) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  CategoryAndShop facts{{}, CutOrAbsent(pageText, rules.shopId)};
  if (rules.category.start.empty()) {
    facts.category = Text(kAbsentFact);
    return facts;
  }
  if (Contains(pageText, rules.categoryFirst.start)) {
    if (Text category = Cut(pageText, rules.categoryFirst.start, rules.categoryFirst.end);
        IsCategory(category)) {
      facts.category = std::move(category);
      return facts;
    }
  }
  for (const FactForm& form : rules.categoryForms) {
    for (Text& value : FormValues(pageText, form)) {
      if (IsCategory(value)) {
        facts.category = std::move(value);
        return facts;
      }
    }
  }
  if (Text category = Cut(pageText, rules.category.start, rules.category.end);
      IsCategory(category)) {
    facts.category = std::move(category);
  }
  return facts;
}

Text LocationDocumentAddress(std::string_view pageText, PageKind kind) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  if (rules.locationAddress.start.empty()) {
    return {};
  }
  return Cut(pageText, rules.locationAddress.start, rules.locationAddress.end);
}

Text ItemLocation(std::string_view pageText, PageKind kind, std::string_view locationDocument) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  Text location;
  if (rules.locationAddress.start.empty()) {
    location = Cut(pageText, rules.location.start, rules.location.end);
  } else {
    location = Cut(locationDocument, rules.location.start, rules.location.end);
  }
  if (location.empty() && !rules.locationFallback.start.empty()) {
    location = Cut(pageText, rules.locationFallback.start, rules.locationFallback.end);
  }
  if (!rules.locationDrop.empty()) {
    location = TextReplace(location, rules.locationDrop);
  }
  return location;
}

ProvinceAndCity SplitLocation(std::string_view location) {
  return {TextLeft(location, kProvinceBytes), TextRight(location, kCityBytes)};
}

ProvinceAndCity ItemPlace(std::string_view pageText, PageKind kind,
                          std::string_view locationDocument) {
  const Text location = ItemLocation(pageText, kind, locationDocument);
  if (IsPlace(location)) {
    // 浙江省金华市 would split into 浙江 and 华市: a location that names its 省 or 市 is split
    // at them.
    const Text cityMark = Gbk("市");
    if (Contains(location, Gbk("省")) ||
        (location.ends_with(cityMark) && TextReplace(location, " ").size() >= 10)) {
      if (std::optional<ProvinceAndCity> place = PlaceOf(location)) {
        return std::move(*place);
      }
    }
    return SplitLocation(location);
  }
  const FactRules& rules = MarketplaceOf(kind).facts;
  for (const FactForm& form : rules.placeForms) {
    for (const Text& value : FormValues(pageText, form)) {
      if (std::optional<ProvinceAndCity> place = PlaceOf(MarkupText(value))) {
        return std::move(*place);
      }
    }
  }
  for (const FactForm& form : rules.provinceForms) {
    for (const Text& value : FormValues(pageText, form)) {
      Text province = TextTrim(MarkupText(value));
      DropMark(province, Gbk("省"));
      if (IsPlaceName(province)) {
        return {std::move(province), {}};
      }
    }
  }
  return {};
}

Text ItemPrice(std::string_view pageText, PageKind kind) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  if (rules.priceMayBeMissing && !Contains(pageText, rules.price.start)) {
    return LowestFormPrice(pageText, rules.priceForms).value_or(Text(kAbsentFact));
  }
  Text price = Cut(pageText, rules.price.start, rules.price.end);
  if (Contains(price, kPriceRangeSeparator)) {
    price = FirstItem(price, kPriceRangeSeparator);
  }
  // "59.00-79.00", a range written without blanks: its low end too, as the field takes only
  // a number.
  if (!IsDecimal(price)) {
    if (std::optional<Text> lowest = LowestOfValue(price)) {
      price = std::move(*lowest);
    }
  }
  // A price of 0 (1688's order summary before anything is chosen) is no price of the item.
  if (StartsWithDigit(price) && !IsZero(price)) {
    return price;
  }
  for (std::string_view marker : rules.priceNumberMarkers) {
    if (Text number = FirstNumberAfter(pageText, marker); !number.empty() && !IsZero(number)) {
      return number;
    }
  }
  // A word (价格, 面议) is no price: the forms of today's pages, else none.
  if (std::optional<Text> lowest = LowestFormPrice(pageText, rules.priceForms)) {
    return std::move(*lowest);
  }
  return {};
}

PropertyFacts ReadProperties(std::string_view pageText) {
  PropertyFacts facts;
  if (!Contains(pageText, kPropertyEntry)) {
    facts.values = Text(kNoProperties);
    return facts;
  }
  std::vector<Text> values;
  std::vector<Text> aliases;
  ForEachItemAfterTheFirst(pageText, kPropertyEntry, [&](std::string_view entry) {
    const Text valueId = FirstItem(entry, kValueIdEnd);
    values.push_back(valueId + ";");

    Text name;
    if (Contains(entry, kNameTitleTest)) {
      name = TextReplace(Cut(entry, kNameTitle.start, kNameTitle.end), "\"");
    } else if (Contains(entry, kNameSpanTest)) {
      name = TextReplace(Cut(entry, kNameSpan.start, kNameSpan.end), "\"");
    }
    if (!name.empty()) {
      aliases.push_back(valueId + ":" + name + ";");
    }

    if (Contains(entry, kPropertyPicture.start)) {
      Text address =
          WithoutPictureSuffixes(Cut(entry, kPropertyPicture.start, kPropertyPicture.end),
                                 &PictureSuffixes::propertyItems);
      if (!address.empty()) {
        facts.pictures.push_back({valueId, std::move(address)});
      }
    }
  });
  facts.values = TextReplace(JoinNewestFirst(values), kValuesDrop);
  facts.aliases = JoinNewestFirst(aliases);
  return facts;
}

Text SaleCombinations(std::string_view pageText) {
  if (!Contains(pageText, kSkuMap)) {
    return {};
  }
  Text block = Cut(pageText, kSkuBlock.start, kSkuBlock.end);
  for (std::string_view drop : kSkuBlockDrops) {
    block = TextReplace(block, drop);
  }
  std::vector<Text> combinations;
  ForEachItemAfterTheFirst(block, kSkuEntry, [&](std::string_view entry) {
    combinations.push_back(TextJoin({Cut(entry, kSkuPrice.start, kSkuPrice.end), ":",
                                     Cut(entry, kSkuStock.start, kSkuStock.end),
                                     "::", FirstItem(entry, kSkuKeyEnd), ";"}));
  });
  return JoinNewestFirst(combinations);
}

Text BrandAndModel(std::string_view pageText) {
  Text brandAndModel;
  const Text brandMarker = Gbk(kBrandMarker);
  if (Contains(pageText, brandMarker)) {
    brandAndModel = NamedFact(pageText, brandMarker);
  }
  const Text modelMarker = Gbk(kModelMarker);
  if (Contains(pageText, modelMarker)) {
    const Text model = NamedFact(pageText, modelMarker);
    if (!model.empty()) {
      brandAndModel += TextJoin({Gbk(kModelJoin), model, ";"});
    }
  }
  return brandAndModel;
}

}  // namespace kelvrane
