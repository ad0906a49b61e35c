#include "pages/marketplaces.h"

#include "base/text.h"
#include "pages/cut.h"
#include "pages/item_address.h"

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

// The gallery of 淘宝 and 天猫 item pages; the "images" of the item in the data of the mobile
// pages and of the page app (compact JSON, or written out with a blank after the colon).
constexpr PictureList kTaobaoPictureLists[] = {{.list = {"id=\"J_UlThumb\"", "</ul>"}},
                                               {.list = {"\"images\":[", "]"}},
                                               {.list = {"\"images\": [", "]"}}};
// The gallery (thumbnails and their data-imgs JSON) and the gallery's JSON in a script.
constexpr PictureList kAlibabaPictureLists[] = {{.list = {"nav nav-tabs fd-clr", "</ul>"}},
                                                {.list = {"\"offerImgList\":[", "]"}}};

constexpr std::string_view kTaobaoDescriptionKeys[] = {"\"apiItemDesc\"", "g_config.dynamicScript(",
                                                       "descUrl"};
constexpr std::string_view kTmallDescriptionKeys[] = {"\"descUrl\"", "\"httpsDescUrl\""};
constexpr std::string_view kAlibabaDescriptionKeys[] = {"\"detailUrl\""};

// The thumbnail suffixes of the 淘宝 picture servers, which serve 天猫's pictures too.
constexpr std::string_view kTaobaoMainPictureSuffixes[] = {
    "_60x60.jpg",   "_230x230.jpg", "_180x180.jpg", "_310x310.jpg", "_130x130.jpg",
    "_240x240.jpg", "_270x270.jpg", "_50x50.jpg",   "_150x150.jpg", "_60x60q90.jpg",
    "_30x30.jpg",   "_40x40.jpg",   "_120x120.jpg", "_64x64.jpg",
};
constexpr std::string_view kTaobaoStyleSheetSuffixes[] = {"_30x30.jpg", "_160x160.jpg",
                                                          "_40x40.jpg", "_.webp"};
constexpr std::string_view kTaobaoPropertySuffixes[] = {"_30x30.jpg", "_30x30q90.jpg"};

// 淘宝 pages whose facts sit only in g_config: title: '\u3010...', cid: '201778401' (not
// rcid), price: '39.90' when the page states one.
// The pages that 淘宝 and 天猫 render on the server since about 2023 hold the item's data as
// JSON (window.__ICE_APP_CONTEXT__): the title in "titleVO" of "componentsVO", the shown price
// in the "price" of "priceVO" ({"priceTitle":"优惠前","priceText":"1490"}; its "extraPrice" is
// a coupon's price, not the item's), the place the item ships from in "deliveryFromAddr" of
// "deliveryVO". It names only the root category, which is no category of an item.
// The price rule: the <em class="tb-rmb-num"> cut, of a range its low end; else g_config's
// price, the lowest of a range; else the lowest combination price under "skuMap"; else the
// shown price of the server-rendered data.
constexpr std::string_view kRenderedComponents = "\"componentsVO\"";
constexpr FactForm kRenderedTitle = {.kind = FactFormKind::Script,
                                     .markers = {},
                                     .key = "title",
                                     .block = "titleVO",
                                     .scope = kRenderedComponents};
constexpr FactForm kRenderedPrice = {.kind = FactFormKind::Script,
                                     .markers = {},
                                     .key = "priceText",
                                     .block = "price",
                                     .scope = "\"priceVO\""};
// 天猫's mobile pages (2019) hold the item in "item" of their data (title, categoryId) and
// the place it ships from in "from" of "delivery" ("广东东莞"), after an empty copy of it.
constexpr FactForm kMobileTitle = {
    .kind = FactFormKind::Script, .markers = {}, .key = "title", .block = "item", .scope = {}};
constexpr FactForm kMobileCategory = {
    .kind = FactFormKind::Script, .markers = {}, .key = "categoryId", .block = "item", .scope = {}};
