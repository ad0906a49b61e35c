#include "pages/item_page_check.h"

#include <algorithm>
#include <span>

#include "base/codepage.h"
#include "base/text.h"
#include "pages/cut.h"
#include "pages/description_addresses.h"
#include "pages/item_address.h"
#include "pages/marketplaces.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"

namespace kelvrane {

namespace {

// Whether `text` holds one of the markers (UTF-8), as they are or in GBK: item pages come in
// GBK after their conversion, other texts as they were sent.
bool HoldsOneOf(std::string_view text, std::span<const std::string_view> markers) {
  return std::ranges::any_of(markers, [text](std::string_view marker) {
    if (Contains(text, marker)) {
      return true;
    }
    const Text gbk = Utf8ToGbk(marker);
    return gbk != marker && Contains(text, gbk);
  });
}

// The text of the page's <title>, or empty.
std::string_view TitleOf(std::string_view text) {
  const std::size_t open = text.find("<title");
  if (open == std::string_view::npos) {
    return {};
  }
  const std::size_t start = text.find('>', open);
  if (start == std::string_view::npos) {
    return {};
  }
  const std::size_t end = text.find("</title>", start);
  return text.substr(start + 1, end == std::string_view::npos ? 0 : end - start - 1);
}

// An answer from a sign-in host, or from a sign-in path on any host: a redirect to sign in.
bool FromSignIn(std::string_view answerAddress) {
  if (answerAddress.find("://") == std::string_view::npos) {
    return false;
  }
  const AddressParts parts = PartsOf(answerAddress);
  return std::ranges::any_of(Marketplaces(), [&parts](const Marketplace* marketplace) {
    const VerificationMarkers& v = marketplace->verification;
    return std::ranges::any_of(
               v.signInHosts,
               [&parts](std::string_view host) { return SameIgnoringCase(parts.host, host); }) ||
           std::ranges::any_of(v.signInPaths, [&parts](std::string_view start) {
             return parts.path.starts_with(start);
           });
  });
}

template <class Pick>
bool AnyBlockHolds(std::string_view text, Pick pick) {
  return std::ranges::any_of(Marketplaces(), [text, pick](const Marketplace* marketplace) {
    return HoldsOneOf(text, pick(marketplace->verification));
  });
}

bool NamesAPicture(std::string_view pageText, std::string_view itemAddress) {
  return std::ranges::any_of(
      FindAddressCandidates(pageText, DocumentScheme(itemAddress)),
      [](const AddressCandidate& candidate) { return IsPicture(candidate.address); });
}

}  // namespace

std::optional<VerificationAsk> VerificationAnswer(std::string_view text,
                                                  std::string_view answerAddress) {
  if (FromSignIn(answerAddress)) {
    return VerificationAsk::SignIn;
  }
  // A redirect to the check itself names it in the address.
  if (AnyBlockHolds(answerAddress, [](const VerificationMarkers& v) { return v.checkPage; }) ||
      AnyBlockHolds(text, [](const VerificationMarkers& v) { return v.checkPage; }) ||
      AnyBlockHolds(TitleOf(text), [](const VerificationMarkers& v) { return v.checkTitles; })) {
    return VerificationAsk::Check;
  }
  if (AnyBlockHolds(text, [](const VerificationMarkers& v) { return v.signInPage; })) {
    return VerificationAsk::SignIn;
  }
  return std::nullopt;
}

ItemPageVerdict CheckItemPage(std::string_view pageText, std::string_view itemAddress,
                              std::string_view answerAddress) {
  if (FromSignIn(answerAddress)) {
    return ItemPageVerdict::SignInPage;
  }
  if (!DescriptionAddresses(pageText, itemAddress).empty()) {
    return ItemPageVerdict::Item;
  }
  if (const std::optional<VerificationAsk> ask = VerificationAnswer(pageText, answerAddress)) {
    return *ask == VerificationAsk::SignIn ? ItemPageVerdict::SignInPage
                                           : ItemPageVerdict::CheckPage;
  }
  return NamesAPicture(pageText, itemAddress) ? ItemPageVerdict::Item : ItemPageVerdict::NoItem;
}

std::optional<VerificationAsk> VerificationAskOf(ItemPageVerdict verdict) {
  switch (verdict) {
    case ItemPageVerdict::SignInPage:
      return VerificationAsk::SignIn;
    case ItemPageVerdict::CheckPage:
      return VerificationAsk::Check;
    case ItemPageVerdict::Item:
    case ItemPageVerdict::NoItem:
      break;
  }
  return std::nullopt;
}

std::optional<VerificationAsk> ItemPageAsk(std::string_view pageText, std::string_view itemAddress,
                                           std::string_view answerAddress, bool succeeded) {
  return succeeded ? VerificationAskOf(CheckItemPage(pageText, itemAddress, answerAddress))
                   : VerificationAnswer(pageText, answerAddress);
}

}  // namespace kelvrane
