/*
 * Tests PageExportModule, which runs a browser to turn a preview page into a PDF in the project
 * folder and a screenshot attached to the chat. Requests go in through handle, and results arrive
 * later on the outbox, so each test waits for them through Recorder. LocalSite serves a page on
 * 127.0.0.1. Shell scripts stand in for the browser to check its arguments, its failures and
 * time-outs.
 */
#include "preview/page_export.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/atomic_file.h"
#include "testing/recording_outbox.h"
#include "testing/temp_home.h"
#include "workspace/preview_address.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

// The export waits on a real headless browser: its own limit rather than the usual one.
class Recorder : public testing::RecordingOutbox {
 public:
  // The `nth` message of `type`; null when it did not come within the browser's own limit.
  json wait_for(const std::string& type, int nth = 1) {
    // Waits up to 90 s for the nth message whose type matches.
    return wait_nth([&](const json& m) { return m.value("type", "") == type; }, nth, 0,
                    std::chrono::seconds(90));
  }
  std::vector<std::string> types() {
    std::vector<std::string> out;
    for (const auto& m : all()) out.push_back(m["type"]);
    return out;
  }
  // The first message of `type`, or null.
  json first(const std::string& type) {
    // of_type here is the outbox's own list of the messages it was sent with that type.
    auto sent = of_type(type);
    return sent.empty() ? json() : sent.front();
  }
};

// A page of three printed pages, served on 127.0.0.1 like a project's preview.
class LocalSite {
 public:
  LocalSite() {
    // Each of the first two sections ends with break-after:page, so the page prints as three
    // pages, which the first test checks.
    server_.Get("/deck.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<!doctype html><html><body style='margin:0;background:#0b0;'>"
          "<section style='break-after:page'>Слайд 1</section>"
          "<section style='break-after:page'>Слайд 2</section><section>Слайд 3</section>"
          "</body></html>",
          "text/html; charset=utf-8");
    });
    // Binding to any free port on the loopback address before listening makes origin() known at
    // once. The loop below waits until the server is running.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~LocalSite() {
    // stop makes listen_after_bind return, so the thread can be joined.
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The PNG's width and height from its header chunk.
std::pair<int, int> png_size(const std::string& png) {
  // The casts to unsigned char keep bytes above 127 from sign-extending into the shifted result.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length, then its type at
  // offset 12. Width and height follow as big-endian 32-bit numbers at 16 and 20. Anything
  // shorter, or without IHDR there, gives {0, 0}.
  if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  return {be32(16), be32(20)};
}

class PageExportTest : public ::testing::Test {
 protected:
  // The module gets the outbox, a getter for the current project and a callback for attaching a
  // file. The callback appends to attached_ under mutex_, and attached() returns a copy taken
  // under the same lock.
  void start(BrowserSettings browser) {
    module_ = std::make_unique<PageExportModule>(
        out_, [this] { return project_; },
        [this](const fs::path& p) {
          std::lock_guard lock(mutex_);
          attached_.push_back(p);
        },
        std::move(browser));
  }
  std::vector<fs::path> attached() {
    std::lock_guard lock(mutex_);
    return attached_;
  }

  TempHome home_;
  // The project's root is a folder inside the temporary home. Tests that need no project pass an
  // empty optional instead.
  std::optional<Project> project_ = Project{"p1", "Сайт", home_.home() / "Сайт"};
  Recorder out_;
  std::mutex mutex_;
  std::vector<fs::path> attached_;
  std::unique_ptr<PageExportModule> module_;
};

