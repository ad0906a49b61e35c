#include "shell/shell_settings.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include "settings.h"

namespace kelvrane::shell {

namespace {
std::string Str(std::string_view v) {
  return std::string(v);
}

// Limits of the requests to the maker's server: 3 seconds to connect, 3 seconds of silence, an
// answer trickling in may not stretch it past 3 seconds either, and the whole request ends
// within 5 seconds. Its answers are short (a version number, a thank-you), so 64 bytes are
// plenty.
constexpr BodyLimits kMakerAnswerLimits{64, 5};
constexpr FetchLimits kMakerServerLimits{
    3, 3, kDefaultFetchLimits.minBytesPerSecond, 3, kMakerAnswerLimits, kMakerAnswerLimits};
}  // namespace

ShellSettings DefaultShellSettings() {
  namespace s = kelvrane::settings;
  ShellSettings out;
  const std::string server = Str(s::kMakerScheme) + "://" + Str(s::kMakerHost);
  out.versionFileAddress = server + "/qvbo/var.txt";
  out.downloadPage = Str(s::kDownloadPage);
  out.feedbackEndpoint = server + "/qvbo/qq.asp?j_z7wn=";
  out.computerIdentifier = ComputerIdentifier();
  out.makerName = Str(s::kMakerName);
  out.makerWebsite = Str(s::kMakerWebsite);
  out.makerWebsiteLabel = Str(s::kMakerWebsiteLabel);
  out.makerSiteName = Str(s::kMakerSiteName);
  out.storeAddress = Str(s::kStoreUrl);
  out.storeFavoritesAddress = FavoritesAddress(Str(s::kFavoritesHost), Str(s::kStoreShopId),
                                               "sellerid", Str(s::kStoreSellerId));
  out.partnerStoreName = Str(s::kPartnerStoreName);
  out.partnerFavoritesAddress = FavoritesAddress(Str(s::kFavoritesHost), Str(s::kPartnerShopId),
                                                 "ownerid", Str(s::kPartnerOwnerId));
  out.sharePage = Str(s::kSharePage);
  out.sponsorPage = Str(s::kSponsorPage);
  out.sponsorCaption = Str(s::kSponsorCaption);
  out.contact1 = Str(s::kQqContact1);
  out.contact2 = Str(s::kQqContact2);
  out.qqGroup = Str(s::kQqGroup);
  out.makerServerLimits = kMakerServerLimits;
  return out;
}

std::string QqChatLink(const std::string& number) {
  return "tencent://message/?uin=" + number + "&Site=Vantoq&Menu=yes";
}

std::string QqFallbackMessage(const std::string& number) {
  return "请在QQ中添加客服：" + number;
}

std::string FavoritesAddress(const std::string& host, const std::string& shopId,
                             const std::string& ownerKey, const std::string& ownerId) {
  return "https://" + host + "/popup/add_collection.htm?spm=a1z10.1-c.0.0&id=" + shopId +
         "&itemid=" + shopId + "&itemtype=0&" + ownerKey + "=" + ownerId + "&scjjc=2";
}

const std::string& ContactForHour(const ShellSettings& settings, int hour) {
  return (hour > 17 || hour < 9) ? settings.contact2 : settings.contact1;
}

std::string ComputerIdentifier() {
  QByteArray machineId;
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile file(QString::fromLatin1(path));
    if (file.open(QIODevice::ReadOnly)) {
      machineId = file.readAll().trimmed();
      if (!machineId.isEmpty()) {
        break;
      }
    }
  }
  // Windows keeps it in the registry (the cryptography settings' machine GUID).
  if (machineId.isEmpty()) {
    machineId = QSysInfo::machineUniqueId();
  }
  if (machineId.isEmpty()) {
    return "unknown";
  }
  // The machine id itself is never sent: only a hash keyed for this program, so the value
  // cannot be matched with what other programs report.
  const QByteArray mac = QMessageAuthenticationCode::hash(QByteArrayLiteral("kelvrane-feedback-id"),
                                                          machineId, QCryptographicHash::Sha256);
  return mac.toHex().left(32).toStdString();
}

}  // namespace kelvrane::shell
