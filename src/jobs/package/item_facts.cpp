/*
 * Cuts the facts of one item out of its page text with fixed start and end markers. PageKindOf
 * settles the marketplace first, and that kind selects the FactRules by which category, shop,
 * location and price are read; title, properties, sale combinations, brand and model use the
 * markers below for every kind. The reading rests on Cut, where an absent start marker gives an
 * empty text and not an error, so callers must expect empty facts. No state is kept between calls,
 * and only ItemLocation may need a second document, fetched through the settings it is given.
 */
#include "jobs/package/item_facts.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/page_charset.h"
#include "jobs/text_helpers.h"

namespace kelvrane {

namespace {

constexpr std::string_view kAbsentFact = "0";
constexpr std::string_view kLadderPriceMarker = "price-title ladder-1";
constexpr std::string_view kItemIdMarker = "id=";
// Counted in bytes of GBK text, where a Chinese character takes two: four bytes are two
// characters.
constexpr int kProvinceBytes = 4;
constexpr int kCityBytes = 4;
constexpr std::string_view kPriceRangeSeparator = " - ";

// Title clean-up: removed in this order; the Tmall suffix (a setting) goes after the first.
constexpr std::string_view kTitleRemovalsAfterSuffix[] = {"...", "-"};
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
constexpr std::string_view kPropertyPictureDrops[] = {"_30x30.jpg", "_30x30q90.jpg"};
constexpr std::string_view kValuesDrop = "title=;";

// Sale combinations.
constexpr std::string_view kSkuMap = "skuMap";
constexpr CutMarkers kSkuBlock = {"skuMap", "http://"};
constexpr std::string_view kSkuBlockDrops[] = {" ", "\r\n", ";Hub"};
// Splitting at a quote followed by a semicolon puts the start of each entry just inside its key,
// so the key's leading semicolon is already gone.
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

// The "0" stands for a fact that the marketplace's rules do not provide. A marker that is set but
// not found on the page gives an empty text instead.
Text CutOrAbsent(std::string_view text, CutMarkers markers) {
  if (markers.start.empty())
    return Text(kAbsentFact);
  return Cut(text, markers.start, markers.end);
}

// Joins the pieces newest first, as a text that puts every new piece in front would hold.
Text JoinNewestFirst(const std::vector<Text>& pieces) {
  // The sizes are summed first so that the text is allocated once. Pieces "a;" and "b;" give
  // "b;a;".
  std::size_t size = 0;
  for (const Text& piece : pieces)
    size += piece.size();
  Text joined;
  joined.reserve(size);
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
    joined += *piece;
  return joined;
}

// Calls `visit` with items 2, 3, ... of `text` split at `separator`, read in place as TextSplit
// would cut them (inner empty items stay, a trailing empty one is dropped).
template <class Visit>
void ForEachItemAfterTheFirst(std::string_view text, std::string_view separator, Visit visit) {
  // With "|" as separator, "a|b||c|" visits "b", an empty item and "c". A text without the
  // separator has one item only, so nothing is visited.
  const int first = TextFind(text, separator);
  if (first < 1) {
    return;
  }
  // Offsets here count from 0 while TextFind counts from 1, hence the -1 on its results and the +1
  // on the start it is given.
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
  // The entities go before the trim, so that blanks standing between them and the fact are trimmed
  // too.
  Text fact = TextTrim(TextReplace(Cut(pageText, marker, kFactEnd), kSpaceEntity));
  if (Contains(fact, kReferenceMarker))
    fact = DecodeEntities(fact);
  return fact;
}

bool StartsWithDigit(std::string_view text) {
  return !text.empty() && IsAsciiDigit(text[0]);
}

// The number ("12", "12.50") that follows an occurrence of `marker` after blanks and currency
// signs, from the first occurrence that has one. Each occurrence is looked at for a few bytes
// only.
Text FirstNumberAfter(std::string_view text, std::string_view marker) {
  // Limits how far blanks and signs are skipped, not the length of the number: digits that begin
  // within reach are read to their end.
  constexpr std::size_t kLookAhead = 16;
  const std::string_view signs[] = {" ", "\t", "\r", "\n", "&yen;", "\xA3\xA4", "\xA1\xEA"};
  std::size_t found = marker.empty() ? std::string_view::npos : text.find(marker);
  while (found != std::string_view::npos) {
    std::size_t at = found + marker.size();
    const std::size_t limit = std::min(text.size(), at + kLookAhead);
    bool skipped = true;
    // The list of signs is tried again from its top after each match, so they may come in any
    // order and number: " &yen; 12.50" is skipped up to "12.50".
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
    while (end < text.size() && IsAsciiDigit(text[end]))
      ++end;
    if (end > at) {
      // The point belongs to the number only when a digit follows: "12." gives "12", and "12.50.3"
      // gives "12.50".
      if (end + 1 < text.size() && text[end] == '.' && IsAsciiDigit(text[end + 1])) {
        ++end;
        while (end < text.size() && IsAsciiDigit(text[end]))
          ++end;
      }
      return Text(text.substr(at, end - at));
    }
    // No digit stood here, so the next occurrence of the marker is tried.
    found = text.find(marker, found + marker.size());
  }
  return {};
}

// The host of an address, in lower case: after "://" up to the port, path, query or fragment.
std::string AddressHost(std::string_view address) {
  const std::size_t scheme = address.find("://");
  std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of(":/?#"));
  // Looked for after the path and query are cut off, so an "@" in those cannot be taken for the
  // end of a user name.
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
    rest = rest.substr(at + 1);
  std::string host(rest);
  for (char& c : host)
    c = AsciiLower(c);
  return host;
}

}  // namespace

