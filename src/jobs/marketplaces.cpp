/*
 * Holds what differs between the marketplaces as constant data: the texts that identify a page,
 * the pairs of texts that enclose its facts, and the lists of its pictures. The small tables come
 * first because the Marketplace records refer to them, and the order arrays then point at those
 * same records and entries. The functions at the end hand out views of these static arrays, so
 * nothing is copied and the results stay valid while the program runs.
 */
#include "jobs/marketplaces.h"

namespace kelvrane {

namespace {

// The two entries differ only in the thumbnail size and in freshPackageFolder. With
// "a.jpg_60x60q90.jpg", taking off the thumbnail suffix already leaves "a.jpg", so fetchSuffix is
// empty. The separator is itself the start of the address, and fetchPrefix holds the same text to
// put it back.
constexpr ThumbnailList kTaobaoThumbnails[] = {
    {.test = "_60x60q90.jpg",
     .listStart = "tb-selected",
     .listEnd = "</ul>",
     .itemSeparator = "http://",
     .thumbnailSuffix = "_60x60q90.jpg",
     .fetchPrefix = "http://",
     .fetchSuffix = "",
     .freshPackageFolder = false},
    {.test = "_50x50.jpg",
     .listStart = "tb-selected",
     .listEnd = "</ul>",
     .itemSeparator = "http://",
     .thumbnailSuffix = "_50x50.jpg",
     .fetchPrefix = "http://",
     .fetchSuffix = "",
     .freshPackageFolder = true},
};

// Here the size mark stands before the extension: "a.64x64.jpg" without the thumbnail suffix is
// just "a", and fetchSuffix makes it "a.jpg". The separator ends right before the address, so no
// prefix has to be restored.
constexpr ThumbnailList kAlibabaThumbnails[] = {
    {.test = ".64x64.jpg",
     .listStart = "nav nav-tabs fd-clr",
     .listEnd = "</ul>",
     .itemSeparator = "<img src=\"",
     .thumbnailSuffix = ".64x64.jpg",
     .fetchPrefix = "",
     .fetchSuffix = ".jpg",
     .freshPackageFolder = true},
};

// The gallery of 淘宝 and 天猫 item pages.
constexpr PictureList kTaobaoPictureLists[] = {{.list = {"id=\"J_UlThumb\"", "</ul>"}}};
// The gallery (thumbnails and their data-imgs JSON) and the gallery's JSON in a script.
constexpr PictureList kAlibabaPictureLists[] = {{.list = {"nav nav-tabs fd-clr", "</ul>"}},
                                                {.list = {"\"offerImgList\":[", "]"}}};

// The last key has no quotes or bracket around it, so it matches the widest, including inside
// Tmall's quoted "descUrl".
constexpr std::string_view kTaobaoDescriptionKeys[] = {"\"apiItemDesc\"", "g_config.dynamicScript(",
                                                       "descUrl"};
// The quotes keep each key whole, so the https form needs its own entry.
constexpr std::string_view kTmallDescriptionKeys[] = {"\"descUrl\"", "\"httpsDescUrl\""};
constexpr std::string_view kAlibabaDescriptionKeys[] = {"\"detailUrl\""};

constexpr std::string_view kTmallPriceNumberMarkers[] = {"tm-price\">"};
constexpr std::string_view kAlibabaPriceNumberMarkers[] = {"\"price\">"};

// In "category=item%5f123&" both category pairs enclose 123, but the bare "5f" can also occur
// elsewhere in a page, which the longer opening text rules out. The description's cut includes the
// opening quote, so what follows it starts with the address itself.
constexpr Marketplace kTaobao = {
    .kind = PageKind::Taobao,
    .itemHost = "item.taobao.com",
    .itemSubHosts = false,
    .titleSuffix = "-淘宝网",
    .kindMarker = "g_config.dynamicScript(",
    .description = {.progressBefore = std::nullopt,
                    .marker = "g_config.dynamicScript(\"",
                    .cut = "g_config.dynamicScript(\"",
                    .numberByDownload = false,
                    .progressBeforeLoop = std::nullopt},
    .descriptionKeys = kTaobaoDescriptionKeys,
    .facts = {.category = {"5f", "&"},
              .shopId = {"shopId=", ";"},
              .locationAddress = {"{var b=\"", "\""},
              .location = {"location:'", "',"},
              .locationDrop = {},
              .price = {"tb-rmb-num\">", "</"},
              .priceMayBeMissing = false,
              .categoryFirst = {"category=item%5f", "&"},
              .locationFallback = {"id=\"J-From\">", "</span>"},
              .priceNumberMarkers = {}},
    .thumbnailLists = kTaobaoThumbnails,
    .pictureLists = kTaobaoPictureLists,
};

// The marker is the bare key while the cut also needs the quotes and colon, so a page can hold the
// first without the second. The title suffix is empty here; JobSettings carries one for Tmall.
constexpr Marketplace kTmall = {
    .kind = PageKind::Tmall,
    .itemHost = "detail.tmall.com",
    .itemSubHosts = true,
    .titleSuffix = {},
    .kindMarker = "descUrl",
    .description = {.progressBefore = 25,
                    .marker = "descUrl",
                    .cut = "descUrl\":\"",
                    .numberByDownload = false,
                    .progressBeforeLoop = std::nullopt},
    .descriptionKeys = kTmallDescriptionKeys,
    .facts = {.category = {"5f", "&"},
              .shopId = {"shopId=", ";"},
              .locationAddress = {},
              .location = {"region\" value=\"", "\""},
              .locationDrop = {},
              .price = {"&yen;", "</span>"},
              .priceMayBeMissing = false,
              .categoryFirst = {"category=item%5f", "&"},
              .locationFallback = {},
              .priceNumberMarkers = kTmallPriceNumberMarkers},
    .thumbnailLists = {},
    .pictureLists = {},
};

// Host and kind marker are empty, so this record has no text of its own to recognise a page by;
// JobSettings carries the 1688 host and domain. It also stands apart in numbering by download, in
// allowing a missing price and in having a text to drop from the location.
constexpr Marketplace kAlibaba1688 = {
    .kind = PageKind::Alibaba1688,
    .itemHost = {},
    .itemSubHosts = false,
    .titleSuffix = " - 阿里巴巴",
    .kindMarker = {},
    .description = {.progressBefore = 50,
                    .marker = "data-tfs-url=",
                    .cut = "data-tfs-url=\"",
                    .numberByDownload = true,
                    .progressBeforeLoop = 60},
    .descriptionKeys = kAlibabaDescriptionKeys,
    .facts = {.category = {},
              .shopId = {},
              .locationAddress = {},
              .location = {"delivery-addr\">", "</span>"},
              .locationDrop = " ",
              .price = {"\"price\">", "</"},
              .priceMayBeMissing = true,
              .categoryFirst = {},
              .locationFallback = {"class=\"location\">", "</span>"},
              .priceNumberMarkers = kAlibabaPriceNumberMarkers},
    .thumbnailLists = kAlibabaThumbnails,
    .pictureLists = kAlibabaPictureLists,
};

// Taobao stands before Tmall here and after it in kPageKindOrder. For a page that holds both kind
// markers, a search that stops at the first match therefore ends differently in the two orders.
constexpr const Marketplace* kDescriptionOrder[] = {&kTaobao, &kTmall, &kAlibaba1688};
constexpr const Marketplace* kPageKindOrder[] = {&kTmall, &kTaobao, &kAlibaba1688};
// Tmall is left out because its record has no suffix.
constexpr const Marketplace* kTitleSuffixOrder[] = {&kTaobao, &kAlibaba1688};
// Entries are listed one by one, so a new row in a thumbnail table must be added here too before
// ThumbnailOrder shows it.
constexpr const ThumbnailList* kThumbnailOrder[] = {&kTaobaoThumbnails[0], &kTaobaoThumbnails[1],
                                                    &kAlibabaThumbnails[0]};
constexpr const PictureList* kPictureListOrder[] = {
    &kTaobaoPictureLists[0], &kAlibabaPictureLists[0], &kAlibabaPictureLists[1]};

}  // namespace

std::span<const Marketplace* const> DescriptionOrder() {
  return kDescriptionOrder;
}

std::span<const Marketplace* const> PageKindOrder() {
  return kPageKindOrder;
}

std::span<const Marketplace* const> TitleSuffixOrder() {
  return kTitleSuffixOrder;
}

std::span<const ThumbnailList* const> ThumbnailOrder() {
  return kThumbnailOrder;
}

std::span<const PictureList* const> PictureListOrder() {
  return kPictureListOrder;
}

// Searches by kind, so the result does not depend on the order as long as each kind has one
// record.
const Marketplace& MarketplaceOf(PageKind kind) {
  for (const Marketplace* marketplace : kPageKindOrder) {
    if (marketplace->kind == kind)
      return *marketplace;
  }
  // Reached only for a kind without a record. The last entry, now 1688, is the fallback, so moving
  // another record to the end changes it.
  return *kPageKindOrder[std::size(kPageKindOrder) - 1];
}

}  // namespace kelvrane
