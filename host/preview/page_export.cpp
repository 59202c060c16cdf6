/*
 * Turns the window's PDF and screenshot requests into jobs on two workers, so the handlers return
 * at once. Each job checks that a project is open and that the preview server answers. It then has
 * the headless browser render the page, checks the returned file's signature and saves it under a
 * dated name. Every failure is logged and reported to the window, which also ends the window's
 * busy or waiting state. A saved screenshot is then passed to the attach callback.
 */
#include "preview/page_export.h"

#include <algorithm>

#include "base/fields.h"
#include "base/log.h"
#include "base/notice.h"
#include "workspace/export_files.h"
#include "workspace/preview_address.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// How long preview_answers may try to reach the preview server before the export gives up.
constexpr std::chrono::milliseconds kConnectLimit{3000};

// The page path of a message, or none when it is absent, not a string or empty; an empty path is
// treated like no path.
std::optional<std::string> path_of(const json& m) {
  auto it = m.find("path");
  if (it == m.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// The address to render, once it is known to be a preview server of this machine that runs.
Result<PageAddress> reachable_page(const std::string& origin,
                                   const std::optional<std::string>& path) {
  auto address = preview_page_address(origin, path);
  if (!address.ok()) return address;
  // A server that does not answer fails here within kConnectLimit, before the browser is asked for
  // the page.
  Status answers = preview_answers(address.value(), kConnectLimit);
  if (!answers.ok()) return fail("предпросмотр не отвечает (" + answers.error() + ")");
  return address;
}

std::string url_path(const std::string& url) {
  const std::size_t slash = url.find('/', url.find("//") + 2);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace

PageExportModule::PageExportModule(Outbox& out, CurrentProject project, Attach attach,
                                   BrowserSettings browser)
    : out_(out),
      project_(std::move(project)),
      attach_(std::move(attach)),
      browser_(std::move(browser)) {}

Handlers PageExportModule::handlers() {
  return {
      {"shell.exportPdf",
       [this](const json& m) {
         // Busy is sent before the job is queued, so the window shows it even while an earlier PDF
         // still runs. export_pdf clears it on every path, success or failure.
         out_.send({{"type", "shell.pdfBusy"}, {"on", true}});
         // Fields are captured by value, so the job does not refer to the message.
         pdf_worker_.post([this, origin = text_field(m, "origin"), path = path_of(m)] {
           export_pdf(origin, path);
         });
       }},
      {"shell.screenshot",
       [this](const json& m) {
         // The raw width and height go to usable_shot_size; the mobile flag counts only when it is
         // true.
         ShotSize size = usable_shot_size(number_field(m, "width"), number_field(m, "height"),
                                          m.value("mobile", false) == true);
         shot_worker_.post([this, origin = text_field(m, "origin"), path = path_of(m), size] {
           screenshot(origin, path, size);
         });
       }},
  };
}

void PageExportModule::export_pdf(const std::string& origin,
                                  const std::optional<std::string>& path) {
  // Every failure logs, clears the busy state and shows its reason, so the window is never left
  // busy.
  auto fail = [&](const std::string& why) {
    log_line("PDF не сохранён: " + why);
    out_.send({{"type", "shell.pdfBusy"}, {"on", false}});
    out_.send({{"type", "shell.pdfError"}, {"text", "PDF не сохранён: " + why}});
  };
  auto project = project_();
  if (!project) return fail("нет открытого проекта, некуда сохранить файл");
  auto page = reachable_page(origin, path);
  if (!page.ok()) return fail(page.error());
  auto pdf = browser_.pdf(page.value().url);
  if (!pdf.ok()) return fail(pdf.error());
  // A result that does not start with the "%PDF-" header is refused rather than saved as a PDF.
  if (pdf.value().rfind("%PDF-", 0) != 0) return fail("браузер вернул не PDF");
  // The file goes to the project's top folder, named from the page path and project name plus the
  // current time. The reply reports the path that save_new_file returns.
  const std::string name = dated_name(page_stem(url_path(page.value().url), project->name), "pdf",
                                      std::chrono::system_clock::now());
  auto saved = save_new_file(project->root, name, pdf.value());
  if (!saved.ok()) return fail(saved.error());
  out_.send({{"type", "shell.pdfBusy"}, {"on", false}});
  out_.send({{"type", "shell.pdfDone"},
             {"name", saved.value().filename().string()},
             {"pages", std::max(1, pdf_page_count(pdf.value()))},
             {"size", pdf.value().size()},
             {"abs", saved.value().string()}});
}

void PageExportModule::screenshot(const std::string& origin, const std::optional<std::string>& path,
                                  const ShotSize& size) {
  // Unlike the PDF path, a failure here is shown as a notice, and shotDone is still sent so the
  // window stops waiting.
  auto fail = [&](const std::string& why) {
    log_line("снимок не сделан: " + why);
    notice_error(out_, "Снимок не сделан: " + why);
    out_.send({{"type", "shell.shotDone"}});
  };
  auto project = project_();
  if (!project) return fail("нет открытого проекта, некуда сохранить файл");
  auto page = reachable_page(origin, path);
  if (!page.ok()) return fail(page.error());
  auto png = browser_.png(page.value().url, size);
  if (!png.ok()) return fail(png.error());
  // The data must begin with the eight-byte PNG file signature.
  if (png.value().rfind("\x89PNG\r\n\x1a\n", 0) != 0) return fail("браузер вернул не PNG");
  auto saved =
      save_new_file(project->root / kExportsFolder,
                    dated_name("снимок", "png", std::chrono::system_clock::now()), png.value());
  if (!saved.ok()) return fail(saved.error());
  // The screenshot is attached only once it is saved; shotDone follows on both success and
  // failure.
  attach_(saved.value());
  out_.send({{"type", "shell.shotDone"}});
}

// Only the headless browser is stopped here.
void PageExportModule::shutdown() { browser_.stop(); }

}  // namespace zhost
