// Every marketplace's rules in one place: how its item page is recognised, how it names the
// description document, how it states the item facts, how it lists its main pictures and the
// size suffixes of its pictures. Each phase reads its rows from here, in the orders that the
// arrays below fix.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

enum class PageKind { Tmall, Taobao, Alibaba1688 };

// cut(S, start, end): the text after the first `start` up to the next `end`.
struct CutMarkers {
  std::string_view start;
  std::string_view end;
};

// How a marketplace's item page names its description document.
struct DescriptionLocator {
  std::optional<int> progressBefore;  // 进度条1 before the marker test
  std::string_view marker;            // must occur in the page text
  std::string_view cut;               // the address follows it, up to the next double quote
  bool numberByDownload = false;      // file names count downloads, not candidates
  std::optional<int> progressBeforeLoop;
};

// A form in which today's pages state a fact beyond the cuts of FactRules. Each gives the
// fact's candidates in page order; the fact takes those that have the form of its field.
enum class FactFormKind {
  Markup,     // every cut(markers), read as text: tags removed, references decoded
  Script,     // every value of `key` (ScriptValues), in the object or array after `block`
              // when that is set
  Ladder,     // the prices of the list [[quantity, price], ...] after `key`
  Attribute,  // every attribute value after markers.start up to markers.end, whose JSON
              // (references decoded) gives the value of `key`
};

struct FactForm {
  FactFormKind kind;
  CutMarkers markers;
  std::string_view key;
  std::string_view block;
  // Read in the text after the first occurrence of the scope; the whole page when it is
  // empty, nothing when the page does not hold it.
  std::string_view scope;
};

// A form in which item pages state their SKUs as a script data object, found by its own keys
// (ScriptObject) wherever the page keeps it.
enum class SkuFormKind {
  // Sale properties under `properties` ([{pid, name, values: [{vid, name, image}]}]), the
  // SKUs under `skus` ([{propPath: "pid:vid;pid:vid", skuId}]), each SKU's price and stock
  // in the map under `prices` by its skuId ({price: {priceText}, quantity}).
  PropertyPaths,
  // A map under `skus` whose keys are the SKUs' ";pid:vid;pid:vid;" and whose entries hold
  // "price" and "stock"; the names of the values in the page's <li data-value> list, the
  // seller's own names in the map under `names` ({"pid:vid": name}), the values' pictures in
  // the map under `pictures` ({";pid:vid;": [address]}).
  PathMap,
  // Sale properties under `properties` ([{prop, value: [{name, imageUrl}]}]) and a map under
  // `skus` whose keys join one value name of each property with "&gt;" and whose entries hold
  // "price" or "discountPrice" and "canBookCount". The values have no ids.
  NamedMap,
};

struct SkuForm {
  SkuFormKind kind;
  std::string_view properties;
  std::string_view skus;
  std::string_view prices;
  std::string_view names;
  std::string_view pictures;
};

// The facts of an item page, cut with fixed markers.
struct FactRules {
  CutMarkers category;         // no start marker: the fact is "0"
  CutMarkers shopId;           // no start marker: the fact is "0"
  CutMarkers locationAddress;  // the address of a second document holding the location
  CutMarkers location;         // cut from the page, or from that second document
  std::string_view locationDrop;
  CutMarkers price;
  bool priceMayBeMissing = false;  // a page without the price marker gets the price "0"
  // Read first when the page holds its start: a category cut that no hash can start early.
  CutMarkers categoryFirst;
  // Read when the cuts above give no location.
  CutMarkers locationFallback;
  // When the price cut gives no number: the first number after one of these markers.
  std::span<const std::string_view> priceNumberMarkers;
  // Today's forms of the facts. The title forms are read before the <title> cut when
  // titleFormsFirst is set, otherwise when that cut gives no title; the category forms
  // between categoryFirst and the category cut; the price forms when the cut and the number
  // markers give no number (the lowest price of the first form that lists one); the place
  // forms when the location cuts give no place name, then the province forms, which state the
  // province alone (the city is left empty then).
  std::span<const FactForm> titleForms;
  bool titleFormsFirst = false;
  std::span<const FactForm> categoryForms;
  std::span<const FactForm> priceForms;
  std::span<const FactForm> placeForms;
  std::span<const FactForm> provinceForms;
  // The forms of the item's SKUs, tried in this order; the first that gives a SKU is read.
  std::span<const SkuForm> skuForms;
};

// A way item pages list their main pictures: when the page holds the test marker, the list
// is cut from the page, split into items, each item cut before its thumbnail suffix, and the
// picture fetched from prefix + that address + suffix.
struct ThumbnailList {
  std::string_view test;
  std::string_view listStart;
  std::string_view listEnd;
  std::string_view itemSeparator;
  std::string_view thumbnailSuffix;
  std::string_view fetchPrefix;
  std::string_view fetchSuffix;
  bool freshPackageFolder = false;  // 编辑框2 is read again and the package folder made again
};

// A gallery list of main pictures (the J_UlThumb list of 淘宝 and 天猫, the 1688 gallery with
// its data-imgs JSON, the 1688 offerImgList JSON), read when the thumbnail lists give no
// picture: the list is cut from the page and every picture address in it is taken once, in
// list order, its size marks removed.
struct PictureList {
  CutMarkers list;
};

