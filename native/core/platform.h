#pragma once
// The one door from the native core to the outside world. The Qt shell implements it with the
// platform's facilities (one file per platform); the tests implement it with recorders.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zr {

class Platform {
 public:
  virtual ~Platform() = default;

  // Sends a native event to every listener of the page. Safe from any thread; events keep the
  // order in which they were emitted.
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;

  // The same with the payload already written as one valid JSON value, which the window passes
  // on as it is (a host line of megabytes is never turned into a tree and back). Platforms that
  // want the value parse it.
  virtual void emit_text(const std::string& event, std::string json) {
    emit(event, nlohmann::json::parse(json));
  }

  // Un-minimises, shows and focuses the main window if it exists. Safe from any thread.
  virtual void bring_forward() = 0;

  // Ends the event loop with an exit code. Safe from any thread.
  virtual void exit(int code) = 0;

  // Sets the main page's zoom factor. Event-loop thread.
  virtual void set_zoom(double factor) = 0;

  // Moves an item to the user's Trash with the file manager's own operation.
  virtual Status trash(const std::filesystem::path& item) = 0;

  // Generic passwords of the keychain service "Zorevo RI"; `std::nullopt` when there is no item.
  virtual Result<std::optional<std::string>> secret_get(const std::string& key) = 0;
  virtual Status secret_set(const std::string& key, const std::string& value) = 0;
  virtual Status secret_delete(const std::string& key) = 0;

  // Shows the item selected in its folder in the file manager.
  virtual Status reveal(const std::filesystem::path& item) = 0;

  // Opens a link with the system's default handler.
  virtual Status open_url(const std::string& url) = 0;

  // Starts an allowed application on an item; succeeds once the launcher has started.
  virtual Status open_with(const std::string& app, const std::filesystem::path& item) = 0;
};

}  // namespace zr