constexpr FactForm kRenderedPlaceForms[] = {
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "deliveryFromAddr",
     .block = "deliveryVO",
     .scope = kRenderedComponents},
    {.kind = FactFormKind::Script, .markers = {}, .key = "from", .block = "delivery", .scope = {}},
};
constexpr FactForm kTaobaoTitleForms[] = {
    {.kind = FactFormKind::Script, .markers = {}, .key = "title", .block = {}, .scope = "g_config"},
    kRenderedTitle,
};
constexpr FactForm kTaobaoCategoryForms[] = {
    {.kind = FactFormKind::Script, .markers = {}, .key = "cid", .block = {}, .scope = "g_config"},
};
constexpr FactForm kTaobaoPriceForms[] = {
    {.kind = FactFormKind::Script, .markers = {}, .key = "price", .block = {}, .scope = "g_config"},
    {.kind = FactFormKind::Script, .markers = {}, .key = "price", .block = "skuMap", .scope = {}},
    kRenderedPrice,
};

// 天猫 pages whose facts sit only in the setup data TShop.Setup({...}): "title",
// "categoryId" (not "rootCatId"), those of its "itemDO" first, "defaultItemPrice"
// ("276.00 - 856.00") and each combination's "price" under "skuMap"; the seller's province
// "prov" of "itemDO", which names no city. The server-rendered pages as 淘宝's.
// The price rule: the &yen; cut, of a range its low end; else the number of tm-price; else
// the low end of defaultItemPrice; else the lowest combination price; else the item's
// reservePrice; else the shown price of the server-rendered data.
constexpr std::string_view kTmallSetup = "TShop.Setup(";
constexpr FactForm kTmallTitleForms[] = {
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "title",
     .block = "itemDO",
     .scope = kTmallSetup},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "title",
     .block = {},
     .scope = kTmallSetup},
    kRenderedTitle,
    kMobileTitle,
};
constexpr FactForm kTmallCategoryForms[] = {
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "categoryId",
     .block = "itemDO",
     .scope = kTmallSetup},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "categoryId",
     .block = {},
     .scope = kTmallSetup},
    kMobileCategory,
};
constexpr FactForm kTmallPriceForms[] = {
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "defaultItemPrice",
     .block = {},
     .scope = kTmallSetup},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "price",
     .block = "skuMap",
     .scope = kTmallSetup},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "reservePrice",
     .block = "itemDO",
     .scope = kTmallSetup},
    kRenderedPrice,
};

constexpr FactForm kTmallProvinceForms[] = {
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "prov",
     .block = "itemDO",
     .scope = kTmallSetup},
};

constexpr std::string_view kTaobaoVideoHosts[] = {"cloud.video.taobao.com", "tbm-auth.alicdn.com",
                                                  "tbm.alicdn.com"};
constexpr std::string_view kAlibabaVideoHosts[] = {"cloud.video.taobao.com",
                                                   "cloud.video.alibaba.com"};

constexpr std::string_view kTmallPriceNumberMarkers[] = {"tm-price\">"};