// The size suffixes that the marketplace's picture servers add to a picture's address, each
// list cut off in its order (after the lists of the marketplaces before, SuffixOrder) to reach
// the full picture, whatever the kind of the page that names the picture.
struct PictureSuffixes {
  std::span<const std::string_view> mainPictures;   // every address of the first picture phase
  std::span<const std::string_view> styleSheets;    // the addresses of the style-sheet phase
  std::span<const std::string_view> propertyItems;  // the property pictures of the data package
};

// One form of the marketplace's item pages and where it names the item: on `host` (empty: the
// item host of the block), with the path `path` and the id as the value of the query key
// `idKey`, or, when idKey is empty, with a path of `path`, the id's digits and `idEnd`.
struct ItemPageForm {
  std::string_view host;
  std::string_view path;
  std::string_view idKey;
  std::string_view idEnd;
};

// What the marketplace's addresses name (pages/item_address.h): the forms of its item pages,
// whose hosts are all the block's, and how its desktop item page is written for an id: the
// item host, then desktopPath, the id and desktopEnd.
struct ItemAddressRules {
  std::span<const ItemPageForm> itemPages;
  // On the block's hosts an address without an item id names no item: it is refused with a
  // message instead of being fetched.
  bool itemIdRequired = false;
  std::string_view desktopPath;
  std::string_view desktopEnd;
  // The hosts of the marketplace's short links, which lead to an item page when fetched.
  std::span<const std::string_view> shortLinkHosts;
};

// How the marketplace answers in place of a page when it wants the visitor to sign in or to
// pass its check (a slider, a punish page, a deny answer in JSON). A text that any block's
// markers find is such an answer, whichever marketplace sent it (VerificationAnswer).
struct VerificationMarkers {
  std::string_view siteName;  // what the batch's message calls the marketplace (UTF-8)
  std::span<const std::string_view> signInHosts;  // an answer from there is its sign-in page
  std::span<const std::string_view> signInPaths;  // and so is one from an address with this path
  std::span<const std::string_view> signInPage;   // the sign-in form's fields
  // The check's paths, scripts and deny answers (UTF-8), in the text or the answer's address.
  std::span<const std::string_view> checkPage;
  std::span<const std::string_view> checkTitles;  // in the page's <title> (UTF-8)
};

struct Marketplace {
  PageKind kind;
  // The block's name, which also names its example page beside the tests
  // (tests/pages/fixtures/<name>.html), and an item address of the form the block recognises.
  std::string_view name;
  std::string_view exampleAddress;
  // The host of the marketplace's item pages, which decides the page kind before any marker;
  // the build setting (the 1688 item host) when itemHostIsSetting. Sub-hosts count where
  // allowed.
  std::string_view itemHost;
  bool itemHostIsSetting = false;
  bool itemSubHosts = false;
  // Removed from the title, in the order of TitleSuffixOrder; the build setting (the Tmall
  // title suffix) when titleSuffixIsSetting.
  std::string_view titleSuffix;  // UTF-8
  bool titleSuffixIsSetting = false;
  // Other ways the pages write that suffix (UTF-8): cut off the end of a title, before the
  // removals.
  std::span<const std::string_view> titleSuffixVariants;
  // The page is of this kind when it holds the marker; empty: every page not claimed before.
  std::string_view kindMarker;
  DescriptionLocator description;
  // Keys after which the page names its description address in a script or JSON value
  // ("apiItemDesc", "descUrl", "detailUrl", ...); read only when no locator found an address
  // that can be fetched.
  std::span<const std::string_view> descriptionKeys;
  FactRules facts;
  std::span<const ThumbnailList> thumbnailLists;
  std::span<const PictureList> pictureLists;
  PictureSuffixes pictureSuffixes;
  // The hosts that serve the marketplace's main videos (主图视频) as whole .mp4 files.
  std::span<const std::string_view> videoHosts;
  ItemAddressRules addresses;
  VerificationMarkers verification;
};

// Every marketplace's block, once.
std::span<const Marketplace* const> Marketplaces();

// The marketplaces in the order their description locators are tried: 淘宝, 天猫, 1688.
std::span<const Marketplace* const> DescriptionOrder();

// The marketplaces in the order their kind markers are tested: 天猫 before 淘宝; the last
// one takes every other page.
std::span<const Marketplace* const> PageKindOrder();

// The thumbnail lists in the order their tests are made; the first that holds is used.
std::span<const ThumbnailList* const> ThumbnailOrder();

// The gallery lists in the order they are tried; the first that gives a picture is used.
std::span<const PictureList* const> PictureListOrder();

// The marketplaces whose title suffixes are removed, in this order.
std::span<const Marketplace* const> TitleSuffixOrder();

// The marketplaces whose picture suffixes are cut off, in this order.
std::span<const Marketplace* const> SuffixOrder();

// `text` without every suffix of one of the suffix lists (`list`, such as
// &PictureSuffixes::mainPictures), list by list in SuffixOrder.
Text WithoutPictureSuffixes(std::string_view text,
                            std::span<const std::string_view> PictureSuffixes::*list);

// The rules of one page kind.
const Marketplace& MarketplaceOf(PageKind kind);

// The kind by the page's markers (PageKindOrder): 天猫 before 淘宝; every other page is taken
// as a 1688 page.
PageKind PageKindOf(std::string_view pageText);

// The kind by the host of the item address first: the hosts of the blocks' item pages
// (MarketplaceOfAddress, pages/item_address.h; 天猫 with the sub-hosts of its item host, 1688
// with its item host, a build setting, GBK); the markers of the page decide for other hosts.
PageKind PageKindOf(std::string_view address, std::string_view pageText,
                    std::string_view itemHost1688);

}  // namespace kelvrane
