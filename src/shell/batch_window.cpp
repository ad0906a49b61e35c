/*
 * Turns a box of addresses into a batch and shows how it goes. Typed, dropped and handed-over
 * lines all end in the list box; the start button parses that text and passes the addresses to the
 * BatchRun. The run is given Refresh to call back, which redraws table, buttons and note from the
 * run's queue, so the window keeps no second copy of the batch's state. Texts are turned between
 * Qt's strings and GBK where they enter or leave the widgets. Work for the widgets is posted to
 * the application's event loop.
 */
#include "shell/batch_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "base/codepage.h"
#include "base/files.h"
#include "base/platform.h"
#include "jobs/batch_list.h"
#include "jobs/failure_notes.h"
#include "shell/artwork.h"
#include "shell/failure_list.h"
#include "shell/gbk_paths.h"
#include "shell/qt_text.h"
#include "shell/window_fit.h"

namespace kelvrane::shell {

namespace {

// Lines that are no address, named by number in the note; the rest are in its tooltip, each
// cut to this many characters.
constexpr qsizetype kBadLinesNamed = 3;
constexpr qsizetype kLongestToolTipLine = 80;

// How long after the last edit of the list it is kept.
constexpr int kRememberAfterMs = 500;

// A dropped list file larger than this is not read.
constexpr qint64 kLargestDroppedList = 16 * 1024 * 1024;

// The values are also used as column numbers (kAddress sets the stretching column), so they must
// stand in the same order as the rows of kBatchColumns.
enum Column { kNumber, kAddress, kState, kNewFiles, kFailures, kReason };

// The table's columns, in order.
struct BatchColumn {
  Column column;
  const char* header;  // UTF-8
};
constexpr BatchColumn kBatchColumns[] = {
    {kNumber, "序号"},     {kAddress, "网址"},  {kState, "状态"},
    {kNewFiles, "新下载"}, {kFailures, "失败"}, {kReason, "原因"},
};
// Follows the array; a new row there also needs a case in ShowItems, or its cells stay empty.
constexpr int kColumnCount = static_cast<int>(std::size(kBatchColumns));

QString StateName(BatchItemState state) {
  switch (state) {
    case BatchItemState::Waiting:
      return QStringLiteral("等待");
    case BatchItemState::Running:
      return QStringLiteral("下载中");
    case BatchItemState::Done:
      return QStringLiteral("完成");
    case BatchItemState::Failed:
      return QStringLiteral("失败");
  }
  return {};
}

// A list file's text: UTF-8 (its byte-order mark left for the list reader), or GBK as Windows
// editors save it when it is no UTF-8.
QString ListFileText(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  // fromUtf8 puts U+FFFD where bytes are no UTF-8. One such sign is enough to have the whole file
  // read again as GBK, rather than mixing both readings.
  if (text.contains(QChar::ReplacementCharacter)) {
    text = QStringFromGbk(std::string_view(bytes.constData(), bytes.size()));
  }
  // Left in, the mark would become part of the file's first address, even in the middle of the
  // list when other files were dropped before it.
  if (text.startsWith(QChar(0xFEFF))) {
    text.remove(0, 1);
  }
  return text;
}

// The caption is also the object name, so a changed caption changes what the button is found by.
// The parent owns the button.
QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(caption);
  return button;
}

}  // namespace

