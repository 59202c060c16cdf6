#pragma once
// The preview pane's PDF export and screenshot: the page on screen is rendered again by a
// headless browser from the project's own preview server. The PDF is saved in the project
// folder; the screenshot in its `exports` folder and attached to the message being written.

#include <filesystem>
#include <functional>
#include <optional>

#include "base/module.h"
#include "base/worker.h"
#include "preview/headless_browser.h"

namespace zhost {

class PageExportModule : public Module {
 public:
  using CurrentProject = std::function<std::optional<Project>()>;
  using Attach = std::function<void(const std::filesystem::path&)>;

  PageExportModule(Outbox& out, CurrentProject project, Attach attach, BrowserSettings browser);
  Handlers handlers() override;
  void shutdown() override;

 private:
  void export_pdf(const std::string& origin, const std::optional<std::string>& path);
  void screenshot(const std::string& origin, const std::optional<std::string>& path,
                  const ShotSize& size);

  Outbox& out_;
  CurrentProject project_;
  Attach attach_;
  HeadlessBrowser browser_;
  // A PDF may take a minute; a screenshot does not wait behind it.
  Worker pdf_worker_{"PDF"};
  Worker shot_worker_{"снимок"};
};

}  // namespace zhost
