// Keeps one copy of the program per user. On Linux the first copy listens on a local socket
// named from the window title and a later copy asks it to come forward. On Windows the first
// copy holds a named event and keeps its window handle in the registry value "temp", and a
// later copy restores that window itself.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

namespace kelvrane::shell {

// The guard's name for a window title. Linux: the socket path in the user's runtime folder when
// only the user may enter it, else in a folder of the program's, made so, in the user's cache
// folder; empty when neither is private (there is no guard then). Windows: the event's name, the
// title in the session's own name space ("Local\" + title).
QString SingleInstanceName(const QString& windowTitle);

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString& windowTitle, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when another copy runs; its window has then been asked to come forward.
  bool SignalRunningCopy();
  // Makes this copy the one that later copies find; `window` is the window they bring forward.
  // False when the guard could not be set up.
  bool Listen(QWidget& window);

 signals:
  // A later copy asked for the window (Linux; on Windows the later copy restores it itself).
  void showRequested();

 private:
  struct Guard;  // the platform's handles
  QString name_;
  std::unique_ptr<Guard> guard_;
};

}  // namespace kelvrane::shell