// Builds the widgets first and run_ after them, because Refresh touches nearly all of them.
// `state` is kept as a reference and must outlive the window.
BatchWindow::BatchWindow(WindowState& state, DownloadLauncher& launcher, PickFile pickFile,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), pickFailedListFile_(std::move(pickFile)) {
  setObjectName(QStringLiteral("批量下载"));
  setWindowTitle(QStringLiteral("批量下载"));
  setWindowIcon(ProgramIcon());
  if (!pickFailedListFile_) {
    pickFailedListFile_ = [this] {
      return PickedPath(QFileDialog::getSaveFileName(this, QStringLiteral("保存失败的网址"),
                                                     QStringLiteral("失败的网址.txt"),
                                                     QStringLiteral("文本文件 (*.txt)")),
                        SaveFileRefusal);
    };
  }

  auto* hint = new QLabel(
      QStringLiteral("每行一个宝贝网址（可把链接或.txt文件拖到这里），以#开头的行不下载："), this);
  list_ = new QPlainTextEdit(this);
  list_->setObjectName(QStringLiteral("网址列表"));
  list_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Set before textChanged is connected below, so that filling in the remembered list does not
  // start the timer that saves it.
  list_->setPlainText(QStringFromGbk(RememberedBatchList()));
  // A scroll area such as this editor gets its drag and drop events at its viewport; a filter on
  // list_ itself would miss them.
  list_->viewport()->installEventFilter(this);
  // Tab moves on to the buttons: an address never holds a tab.
  list_->setTabChangesFocus(true);
  // The list is kept as it is edited, so that a list typed in and never started is there at
  // the next start too.
  remember_ = new QTimer(this);
  remember_->setSingleShot(true);
  remember_->setInterval(kRememberAfterMs);
  connect(remember_, &QTimer::timeout, this,
          [this] { RememberBatchList(GbkFromQString(list_->toPlainText())); });
  // Each edit starts the 500 ms anew: edits at 0, 300 and 600 ms lead to one save, at 1100 ms.
  connect(list_, &QPlainTextEdit::textChanged, remember_, qOverload<>(&QTimer::start));

  start_ = Button(QStringLiteral("开始"), this);
  stop_ = Button(QStringLiteral("停止"), this);
  retry_ = Button(QStringLiteral("重试失败的"), this);
  saveFailed_ = Button(QStringLiteral("保存失败的网址…"), this);
  showReasons_ = Button(QStringLiteral("查看原因"), this);
  connect(start_, &QPushButton::clicked, this, &BatchWindow::OnStart);
  connect(stop_, &QPushButton::clicked, this, &BatchWindow::OnStop);
  connect(retry_, &QPushButton::clicked, this, &BatchWindow::OnRetryFailed);
  connect(saveFailed_, &QPushButton::clicked, this, &BatchWindow::OnSaveFailed);
  connect(showReasons_, &QPushButton::clicked, this, &BatchWindow::OnShowReasons);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {start_, stop_, retry_, saveFailed_, showReasons_}) {
    buttons->addWidget(button);
  }
  buttons->addStretch();

  settingsLine_ = new QLabel(this);
  settingsLine_->setObjectName(QStringLiteral("批量设置"));
  settingsLine_->setWordWrap(true);
  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("批量表格"));
  QStringList headers;
  for (const BatchColumn& column : kBatchColumns) {
    headers << QString::fromUtf8(column.header);
  }
  table_->setHorizontalHeaderLabels(headers);
  connect(table_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { ShowReasons(row); });
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setSectionResizeMode(kAddress, QHeaderView::Stretch);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("批量进度"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("批量提示"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(list_, 2);
  layout->addLayout(buttons);
  layout->addWidget(settingsLine_);
  layout->addWidget(table_, 3);
  layout->addWidget(progress_);
  layout->addWidget(note_);
  resize(760, 560);
  KeepInsideScreenWhenShown(this);

  // A job's end reaches the batch on a job's thread; the batch goes on on this one.
  BatchRun::Post post = [](std::function<void()> routine) {
    // With the application object as target the routine runs on its thread, after control is back
    // in the event loop, even when it was posted from that same thread. The window's end does not
    // cancel it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(routine),
                              Qt::QueuedConnection);
  };
  // Refresh reads run_, which is null until this assignment is done, so the callback must not come
  // from inside BatchRun's constructor.
  run_ = std::make_unique<BatchRun>(state_, launcher, std::move(post), [this] { Refresh(); });
  // The line names what 开始 and 重试失败的 would use: it follows the main window's folder and
  // options while no batch runs.
  state_.AddListener([alive = alive_, this](const StateChange& change) {
    // Ticks pass whichever control they belong to, texts only from 编辑框2; other changes end here
    // without a post.
    const bool setting = change.what == Changed::Tick ||
                         (change.what == Changed::Text && change.text == TextControl::编辑框2);
    if (!setting) {
      return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, this] {
          // Tested when the routine runs, not when it is posted, since the window may go in
          // between. The shared flag outlives the window, and `this` is not touched before the
          // test. The destructor runs on this same thread, so the flag cannot change halfway.
          if (*alive) {
            ShowSettingsLine();
          }
        },
        Qt::QueuedConnection);
  });
  Refresh();
}

