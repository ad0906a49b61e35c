// Whether a fetched item page holds an item, or is a login or verification page that the
// marketplace shows in its place.
#pragma once

#include <string_view>

namespace kelvrane {

enum class ItemPageVerdict { Item, LoginPage, NoItem };

// The page text (GBK, as fetched) of the item address. A page that names a description
// document is an item page whatever else it holds. Otherwise a page that carries the
// marketplaces' login form or their slider check is a login page, and a page that names no
// picture at all holds no item.
ItemPageVerdict CheckItemPage(std::string_view pageText, std::string_view itemAddress);

}  // namespace kelvrane