TEST_F(PageExportTest, ThePageOnScreenBecomesAPdfInTheProjectAndAPictureInTheChat) {
  LocalSite site;
  start({default_browser()});
  ASSERT_TRUE(module_->handle(
      {{"type", "shell.exportPdf"}, {"origin", site.origin()}, {"path", "/deck.html"}}));
  // The screenshot's origin carries its own path and query, and its width is fractional. The saved
  // PNG is still expected to be 390 by 700.
  ASSERT_TRUE(module_->handle({{"type", "shell.screenshot"},
                               {"origin", site.origin() + "/other?x=1"},
                               {"path", "/deck.html"},
                               {"scrollX", 0},
                               {"scrollY", 0},
                               {"width", 390.4},
                               {"height", 700},
                               {"mobile", true}}));

  json done = out_.wait_for("shell.pdfDone");
  ASSERT_TRUE(done.is_object()) << out_.first("shell.pdfError");
  const fs::path pdf = done["abs"].get<std::string>();
  EXPECT_EQ(pdf.parent_path(), project_->root);
  EXPECT_EQ(done["name"], pdf.filename().string());
  // The file name begins with "deck", taken from /deck.html. The same file is reported in both
  // name and abs.
  EXPECT_TRUE(done["name"].get<std::string>().starts_with("deck 2")) << done;
  EXPECT_EQ(done["pages"], 3);
  const std::string bytes = zr::testing::read_file(pdf);
  EXPECT_TRUE(bytes.starts_with("%PDF-"));
  // A PDF of three pages is well over a thousand bytes, and the reported size must equal what is
  // on disk.
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_EQ(done["size"], bytes.size());

  ASSERT_TRUE(out_.wait_for("shell.shotDone").is_object());
  EXPECT_TRUE(out_.first("error").is_null()) << out_.first("error");
  ASSERT_EQ(attached().size(), 1u);
  const fs::path shot = attached()[0];
  EXPECT_EQ(shot.parent_path(), project_->root / "exports");
  const std::string png = zr::testing::read_file(shot);
  EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(png_size(png), (std::pair<int, int>{390, 700}));

  // The busy look went on when the export was taken and off before the notice.
  std::vector<std::string> pdf_steps;
  // Only busy and done messages are kept, in order, to show busy was switched off before the done
  // notice.
  for (const auto& m : out_.all())
    if (m["type"] == "shell.pdfBusy") pdf_steps.push_back(m["on"] ? "on" : "off");
    else if (m["type"] == "shell.pdfDone") pdf_steps.push_back("done");
  EXPECT_EQ(pdf_steps, (std::vector<std::string>{"on", "off", "done"}));

  // A second export of the same page keeps the first file.
  ASSERT_TRUE(
      module_->handle({{"type", "shell.exportPdf"}, {"origin", site.origin() + "/deck.html"}}));
  // The second request puts the page path inside the origin and sends no path. A second PDF
  // appears next to the first, and the first file's bytes are unchanged.
  ASSERT_TRUE(out_.wait_for("shell.pdfDone", 2).is_object());
  int pdfs = 0;
  for (const auto& e : fs::directory_iterator(project_->root))
    pdfs += e.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 2);
  EXPECT_EQ(zr::testing::read_file(pdf), bytes);
}

// The browser runs with a profile of its own that asks no keyring for anything: a screenshot
// never brings up a password prompt.
TEST_F(PageExportTest, TheBrowserKeepsAwayFromTheKeyring) {
  LocalSite site;
  const fs::path browser = home_.outside() / "chromium";
  const fs::path args = home_.outside() / "args.txt";
  // The fake browser writes each argument on its own line to args.txt. For --print-to-pdf= it
  // writes a minimal PDF header to the given file, so the export succeeds.
  zr::testing::write_file(browser,
                          "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + args.string() +
                              "\nfor a in \"$@\"; do case \"$a\" in --print-to-pdf=*) "
                              "printf '%%PDF-1.4' > \"${a#--print-to-pdf=}\";; esac; done\n");
  ::chmod(browser.c_str(), 0755);
  start({browser});
  ASSERT_TRUE(module_->handle({{"type", "shell.exportPdf"}, {"origin", site.origin()}}));
  ASSERT_TRUE(out_.wait_for("shell.pdfDone").is_object());
  auto text = read_file(args);
  ASSERT_TRUE(text.ok());
  std::vector<std::string> lines;
  std::istringstream in(text.value());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const char* flag : {"--password-store=basic", "--use-mock-keychain", "--headless"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), flag), lines.end()) << flag;
  const auto profile = std::find_if(lines.begin(), lines.end(), [](const std::string& a) {
    return a.starts_with("--user-data-dir=");
  });
  ASSERT_NE(profile, lines.end());
  // 16 is the length of --user-data-dir=, so folder is the path after the equals sign.
  const fs::path folder = profile->substr(16);
  EXPECT_EQ(folder.filename(), "profile");
  // The profile's parent folder must already be gone by the time pdfDone arrives.
  EXPECT_FALSE(fs::exists(folder.parent_path())) << "the profile goes with the run";
}

