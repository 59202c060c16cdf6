/*
 * Runs the host binary as a child process and plays the application's side of its line protocol.
 * The constructor forks with three pipes and a fixed environment, then starts two threads. One
 * splits standard output into JSON lines, answering rpc service requests at once and queueing
 * everything else in received_. The other gathers standard error into log_. One mutex guards the
 * queues, the keychain, the Trash list and writes to the child's input, and arrived_ wakes
 * wait_for when a message is queued.
 */
#include "host_process.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zhost::test {

namespace fs = std::filesystem;

namespace {

// A static map keyed by the home path, so a second HostProcess for the same home sees the keychain
// the first one left. References into a std::map stay valid as other homes are added.
std::map<std::string, std::string>& keychain_of(const fs::path& home) {
  static std::map<std::string, std::map<std::string, std::string>> keychains;
  return keychains[home.string()];
}

}  // namespace

HostProcess::HostProcess(const fs::path& home) : keychain_(keychain_of(home)) {
  // As in the application: a host killed while its last service request is being answered
  // makes that answer fail, not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // pipe2 with O_CLOEXEC keeps these pipe ends out of the executed host. dup2 onto 0, 1 and 2
  // makes copies without that flag, so only the standard streams survive execve.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  std::string home_env = "HOME=" + home.string();
  std::string data_env = "XDG_DATA_HOME=" + (home / ".local" / "share").string();
  // The child sees only these variables, so its data folder comes from the temporary home and
  // nothing from the runner's own environment reaches it.
  std::vector<std::string> env_strings = {home_env, data_env, "PATH=/usr/bin:/bin",
                                          "ZEZODO_STUDIO_VERSION=2.0.20", "LANG=C.UTF-8"};
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  const char* binary = ZR_HOST_BINARY;
  char* argv[] = {const_cast<char*>(binary), nullptr};
  pid_ = ::fork();
  // In the child, execve replaces the process image. If it fails, _exit with 127 ends the child
  // without running the parent's destructors or flushing shared buffers.
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(binary, argv, envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent closes the child's ends first, so each reader sees end of file once the host exits.
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  reader_ = std::thread([this] { read_output(); });
  error_reader_ = std::thread([this] { read_errors(); });
}

HostProcess::~HostProcess() {
  // The host is killed before the joins, since the readers block until the child's output pipes
  // close.
  if (pid_ > 0) kill();
  if (in_ >= 0) ::close(in_);
  if (reader_.joinable()) reader_.join();
  if (error_reader_.joinable()) error_reader_.join();
  ::close(out_);
  ::close(err_);
}

void HostProcess::send_raw(const std::string& line) {
  std::string data = line + "\n";
  std::lock_guard lock(mutex_);  // a reply from the reader thread must not interleave
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(in_, p, left);
    // With SIGPIPE ignored, a write to a dead host fails instead of ending the process, and the
    // rest of the line is dropped.
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void HostProcess::send(const json& message) { send_raw(message.dump()); }

json HostProcess::answer(const json& request) {
  const std::string method = request.value("method", "");
  const json params = request.value("params", json::object());
  auto text = [&](const char* key) { return params.value(key, json("")).get<std::string>(); };
  // The reply echoes the request's rpc id. ok is always true here, and value stays null unless
  // secret.get finds the key.
  json reply = {{"rpcResult", request["rpc"]}, {"ok", true}, {"value", nullptr}};
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (method == "secret.get") {
    auto it = keychain_.find(text("key"));
    if (it != keychain_.end()) reply["value"] = it->second;
  } else if (method == "secret.set") {
    keychain_[text("key")] = text("value");
  } else if (method == "secret.delete") {
    keychain_.erase(text("key"));
  } else if (method == "trash") {
    trashed_.push_back(text("path"));
    std::error_code ec;
    fs::remove_all(text("path"), ec);
  }
  return reply;
}

void HostProcess::read_output() {
  std::string buffer;
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      // Parsing runs without exceptions. A line that is not JSON is still kept, wrapped as
      // notJson, so callers can see it.
      json message = json::parse(line, nullptr, false);
      if (message.is_object() && message.contains("rpc")) {
        // answer releases the mutex before send takes it again, so the reply goes out without a
        // nested lock. Service requests never reach received_.
        send(answer(message));
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        received_.push_back(message.is_discarded() ? json{{"notJson", line}} : message);
      }
      // Notified after the lock is released; waiters recheck received_ themselves under the lock.
      arrived_.notify_all();
    }
  }
}

void HostProcess::read_errors() {
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(err_, chunk, sizeof chunk);
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    log_.append(chunk, static_cast<std::size_t>(n));
  }
}

json HostProcess::wait_for(const std::function<bool(const json&)>& pred, std::size_t since,
                           std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  json found;
  // The predicate runs under the lock over the messages from since onward. found stays null when
  // the timeout passes with no match.
  arrived_.wait_for(lock, timeout, [&] {
    for (std::size_t i = since; i < received_.size(); ++i)
      if (pred(received_[i])) {
        found = received_[i];
        return true;
      }
    return false;
  });
  return found;
}

json HostProcess::wait_type(const std::string& type, std::size_t since,
                            std::chrono::milliseconds timeout) {
  return wait_for(of_type(type), since, timeout);
}

std::vector<json> HostProcess::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t HostProcess::count() {
  std::lock_guard lock(mutex_);
  return received_.size();
}

std::string HostProcess::log() {
  std::lock_guard lock(mutex_);
  return log_;
}

std::map<std::string, std::string> HostProcess::keychain() {
  std::lock_guard lock(mutex_);
  return keychain_;
}

void HostProcess::keychain_put(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  keychain_[key] = value;
}

std::vector<std::string> HostProcess::trashed() {
  std::lock_guard lock(mutex_);
  return trashed_;
}

std::vector<json> HostProcess::service_requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HostProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Reset so the destructor does not signal or reap the same child again.
  pid_ = -1;
}

int HostProcess::close_and_wait() {
  ::close(in_);
  in_ = -1;
  // The status is the raw waitpid value, so 0 means the host exited normally with code 0.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // Everything it wrote is read before this returns.
  if (reader_.joinable()) reader_.join();
  if (error_reader_.joinable()) error_reader_.join();
  return status;
}

}  // namespace zhost::test
