#include "pages/item_address.h"

#include <span>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kSinglePictureEndings[] = {"_.webp", ".jpg", ".gif", ".png"};
constexpr std::string_view kItemIdMarker = "id=";
constexpr std::string_view kOfferStart = "/offer/";
constexpr std::string_view kOfferEnd = ".html";
constexpr std::string_view kShortLinkTargetStarts[] = {"var url = '", "var url='"};

// What the page of a short link may hold before the address it names: such pages are small.
constexpr std::size_t kShortLinkTargetLongest = 4096;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// What a byte of a folded text was.
enum ByteOrigin : unsigned char {
  kNarrow = 0,      // a single-byte unit
  kFullWidth = 1,   // a full-width character folded to ASCII
  kSecondByte = 2,  // the second byte of a double-byte unit, which may look like ASCII
};

// A text with full-width ASCII folded, and where each of its bytes came from: a "：" before an
// address ends the text before it, where a ":" would not.
struct FoldedText {
  Text text;
  std::vector<unsigned char> origin;  // a ByteOrigin for every byte of `text`
};

// The ASCII character that the GBK double-byte unit `lead`, `trail` writes in full width
// (U+FF01–U+FF5E), a blank for the ideographic space (U+3000), or 0. Row A3 of GBK holds them
// in ASCII order, but for "＄" and "～", which stand in row A1, and the yen and macron signs
// that take their places in row A3.
char FoldedUnit(unsigned char lead, unsigned char trail) {
  if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFD && trail != 0xA4) {
    return static_cast<char>(trail - 0x80);
  }
  if (lead == 0xA1) {
    switch (trail) {
      case 0xA1:
        return ' ';
      case 0xE7:
        return '$';
      case 0xAB:
        return '~';
      default:
        break;
    }
  }
  return 0;
}

// `gbk` with full-width ASCII as ASCII and the ideographic space as a blank. A full-width "？"
// or "＝" from a Chinese input method would otherwise give an address that no server knows.
// Every other byte stays as it is, valid GBK or not.
FoldedText FoldedWidths(std::string_view gbk) {
  FoldedText result;
  result.text.reserve(gbk.size());
  result.origin.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); i += UnitSize(gbk, i)) {
    if (!IsLeadByte(gbk[i]) || i + 1 >= gbk.size()) {
      result.text += gbk[i];
      result.origin.push_back(kNarrow);
      continue;
    }
    if (const char folded = FoldedUnit(static_cast<unsigned char>(gbk[i]),
                                       static_cast<unsigned char>(gbk[i + 1]))) {
      result.text += folded;
      result.origin.push_back(kFullWidth);
      continue;
    }
    result.text += gbk.substr(i, 2);
    result.origin.push_back(kNarrow);
    result.origin.push_back(kSecondByte);
  }
  return result;
}

