/*
 * Runs an MCP tool server as a child process and exchanges JSON-RPC lines with it over pipes.
 * start spawns the command in its own process group with stdin and stdout on pipes and stderr on
 * /dev/null, then sends initialize and the initialized notification. list_tools and call_tool go
 * through request, which writes one line and reads buffered lines until the reply with its id,
 * waiting under a deadline and a wake pipe that a stop signal writes to. Failures raised through
 * abandon stop the server, so it must be started again before the next request.
 */
#include "agent/mcp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace zhost::agent {
namespace {

constexpr const char* kProtocolVersion = "2025-03-26";
constexpr std::size_t kMaxLine = 8 * 1024 * 1024;

// The host's environment minus any variable `extra` sets, then `extra` appended, so extra values
// replace inherited ones.
std::vector<std::string> environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (!extra.count(name)) out.push_back(entry);
  }
  for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
  return out;
}

// The pointers point into `strings`, which must outlive them and stay unchanged; the trailing null
// ends the argv or envp array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

zr::Failure McpServer::abandon(const std::string& why) {
  stop();
  return fail("Коннектор «" + title_ + "»: " + why);
}

Status McpServer::start(const McpCommand& command, std::chrono::milliseconds limit,
                        StopSignal* stop) {
  int to_child[2], from_child[2];
  // O_CLOEXEC keeps the pipes out of other children; the dup2 actions give the child its own
  // inheritable copies.
  if (::pipe2(to_child, O_CLOEXEC) != 0) return abandon("не удалось создать канал");
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return abandon("не удалось создать канал");
  }
  // The wake pipe is optional: without it a stop is noticed only when data arrives or the deadline
  // passes.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  // What the server says on its error output is not protocol; it would only fill a pipe.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that `npx` and the server it starts end together.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id, which stop relies on when it signals -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<std::string> argv_s{command.command};
  argv_s.insert(argv_s.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_s = environment(command.env);
  auto argv = pointers(argv_s);
  auto envp = pointers(env_s);
  // posix_spawnp searches PATH and returns an error number rather than setting errno.
  int rc =
      ::posix_spawnp(&pid_, command.command.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(to_child[0]);
  ::close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
  if (rc != 0) {
    pid_ = -1;
    return abandon("не запускается команда «" + command.command + "»: " + std::strerror(rc));
  }
  auto init = request("initialize",
                      {{"protocolVersion", kProtocolVersion},
                       {"capabilities", json::object()},
                       {"clientInfo", {{"name", "zezodo-host"}, {"version", "1"}}}},
                      limit, stop);
  if (!init.ok()) return fail(init.error());
  // A notification carries no id, so no reply is awaited.
  if (!write_line(json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}.dump()))
    return abandon("сервер закрыл вход");
  return {};
}

bool McpServer::write_line(const std::string& line) {
  std::string data = line + "\n";
  std::size_t at = 0;
  while (at < data.size()) {
    ssize_t n = ::write(in_, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

Result<json> McpServer::request(const std::string& method, const json& params,
                                std::chrono::milliseconds limit, StopSignal* stop) {
  if (pid_ <= 0) return abandon("сервер не запущен");
  // Ids rise with each request, so a reply is matched to the request that is waiting.
  const long long id = next_id_++;
  if (!write_line(
          json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump()))
    return abandon("сервер завершился");
  StopSignal::Hook hook;
  if (stop && wake_[1] >= 0) {
    int fd = wake_[1];
    // Writing a byte to the wake pipe ends the poll at once when the turn stops.
    hook = stop->on_stop([fd] { (void)!::write(fd, "x", 1); });
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Complete lines already buffered are handled before polling again, so replies read with an
    // earlier chunk are not missed.
    for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (line.empty() || line == "\r") continue;
      // Parsing without exceptions yields a discarded value for bad JSON.
      json message = json::parse(line, nullptr, false);
      if (message.is_discarded() || !message.is_object())
        return abandon("ответ не по протоколу MCP");
      // Notifications and the server's own requests (their ids are its own) are not answers.
      if (message.contains("method") || !message.contains("id") || message["id"] != id) continue;
      // An error reply fails this request but leaves the server running.
      if (message.contains("error")) {
        const json& e = message["error"];
        std::string text = e.is_object() && e.contains("message") && e["message"].is_string()
                               ? e["message"].get<std::string>()
                               : e.dump();
        return fail("Коннектор «" + title_ + "» ответил ошибкой: " + text);
      }
      if (!message.contains("result")) return abandon("ответ не по протоколу MCP");
      return message["result"];
    }
    // Checked after complete lines are consumed, so only an unfinished line can grow the buffer
    // past 8 MiB.
    if (buffer_.size() > kMaxLine) return abandon("слишком длинный ответ");
    if (stop && stop->stopped()) return abandon("прервано");
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A limit of 30000 ms reads "30 с"; limits under a second show 0.
    if (left.count() <= 0)
      return abandon("не ответил за " + std::to_string(limit.count() / 1000) + " с");
    pollfd fds[2] = {{out_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = ::poll(fds, wake_[0] >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // POLLHUP and POLLERR lead to a read that returns 0 or fails, which ends the request as a
    // server exit.
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char chunk[65536];
      ssize_t got = ::read(out_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return abandon("сервер завершился, не ответив");
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }
}

Result<json> McpServer::list_tools(std::chrono::milliseconds limit, StopSignal* stop) {
  auto result = request("tools/list", json::object(), limit, stop);
  if (!result.ok()) return result;
  // A reply without a `tools` array stops the server.
  if (!result.value().contains("tools") || !result.value()["tools"].is_array())
    return abandon("ответ не по протоколу MCP");
  return result.value()["tools"];
}

Result<json> McpServer::call_tool(const std::string& name, const json& args,
                                  std::chrono::milliseconds limit, StopSignal* stop) {
  return request("tools/call", {{"name", name}, {"arguments", args}}, limit, stop);
}

void McpServer::stop() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
  if (pid_ > 0) {
    // Closed input asks a stdio server to end; a moment later the whole group is told to.
    auto reaped = [this] { return ::waitpid(pid_, nullptr, WNOHANG) != 0; };
    bool gone = false;
    // Up to 200 ms after closing input, then SIGTERM to the group and up to 1 s more, then SIGKILL
    // and a blocking wait.
    for (int i = 0; i < 20 && !(gone = reaped()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(-pid_, SIGTERM);  // its group: what `npx` started, or what it left behind
    for (int i = 0; i < 100 && !gone && !(gone = reaped()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!gone) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
  // Descriptors are reset to -1 so calling stop again, as the destructor does, closes nothing
  // twice.
  for (int* fd : {&out_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  // Cleared so leftover bytes cannot mix with the next server's replies.
  buffer_.clear();
}

}  // namespace zhost::agent
