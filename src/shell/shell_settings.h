// The addresses, contacts and texts the window shows and opens. Built from the build settings;
// tests replace single fields to point the window at loopback servers.
#pragma once

#include <string>

#include "base/types.h"
#include "web/fetch.h"

namespace kelvrane::shell {

struct ShellSettings {
  // All addresses and texts are UTF-8.
  std::string versionFileAddress;  // the update check's version file
  std::string downloadPage;        // opened after the update message
  std::string feedbackEndpoint;    // the survey's post address, without the computer identifier
  std::string computerIdentifier;  // appended to the feedback endpoint
  std::string makerName;
  std::string makerWebsite;
  std::string makerWebsiteLabel;
  std::string makerSiteName;
  std::string storeAddress;
  std::string storeFavoritesAddress;
  std::string partnerStoreName;
  std::string partnerFavoritesAddress;
  std::string sharePage;
  std::string sponsorPage;
  std::string sponsorCaption;
  std::string contact1;  // QQ number, 09:00 to 17:59
  std::string contact2;  // QQ number, 18:00 to 08:59
  std::string qqGroup;
  // Requests to the maker's server (the update check, the survey's post, which the window
  // waits for): a silent or endless server is given up after these limits.
  FetchLimits makerServerLimits;
};

// The values compiled into this build.
ShellSettings DefaultShellSettings();

// "tencent://message/?uin=" + number + "&Site=Vantoq&Menu=yes"
std::string QqChatLink(const std::string& number);

// "请在QQ中添加客服：" + number: said when the desktop cannot open the QQ chat link.
std::string QqFallbackMessage(const std::string& number);

// The marketplace page that adds a shop to the user's favourites. `ownerKey` is "sellerid" for
// the maker's shop and "ownerid" for the partner store.
std::string FavoritesAddress(const std::string& host, const std::string& shopId,
                             const std::string& ownerKey, const std::string& ownerId);

// The support contact for an hour of the day (0-23): contact 1 from 9 to 17, contact 2 otherwise.
const std::string& ContactForHour(const ShellSettings& settings, int hour);

// A stable, non-personal identifier of this computer: a keyed hash of the machine id.
std::string ComputerIdentifier();

}  // namespace kelvrane::shell