// 1688 offer pages. The 2018-2021 template: the title in <h1 class="d-title"> (its {{...}}
// template copies skipped; <title> is a shortened title, read last), the price ladder in
// data-range='{"begin":"2","end":"3","price":"80.00"}' cells and priceRange:[[2, 80.00], ...],
// or a single refPrice (or og:product:price); the seller's place in
// <span class="disc">浙江 金华</span>. The <meta name="location"> of the same page is the
// visitor's place and never read. The pages of 2024-2026 hold JSON in a script: "subject" (or
// "offerTitle", or the "title" of "productTitle"), "skuRangePrices":[{"price":"3.80"}, ...] (or
// "currentPrices"), "skuPriceScale":"3.80-8.20", "price":"3.80", "location".
// The price rule: the "price"> cut when it gives a number, of a range its low end; else the
// number after "price">; else the lowest price of the first form below that lists one (the
// ladder's lowest step is the price for the largest order; a form's 0 is no price); "0" when
// the page states none.
constexpr FactForm kAlibabaTitleForms[] = {
    {.kind = FactFormKind::Markup,
     .markers = {"class=\"d-title\">", "</h1>"},
     .key = {},
     .block = {},
     .scope = {}},
    {.kind = FactFormKind::Script, .markers = {}, .key = "subject", .block = {}, .scope = {}},
    {.kind = FactFormKind::Script, .markers = {}, .key = "offerTitle", .block = {}, .scope = {}},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "title",
     .block = "productTitle",
     .scope = {}},
};
constexpr FactForm kAlibabaPriceForms[] = {
    {.kind = FactFormKind::Attribute,
     .markers = {"data-range='", "'"},
     .key = "price",
     .block = {},
     .scope = {}},
    {.kind = FactFormKind::Attribute,
     .markers = {"data-range=\"", "\""},
     .key = "price",
     .block = {},
     .scope = {}},
    {.kind = FactFormKind::Ladder, .markers = {}, .key = "priceRange", .block = {}, .scope = {}},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "price",
     .block = "skuRangePrices",
     .scope = {}},
    {.kind = FactFormKind::Script,
     .markers = {},
     .key = "price",
     .block = "currentPrices",
     .scope = {}},
    {.kind = FactFormKind::Script, .markers = {}, .key = "skuPriceScale", .block = {}, .scope = {}},
    {.kind = FactFormKind::Script, .markers = {}, .key = "refPrice", .block = {}, .scope = {}},
    {.kind = FactFormKind::Markup,
     .markers = {"og:product:price\" content=\"", "\""},
     .key = {},
     .block = {},
     .scope = {}},
    {.kind = FactFormKind::Script, .markers = {}, .key = "price", .block = {}, .scope = {}},
};
constexpr FactForm kAlibabaPlaceForms[] = {
    {.kind = FactFormKind::Markup,
     .markers = {"class=\"disc\">", "</span>"},
     .key = {},
     .block = {},
     .scope = {}},
    {.kind = FactFormKind::Script, .markers = {}, .key = "location", .block = {}, .scope = {}},
};
constexpr std::string_view kAlibabaPriceNumberMarkers[] = {"\"price\">"};

// The SKUs. The pages of 2019 on (天猫's mobile page, the server-rendered page app of 淘宝
// and 天猫) state them in skuBase and sku2info; the older pages in a skuMap keyed by the
// values' ids (淘宝's Hub.config.set('sku', ...), 天猫's TShop.Setup), whose names stand in
// the <li data-value> list. 1688 offers key their map by the values' names: skuMap of
// iDetailData (2018-2021), skuInfoMap of the offer's init data (2024-2026).
constexpr SkuForm kPropertyPathSkus = {.kind = SkuFormKind::PropertyPaths,
                                       .properties = "skuBase",
                                       .skus = "skuBase",
                                       .prices = "sku2info",
                                       .names = {},
                                       .pictures = {}};
constexpr SkuForm kTaobaoSkuForms[] = {
    kPropertyPathSkus,
    {.kind = SkuFormKind::PathMap,
     .properties = {},
     .skus = "skuMap",
     .prices = {},
     .names = "propertyMemoMap",
     .pictures = "propertyPics"},
};
constexpr SkuForm kAlibabaSkuForms[] = {
    {.kind = SkuFormKind::NamedMap,
     .properties = "skuProps",
     .skus = "skuInfoMap",
     .prices = {},
     .names = {},
     .pictures = {}},
    {.kind = SkuFormKind::NamedMap,
     .properties = "skuProps",
     .skus = "skuMap",
     .prices = {},
     .names = {},
     .pictures = {}},
};

constexpr std::string_view kTaobaoTitleSuffixVariants[] = {" - 淘宝网", " -淘宝网", "- 淘宝网"};
constexpr std::string_view kAlibabaTitleSuffixVariants[] = {"-阿里巴巴"};
constexpr std::string_view kTmallTitleSuffixVariants[] = {" - tmall.com天猫", "-天猫Tmall.com",
                                                          " - 天猫Tmall.com"};

