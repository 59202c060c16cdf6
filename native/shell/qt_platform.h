/*
 * QtPlatform keeps guarded pointers to the bridge, window and view that attach sets. When one of
 * those objects is destroyed, its pointer becomes null, and calls that use it do nothing instead
 * of touching a destroyed object.
 */
#pragma once
// The native core's door to the outside world, implemented with Qt and the system services.

#include <QPointer>
#include <QWidget>

#include "core/platform.h"

class QWebEngineView;

namespace zr::shell {

class Bridge;

class QtPlatform : public Platform {
 public:
  void attach(Bridge* bridge, QWidget* window, QWebEngineView* view);

  void emit(const std::string& event, const nlohmann::json& payload) override;
  void emit_text(const std::string& event, std::string json) override;
  void bring_forward() override;
  void exit(int code) override;
  void set_zoom(double factor) override;
  Status trash(const std::filesystem::path& item) override;
  Result<std::optional<std::string>> secret_get(const std::string& key) override;
  Status secret_set(const std::string& key, const std::string& value) override;
  Status secret_delete(const std::string& key) override;
  Status reveal(const std::filesystem::path& item) override;
  Status open_url(const std::string& url) override;
  Status open_with(const std::string& app, const std::filesystem::path& item) override;

 private:
  // Null until attach runs.
  QPointer<Bridge> bridge_;
  QPointer<QWidget> window_;
  QPointer<QWebEngineView> view_;
};

}  // namespace zr::shell
