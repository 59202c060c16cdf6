#pragma once
// One running instance per user: a second launch hands its links to the first and exits.

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;

namespace zr::shell {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // Tries to hand `links` to an instance that is already running; true when one took them.
  static bool hand_over(const QStringList& links);

  // Starts listening for later launches; each brings its links (possibly none).
  explicit SingleInstance(std::function<void(const QStringList&)> on_links,
                          QObject* parent = nullptr);
  // Stops listening (before a relaunch, so that the new process does not hand over to this one).
  void stop();

 private:
  QLocalServer* server_;
  std::function<void(const QStringList&)> on_links_;
};

// Links of the application's scheme among the command-line arguments.
QStringList links_in(const QStringList& arguments);

}  // namespace zr::shell