constexpr ItemPageForm kTaobaoItemPages[] = {
    {.host = "item.taobao.com", .path = "/item.htm", .idKey = "id", .idEnd = {}},
    {.host = "h5.m.taobao.com", .path = "/awp/core/detail.htm", .idKey = "id", .idEnd = {}},
    {.host = "a.m.taobao.com", .path = "/i", .idKey = {}, .idEnd = ".htm"},
    {.host = "m.intl.taobao.com", .path = "/detail/detail.html", .idKey = "id", .idEnd = {}},
    {.host = "world.taobao.com", .path = "/item/", .idKey = {}, .idEnd = ".htm"},
};
// The 淘宝 app's short links lead to 天猫 items as well.
constexpr std::string_view kTaobaoShortLinkHosts[] = {"m.tb.cn", "e.tb.cn"};

constexpr ItemPageForm kTmallItemPages[] = {
    {.host = "detail.tmall.com", .path = "/item.htm", .idKey = "id", .idEnd = {}},
    {.host = "detail.tmall.com", .path = "/item_o.htm", .idKey = "id", .idEnd = {}},
    {.host = "detail.m.tmall.com", .path = "/item.htm", .idKey = "id", .idEnd = {}},
    {.host = "detail.tmall.hk", .path = "/hk/item.htm", .idKey = "id", .idEnd = {}},
    {.host = "chaoshi.detail.tmall.com", .path = "/item.htm", .idKey = "id", .idEnd = {}},
};

constexpr ItemPageForm kAlibabaItemPages[] = {
    {.host = {}, .path = "/offer/", .idKey = {}, .idEnd = ".html"},
    {.host = "m.1688.com", .path = "/offer/", .idKey = {}, .idEnd = ".html"},
    {.host = "detail.m.1688.com", .path = "/page/index.html", .idKey = "offerId", .idEnd = {}},
};
constexpr std::string_view kAlibabaShortLinkHosts[] = {"qr.1688.com"};

// The three marketplaces share one sign-in and one security check: each block names its own
// sign-in hosts and takes the check's markers from here. The sign-in form's fields; the
// check's paths and scripts (the slider's and the punish page's) and the deny answers of the
// JSON interfaces; the titles of the check's pages.
constexpr std::string_view kSignInFormMarkers[] = {"fm-login-id", "fm-login-password",
                                                   "login-form"};
constexpr std::string_view kCheckMarkers[] = {
    "_____tmd_____",
    "x5secdata",
    "/punish",
    "nc_1_wrapper",
    "nocaptcha",
    "baxia-dialog",
    "baxia-punish",
    "rgv587_flag",
    "RGV587_ERROR",
    "deny_h5",
    "FAIL_SYS_USER_VALIDATE",
    "哎哟喂,被挤爆啦",
    "\\u54ce\\u54df\\u5582,\\u88ab\\u6324\\u7206\\u5566",
};
constexpr std::string_view kCheckTitles[] = {"安全验证", "滑块验证"};
constexpr std::string_view kTaobaoSignInHosts[] = {"login.taobao.com", "login.m.taobao.com"};
constexpr std::string_view kTaobaoSignInPaths[] = {"/member/login.jhtml", "/newlogin/"};
constexpr std::string_view kTmallSignInHosts[] = {"login.tmall.com"};
constexpr std::string_view kAlibabaSignInHosts[] = {"login.1688.com"};
constexpr std::string_view kAlibabaSignInPaths[] = {"/member/signin.htm"};