// Without an end marker in reach, the piece runs to the next start marker or to the end of the
// text. Cutting "a[b[c]" between "[" and "]" gives "b", because the second "[" comes before the
// "]".
Text Cut(std::string_view text, std::string_view start, std::string_view end) {
  if (start.empty())
    return {};
  const int found = TextFind(text, start);
  if (found < 1)
    return {};
  const std::string_view rest = text.substr(static_cast<std::size_t>(found - 1) + start.size());
  // The piece ends at the next `start`; `end` counts only when it lies wholly before that.
  // Only the part of `rest` that can matter is searched, so a cut stays as short as its piece.
  std::size_t pieceEnd = rest.size();
  const int endFound = end.empty() ? -1 : TextFind(rest, end);
  // A start marker matters if it begins anywhere before the end marker is over. The last such one
  // begins on the end marker's final byte, so the search must reach the start marker's length less
  // one beyond it.
  const std::size_t searchLimit =
      endFound < 1 ? rest.size()
                   : std::min(rest.size(), static_cast<std::size_t>(endFound - 1) + end.size() +
                                               start.size() - 1);
  const int nextStart = TextFind(rest.substr(0, searchLimit), start);
  if (nextStart >= 1)
    pieceEnd = static_cast<std::size_t>(nextStart - 1);
  if (endFound >= 1 && static_cast<std::size_t>(endFound - 1) + end.size() <= pieceEnd) {
    pieceEnd = static_cast<std::size_t>(endFound - 1);
  }
  return Text(rest.substr(0, pieceEnd));
}

// An empty part counts as not contained. Callers rely on this: a rule or setting left empty
// matches no page and no address.
bool Contains(std::string_view text, std::string_view part) {
  return !part.empty() && TextFind(text, part) >= 1;
}

// A text without the separator is returned whole, not empty.
Text FirstItem(std::string_view text, std::string_view separator) {
  const int found = separator.empty() ? -1 : TextFind(text, separator);
  if (found < 1)
    return Text(text);
  return Text(text.substr(0, static_cast<std::size_t>(found - 1)));
}

// Needs the tick, a page without the ladder price marker, and an address in 编辑框4 that holds either
// "id=" or the 1688 item host.
bool PassesPackageGate(const WindowState& state, const JobSettings& settings,
                       std::string_view pageText) {
  if (!state.IsTicked(TickControl::选择框3))
    return false;
  if (Contains(pageText, kLadderPriceMarker))
    return false;
  if (Contains(state.GetText(TextControl::编辑框4), kItemIdMarker))
    return true;
  return Contains(state.GetText(TextControl::编辑框4), settings.itemHost1688);
}

PageKind PageKindOf(std::string_view pageText) {
  for (const Marketplace* marketplace : PageKindOrder()) {
    // An empty marker claims whatever page reaches it, so such a marketplace must come last in the
    // order.
    if (marketplace->kindMarker.empty() || Contains(pageText, marketplace->kindMarker))
      return marketplace->kind;
  }
  return PageKindOrder().back()->kind;
}