BatchWindow::~BatchWindow() {
  *alive_ = false;
  // A running timer means the last edits are not kept yet. The list box can still be read here:
  // QWidget deletes its children only after this body.
  if (remember_->isActive()) {
    RememberBatchList(GbkFromQString(list_->toPlainText()));
  }
}

// Asks only while a batch goes on; one that was already stopped closes without a question. Both
// answers let the window close, and they differ only in whether the batch is stopped first.
void BatchWindow::closeEvent(QCloseEvent* event) {
  if (run_->JobInFlight() && !run_->queue().stopped()) {
    if (!closeQuestion_) {
      // The default question is put in on first use, so one given through SetCloseQuestion before
      // that takes its place.
      closeQuestion_ = [this] {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("批量下载"),
                        QStringLiteral("批量下载还在进行。要停止，还是在后台继续？"),
                        QMessageBox::NoButton, this);
        QPushButton* stop = ask.addButton(QStringLiteral("停止"), QMessageBox::DestructiveRole);
        ask.addButton(QStringLiteral("在后台继续"), QMessageBox::AcceptRole);
        ask.exec();
        return ask.clickedButton() == stop ? CloseChoice::Stop : CloseChoice::RunOn;
      };
    }
    // Running on, the main window's title and the tray icon show how far the batch is.
    if (closeQuestion_() == CloseChoice::Stop) {
      OnStop();
    }
  }
  QWidget::closeEvent(event);
}

// A plain QWidget does not close on Escape as a dialog does. Going through close() brings the same
// question as the window's own close button.
void BatchWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void BatchWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowSettingsLine();
}

// While a job is in flight this shows the settings the run holds, not the main window's present
// ones, which may have been changed since.
void BatchWindow::ShowSettingsLine() {
  const bool running = run_->JobInFlight();
  settingsLine_->setText(
      QStringFromGbk(BatchSettingsLine(running ? run_->settings() : CurrentBatchSettings(state_))));
}

void BatchWindow::OnShowReasons() {
  const int row = table_->currentRow();
  // currentRow is -1 when nothing is chosen. A chosen row that did not fail shows nothing; the
  // search below is not tried for it.
  if (row >= 0) {
    ShowReasons(row);
    return;
  }
  // Without a chosen row, the first item that failed.
  const std::vector<BatchItem>& items = run_->queue().items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].state == BatchItemState::Failed) {
      ShowReasons(static_cast<int>(i));
      return;
    }
  }
  Tell(QStringLiteral("没有失败的宝贝。"));
}

void BatchWindow::ShowReasons(int row) {
  const std::vector<BatchItem>& items = run_->queue().items();
  // Row n of the table is item n of the queue, as ShowItems fills it. A double click can bring any
  // row, so range and state are both tested here.
  if (row < 0 || row >= static_cast<int>(items.size())) {
    return;
  }
  const BatchItem& item = items[static_cast<std::size_t>(row)];
  if (item.state != BatchItemState::Failed) {
    return;
  }
  // Made at the first use and then reused for other items; as a child of this window it goes with
  // it.
  if (!reasons_) {
    reasons_ = new FailureList(this);
  }
  // The address goes in last: a "%20" in it would be taken for a place marker by any arg() that
  // followed.
  const QString heading =
      QStringLiteral("第%1个宝贝未能完成：%2").arg(row + 1).arg(QStringFromGbk(item.address));
  // An item stopped before anything failed has no list to show, so the heading says why it is
  // unfinished. Failures noted before the stop are listed as usual.
  if (item.stopped && item.failureList.empty()) {
    reasons_->ShowFailures(heading + QStringLiteral("（已停止）"), {}, run_->settings().saveFolder);
  } else {
    reasons_->ShowFailures(heading, item.failureList, run_->settings().saveFolder);
  }
  reasons_->activateWindow();
}

