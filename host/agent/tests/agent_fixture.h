/*
 * Test support for the agent. Helpers read Linux /proc to tell whether a process or a process
 * group still runs, and poll until a condition clears. FakeNative answers only "secret.get" from
 * its map and records every method asked. FakeWorkspace keeps its project, conversation id and
 * settings under a mutex, so the agent's threads and the test can use them together, while its
 * ConversationStore writes real files. ModelUrl sets the model URL environment variable for as
 * long as it lives.
 */
#pragma once
// Test doubles around the agent: an outbox that records every message, native services with an
// in-memory keychain, and a workspace with one project folder and a real conversation store,
// both in a temporary folder.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/module.h"
#include "testing/recording_outbox.h"
#include "testing/temp_dir.h"
#include "workspace/conversations.h"

namespace zhost::agent::testing {

namespace fs = std::filesystem;

using ::zhost::testing::RecordingOutbox;
using ::zr::testing::read_file;
using ::zr::testing::TempDir;
using ::zr::testing::write_file;

// Fields of /proc/PID/stat after the command name: state is [0], process group [2].
inline std::vector<std::string> proc_stat(const std::string& pid) {
  std::string stat = read_file("/proc/" + pid + "/stat");
  std::vector<std::string> fields;
  // The command name sits in parentheses and may itself hold spaces or ")", so the fields start
  // after the last ")".
  auto close = stat.rfind(')');
  // With no ")" found the result is empty, which process_running reads as not running.
  if (close == std::string::npos) return fields;
  std::string field;
  // Skipping ") " and adding a trailing space makes the loop push the last field too. For example,
  // "12 (sh) S 1 12 ..." gives {"S", "1", "12", ...}, so [0] is the state and [2] the group.
  for (char c : stat.substr(close + 2) + " ") {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

// Running, not merely a zombie nobody reaped (a container's first process may never reap).
inline bool process_running(pid_t pid) {
  auto f = proc_stat(std::to_string(pid));
  return !f.empty() && f[0] != "Z";
}

inline bool group_running(pid_t group) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // Only the numeric entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto f = proc_stat(name);
    // Zombies are skipped, so a group whose members have all exited but were not reaped counts as
    // gone.
    if (f.size() > 2 && f[0] != "Z" && f[2] == std::to_string(group)) return true;
  }
  return false;
}

// Waits a few seconds for `check` to turn false.
inline bool becomes_false(const std::function<bool()>& check) {
  // Tries 300 times at 10 ms, about three seconds. check is called once more after the loop, so
  // the answer reflects the latest state.
  for (int i = 0; i < 300 && check(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !check();
}

class FakeNative : public NativeServices {
 public:
  Result<json> call(const std::string& method, const json& params) override {
    std::lock_guard lock(mutex_);
    calls.push_back(method);
    // Any other method fails, which makes an unexpected native request visible in a test.
    if (method != "secret.get") return fail("неизвестный запрос " + method);
    auto it = secrets.find(params.value("key", ""));
    // A missing key answers a null json rather than an error.
    return it == secrets.end() ? json() : json(it->second);
  }
  std::map<std::string, std::string> secrets;
  std::vector<std::string> calls;

 private:
  std::mutex mutex_;
};

class FakeWorkspace : public Workspace {
 public:
  // The project root sits three folders below base, so tests can check that nothing lands in the
  // folders above it. The store lives beside it under data.
  explicit FakeWorkspace(const fs::path& base)
      : root_(base / "home" / "Zezodo" / "site"), store_(base / "data") {
    fs::create_directories(root_);
    project_ = Project{"p1", "site", root_};
  }
  std::optional<Project> current_project() const override {
    std::lock_guard lock(mutex_);
    return project_;
  }
  std::string current_conversation() const override {
    std::lock_guard lock(mutex_);
    return sid_;
  }
  Result<Project> ensure_project(const std::string&) override {
    std::lock_guard lock(mutex_);
    // Brings back the same project after forget_project.
    if (!project_) project_ = Project{"p1", "site", root_};
    return *project_;
  }
  ConversationStore& conversations() override { return store_; }
  void conversation_touched(const std::string&, const std::string&) override {}
  json settings() const override {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  // Hands the attachments over and leaves an empty array, so the next task gets none.
  json take_attachments() override { return std::exchange(attachments, json::array()); }
  void save_version(const std::string& project_id, const std::string& caption,
                    const std::string& author) override {
    std::lock_guard lock(mutex_);
    // Versions are recorded as "project|caption|author" strings for tests to compare.
    versions.push_back(project_id + "|" + caption + "|" + author);
  }

  void set_permission(const std::string& mode) {
    std::lock_guard lock(mutex_);
    settings_["permissionMode"] = mode;
  }
  void set_setting(const std::string& key, const json& value) {
    std::lock_guard lock(mutex_);
    settings_[key] = value;
  }
  void set_conversation(const std::string& sid) {
    std::lock_guard lock(mutex_);
    sid_ = sid;
  }
  void forget_project() {
    std::lock_guard lock(mutex_);
    project_.reset();
  }
  const fs::path& root() const { return root_; }
  // Reads the stored entries of conversation sid in project p1, or an empty array when the store
  // reports a failure.
  json entries(const std::string& sid = "c1") {
    auto e = store_.entries("p1", sid);
    return e.ok() ? e.value() : json::array();
  }
  std::vector<std::string> versions;
  json attachments = json::array();

 private:
  fs::path root_;
  ConversationStore store_;
  mutable std::mutex mutex_;
  std::optional<Project> project_;
  std::string sid_ = "c1";
  json settings_ = {{"permissionMode", "default"}};
};

// Points the agent at a model server for the life of a test.
class ModelUrl {
 public:
  // The last argument 1 overwrites any value already set.
  explicit ModelUrl(const std::string& url) { ::setenv("ZEZODO_MODEL_URL", url.c_str(), 1); }
  ~ModelUrl() { ::unsetenv("ZEZODO_MODEL_URL"); }
};

}  // namespace zhost::agent::testing
