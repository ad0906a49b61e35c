#include "jobs/job_folder.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/file_names.h"

namespace kelvrane {

namespace {

constexpr std::string_view kFolderSuffix = "_Vantoq";
constexpr std::string_view kItemIdMarker = "id=";
constexpr std::string_view kOfferStart = "/offer/";
constexpr std::string_view kOfferEnd = ".html";
constexpr std::string_view kRepeatMark = "-";

Text ItemId(std::string_view address) {
  const TextList afterId = TextSplit(TextJoin({address, "&"}), kItemIdMarker);
  if (afterId.size() < 2) {
    return {};
  }
  const TextList beforeAmpersand = TextSplit(afterId[1], "&");
  // "id=id=…" leaves nothing between the two markers: the id is empty.
  if (beforeAmpersand.empty()) {
    return {};
  }
  // The folder's name, and the data package's names made from it, must fit the file system.
  return FitFileName(WithoutSeparators(beforeAmpersand[0]),
                     kMaxFileNameBytes - kFolderSuffix.size());
}

// The digits between "/offer/" and ".html" that end the address's path; empty when the path
// does not end that way.
Text OfferId(std::string_view address) {
  const std::string_view path = address.substr(0, address.find_first_of("?#"));
  if (path.size() < kOfferEnd.size() || path.substr(path.size() - kOfferEnd.size()) != kOfferEnd) {
    return {};
  }
  const std::string_view beforeEnd = path.substr(0, path.size() - kOfferEnd.size());
  const std::size_t start = beforeEnd.rfind(kOfferStart);
  if (start == std::string_view::npos) {
    return {};
  }
  const std::string_view id = beforeEnd.substr(start + kOfferStart.size());
  if (id.empty()) {
    return {};
  }
  for (char c : id) {
    if (!IsAsciiDigit(c)) {
      return {};
    }
  }
  return FitFileName(id, kMaxFileNameBytes - kFolderSuffix.size());
}

Text DateTimeStamp(const Moment& now) {
  Text stamp;
  for (DatePartKind part : {DatePartKind::Year, DatePartKind::Month, DatePartKind::Day,
                            DatePartKind::Hour, DatePartKind::Minute, DatePartKind::Second}) {
    stamp += AsText(DatePart(now, part));
  }
  return stamp;
}

Text FolderName(std::string_view name) {
  return TextJoin({"\\", name, kFolderSuffix});
}

// The name before its suffix, and whether it comes from the date and time.
struct NamePart {
  Text text;
  bool byTime = false;
};

NamePart JobNamePart(std::string_view address, const Moment& now) {
  if (TextFind(address, kItemIdMarker) > 0) {
    return {ItemId(address), false};
  }
  if (Text offer = OfferId(address); !offer.empty()) {
    return {std::move(offer), false};
  }
  return {DateTimeStamp(now), true};
}

}  // namespace

Text JobFolderName(std::string_view address, const Moment& now) {
  return FolderName(JobNamePart(address, now).text);
}

Text RunJobFolders::Take(std::string_view address, const Moment& now) {
  const NamePart part = JobNamePart(address, now);
  Text name = FolderName(part.text);
  const std::lock_guard lock(mutex_);
  if (part.byTime) {
    for (int repeat = 2; taken_.contains(name); ++repeat) {
      name = FolderName(TextJoin({part.text, kRepeatMark, AsText(repeat)}));
    }
  }
  taken_.insert(name);
  return name;
}

}  // namespace kelvrane
