// Every marketplace's rules in one place: how its item page is recognised, how it names the
// description document, how it states the item facts and how it lists its main pictures.
// Each phase reads its rows from here, in the orders that the arrays below fix.
#pragma once

#include <optional>
#include <span>
#include <string_view>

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

// Today's forms of a main picture list, read when the thumbnail lists give no picture: the
// list is cut from the page and every picture address in it is taken once, in list order, its
// size marks removed.
struct PictureList {
  CutMarkers list;
};

struct Marketplace {
  PageKind kind;
  // The host of the marketplace's item pages, which decides the page kind before any marker;
  // empty when it is a build setting (the 1688 item host). Sub-hosts count where allowed.
  std::string_view itemHost;
  bool itemSubHosts = false;
  // Removed from the title, in the order of TitleSuffixOrder; empty when it is a build setting
  // (the Tmall title suffix).
  std::string_view titleSuffix;  // UTF-8
  // The page is of this kind when it holds the marker; empty: every page not claimed before.
  std::string_view kindMarker;
  DescriptionLocator description;
  // Keys after which the page names its description address in today's page forms; read
  // only when no locator found an address that can be fetched.
  std::span<const std::string_view> descriptionKeys;
  FactRules facts;
  std::span<const ThumbnailList> thumbnailLists;
  std::span<const PictureList> pictureLists;
};

// The marketplaces in the order their description locators are tried: 淘宝, 天猫, 1688.
std::span<const Marketplace* const> DescriptionOrder();

// The marketplaces in the order their kind markers are tested: 天猫 before 淘宝; the last
// one takes every other page.
std::span<const Marketplace* const> PageKindOrder();

// The thumbnail lists in the order their tests are made; the first that holds is used.
std::span<const ThumbnailList* const> ThumbnailOrder();

// Today's picture lists in the order they are tried; the first that gives a picture is used.
std::span<const PictureList* const> PictureListOrder();

// The marketplaces whose title suffixes are removed, in this order; the Tmall title suffix
// setting goes after the first.
std::span<const Marketplace* const> TitleSuffixOrder();

// The rules of one page kind.
const Marketplace& MarketplaceOf(PageKind kind);

}  // namespace kelvrane