// The address decides before the page text does, so a page that mentions another marketplace's
// marker keeps the kind of its own host. Only an unknown host leaves the choice to the markers.
PageKind PageKindOf(std::string_view address, std::string_view pageText,
                    const JobSettings& settings) {
  const std::string host = AddressHost(address);
  for (const Marketplace* marketplace : PageKindOrder()) {
    const std::string_view itemHost =
        marketplace->itemHost.empty() && marketplace->kind == PageKind::Alibaba1688
            ? std::string_view(settings.itemHost1688)
            : marketplace->itemHost;
    // Without this, an address that yields no host would equal an unset item host and be claimed
    // by it.
    if (itemHost.empty())
      continue;
    // The host was put in lower case, so item hosts must be given that way. The dot test keeps
    // sub-hosts apart from longer names: for "a.com", "x.a.com" matches and "xa.com" does not.
    if (host == itemHost ||
        (marketplace->itemSubHosts && host.size() > itemHost.size() && host.ends_with(itemHost) &&
         host[host.size() - itemHost.size() - 1] == '.')) {
      return marketplace->kind;
    }
  }
  return PageKindOf(pageText);
}

Text ItemTitle(std::string_view pageText, std::string_view tmallTitleSuffix) {
  Text title = Cut(pageText, kTitle.start, kTitle.end);
  const std::span<const Marketplace* const> suffixOrder = TitleSuffixOrder();
  for (std::size_t i = 0; i < suffixOrder.size(); ++i) {
    // The table holds UTF-8 and the page is GBK, so the suffix is converted first. The Tmall
    // setting is used as it stands and must already be in the page's encoding.
    title = TextReplace(title, Gbk(suffixOrder[i]->titleSuffix));
    if (i == 0)
      title = TextReplace(title, tmallTitleSuffix);
  }
  // Hyphens go last, since a suffix containing one would no longer match without it. Those inside
  // the title go as well: "A-1" becomes "A1".
  for (std::string_view removal : kTitleRemovalsAfterSuffix)
    title = TextReplace(title, removal);
  return title;
}

CategoryAndShop ItemCategoryAndShop(std::string_view pageText, PageKind kind) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  const CutMarkers category =
      Contains(pageText, rules.categoryFirst.start) ? rules.categoryFirst : rules.category;
  return {CutOrAbsent(pageText, category), CutOrAbsent(pageText, rules.shopId)};
}

// An empty result means either that this kind states the location on the page itself or that the
// page does not name the document.
Text LocationDocumentAddress(std::string_view pageText, PageKind kind) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  if (rules.locationAddress.start.empty())
    return {};
  return Cut(pageText, rules.locationAddress.start, rules.locationAddress.end);
}

Text ItemLocation(std::string_view pageText, PageKind kind, const JobSettings& settings) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  Text location;
  if (rules.locationAddress.start.empty()) {
    location = Cut(pageText, rules.location.start, rules.location.end);
  } else {
    const Text address = LocationDocumentAddress(pageText, kind);
    // Declared UTF-8, the document becomes GBK Text as the page did.
    const Text document = address.empty() ? Text() : PageText(JobFetchChecked(settings, address));
    location = Cut(document, rules.location.start, rules.location.end);
  }
  // Reached from both branches, so a second document that was not named or held no location still
  // leaves the page's own statement to be used.
  if (location.empty() && !rules.locationFallback.start.empty())
    location = Cut(pageText, rules.locationFallback.start, rules.locationFallback.end);
  if (!rules.locationDrop.empty())
    location = TextReplace(location, rules.locationDrop);
  return location;
}

ProvinceAndCity SplitLocation(std::string_view location) {
  // An eight-byte location such as 浙江杭州 splits into 浙江 and 杭州; one of four bytes, such as 北京,
  // fills both fields.
  return {TextLeft(location, kProvinceBytes), TextRight(location, kCityBytes)};
}

Text ItemPrice(std::string_view pageText, PageKind kind) {
  const FactRules& rules = MarketplaceOf(kind).facts;
  // This "0" is final: the number markers further down are not tried for such a page.
  if (rules.priceMayBeMissing && !Contains(pageText, rules.price.start)) {
    return Text(kAbsentFact);
  }
  Text price = Cut(pageText, rules.price.start, rules.price.end);
  // A range is reduced to its lower end: "10.00 - 20.00" becomes "10.00".
  if (Contains(price, kPriceRangeSeparator))
    price = FirstItem(price, kPriceRangeSeparator);
  // Covers both an empty cut and one that caught something other than a number. If no marker
  // yields a number either, the cut is returned as it is.
  if (!StartsWithDigit(price)) {
    for (std::string_view marker : rules.priceNumberMarkers) {
      if (Text number = FirstNumberAfter(pageText, marker); !number.empty())
        return number;
    }
  }
  return price;
}

