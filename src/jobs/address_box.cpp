#include "jobs/address_box.h"

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

}  // namespace

Text AddressPlaceholder() {
  return Gbk("请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址");
}

Text AddressAfterLeave(std::string_view text) {
  if (text.empty()) {
    return AddressPlaceholder();
  }
  if (text == AddressPlaceholder()) {
    return Text(text);
  }
  // A secure address keeps its own scheme.
  if (StartsWithIgnoringCase(text, kHttps)) {
    return Text(text);
  }
  // Every "http://", in any letter case, goes; then exactly one leads the address. When that
  // uncovers a secure scheme ("http://https://..."), the secure address is kept as it is.
  Text address = TextReplace(text, kHttp, {}, 1, -1, false);
  if (StartsWithIgnoringCase(address, kHttps)) {
    return address;
  }
  return TextJoin({kHttp, address});
}

}  // namespace kelvrane
