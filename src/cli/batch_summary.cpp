#include "cli/batch_summary.h"

#include <algorithm>

#include "base/clock.h"
#include "base/codepage.h"
#include "cli/status_line.h"
#include "cli/terminal_text.h"
#include "jobs/address_box.h"
#include "jobs/job_folder.h"
#include "jobs/verification_pause.h"

namespace kelvrane::cli {

namespace {

constexpr std::size_t kLongestItemName = 40;

}  // namespace

std::string SummaryText(const BatchTally& tally) {
  std::string text = "汇总：共" + std::to_string(tally.items) + "项，完成" +
                     std::to_string(tally.done) + "项，新下载" + std::to_string(tally.files) +
                     "个文件，失败" + std::to_string(tally.failures) + "个";
  if (tally.rejected > 0) {
    text += "，不是网址" + std::to_string(tally.rejected) + "项";
  }
  text += "\n";
  if (!tally.askedForVerification.empty()) {
    std::string names;
    for (const std::string& name : tally.askedForVerification) {
      names += (names.empty() ? "" : "、") + TerminalText(name);
    }
    text += names + "要求验证或登录：" + std::to_string(tally.notTried) +
            "项未尝试，已与遇到验证的一项一起写入失败列表\n";
  }
  if (tally.interrupted) {
    text += "已中断：";
    if (tally.notStarted > 0) {
      text += "还有" + std::to_string(tally.notStarted) + "项未下载，从" +
              TerminalText(tally.firstNotStarted) + "起\n";
    } else {
      text += "所有项都已开始\n";
    }
    for (const std::string& where : tally.unread) {
      text += "未读：" + TerminalText(where) + "起\n";
    }
  }
  if (!tally.failedAddresses.empty()) {
    text += "有失败的网址：\n";
    for (const std::string& address : tally.failedAddresses) {
      text += TerminalText(address) + "\n";
    }
  }
  return text;
}

std::string ItemName(const std::string& address) {
  std::string name;
  const ItemAddress item = ReadEntry(Utf8ToGbk(address), DefaultJobSettings());
  if (item.itemId) {
    name = GbkToUtf8(JobFolderName(item, Moment{}));
    if (name.starts_with("\\")) {
      name.erase(0, 1);
    }
  } else {
    // A share text is named by the address in it.
    const std::string found =
        item.kind == AddressKind::NotAnAddress ? address : GbkToUtf8(item.address);
    std::string path = found.substr(0, found.find_first_of("?#"));
    while (path.ends_with("/")) {
      path.pop_back();
    }
    name = path.substr(path.find_last_of('/') + 1);
  }
  return CutToColumns(TerminalText(name), kLongestItemName);
}

void JobCount::Observe(const StateChange& change) {
  const std::lock_guard lock(mutex_);
  if (change.what == Changed::JobEnd) {
    files_ = change.filesWritten;
    failures_ = static_cast<std::int64_t>(change.failures.size());
    askedForVerification_ = std::ranges::any_of(change.failures, AsksForVerification);
  }
}

void JobCount::Reset() {
  const std::lock_guard lock(mutex_);
  files_ = 0;
  failures_ = 0;
  askedForVerification_ = false;
}

std::int64_t JobCount::files() const {
  const std::lock_guard lock(mutex_);
  return files_;
}

std::int64_t JobCount::failures() const {
  const std::lock_guard lock(mutex_);
  return failures_;
}

bool JobCount::askedForVerification() const {
  const std::lock_guard lock(mutex_);
  return askedForVerification_;
}

}  // namespace kelvrane::cli