// The text without the blanks around it, and where it starts in `text`.
std::string_view Trimmed(std::string_view text, std::size_t& offset) {
  offset = 0;
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
    ++offset;
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A byte that ends an address inside a longer text: blanks, controls, quotes and brackets that
// share texts put around it, and every byte of a non-ASCII character such as 「.
bool EndsAddressRun(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

// Where the first "http://" or "https://" (any letter case) starts that begins an address of its
// own: at the start of the text or after a byte that ends an address or was full-width. One
// inside an address ("?u=http://…") does not count, nor a second byte of a double-byte unit.
// npos when there is none. `origin` tells where each byte of `text` came from.
std::size_t AddressStart(std::string_view text, std::span<const unsigned char> origin) {
  for (std::size_t at = text.find("://"); at != std::string_view::npos;
       at = text.find("://", at + 1)) {
    std::size_t start = std::string_view::npos;
    if (at >= 5 && SameIgnoringCase(text.substr(at - 5, 5), "https")) {
      start = at - 5;
    } else if (at >= 4 && SameIgnoringCase(text.substr(at - 4, 4), "http")) {
      start = at - 4;
    }
    if (start != std::string_view::npos && origin[start] != kSecondByte &&
        (start == 0 || EndsAddressRun(text[start - 1]) || origin[start - 1] != kNarrow)) {
      return start;
    }
  }
  return std::string_view::npos;
}

// The address part of a cleaned text, or empty when the text holds none: the text itself when
// it is one piece that starts with a scheme or has none (an address may hold what a share text
// would end it with), else the first run that starts with a scheme of its own.
std::string_view AddressPart(std::string_view text, std::span<const unsigned char> origin) {
  const std::size_t start = AddressStart(text, origin);
  const bool onePiece = text.find_first_of(" \t\r\n\f\v") == std::string_view::npos;
  if (onePiece && (start == 0 || start == std::string_view::npos)) {
    return text;
  }
  if (start == std::string_view::npos) {
    return {};
  }
  std::size_t end = start;
  while (end < text.size() && !EndsAddressRun(text[end])) {
    ++end;
  }
  return text.substr(start, end - start);
}

// Whether the host holds only what host names and ports are made of, and a ".": text such as
// "宝贝.标题" names no host.
bool LooksLikeHost(std::string_view authority) {
  if (authority.empty()) {
    return false;
  }
  for (const char c : authority) {
    if (!IsAsciiLetterOrDigit(c) && c != '.' && c != '-' && c != '_' && c != ':' && c != '[' &&
        c != ']') {
      return false;
    }
  }
  return true;
}

// Whether the address is on `host` (lower case): its host, or its host and port, is that.
bool OnHost(const AddressParts& parts, std::string_view host) {
  return !host.empty() &&
         (SameIgnoringCase(parts.host, host) || SameIgnoringCase(parts.authority, host));
}

bool AllDigits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (!IsAsciiDigit(c)) {
      return false;
    }
  }
  return true;
}

std::string_view ItemHostOf(const Marketplace& block, std::string_view itemHost1688) {
  return block.itemHostIsSetting ? itemHost1688 : block.itemHost;
}

// The value of `key` in the query ("a=1&id=5"), or npos-empty when the key is not there.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=') {
      return pair.substr(key.size() + 1);
    }
    if (end == std::string_view::npos) {
      break;
    }
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// The item id that `form` finds in the address, or nothing.
std::optional<std::string_view> FormItemId(const ItemPageForm& form, const AddressParts& parts) {
  if (!form.idKey.empty()) {
    if (parts.path != form.path) {
      return std::nullopt;
    }
    const std::optional<std::string_view> id = QueryValue(parts.query, form.idKey);
    return id && AllDigits(*id) ? id : std::nullopt;
  }
  if (!parts.path.starts_with(form.path) || !parts.path.ends_with(form.idEnd) ||
      parts.path.size() <= form.path.size() + form.idEnd.size()) {
    return std::nullopt;
  }
  const std::string_view id =
      parts.path.substr(form.path.size(), parts.path.size() - form.path.size() - form.idEnd.size());
  return AllDigits(id) ? std::optional(id) : std::nullopt;
}

// Whether the address is on the host of `form`: the block's item host (天猫 with its sub-hosts)
// when the form names none or names that one.
bool OnFormHost(const Marketplace& block, const ItemPageForm& form, const AddressParts& parts,
                std::string_view itemHost1688) {
  const std::string_view itemHost = ItemHostOf(block, itemHost1688);
  const std::string_view host = form.host.empty() ? itemHost : form.host;
  if (OnHost(parts, host)) {
    return true;
  }
  return host == itemHost && block.itemSubHosts && !host.empty() &&
         parts.host.size() > host.size() + 1 &&
         SameIgnoringCase(parts.host.substr(parts.host.size() - host.size()), host) &&
         parts.host[parts.host.size() - host.size() - 1] == '.';
}

// Whether the address is on one of the block's item-page hosts.
bool OnBlockHost(const Marketplace& block, const AddressParts& parts,
                 std::string_view itemHost1688) {
  for (const ItemPageForm& form : block.addresses.itemPages) {
    if (OnFormHost(block, form, parts, itemHost1688)) {
      return true;
    }
  }
  return false;
}

