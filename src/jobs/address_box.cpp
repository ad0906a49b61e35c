/*
 * Reads address entries with the hosts taken from the job settings, and settles what the box shows
 * once it is left.
 */
#include "jobs/address_box.h"

#include "base/codepage.h"

namespace kelvrane {

Text AddressPlaceholder() {
  return Gbk("请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址");
}

AddressSettings AddressSettingsOf(const JobSettings& settings) {
  return {.itemHost1688 = settings.itemHost1688, .shortLinkHosts = settings.shortLinkHosts};
}

ItemAddress ReadEntry(std::string_view text, const JobSettings& settings) {
  return ReadItemAddress(text, AddressSettingsOf(settings));
}

TextList EntryAddresses(std::string_view text, const JobSettings& settings) {
  return AddressesIn(text, AddressSettingsOf(settings));
}

Text AddressAfterLeave(std::string_view text, const JobSettings& settings) {
  if (text.empty()) {
    return AddressPlaceholder();
  }
  if (text == AddressPlaceholder()) {
    return Text(text);
  }
  ItemAddress item = ReadEntry(text, settings);
  if (item.kind != AddressKind::NotAnAddress) {
    // A member of a local is not moved implicitly, hence the explicit move.
    return std::move(item.address);
  }
  // What names nothing stays for the press to refuse, as the box always wrote it.
  return AddressWithScheme(text);
}

}  // namespace kelvrane
