// Whether a fetched item page holds an item, or is a sign-in or verification page that the
// marketplace shows in its place; and whether any other text a job fetched is such an answer.
#pragma once

#include <optional>
#include <string_view>

namespace kelvrane {

// What a marketplace asks of the visitor instead of answering: to sign in (需要登录), or to
// pass its check, a slider or a deny answer (需要验证).
enum class VerificationAsk { SignIn, Check };

enum class ItemPageVerdict { Item, SignInPage, CheckPage, NoItem };

// The answer to a fetch as the marketplace's verification markers see it (VerificationMarkers
// of every block): `text` as fetched (GBK or UTF-8), `answerAddress` the address that gave it,
// after redirects. An answer from a sign-in host, or carrying the sign-in form, asks to sign
// in; one carrying a check's paths, scripts, deny answers or titles asks for the check.
std::optional<VerificationAsk> VerificationAnswer(std::string_view text,
                                                  std::string_view answerAddress);

// The page text (GBK, as fetched) of the item address, `answerAddress` where it came from after
// redirects (empty: the item address). A redirect to a sign-in host makes a sign-in page. A page
// that names a description document is an item page whatever else it holds, since item pages
// carry sign-in boxes and links to the check of their own. Otherwise a page with the markers of
// VerificationAnswer is a sign-in or check page, and a page that names no picture at all holds
// no item.
ItemPageVerdict CheckItemPage(std::string_view pageText, std::string_view itemAddress,
                              std::string_view answerAddress = {});

// What a verdict asks of the visitor: to sign in for a sign-in page, the check for a check page.
std::optional<VerificationAsk> VerificationAskOf(ItemPageVerdict verdict);

// What the answer to an item page asks for, if anything: by CheckItemPage for an answer that
// succeeded, by VerificationAnswer for an error answer (deny answers come with error statuses).
std::optional<VerificationAsk> ItemPageAsk(std::string_view pageText, std::string_view itemAddress,
                                           std::string_view answerAddress, bool succeeded);

}  // namespace kelvrane