void BatchWindow::OnStart() {
  // Refresh already turns the button off in the first two cases, but it does not look at
  // ButtonEnabled, so a download of the main window is caught only here.
  if (run_->Active() || run_->JobInFlight() || !state_.ButtonEnabled()) {
    Tell(QStringLiteral("正在下载中，请等当前的下载结束后再开始。"));
    return;
  }
  const Text text = GbkFromQString(list_->toPlainText());
  // Kept at once, without waiting for the timer, and also when the list turns out to hold no
  // address.
  RememberBatchList(text);
  const BatchList list = ReadBatchList(text);
  // One line however many there are, the first few by number; each of them in the tooltip.
  listNote_.clear();
  QString everyLine;
  QStringList numbers;
  for (const BadListLine& line : list.badLines) {
    if (numbers.size() < kBadLinesNamed) {
      numbers << QString::number(line.number);
    }
    everyLine += QStringLiteral("第%1行：%2\n")
                     .arg(line.number)
                     .arg(QStringFromGbk(line.text).left(kLongestToolTipLine));
  }
  if (!list.badLines.empty()) {
    const auto count = static_cast<qsizetype>(list.badLines.size());
    listNote_ =
        count > numbers.size()
            ? QStringLiteral("第%1行等%2行不是网址，已跳过\n")
                  .arg(numbers.join(QStringLiteral("、")))
                  .arg(count)
            : QStringLiteral("第%1行不是网址，已跳过\n").arg(numbers.join(QStringLiteral("、")));
  }
  // Set at every start, so a list without bad lines also clears the tooltip of the one before.
  note_->setToolTip(everyLine.trimmed());
  // Tested after listNote_ is set, so a list of nothing but bad lines gets both messages.
  if (list.addresses.empty()) {
    Tell(QStringLiteral("列表中没有网址，请每行粘贴一个宝贝网址。"));
    return;
  }
  run_->Start(list.addresses);
}

// Only passes the wish on. A job may still be in flight afterwards; Refresh shows that as a state
// of its own and keeps 开始 and 重试失败的 off until it has ended.
void BatchWindow::OnStop() {
  run_->Stop();
}

void BatchWindow::OnRetryFailed() {
  // The note on skipped lines belongs to a reading of the list box, and a retry does not read that
  // box.
  listNote_.clear();
  // A job of the main window's own button runs on the same fields as an item would.
  if (!state_.ButtonEnabled()) {
    Tell(QStringLiteral("正在下载中，请等当前的下载结束后再开始。"));
    return;
  }
  // When no retry begins, Refresh is called here, so that the note is written again without the
  // line cleared above.
  if (!run_->RetryFailed()) {
    Refresh();
  }
}

// Can be used while the batch still runs, and then saves the addresses that have failed so far.
void BatchWindow::OnSaveFailed() {
  const TextList failed = run_->queue().FailedAddresses();
  if (failed.empty()) {
    Tell(QStringLiteral("没有失败的网址。"));
    return;
  }
  const Text path = pickFailedListFile_();
  // No path means that none was chosen; the note stays as it was.
  if (path.empty()) {
    return;
  }
  if (WriteWholeFile(path, AddressListFile(failed))) {
    Tell(QStringLiteral("已保存%1个失败的网址：%2").arg(failed.size()).arg(QStringFromGbk(path)));
  } else {
    Tell(QStringLiteral("未能保存文件：%1").arg(QStringFromGbk(path)));
  }
}

// True means the list could be changed, not that it grew: blank `lines` add nothing and still give
// true.
bool BatchWindow::AddAddresses(const QString& lines) {
  if (list_->isReadOnly()) {
    return false;
  }
  AddLines(lines);
  return true;
}

