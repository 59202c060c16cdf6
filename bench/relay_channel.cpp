// Host lines into a page listener through the real reader and bridge, against a bare web
// channel in the same engine: a plain object emitting each line as one signal, which the page
// parses once. Prints one JSON object per case; bench/relay.bench.mjs runs it and reports.
// Run: build/bin/zr_bench_relay [small_lines=100000] [large_lines=40]
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "core/app_state.h"
#include "core/host.h"
#include "shell/bridge.h"
#include "shell/page_scheme.h"

namespace {

using namespace zr;

// Its only signal carries one JSON line to the bare page over the web channel; the moc output
// included at the end supplies the signal.
class Bare : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void line(const QString& json);
};

// Sends host events into the bridge in both forms, parsed and text. `bridge` must be set before
// any event is emitted; `main` sets it right after building the bridge.
class BridgePlatform : public bench::QuietPlatform {
 public:
  shell::Bridge* bridge = nullptr;
  void emit(const std::string& event, const nlohmann::json& payload) override {
    bridge->post_event(event, payload);
  }
  void emit_text(const std::string& event, std::string json) override {
    bridge->post_event_text(event, json);
  }
};

// Both facilities fail at once, so nothing in the run waits on a dialog or a relaunch.
class NoFacilities : public shell::Facilities {
 public:
  void open_dialog(const nlohmann::json&, Done done) override { done(fail("нет")); }
  void relaunch(Done done) override { done(fail("нет")); }
};

// Blocks on a nested event loop until the page returns the script's result.
QVariant run_js(QWebEngineView& view, const QString& script) {
  QVariant out;
  QEventLoop loop;
  view.page()->runJavaScript(script, [&](const QVariant& v) {
    out = v;
    loop.quit();
  });
  loop.exec();
  return out;
}