PropertyFacts ReadProperties(std::string_view pageText) {
  PropertyFacts facts;
  if (!Contains(pageText, kPropertyEntry)) {
    facts.values = Text(kNoProperties);
    return facts;
  }
  std::vector<Text> values;
  std::vector<Text> aliases;
  // An entry that begins 20:3" title="Red" adds "20:3;" to the values and "20:3:Red;" to the
  // aliases. Values and aliases end up newest first, while the pictures stay in page order.
  ForEachItemAfterTheFirst(pageText, kPropertyEntry, [&](std::string_view entry) {
    const Text valueId = FirstItem(entry, kValueIdEnd);
    values.push_back(valueId + ";");

    Text name;
    // The first test that holds decides where the name comes from. An entry whose name comes out
    // empty still counts as a value but gets no alias.
    if (Contains(entry, kNameTitleTest)) {
      name = TextReplace(Cut(entry, kNameTitle.start, kNameTitle.end), "\"");
    } else if (Contains(entry, kNameSpanTest)) {
      name = TextReplace(Cut(entry, kNameSpan.start, kNameSpan.end), "\"");
    }
    if (!name.empty())
      aliases.push_back(valueId + ":" + name + ";");

    if (Contains(entry, kPropertyPicture.start)) {
      Text address = Cut(entry, kPropertyPicture.start, kPropertyPicture.end);
      // Taking the thumbnail ending off leaves the address of the full picture: "a.jpg_30x30.jpg"
      // becomes "a.jpg".
      for (std::string_view drop : kPropertyPictureDrops)
        address = TextReplace(address, drop);
      if (!address.empty())
        facts.pictures.push_back({valueId, std::move(address)});
    }
  });
  // An entry that begins with title=" has "title=" as its value id; the piece it added is taken
  // out here.
  facts.values = TextReplace(JoinNewestFirst(values), kValuesDrop);
  facts.aliases = JoinNewestFirst(aliases);
  return facts;
}

Text SaleCombinations(std::string_view pageText) {
  if (!Contains(pageText, kSkuMap))
    return {};
  Text block = Cut(pageText, kSkuBlock.start, kSkuBlock.end);
  // Done before splitting, because the price and stock markers contain no blanks and would miss a
  // spaced-out "price": "9.50".
  for (std::string_view drop : kSkuBlockDrops)
    block = TextReplace(block, drop);
  std::vector<Text> combinations;
  ForEachItemAfterTheFirst(block, kSkuEntry, [&](std::string_view entry) {
    // The entry 20:1;30:2;":{"price":"9.50","stock":5} becomes "9.50:5::20:1;30:2;", that is
    // price, stock, then the value ids of the combination.
    combinations.push_back(TextJoin({Cut(entry, kSkuPrice.start, kSkuPrice.end), ":",
                                     Cut(entry, kSkuStock.start, kSkuStock.end),
                                     "::", FirstItem(entry, kSkuKeyEnd), ";"}));
  });
  return JoinNewestFirst(combinations);
}

Text BrandAndModel(std::string_view pageText) {
  Text brandAndModel;
  const Text brandMarker = Gbk(kBrandMarker);
  if (Contains(pageText, brandMarker))
    brandAndModel = NamedFact(pageText, brandMarker);
  const Text modelMarker = Gbk(kModelMarker);
  if (Contains(pageText, modelMarker)) {
    const Text model = NamedFact(pageText, modelMarker);
    // Brand "A" and model "B" give "A;型号;B;". A brand alone gets no semicolon, and a model alone
    // starts with the joining text.
    if (!model.empty())
      brandAndModel += TextJoin({Gbk(kModelJoin), model, ";"});
  }
  return brandAndModel;
}

bool IsAlibaba1688Address(const WindowState& state, const JobSettings& settings) {
  // Judged by the address alone, so the answer can differ from PageKindOf, which may go by
  // markers. RunDataPackage empties the combinations and the brand text when it is true.
  return Contains(state.GetText(TextControl::编辑框4), settings.domain1688);
}

}  // namespace kelvrane