void BatchWindow::AddDropped(const QMimeData& data) {
  if (list_->isReadOnly()) {
    return;  // the list of a batch that runs stays as it started
  }
  // Links win over text, because a dragged link often carries the same address as text too, and
  // taking both would add it twice.
  if (data.hasUrls()) {
    QString lines;
    // A file that cannot be taken is skipped and the rest are still added. Each message replaces
    // the one before, so the last refusal is the one that stays.
    for (const QUrl& url : data.urls()) {
      if (!url.isLocalFile()) {
        lines += url.toString() + QLatin1Char('\n');
        continue;
      }
      const QFileInfo info(url.toLocalFile());
      // Only the last suffix counts, in any case: "a.TXT" passes, "a.txt.bak" does not.
      if (info.suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) != 0) {
        Tell(QStringLiteral("只能读入.txt文件：%1").arg(info.fileName()));
        continue;
      }
      // A pipe or a device is no list on a disk: opening it could wait for ever.
      if (!info.isFile()) {
        Tell(QStringLiteral("未能读入文件：%1").arg(info.fileName()));
        continue;
      }
      QFile file(info.filePath());
      if (info.size() > kLargestDroppedList) {
        Tell(QStringLiteral("文件太大，未能读入：%1").arg(info.fileName()));
        continue;
      }
      if (!file.open(QIODevice::ReadOnly)) {
        Tell(QStringLiteral("未能读入文件：%1").arg(info.fileName()));
        continue;
      }
      // The limit is given again, so a file that grew after the size test is still read only up to
      // 16 MiB.
      lines += ListFileText(file.read(kLargestDroppedList));
      // Without a line end here, the next file's first address would be joined to this one's last.
      if (!lines.endsWith(QLatin1Char('\n'))) {
        lines += QLatin1Char('\n');
      }
    }
    AddLines(lines);
    return;
  }
  if (data.hasText()) {
    AddLines(data.text());
  }
}

void BatchWindow::AddLines(const QString& lines) {
  if (lines.trimmed().isEmpty()) {
    return;
  }
  QString text = list_->toPlainText();
  // Keeps the first new address off an unfinished last line: "a" and "b" become two lines, not
  // "ab".
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
    text += QLatin1Char('\n');
  }
  text += lines;
  // Replaces the whole text, which also drops the editor's undo steps and moves its cursor to the
  // start. The change sets off textChanged, so added lines are kept like typed ones.
  list_->setPlainText(text);
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // Qt's drag-enter event derives from the drag-move event, so one cast serves both.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasUrls() || drag->mimeData()->hasText()) {
          drag->acceptProposedAction();
          return true;
        }
        break;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        AddDropped(*drop->mimeData());
        // Reports a copy even if a move was offered, so that the source does not delete what was
        // dragged.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Stops the event here; the editor would otherwise handle the drop as well and could
        // insert the text a second time.
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Replaces the last message but keeps listNote_ in front, which ends in a line break when it is
// not empty. The skipped lines thus stay in view while the batch moves on.
void BatchWindow::Tell(const QString& note) {
  note_->setText(listNote_ + note);
}

