#pragma once
// The native side of window.__ZEZODO__: commands and facilities in, settled calls and events out,
// over a web channel that only the application's own top-level page reaches.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebEngineScript>

#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zr {
struct AppState;
class Platform;
}  // namespace zr

namespace zr::shell {

// What the page may ask for besides the commands: dialogs and relaunch.
class Facilities {
 public:
  virtual ~Facilities() = default;
  using Done = std::function<void(Result<nlohmann::json>)>;
  virtual void open_dialog(const nlohmann::json& options, Done done) = 0;
  virtual void relaunch(Done done) = 0;
};

class Bridge : public QObject {
  Q_OBJECT
 public:
  Bridge(AppState& state, Platform& platform, Facilities& facilities, QObject* parent = nullptr);

  // From the page: kind "command" (the command table) or "facility"; args is a JSON object text.
  Q_INVOKABLE void invoke(int id, const QString& kind, const QString& name, const QString& args);

  // Sends an event to the page's listeners. Safe from any thread; order is kept, and events
  // posted before the event loop gets to them reach the page together, in one `events` signal.
  void post_event(const std::string& name, const nlohmann::json& payload);
  // The same with the payload already written as one JSON value.
  void post_event_text(const std::string& name, const std::string& json);

  // The script that defines window.__ZEZODO__ in the main page.
  static QWebEngineScript page_script();

 Q_SIGNALS:
  void settled(int id, bool ok, const QString& json);
  // Names and payload texts, alternating: every event posted since the last delivery.
  void events(const QStringList& batch);

 private:
  void settle(int id, const Result<nlohmann::json>& outcome);
  void deliver_events();

  AppState& state_;
  Platform& platform_;
  Facilities& facilities_;
  std::mutex outbox_mutex_;
  QStringList outbox_;
};

}  // namespace zr::shell