// Each way an export cannot be made ends the busy look with a text saying why.
TEST_F(PageExportTest, FailuresEndTheBusyLookWithTheirReason) {
  LocalSite site;
  const fs::path scripts = home_.outside();
  // Writes an executable sh script into the folder outside the home and returns its path. The hang
  // script starts a background sleep, records its pid, then sleeps itself, so a time-out has two
  // processes to end.
  auto script = [&](const std::string& name, const std::string& body) {
    zr::testing::write_file(scripts / name, "#!/bin/sh\n" + body);
    ::chmod((scripts / name).c_str(), 0755);
    return scripts / name;
  };
  // Leaves a helper behind that must die with the browser's process group.
  const fs::path hanging = script(
      "hang", "sleep 300 & echo $! > " + (scripts / "helper.pid").string() + "\nsleep 300\n");
  const fs::path failing = script("fail", "exit 3\n");
  const fs::path silent = script("silent", "exit 0\n");

  struct Case {
    const char* name;
    fs::path browser;
    std::string origin;
    bool with_project;
    std::string text;  // the reason after the prefix
  };
  // Each case gives the same reason to both the PDF and the screenshot, each behind its own
  // prefix. The time-out text says 1 s because every module below gets a 1000 ms limit.
  const Case cases[] = {
      {"foreign address", hanging, "http://example.com", true, kNotLocalPreview},
      {"no browser", scripts / "missing" / "chromium", site.origin(), true,
       "не найден браузер Chromium (" + (scripts / "missing" / "chromium").string() +
           "), без него PDF и снимки не делаются"},
      {"time-out", hanging, site.origin(), true,
       "страница не отрисовалась за 1 с, браузер остановлен"},
      {"browser fails", failing, site.origin(), true,
       "браузер не смог отрисовать страницу (код 3)"},
      {"browser writes nothing", silent, site.origin(), true, "браузер не сохранил страницу"},
      {"no project", silent, site.origin(), false, "нет открытого проекта, некуда сохранить файл"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder out;
    std::optional<Project> project;
    // Without a project, the getter returns an empty optional.
    if (c.with_project) project = project_;
    std::vector<fs::path> attached;
    PageExportModule module(
        out, [&] { return project; }, [&](const fs::path& p) { attached.push_back(p); },
        {c.browser, std::chrono::milliseconds(1000)});
    ASSERT_TRUE(module.handle({{"type", "shell.exportPdf"}, {"origin", c.origin}}));
    ASSERT_TRUE(module.handle({{"type", "shell.screenshot"},
                               {"origin", c.origin},
                               {"width", 800},
                               {"height", 600},
                               {"mobile", false}}));
    json error = out.wait_for("shell.pdfError");
    ASSERT_TRUE(error.is_object());
    EXPECT_EQ(error["text"], "PDF не сохранён: " + c.text);
    ASSERT_TRUE(out.wait_for("shell.shotDone").is_object());
    EXPECT_EQ(out.first("error")["text"], "Снимок не сделан: " + c.text);
    std::vector<std::string> types = out.types();
    // Whatever the failure, there are exactly two busy messages, and the very first message of all
    // turns busy on.
    EXPECT_EQ(std::count(types.begin(), types.end(), "shell.pdfBusy"), 2);
    EXPECT_EQ(out.all().front()["on"], true);
    EXPECT_TRUE(attached.empty());
    // A failed export or screenshot leaves no exports folder in the project.
    EXPECT_FALSE(fs::exists(project_->root / "exports"));
  }
  // The helper the hanging browser started went with it.
  auto pid_text = read_file(scripts / "helper.pid");
  ASSERT_TRUE(pid_text.ok());
  const pid_t helper = std::stoi(pid_text.value());
  bool gone = false;
  // Polls for up to 5 s, 50 tries 100 ms apart. kill with signal 0 only checks whether the process
  // still exists.
  for (int i = 0; i < 50 && !gone; ++i) {
    gone = ::kill(helper, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(gone) << "helper " << helper << " still runs";
}

TEST_F(PageExportTest, APreviewThatDoesNotAnswerIsNotExported) {
  int port;
  {
    LocalSite closed;
    // The server is stopped at the end of this block, so its port is no longer served and nothing
    // answers there.
    port = std::stoi(closed.origin().substr(closed.origin().rfind(':') + 1));
  }
  start({default_browser()});
  ASSERT_TRUE(module_->handle(
      {{"type", "shell.exportPdf"}, {"origin", "http://127.0.0.1:" + std::to_string(port)}}));
  json error = out_.wait_for("shell.pdfError");
  ASSERT_TRUE(error.is_object());
  EXPECT_TRUE(
      error["text"].get<std::string>().starts_with("PDF не сохранён: предпросмотр не отвечает ("))
      << error;
  // No PDF is produced when the preview does not answer.
  EXPECT_TRUE(out_.first("shell.pdfDone").is_null());
}

}  // namespace
}  // namespace zhost
