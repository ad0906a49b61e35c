#include "jobs/marketplaces.h"

namespace kelvrane {

namespace {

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

constexpr std::string_view kTaobaoDescriptionKeys[] = {"\"apiItemDesc\"", "g_config.dynamicScript(",
                                                       "descUrl"};
constexpr std::string_view kTmallDescriptionKeys[] = {"\"descUrl\"", "\"httpsDescUrl\""};
constexpr std::string_view kAlibabaDescriptionKeys[] = {"\"detailUrl\""};

constexpr Marketplace kTaobao = {
    .kind = PageKind::Taobao,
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
              .priceMayBeMissing = false},
    .thumbnailLists = kTaobaoThumbnails,
};

constexpr Marketplace kTmall = {
    .kind = PageKind::Tmall,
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
              .priceMayBeMissing = false},
    .thumbnailLists = {},
};

constexpr Marketplace kAlibaba1688 = {
    .kind = PageKind::Alibaba1688,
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
              .priceMayBeMissing = true},
    .thumbnailLists = kAlibabaThumbnails,
};

constexpr const Marketplace* kDescriptionOrder[] = {&kTaobao, &kTmall, &kAlibaba1688};
constexpr const Marketplace* kPageKindOrder[] = {&kTmall, &kTaobao, &kAlibaba1688};
constexpr const ThumbnailList* kThumbnailOrder[] = {&kTaobaoThumbnails[0], &kTaobaoThumbnails[1],
                                                    &kAlibabaThumbnails[0]};

}  // namespace

std::span<const Marketplace* const> DescriptionOrder() {
  return kDescriptionOrder;
}

std::span<const Marketplace* const> PageKindOrder() {
  return kPageKindOrder;
}

std::span<const ThumbnailList* const> ThumbnailOrder() {
  return kThumbnailOrder;
}

const Marketplace& MarketplaceOf(PageKind kind) {
  for (const Marketplace* marketplace : kPageKindOrder) {
    if (marketplace->kind == kind)
      return *marketplace;
  }
  return *kPageKindOrder[std::size(kPageKindOrder) - 1];
}

}  // namespace kelvrane