void BatchWindow::ShowItems() {
  const std::vector<BatchItem>& items = run_->queue().items();
  table_->setRowCount(static_cast<int>(items.size()));
  std::map<Text, int> firstRow;  // of each address
  std::optional<int> runningRow;
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    const BatchItem& item = items[static_cast<std::size_t>(row)];
    // try_emplace leaves an existing entry alone, so `first` is the earliest row with this
    // address. For A, B, A the third row gets 0 and is marked as a repeat of number 1.
    const int first = firstRow.try_emplace(item.address, row).first->second;
    if (item.state == BatchItemState::Running) {
      runningRow = row;
    }
    // Items still waiting or running get empty cells rather than a zero that could pass for a
    // result.
    const bool counted = item.state == BatchItemState::Done || item.state == BatchItemState::Failed;
    QString failures = counted ? QString::number(item.failures) : QString();
    if (item.stopped) {
      failures = QStringLiteral("已停止");
    }
    QString reason = QStringFromGbk(ItemReason(item.failureList));
    if (item.stopped) {
      reason = QStringLiteral("已停止");
    }
    // Its job finds the files of the first one there already.
    if (first != row && reason.isEmpty()) {
      reason = QStringLiteral("与第%1个重复").arg(first + 1);
    }
    for (int column = 0; column < kColumnCount; ++column) {
      QString text;
      switch (kBatchColumns[column].column) {
        case kNumber:
          text = QString::number(row + 1);
          break;
        case kAddress:
          text = QStringFromGbk(item.address);
          break;
        case kState:
          text = StateName(item.state);
          break;
        case kNewFiles:
          text = counted ? QString::number(item.newFiles) : QString();
          break;
        case kFailures:
          text = failures;
          break;
        case kReason:
          text = reason;
          break;
      }
      QTableWidgetItem* cell = table_->item(row, column);
      // New rows start without cells. Existing ones are reused with a new text, and the table owns
      // them all.
      if (!cell) {
        cell = new QTableWidgetItem;
        table_->setItem(row, column, cell);
      }
      cell->setText(text);
    }
  }
  // The table follows the item in progress.
  if (runningRow) {
    table_->scrollToItem(table_->item(*runningRow, 0));
  }
}

// Works everything out anew from the run, so it can be called at any time once run_ exists.
void BatchWindow::Refresh() {
  const BatchQueue& queue = run_->queue();
  ShowItems();
  progress_->setValue(queue.Percent());
  const bool active = run_->Active();
  // Not the same as inactive: after a stop the last job may still be ending, and neither a start
  // nor an edit of the list is allowed until then.
  const bool settled = !active && !run_->JobInFlight();
  const std::size_t failed = queue.FailedAddresses().size();
  const bool anyFailed = failed > 0;
  start_->setEnabled(settled);
  stop_->setEnabled(active);
  retry_->setEnabled(settled && anyFailed);
  // These two only read the queue, so unlike a retry they need not wait for the batch to settle.
  saveFailed_->setEnabled(anyFailed);
  showReasons_->setEnabled(anyFailed);
  list_->setReadOnly(!settled);
  ShowSettingsLine();
  // Sent before the early returns below, so listeners hear of a problem or an empty queue too.
  emit batchChanged();
  if (!run_->problem().empty()) {
    Tell(QStringFromGbk(run_->problem()));
    return;
  }
  // Leaves the note alone, so a message such as the one about a list without addresses is not
  // wiped.
  if (queue.items().empty()) {
    return;
  }
  const std::size_t total = queue.items().size();
  const std::size_t finished = queue.Finished();
  // Finished items include the failed ones: with 4 finished and 1 failed this says 3 done, 1
  // failed.
  const QString summary = QStringLiteral("完成%1个，失败%2个，新下载：%3个文件")
                              .arg(finished - failed)
                              .arg(failed)
                              .arg(queue.NewFiles());
  if (active) {
    // The item in progress is the one after those finished: with 4 of 10 finished it shows 5/10.
    Tell(QStringLiteral("正在下载：%1/%2　").arg(finished + 1).arg(total) + summary);
  } else if (run_->JobInFlight()) {
    Tell(QStringLiteral("已停止，正在结束当前的下载……"));
  } else if (queue.stopped()) {
    Tell(QStringLiteral("已停止，还有%1个未下载。").arg(total - finished) + summary);
  } else {
    std::vector<std::vector<SaveFailure>> failedItems;
    for (const BatchItem& item : queue.items()) {
      if (item.state == BatchItemState::Failed) {
        // A stopped item still counts as one entry, but with an empty list, so failures noted
        // before its stop do not enter the summary.
        failedItems.push_back(item.stopped ? std::vector<SaveFailure>() : item.failureList);
      }
    }
    QString end = QStringLiteral("批量下载结束：") + summary;
    if (!failedItems.empty()) {
      end += QLatin1Char('\n') + QStringFromGbk(BatchFailureSummary(failedItems));
    }
    Tell(end);
  }
}

}  // namespace kelvrane::shell