// The item id of an address on another site: what follows the first "id=" up to the next "&"
// (possibly empty), else the digits of a path that ends in "/offer/<id>.html".
std::optional<Text> OtherSiteItemId(std::string_view address) {
  if (const std::size_t marker = address.find(kItemIdMarker); marker != std::string_view::npos) {
    std::string_view id = address.substr(marker + kItemIdMarker.size());
    id = id.substr(0, id.find('&'));
    // "id=id=…" leaves nothing between the two markers: the id is empty.
    if (id.starts_with(kItemIdMarker)) {
      return Text();
    }
    return Text(id);
  }
  const std::string_view path = address.substr(0, address.find_first_of("?#"));
  if (!path.ends_with(kOfferEnd)) {
    return std::nullopt;
  }
  const std::string_view beforeEnd = path.substr(0, path.size() - kOfferEnd.size());
  const std::size_t start = beforeEnd.rfind(kOfferStart);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view id = beforeEnd.substr(start + kOfferStart.size());
  return AllDigits(id) ? std::optional<Text>(Text(id)) : std::nullopt;
}

ItemAddress Refused(Text problem, const Marketplace* marketplace = nullptr) {
  ItemAddress refused;
  refused.problem = std::move(problem);
  refused.marketplace = marketplace;
  return refused;
}

Text NoAddressMessage() {
  return Gbk("没有找到网址，请粘贴淘宝、天猫或1688宝贝详情页的网址");
}

Text NoItemIdMessage() {
  return Gbk("这个网址没有指向宝贝页面，请打开宝贝详情页后复制它的网址");
}

// What an address with its scheme names, by its ending and its host.
ItemAddress ReadAddress(Text address, const AddressSettings& settings) {
  const AddressParts parts = PartsOf(address);
  if (!LooksLikeHost(parts.authority)) {
    return Refused(NoAddressMessage());
  }
  ItemAddress item;
  if (IsSinglePictureAddress(address)) {
    item.kind = AddressKind::SinglePicture;
    item.address = std::move(address);
    return item;
  }
  for (const Marketplace* block : Marketplaces()) {
    if (!OnBlockHost(*block, parts, settings.itemHost1688)) {
      continue;
    }
    const std::string_view itemHost = ItemHostOf(*block, settings.itemHost1688);
    for (const ItemPageForm& form : block->addresses.itemPages) {
      if (!OnFormHost(*block, form, parts, settings.itemHost1688)) {
        continue;
      }
      if (const std::optional<std::string_view> id = FormItemId(form, parts)) {
        // The desktop page is the one the rules read. It keeps the scheme that the address was
        // given with; the fetch decides whether a marketplace host is reached over https.
        const std::string_view scheme = parts.scheme;
        item.kind = AddressKind::ItemPage;
        item.marketplace = block;
        item.itemId = Text(*id);
        // Without an item host (a build that leaves the 1688 one empty) the page found is the
        // one fetched.
        item.address = itemHost.empty() ? std::move(address)
                                        : TextJoin({scheme, itemHost, block->addresses.desktopPath,
                                                    *id, block->addresses.desktopEnd});
        return item;
      }
    }
    if (block->addresses.itemIdRequired) {
      return Refused(NoItemIdMessage(), block);
    }
    item.kind = AddressKind::ItemPage;
    item.marketplace = block;
    item.address = std::move(address);
    return item;
  }
  for (const Marketplace* block : Marketplaces()) {
    for (std::string_view host : block->addresses.shortLinkHosts) {
      if (OnHost(parts, host)) {
        item.kind = AddressKind::ShortLink;
        item.marketplace = block;
        item.address = std::move(address);
        return item;
      }
    }
  }
  for (const Text& host : settings.shortLinkHosts) {
    if (OnHost(parts, host)) {
      item.kind = AddressKind::ShortLink;
      item.address = std::move(address);
      return item;
    }
  }
  item.kind = AddressKind::ItemPage;
  item.itemId = OtherSiteItemId(address);
  item.address = std::move(address);
  return item;
}

}  // namespace

