/*
 * Keeps what a Platform is handed in memory under one mutex. Emitted events go into a list whose
 * growth wakes waiting threads, while the other calls are logged as text lines and answered with
 * success, or with no secret for secret_get. Tests read snapshots through events() and calls(),
 * and block in wait_for_events until enough events have arrived.
 */
#pragma once
// A Platform for tests: records events and calls, and answers with configurable outcomes.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace zr::testing {

struct Emitted {
  std::string event;
  nlohmann::json payload;
  std::optional<std::string> text;  // the payload as it was handed over, when as text
};

class RecordingPlatform : public Platform {
 public:
  void emit(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({event, payload, std::nullopt});
    // Wakes wait_for_events; only the two emit paths notify, so calls logged by record() never end
    // a wait.
    changed_.notify_all();
  }
  void emit_text(const std::string& event, std::string json) override {
    // Parsed before locking, so a payload that fails to parse throws and records no event.
    auto payload = nlohmann::json::parse(json);
    std::lock_guard lock(mutex_);
    events_.push_back({event, std::move(payload), std::move(json)});
    changed_.notify_all();
  }
  void bring_forward() override { record("bring_forward"); }
  void exit(int code) override { record("exit " + std::to_string(code)); }
  void set_zoom(double factor) override { zooms.push_back(factor); }
  Status trash(const std::filesystem::path& item) override {
    record("trash " + item.string());
    return {};
  }
  Result<std::optional<std::string>> secret_get(const std::string& key) override {
    record("secret_get " + key);
    // An empty optional means the key holds no secret.
    return std::optional<std::string>();
  }
  Status secret_set(const std::string& key, const std::string&) override {
    record("secret_set " + key);
    return {};
  }
  Status secret_delete(const std::string& key) override {
    record("secret_delete " + key);
    return {};
  }
  Status reveal(const std::filesystem::path& item) override {
    record("reveal " + item.string());
    return {};
  }
  Status open_url(const std::string& url) override {
    record("open_url " + url);
    return {};
  }
  Status open_with(const std::string& app, const std::filesystem::path& item) override {
    record("open_with " + app + " " + item.string());
    return {};
  }

  // Returns a copy taken under the lock, so a caller can iterate it while other threads keep
  // emitting.
  std::vector<Emitted> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Waits until at least `count` events have been emitted.
  bool wait_for_events(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    // The predicate is checked first, so events that came before the wait count; the result is
    // false when the limit passes short of `count`.
    return changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
  }

  std::vector<double> zooms;

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Emitted> events_;
  std::vector<std::string> calls_;
};

}  // namespace zr::testing
