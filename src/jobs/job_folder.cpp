#include "jobs/job_folder.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/harvest_steps.h"

namespace kelvrane {

namespace {

constexpr std::string_view kFolderSuffix = "_Vantoq";

Text ItemId(std::string_view address) {
  const TextList afterId = TextSplit(TextJoin({address, "&"}), "id=");
  if (afterId.size() < 2)
    return {};
  const TextList beforeAmpersand = TextSplit(afterId[1], "&");
  // "id=id=…" leaves nothing between the two markers: the id is empty.
  if (beforeAmpersand.empty())
    return {};
  // The folder's name, and the data package's names made from it, must fit the file system.
  return FitFileName(WithoutSeparators(beforeAmpersand[0]),
                     kMaxFileNameBytes - kFolderSuffix.size());
}

Text DateTimeStamp(const Moment& now) {
  Text stamp;
  for (DatePartKind part : {DatePartKind::Year, DatePartKind::Month, DatePartKind::Day,
                            DatePartKind::Hour, DatePartKind::Minute, DatePartKind::Second}) {
    stamp += AsText(DatePart(now, part));
  }
  return stamp;
}

}  // namespace

Text JobFolderName(std::string_view address, const Moment& now) {
  const Text name = TextFind(address, "id=") > 0 ? ItemId(address) : DateTimeStamp(now);
  return TextJoin({"\\", name, kFolderSuffix});
}

}  // namespace kelvrane
