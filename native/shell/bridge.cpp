#include "shell/bridge.h"

#include <QFile>
#include <QPointer>

#include "core/commands.h"
#include "core/json_line.h"

namespace zr::shell {

using nlohmann::json;

Bridge::Bridge(AppState& state, Platform& platform, Facilities& facilities, QObject* parent)
    : QObject(parent), state_(state), platform_(platform), facilities_(facilities) {}

void Bridge::invoke(int id, const QString& kind, const QString& name, const QString& args) {
  const auto parsed = json::parse(args.toStdString(), nullptr, false);
  if (parsed.is_discarded()) return settle(id, fail("invalid args: not JSON"));
  QPointer<Bridge> self(this);
  auto done = [self, id](Result<json> outcome) {
    // Outcomes may arrive on worker threads; the page hears them on the event loop.
    QMetaObject::invokeMethod(
        self.data(),
        [self, id, outcome = std::move(outcome)] {
          if (self) self->settle(id, outcome);
        },
        Qt::QueuedConnection);
  };
  const std::string command = name.toStdString();
  if (kind == "command") return invoke_command(state_, platform_, command, parsed, done);
  if (kind == "facility" && command == "dialog.open") {
    return facilities_.open_dialog(parsed, done);
  }
  if (kind == "facility" && command == "process.relaunch") return facilities_.relaunch(done);
  settle(id, fail("command " + command + " not found"));
}

void Bridge::settle(int id, const Result<json>& outcome) {
  // Events posted before the outcome reach the page before it, as they would one by one.
  deliver_events();
  Q_EMIT settled(
      id, outcome.ok(),
      QString::fromStdString(to_line(outcome.ok() ? outcome.value() : json(outcome.error()))));
}

void Bridge::post_event(const std::string& name, const json& payload) {
  post_event_text(name, to_line(payload));
}

void Bridge::post_event_text(const std::string& name, const std::string& json) {
  QString qname = QString::fromStdString(name);
  QString text = QString::fromStdString(json);
  bool first;
  {
    std::lock_guard lock(outbox_mutex_);
    first = outbox_.isEmpty();
    outbox_.append(std::move(qname));
    outbox_.append(std::move(text));
  }
  // One delivery is on its way while the outbox holds anything: a burst of host lines or
  // terminal reads crosses the channel as one message instead of one per event.
  if (first)
    QMetaObject::invokeMethod(
        this, [this] { deliver_events(); }, Qt::QueuedConnection);
}

void Bridge::deliver_events() {
  QStringList batch;
  {
    std::lock_guard lock(outbox_mutex_);
    batch.swap(outbox_);
  }
  if (!batch.isEmpty()) Q_EMIT events(batch);
}

QWebEngineScript Bridge::page_script() {
  QString source;
  QFile channel(":/qtwebchannel/qwebchannel.js");
  if (channel.open(QIODevice::ReadOnly)) source = QString::fromUtf8(channel.readAll());
  QFile bridge(":/shell/bridge.js");
  if (bridge.open(QIODevice::ReadOnly)) source += "\n" + QString::fromUtf8(bridge.readAll());

  QWebEngineScript script;
  script.setName("zezodo-bridge");
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace zr::shell
