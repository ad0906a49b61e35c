#include "jobs/job_folder.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/file_names.h"

namespace kelvrane {

namespace {

constexpr std::string_view kFolderSuffix = "_Vantoq";
constexpr std::string_view kRepeatMark = "-";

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

NamePart JobNamePart(const ItemAddress& item, const Moment& now) {
  if (item.itemId) {
    // The folder's name, and the data package's names made from it, must fit the file system,
    // and an id from another site's address may hold anything.
    return {FitFileName(WithoutSeparators(*item.itemId), kMaxFileNameBytes - kFolderSuffix.size()),
            false};
  }
  return {DateTimeStamp(now), true};
}

ItemAddress WithBuildHosts(std::string_view address) {
  return ReadEntry(address, DefaultJobSettings());
}

}  // namespace

Text JobFolderName(const ItemAddress& item, const Moment& now) {
  return FolderName(JobNamePart(item, now).text);
}

Text JobFolderName(std::string_view address, const Moment& now) {
  return JobFolderName(WithBuildHosts(address), now);
}

Text RunJobFolders::Take(std::string_view address, const Moment& now) {
  return Take(WithBuildHosts(address), now);
}

Text RunJobFolders::Take(const ItemAddress& item, const Moment& now) {
  const NamePart part = JobNamePart(item, now);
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
