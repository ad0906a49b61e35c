/*
 * Reduces an item address to a scope key and remembers the keys that asked for verification, so
 * one refusal covers every address with the same key. Pause and Paused both get the key from
 * VerificationScopeOf with the same settings, which keeps them in agreement; the message builders
 * use only the scope's name.
 */
#include "jobs/verification_pause.h"

#include "pages/item_address.h"
#include "pages/marketplaces.h"
#include "web/request_address.h"

namespace kelvrane {

VerificationScope VerificationScopeOf(const JobSettings& settings, std::string_view itemAddress) {
  if (const Marketplace* block = MarketplaceOfAddress(itemAddress, settings.itemHost1688)) {
    return {std::string(block->name), std::string(block->verification.siteName)};
  }
  // Outside the known marketplaces the host is both key and name, so two hosts of one site pause
  // separately.
  std::string host = RequestHost(itemAddress);
  return {host, host};
}

bool AsksForVerification(const SaveFailure& failure) {
  return failure.kind == FailureKind::LoginPage;
}

bool VerificationPause::Paused(std::string_view itemAddress) const {
  return !paused_.empty() && paused_.count(VerificationScopeOf(settings_, itemAddress).key) != 0;
}

std::optional<VerificationScope> VerificationPause::Pause(std::string_view itemAddress) {
  VerificationScope scope = VerificationScopeOf(settings_, itemAddress);
  // The insert fails for a key already held, so only the first call for a scope returns it until
  // Resume clears the set.
  if (!paused_.insert(scope.key).second) {
    return std::nullopt;
  }
  return scope;
}

std::string CliPauseLine(const VerificationScope& scope) {
  return scope.name + "要求验证或登录，本次不再打开" + scope.name + "的宝贝页面：在浏览器中打开" +
         scope.name +
         "完成验证或登录，导出cookies.txt，然后用 --cookies 和 --input 失败列表 再运行";
}

std::string BatchPauseText(const VerificationScope& scope) {
  return scope.name + "要求验证或登录，批量下载已暂停。请在浏览器中打开" + scope.name +
         "完成验证或登录，或用“导入Cookie文件…”导入浏览器导出的cookies.txt，然后点“继续”；"
         "“继续”会先重试遇到验证的宝贝。";
}

}  // namespace kelvrane