AddressParts PartsOf(std::string_view address) {
  AddressParts parts;
  const std::size_t afterScheme = address.find("://") + 3;
  parts.scheme = address.substr(0, afterScheme);
  std::string_view rest = address.substr(afterScheme);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  parts.authority = rest.substr(0, authorityEnd);
  if (const std::size_t at = parts.authority.rfind('@'); at != std::string_view::npos) {
    parts.authority.remove_prefix(at + 1);
  }
  parts.host = parts.authority.substr(0, parts.authority.find(':'));
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  const std::size_t fragment = rest.find('#');
  rest = rest.substr(0, fragment);
  const std::size_t question = rest.find('?');
  parts.path = rest.substr(0, question);
  if (question != std::string_view::npos) {
    parts.query = rest.substr(question + 1);
  }
  return parts;
}

ItemAddress ReadItemAddress(std::string_view text, const AddressSettings& settings) {
  const FoldedText cleaned = FoldedWidths(text);
  // Without a "." nothing was typed, whatever the box shows (its placeholder has none).
  if (cleaned.text.find('.') == std::string::npos) {
    return Refused(NothingTypedMessage());
  }
  std::size_t offset = 0;
  const std::string_view trimmed = Trimmed(cleaned.text, offset);
  const std::string_view part =
      AddressPart(trimmed, std::span(cleaned.origin).subspan(offset, trimmed.size()));
  if (part.find('.') == std::string_view::npos) {
    return Refused(NoAddressMessage());
  }
  return ReadAddress(AddressWithScheme(part), settings);
}

TextList AddressesIn(std::string_view text, const AddressSettings& settings) {
  TextList addresses;
  const Text cleaned = FoldedWidths(text).text;
  std::string_view rest = cleaned;
  while (!rest.empty()) {
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) {
      ++start;
    }
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) {
      ++end;
    }
    const std::string_view piece = rest.substr(start, end - start);
    rest.remove_prefix(end);
    if (piece.empty()) {
      continue;
    }
    ItemAddress item = ReadItemAddress(piece, settings);
    if (item.kind != AddressKind::NotAnAddress) {
      addresses.push_back(std::move(item.address));
    }
  }
  return addresses;
}

Text ShortLinkTarget(std::string_view pageText) {
  for (std::string_view start : kShortLinkTargetStarts) {
    const std::size_t at = pageText.find(start);
    if (at == std::string_view::npos) {
      continue;
    }
    const std::string_view rest = pageText.substr(at + start.size());
    const std::size_t end = rest.substr(0, kShortLinkTargetLongest).find('\'');
    if (end != std::string_view::npos && end > 0) {
      return Text(rest.substr(0, end));
    }
  }
  return {};
}

const Marketplace* MarketplaceOfAddress(std::string_view address, std::string_view itemHost1688) {
  if (address.find("://") == std::string_view::npos) {
    return nullptr;
  }
  const AddressParts parts = PartsOf(address);
  for (const Marketplace* block : Marketplaces()) {
    if (OnBlockHost(*block, parts, itemHost1688)) {
      return block;
    }
  }
  return nullptr;
}

Text AddressWithScheme(std::string_view address) {
  if (StartsWithIgnoringCase(address, kHttps)) {
    return Text(address);
  }
  Text without = TextReplace(address, kHttp, {}, 1, -1, false);
  if (StartsWithIgnoringCase(without, kHttps)) {
    return without;
  }
  return TextJoin({kHttp, without});
}

bool IsSinglePictureAddress(std::string_view address) {
  for (std::string_view ending : kSinglePictureEndings) {
    if (address.ends_with(ending)) {
      return true;
    }
  }
  return false;
}

Text NothingTypedMessage() {
  return Gbk("宝贝链接还未输入！");
}

Text ShortLinkWithoutItemMessage() {
  return Gbk("这个短链接没有指向宝贝页面，请在浏览器中打开后复制宝贝页面的网址");
}

}  // namespace kelvrane