constexpr Marketplace kTaobao = {
    .kind = PageKind::Taobao,
    .name = "taobao",
    .exampleAddress = "https://item.taobao.com/item.htm?id=1001",
    .itemHost = "item.taobao.com",
    .itemHostIsSetting = false,
    .itemSubHosts = false,
    .titleSuffix = "-淘宝网",
    .titleSuffixIsSetting = false,
    .titleSuffixVariants = kTaobaoTitleSuffixVariants,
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
              .priceNumberMarkers = {},
              .titleForms = kTaobaoTitleForms,
              .titleFormsFirst = false,
              .categoryForms = kTaobaoCategoryForms,
              .priceForms = kTaobaoPriceForms,
              .placeForms = kRenderedPlaceForms,
              .provinceForms = {},
              .skuForms = kTaobaoSkuForms},
    .thumbnailLists = kTaobaoThumbnails,
    .pictureLists = kTaobaoPictureLists,
    .pictureSuffixes = {.mainPictures = kTaobaoMainPictureSuffixes,
                        .styleSheets = kTaobaoStyleSheetSuffixes,
                        .propertyItems = kTaobaoPropertySuffixes},
    .videoHosts = kTaobaoVideoHosts,
    .addresses = {.itemPages = kTaobaoItemPages,
                  .itemIdRequired = true,
                  .desktopPath = "/item.htm?id=",
                  .desktopEnd = {},
                  .shortLinkHosts = kTaobaoShortLinkHosts},
    .verification = {.siteName = "淘宝",
                     .signInHosts = kTaobaoSignInHosts,
                     .signInPaths = kTaobaoSignInPaths,
                     .signInPage = kSignInFormMarkers,
                     .checkPage = kCheckMarkers,
                     .checkTitles = kCheckTitles},
};

constexpr Marketplace kTmall = {
    .kind = PageKind::Tmall,
    .name = "tmall",
    .exampleAddress = "https://detail.tmall.com/item.htm?id=2002",
    .itemHost = "detail.tmall.com",
    .itemHostIsSetting = false,
    .itemSubHosts = true,
    .titleSuffix = {},
    .titleSuffixIsSetting = true,
    .titleSuffixVariants = kTmallTitleSuffixVariants,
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
              .priceNumberMarkers = kTmallPriceNumberMarkers,
              .titleForms = kTmallTitleForms,
              .titleFormsFirst = false,
              .categoryForms = kTmallCategoryForms,
              .priceForms = kTmallPriceForms,
              .placeForms = kRenderedPlaceForms,
              .provinceForms = kTmallProvinceForms,
              .skuForms = kTaobaoSkuForms},
    .thumbnailLists = {},
    .pictureLists = {},
    // The 淘宝 picture servers serve 天猫's pictures: their suffixes stand in the 淘宝 block.
    .pictureSuffixes = {},
    .videoHosts = kTaobaoVideoHosts,
    .addresses = {.itemPages = kTmallItemPages,
                  .itemIdRequired = true,
                  .desktopPath = "/item.htm?id=",
                  .desktopEnd = {},
                  .shortLinkHosts = {}},
    .verification = {.siteName = "天猫",
                     .signInHosts = kTmallSignInHosts,
                     .signInPaths = kTaobaoSignInPaths,
                     .signInPage = kSignInFormMarkers,
                     .checkPage = kCheckMarkers,
                     .checkTitles = kCheckTitles},
};

