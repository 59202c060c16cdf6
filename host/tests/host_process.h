#pragma once
// The real zezodo-host as a child process, driven the way the application drives it: lines in
// on standard input, lines out on standard output. Service requests (`rpc`) are answered like
// the application would, with an in-memory keychain and a recorded Trash.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace zhost::test {

using nlohmann::json;

class HostProcess {
 public:
  // `home` becomes HOME; the data folder is the default one inside it.
  explicit HostProcess(const std::filesystem::path& home);
  ~HostProcess();  // kills the host if still running

  void send(const json& message);
  void send_raw(const std::string& line);  // a line as is, newline added
  // The first message received after `since` (an index into received()) matching `pred`;
  // null after `timeout`.
  json wait_for(const std::function<bool(const json&)>& pred, std::size_t since = 0,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
  json wait_type(const std::string& type, std::size_t since = 0,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<json> received();
  std::size_t count();
  // Standard error so far (the host's log).
  std::string log();

  void kill();           // SIGKILL, as at the application's exit
  int close_and_wait();  // end of input; the exit status

  // The application's side of service requests: an in-memory keychain, a recorded Trash.
  std::map<std::string, std::string> keychain();
  void keychain_put(const std::string& key, const std::string& value);
  std::vector<std::string> trashed();
  std::vector<json> service_requests();

 private:
  void read_output();
  void read_errors();
  json answer(const json& request);

  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::thread reader_, error_reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<json> received_;
  std::string log_;
  // Kept per home folder across host processes, as the system's keychain outlives the host.
  std::map<std::string, std::string>& keychain_;
  std::vector<std::string> trashed_;
  std::vector<json> requests_;
};

// Waits on `pred` as a type name shorthand.
inline std::function<bool(const json&)> of_type(const std::string& type) {
  return [type](const json& m) { return m.is_object() && m.value("type", "") == type; };
}

}  // namespace zhost::test
