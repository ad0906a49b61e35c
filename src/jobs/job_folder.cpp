#include "jobs/job_folder.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"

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
  return WithoutSeparators(beforeAmpersand[0]);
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