// Polls every 2 ms with no time limit. It runs the event loop between polls, so queued signals and
// the page's work go on while it waits.
void wait_for(QWebEngineView& view, const QString& condition) {
  while (!run_js(view, condition).toBool()) {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// The text grows by whole pieces until it reaches `text_bytes`. The piece is 20 bytes in UTF-8, so
// 40 bytes gives two pieces, and 1 << 20 gives 52429 pieces, or 1048580 bytes.
std::vector<std::string> make_lines(int count, size_t text_bytes) {
  std::string text;
  const std::string piece = "слово word 123 ";
  while (text.size() < text_bytes) text += piece;
  std::vector<std::string> lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    lines.push_back(R"({"n":)" + std::to_string(i) + R"(,"text":")" + text + R"(","type":"line"})");
  }
  return lines;
}

// Seconds from the first line until the page has counted them all.
double bare_run(QWebEngineView& view, Bare& bare, const std::vector<std::string>& lines) {
  // Resets the page's counter before the clock starts.
  run_js(view, "window.got = 0");
  QElapsedTimer clock;
  clock.start();
  // Queued invocations from another thread make `bare` emit each line on its own thread's event
  // loop, which `wait_for` keeps turning. Each lambda holds its own `QString` copy of the line.
  std::thread feeder([&] {
    for (const auto& line : lines) {
      QMetaObject::invokeMethod(
          &bare, [&bare, text = QString::fromStdString(line)] { Q_EMIT bare.line(text); },
          Qt::QueuedConnection);
    }
  });
  wait_for(view, QString("window.got === %1").arg(lines.size()));
  feeder.join();
  return clock.nsecsElapsed() / 1e9;
}

// Lines and their newlines go into a pipe; `read_host_output` reads them through the platform and
// bridge into the page. Its last callback ignores whatever it is given.
double relay_run(QWebEngineView& view, Platform& platform, const std::vector<std::string>& lines) {
  run_js(view, "window.got = 0");
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  CloseGuard guard;
  QElapsedTimer clock;
  clock.start();
  std::thread reader([&] { read_host_output(fds[0], guard, platform, [](nlohmann::json) {}); });
  std::thread writer([&] {
    for (const auto& line : lines) {
      const std::string data = line + "\n";
      for (size_t done = 0; done < data.size();) {
        // Short writes are continued from `done`; a failed or zero-byte write aborts the
        // benchmark.
        const ssize_t n = ::write(fds[1], data.data() + done, data.size() - done);
        if (n <= 0) std::abort();
        done += size_t(n);
      }
    }
    ::close(fds[1]);
  });
  wait_for(view, QString("window.got === %1").arg(lines.size()));
  // The writer closes its end of the pipe, which lets the reader reach end of file, so
  // `reader.join` can return.
  writer.join();
  reader.join();
  return clock.nsecsElapsed() / 1e9;
}

// Injected at document creation into the main world, so `QWebChannel` is defined before the bare
// page's own script runs.
QWebEngineScript script(const QString& name, const QString& source) {
  QWebEngineScript s;
  s.setName(name);
  s.setSourceCode(source);
  s.setInjectionPoint(QWebEngineScript::DocumentCreation);
  s.setWorldId(QWebEngineScript::MainWorld);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int small_lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int large_lines = argc > 2 ? std::atoi(argv[2]) : 40;
  // Called before `QApplication` is constructed, since Qt WebEngine needs custom schemes
  // registered by then.
  shell::register_page_scheme();
  QApplication app(argc, argv);

  // The pages live in a temporary folder that is removed when `main` returns.
  QTemporaryDir pages;
  const auto write_page = [&](const char* name, const char* body) {
    QFile file(QDir(pages.path()).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(QByteArray("<!doctype html><meta charset=utf-8><script>") + body + "</script>");
  };
  // Counts only host events whose payload type is "line". `ready` is set once `listen` resolves,
  // so no line is sent before the page listens.
  write_page("relay.html", R"(window.got = 0;
    window.__ZEZODO__.listen('host', (e) => { if (e.payload.type === 'line') window.got += 1; })
      .then(() => { window.ready = true; });)");
  // Parses each message once, as the relay side's own parsing would.
  write_page("bare.html", R"(window.got = 0;
    new QWebChannel(qt.webChannelTransport, (channel) => {
      channel.objects.bare.line.connect((json) => {
        if (JSON.parse(json).type === 'line') window.got += 1;
      });
      window.ready = true;
    });)");

  // The profile is owned by the app, and the scheme handler serves the pages from the temporary
  // folder.
  auto* profile = new QWebEngineProfile(&app);
  profile->installUrlSchemeHandler("zorevo", new shell::PageSchemeHandler(pages.path(), profile));

  AppState state;
  BridgePlatform platform;
  NoFacilities facilities;
  shell::Bridge bridge(state, platform, facilities);
  // Set before any page loads, so no event reaches a null bridge.
  platform.bridge = &bridge;
  QWebEngineView relay_view;
  relay_view.setPage(new QWebEnginePage(profile, &relay_view));
  auto* relay_channel = new QWebChannel(relay_view.page());
  relay_channel->registerObject("bridge", &bridge);
  relay_view.page()->setWebChannel(relay_channel);
  // The relay page relies on the bridge's own script to get `window.__ZEZODO__`.
  relay_view.page()->scripts().insert(shell::Bridge::page_script());

  Bare bare;
  QWebEngineView bare_view;
  bare_view.setPage(new QWebEnginePage(profile, &bare_view));
  auto* bare_channel = new QWebChannel(bare_view.page());
  bare_channel->registerObject("bare", &bare);
  bare_view.page()->setWebChannel(bare_channel);
  // The bare page gets the channel's client script from Qt's resources, since it has no bridge
  // script.
  QFile channel_js(":/qtwebchannel/qwebchannel.js");
  if (!channel_js.open(QIODevice::ReadOnly)) std::abort();
  bare_view.page()->scripts().insert(script("channel", QString::fromUtf8(channel_js.readAll())));

  relay_view.load(QUrl("zorevo://app/relay.html"));
  bare_view.load(QUrl("zorevo://app/bare.html"));
  relay_view.show();
  bare_view.show();
  // Both pages must report ready before any timing starts.
  wait_for(relay_view, "window.ready === true");
  wait_for(bare_view, "window.ready === true");

  struct Case {
    const char* name;
    int count;
    size_t bytes;
  };
  // Small lines carry 40 bytes of text each, large ones about 1 MiB.
  for (const Case& c : {Case{"small", small_lines, 40}, Case{"large", large_lines, 1 << 20}}) {
    const auto lines = make_lines(c.count, c.bytes);
    size_t total = 0;
    // One more byte per line for the newline that `relay_run` writes.
    for (const auto& line : lines) total += line.size() + 1;
    // Each side twice, interleaved, the better run of each kept: the machine is shared.
    double bare_s = 1e9, relay_s = 1e9;
    for (int round = 0; round < 2; ++round) {
      bare_s = std::min(bare_s, bare_run(bare_view, bare, lines));
      relay_s = std::min(relay_s, relay_run(relay_view, platform, lines));
    }
    std::printf(R"({"case":"%s","lines":%d,"bytes":%zu,"bareSeconds":%.4f,"relaySeconds":%.4f})"
                "\n",
                c.name, c.count, total, bare_s, relay_s);
    // Flushed so the runner reading stdout gets each object as soon as it is printed.
    std::fflush(stdout);
  }
  return 0;
}

#include "relay_channel.moc"
