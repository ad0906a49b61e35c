// The main window's named controls as one thread-safe object. Jobs read and write the
// controls here; the window binds its widgets to it, the command-line program prints from it
// and tests record from it. Texts are GBK.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

// Controls holding a text (按钮2 holds its caption).
enum class TextControl {
  编辑框4,    // the address box: the item page or picture to download
  编辑框2,    // the save folder (保存位置)
  编辑框1,    // the CSS box: the style sheets a job found
  编辑框3,    // the 图片文件 box: the pictures a job found, and the program's log lines
  编辑框5,    // the description HTML box
  透明标签4,  // the counter label: 新下载：n个文件 and the failures
  按钮2,      // the download button's caption: 立即下载 while idle
};
inline constexpr std::size_t kTextControlCount = 7;

// The four options above the save folder, all ticked at the start.
enum class TickControl {
  选择框1,  // the item page itself: its main pictures, description and data package
  选择框2,  // a job folder with its sub-folders (智能分类保存)
  选择框3,  // the CSV data package (导出CSV数据包)
  选择框4,  // links removed from the description (自动删除超链接)
};
inline constexpr std::size_t kTickControlCount = 4;

// What a change notification is about.
enum class Changed { Text, Tick, ButtonEnabled, Progress, Failure, JobEnd };

// What a failure of a job is about.
enum class FailureKind {
  File,           // a picture, 详情.html or the CSV file that could not be saved
  Text,           // a description document, location document or style sheet not fetched
  PageNotLoaded,  // the item page itself could not be fetched
  // A text of the job (the item page above all) came back as the marketplace's sign-in page
  // or its check (a slider, a deny answer): 需要登录 or 需要验证
  LoginPage,
  NoItem,  // the item page holds no item
};

// Something that a job was to save and could not, as the job reports it (GBK).
struct SaveFailure {
  Text address;  // what was fetched
  Text path;     // the file it was to go to; empty for a page the job only reads
  Text reason;   // a short reason, such as 网络错误 or 磁盘已满
  FailureKind kind = FailureKind::File;
  // Another file of an address that failed earlier in the same job: not counted again.
  bool repeated = false;
};

struct StateChange {
  Changed what = Changed::Text;
  TextControl text = TextControl::编辑框4;  // for Changed::Text
  TickControl tick = TickControl::选择框1;  // for Changed::Tick
  bool isAppend = false;                    // Text: the change appended `appended`
  Text appended;                            // Text: what an append added
  Text value;                               // Text: the whole new text (set writes only)
  bool flag = false;                        // Tick / ButtonEnabled: the new value
  int progress = 0;                         // Progress: the new value
  SaveFailure failure;                      // Failure: what could not be saved
  // JobEnd: every address that failed in the job, once each and in the order they failed.
  std::vector<SaveFailure> failures;
  int filesWritten = 0;  // JobEnd: the files the job wrote
  // JobEnd: the job was an item of a batch, whose own window shows what it could not save.
  bool batchItem = false;
};

// How one job ended: what it could not save (once per address, in the order they failed) and
// how many files it wrote.
struct JobResult {
  std::vector<SaveFailure> failures;
  int filesWritten = 0;
};

class WindowState {
 public:
  using Listener = std::function<void(const StateChange&)>;

  WindowState();

  Text GetText(TextControl control) const;
  void SetText(TextControl control, std::string_view text);
  // Adds `text` at the end of the control's text in one step.
  void AppendToBox(TextControl control, std::string_view text);

  bool IsTicked(TickControl control) const;
  void SetTicked(TickControl control, bool ticked);

  bool ButtonEnabled() const;  // 按钮2
  void SetButtonEnabled(bool enabled);

  // 进度条1: values above 100 are kept as written (a view shows them full).
  int Progress() const;
  void SetProgress(int value);

  // Tells the listeners that a job could not save something. Nothing is kept: the job shows
  // its count of failures in the counter label itself.
  void ReportFailure(const SaveFailure& failure);

  // Tells the listeners that a job has ended, with what it could not save (once per address)
  // and how many files it wrote; `batchItem` for a job of a batch. Nothing is kept.
  void ReportJobEnd(std::vector<SaveFailure> failures, int filesWritten, bool batchItem = false);

  // Listeners run on the writing thread after the change, one change at a time and in the
  // order the changes were made. They must not write to this object.
  void AddListener(Listener listener);

 private:
  // Makes one change under the state lock, then tells the listeners about it.
  template <class Mutate>
  void Change(const StateChange& change, Mutate mutate);

  mutable std::mutex mutex_;
  std::array<Text, kTextControlCount> texts_{};
  std::array<bool, kTickControlCount> ticks_{};
  bool buttonEnabled_ = true;
  int progress_ = 0;

  std::mutex notifyMutex_;
  std::vector<Listener> listeners_;
};

// Caption of 按钮2 while idle / while a job runs.
Text IdleCaption();
Text BusyCaption();

}  // namespace kelvrane
