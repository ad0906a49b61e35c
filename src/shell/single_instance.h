// Keeps one copy of the program per user: the first copy listens on a local socket named
// from the window title; a later copy asks it to come forward and then ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace kelvrane::shell {

// The socket path for a window title: in the user's runtime folder, or in the temporary
// folder with the user's id in the name.
QString SingleInstanceName(const QString& windowTitle);

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString& windowTitle, QObject* parent = nullptr);

  // True when another copy answers; it has then been asked to show its window.
  bool SignalRunningCopy();
  // Starts answering later copies. False when the socket could not be made.
  bool Listen();

 signals:
  void showRequested();

 private:
  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace kelvrane::shell
