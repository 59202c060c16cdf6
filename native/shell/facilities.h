#pragma once
// Dialogs and relaunch for the page.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "shell/bridge.h"

namespace zr::shell {

class QtFacilities : public Facilities {
 public:
  // `before_relaunch` lets the application release what a new instance must find free.
  QtFacilities(QWidget* window, std::function<void()> before_relaunch);
  void open_dialog(const nlohmann::json& options, Done done) override;
  void relaunch(Done done) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> before_relaunch_;
  // Taken at start: after an update has replaced the application's folder, the running file's
  // own path names the old folder, which is gone.
  QString executable_;
};

}  // namespace zr::shell