constexpr Marketplace kAlibaba1688 = {
    .kind = PageKind::Alibaba1688,
    .name = "alibaba1688",
    .exampleAddress = "https://detail.1688.com/offer/3003.html",
    .itemHost = {},
    .itemHostIsSetting = true,
    .itemSubHosts = false,
    .titleSuffix = " - 阿里巴巴",
    .titleSuffixIsSetting = false,
    .titleSuffixVariants = kAlibabaTitleSuffixVariants,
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
              .priceNumberMarkers = kAlibabaPriceNumberMarkers,
              .titleForms = kAlibabaTitleForms,
              .titleFormsFirst = true,
              .categoryForms = {},
              .priceForms = kAlibabaPriceForms,
              .placeForms = kAlibabaPlaceForms,
              .provinceForms = {},
              .skuForms = kAlibabaSkuForms},
    .thumbnailLists = kAlibabaThumbnails,
    .pictureLists = kAlibabaPictureLists,
    // 1688 thumbnails (".64x64.jpg") go by their thumbnail lists and the size marks.
    .pictureSuffixes = {},
    .videoHosts = kAlibabaVideoHosts,
    // The item host may be changed by the build, and pages on it without an offer id were
    // always harvested: they keep that.
    .addresses = {.itemPages = kAlibabaItemPages,
                  .itemIdRequired = false,
                  .desktopPath = "/offer/",
                  .desktopEnd = ".html",
                  .shortLinkHosts = kAlibabaShortLinkHosts},
    .verification = {.siteName = "1688",
                     .signInHosts = kAlibabaSignInHosts,
                     .signInPaths = kAlibabaSignInPaths,
                     .signInPage = kSignInFormMarkers,
                     .checkPage = kCheckMarkers,
                     .checkTitles = kCheckTitles},
};

constexpr const Marketplace* kMarketplaces[] = {&kTaobao, &kTmall, &kAlibaba1688};
constexpr const Marketplace* kDescriptionOrder[] = {&kTaobao, &kTmall, &kAlibaba1688};
constexpr const Marketplace* kPageKindOrder[] = {&kTmall, &kTaobao, &kAlibaba1688};
constexpr const Marketplace* kTitleSuffixOrder[] = {&kTaobao, &kTmall, &kAlibaba1688};
constexpr const Marketplace* kSuffixOrder[] = {&kTaobao, &kTmall, &kAlibaba1688};
constexpr const ThumbnailList* kThumbnailOrder[] = {&kTaobaoThumbnails[0], &kTaobaoThumbnails[1],
                                                    &kAlibabaThumbnails[0]};
constexpr const PictureList* kPictureListOrder[] = {
    &kTaobaoPictureLists[0], &kAlibabaPictureLists[0], &kAlibabaPictureLists[1],
    &kTaobaoPictureLists[1], &kTaobaoPictureLists[2]};

}  // namespace

std::span<const Marketplace* const> Marketplaces() {
  return kMarketplaces;
}

std::span<const Marketplace* const> DescriptionOrder() {
  return kDescriptionOrder;
}

std::span<const Marketplace* const> PageKindOrder() {
  return kPageKindOrder;
}

std::span<const Marketplace* const> TitleSuffixOrder() {
  return kTitleSuffixOrder;
}

std::span<const Marketplace* const> SuffixOrder() {
  return kSuffixOrder;
}

Text WithoutPictureSuffixes(std::string_view text,
                            std::span<const std::string_view> PictureSuffixes::*list) {
  Text without(text);
  for (const Marketplace* marketplace : SuffixOrder()) {
    for (std::string_view suffix : marketplace->pictureSuffixes.*list) {
      without = TextReplace(without, suffix);
    }
  }
  return without;
}

std::span<const ThumbnailList* const> ThumbnailOrder() {
  return kThumbnailOrder;
}

std::span<const PictureList* const> PictureListOrder() {
  return kPictureListOrder;
}

const Marketplace& MarketplaceOf(PageKind kind) {
  for (const Marketplace* marketplace : kPageKindOrder) {
    if (marketplace->kind == kind) {
      return *marketplace;
    }
  }
  return *kPageKindOrder[std::size(kPageKindOrder) - 1];
}

PageKind PageKindOf(std::string_view pageText) {
  for (const Marketplace* marketplace : PageKindOrder()) {
    if (marketplace->kindMarker.empty() || Contains(pageText, marketplace->kindMarker)) {
      return marketplace->kind;
    }
  }
  return PageKindOrder().back()->kind;
}

PageKind PageKindOf(std::string_view address, std::string_view pageText,
                    std::string_view itemHost1688) {
  if (const Marketplace* marketplace = MarketplaceOfAddress(address, itemHost1688)) {
    return marketplace->kind;
  }
  return PageKindOf(pageText);
}

}  // namespace kelvrane
