#include "publish/ssh_publisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "agent/command_runner.h"
#include "base/atomic_file.h"
#include "base/log.h"
#include "base/text.h"
#include "publish/remote_command.h"
#include "publish/site_files.h"
#include "publish/ssh_errors.h"

namespace zhost::publish {

namespace fs = std::filesystem;
using agent::CommandLimits;
using agent::CommandOutcome;
using agent::run_program;
using agent::StopSignal;

namespace {

// A private folder for one run's ssh configuration and file list, removed with the run.
class RunFolder {
 public:
  RunFolder() {
    char pattern[] = "/tmp/zr-ssh-XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  bool ok() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

CommandOutcome run(const std::vector<std::string>& args, const fs::path& cwd,
                   std::chrono::milliseconds limit, StopSignal& stop,
                   const std::function<void(std::string_view)>& on_output = {}) {
  CommandLimits limits;
  limits.time = limit;
  return run_program(
      args, cwd, limits, on_output ? on_output : [](std::string_view) {}, stop);
}

bool succeeded(const CommandOutcome& r) { return r.started && r.exit_code == 0 && !r.stopped; }

std::string tail_of(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : "…" + text.substr(text.size() - n);
}

int rsync_transferred(const std::string& output) {
  static const std::regex count(R"(Number of regular files transferred: ([\d,]+))");
  std::smatch m;
  if (!std::regex_search(output, m, count)) return -1;
  std::string digits;
  for (char c : m[1].str())
    if (c != ',') digits += c;
  return digits.empty() ? -1 : std::stoi(digits);
}

}  // namespace

PublishOutcome SshPublisher::publish(const Project& project, const SshTarget& target,
                                     const OnProgress& progress, StopSignal& stop) const {
  auto failed = [](std::string text) {
    PublishOutcome o;
    o.text = std::move(text);
    return o;
  };
  auto stopped = [] {
    PublishOutcome o;
    o.end = PublishOutcome::End::stopped;
    o.text = "Публикация остановлена — на сервере осталась прежняя версия сайта";
    return o;
  };
  RunFolder folder;
  if (!folder.ok())
    return failed("Не удалось создать временную папку: " + std::string(std::strerror(errno)));
  const fs::path config = folder.path() / "ssh_config";
  Status wrote = write_atomic(config, ssh_config_text(target, home_, known_hosts()), 0600);
  if (!wrote.ok()) return failed("Не удалось записать настройки SSH: " + wrote.error());
  const std::vector<std::string> ssh = {"ssh", "-F", config.string(), "--", kSshAlias};
  const RemoteFolders remote = remote_folders(target.remote_path);
  auto remote_command = [&](const std::string& command, std::chrono::milliseconds limit) {
    std::vector<std::string> args = ssh;
    args.push_back(command);
    return run(args, project.root, limit, stop);
  };

  progress({3, "Подключаюсь к серверу " + target.host, false});
  CommandOutcome prepared = remote_command(remote_prepare_command(remote), std::chrono::minutes(1));
  if (stop.stopped()) return stopped();
  if (!prepared.started) return failed("Не удалось запустить ssh: " + prepared.error);
  if (prepared.exit_code != 0) {
    if (unknown_host_key(prepared.output)) {
      PublishOutcome o;
      o.end = PublishOutcome::End::unknown_host;
      return o;
    }
    return failed(ssh_error_text(prepared.output, prepared.exit_code));
  }
  if (prepared.output.find("zr-no-rsync") != std::string::npos)
    return failed("На сервере нет rsync — установите его (apt install rsync)");
  const bool has_site = prepared.output.find("zr-site") != std::string::npos;

  fs::path source = project.root;
  bool whole_project = true;
  if (has_build_script(project.root)) {
    progress({10, "Собираю проект (npm run build)", false});
    CommandOutcome built = run({"npm", "run", "build"}, project.root, settings_.build_limit, stop);
    if (stop.stopped()) return stopped();
    if (!built.started) return failed("Сборка не запустилась: " + built.error);
    if (built.timed_out)
      return failed(
          "Сборка не уложилась в " +
          std::to_string(
              std::chrono::duration_cast<std::chrono::minutes>(settings_.build_limit).count()) +
          " мин. и остановлена");
    if (built.exit_code != 0)
      return failed("Ошибка сборки (npm run build, код " + std::to_string(built.exit_code) +
                    "):\n" + tail_of(built.output, 1500));
    auto output = build_output(project.root);
    if (!output.ok()) return failed(output.error());
    source = output.value();
    whole_project = false;
  }
  auto files = site_files(source, whole_project);
  if (!files.ok()) return failed(files.error());
  std::string list;
  for (const std::string& f : files.value()) list += f + '\0';
  const fs::path list_file = folder.path() / "files";
  if (Status s = write_atomic(list_file, list, 0600); !s.ok())
    return failed("Не удалось записать список файлов: " + s.error());

  progress({30, "Загружаю файлы на сервер", false});
  std::vector<std::string> rsync = {"rsync", "-lpt", "--chmod=D755,F644", "--protect-args",
                                    "--info=progress2", "--stats", "--from0",
                                    "--files-from=" + list_file.string(),
                                    // rsync splits this one itself; it holds only our own path.
                                    "-e", "ssh -F " + config.string()};
  if (has_site) {
    const std::size_t slash = target.remote_path.rfind('/');
    rsync.push_back("--link-dest=../" +
                    target.remote_path.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  if (settings_.upload_kbps > 0)
    rsync.push_back("--bwlimit=" + std::to_string(settings_.upload_kbps));
  rsync.push_back(source.string() + "/");
  rsync.push_back(std::string(kSshAlias) + ":" + remote.incoming + "/");
  static const std::regex percent_re(R"((\d{1,3})%)");
  int last_percent = -1;
  CommandOutcome uploaded =
      run(rsync, project.root, settings_.upload_limit, stop, [&](std::string_view piece) {
        const std::string text(piece);
        int found = -1;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), percent_re);
             it != std::sregex_iterator(); ++it)
          found = std::min(100, std::stoi((*it)[1].str()));
        if (found < 0 || found == last_percent) return;
        last_percent = found;
        progress({30 + found * 60 / 100, "Загружаю файлы на сервер: " + std::to_string(found) + "%",
                  false});
      });
  if (stop.stopped()) return stopped();
  if (!uploaded.started) return failed("Не удалось запустить rsync: " + uploaded.error);
  if (uploaded.timed_out) return failed("Загрузка на сервер не уложилась во время и остановлена");
  if (uploaded.exit_code != 0) return failed(ssh_error_text(uploaded.output, uploaded.exit_code));
  const int transferred = rsync_transferred(uploaded.output);

  progress({92, "Меняю версию сайта на сервере", true});
  CommandOutcome swapped = remote_command(remote_swap_command(remote), std::chrono::minutes(2));
  if (!succeeded(swapped))
    return failed(swapped.started ? ssh_error_text(swapped.output, swapped.exit_code)
                                  : "Не удалось запустить ssh: " + swapped.error);
  PublishOutcome o;
  o.end = PublishOutcome::End::done;
  o.transferred = transferred;
  log_line("публикация по SSH: " + target.host +
           ", файлов передано: " + std::to_string(transferred));
  return o;
}

Result<HostKeys> SshPublisher::scan(const SshTarget& target, StopSignal& stop) const {
  CommandOutcome scanned =
      run({"ssh-keyscan", "-T", "10", "-p", std::to_string(target.port), "--", target.host}, home_,
          std::chrono::seconds(30), stop);
  if (!scanned.started) return fail("Не удалось запустить ssh-keyscan: " + scanned.error);
  HostKeys keys;
  const std::string name = known_hosts_name(target);
  std::size_t from = 0;
  const std::string& out = scanned.output;
  while (from < out.size()) {
    std::size_t nl = out.find('\n', from);
    if (nl == std::string::npos) nl = out.size();
    std::string line = out.substr(from, nl - from);
    from = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(name + " ", 0) == 0 && line.find(' ', name.size() + 1) != std::string::npos)
      keys.lines.push_back(line);
  }
  if (keys.lines.empty())
    return fail("Сервер " + target.host + " не назвал свой ключ SSH: проверьте адрес и порт");
  RunFolder folder;
  if (!folder.ok())
    return fail("Не удалось создать временную папку: " + std::string(std::strerror(errno)));
  std::string text;
  for (const auto& l : keys.lines) text += l + "\n";
  if (Status s = write_atomic(folder.path() / "keys", text, 0600); !s.ok()) return fail(s.error());
  CommandOutcome listed = run({"ssh-keygen", "-l", "-f", (folder.path() / "keys").string()}, home_,
                              std::chrono::seconds(30), stop);
  if (!succeeded(listed)) return fail("Не удалось прочитать ключ сервера: " + trim(listed.output));
  static const std::regex fp(R"((SHA256:\S+).*(\([A-Z0-9-]+\)))");
  for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), fp);
       it != std::sregex_iterator(); ++it)
    keys.fingerprints.push_back((*it)[1].str() + " " + (*it)[2].str());
  return keys;
}

Status SshPublisher::trust(const HostKeys& keys) const {
  std::error_code ec;
  const fs::path dir = known_hosts().parent_path();
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return fail("Не удалось создать ~/.ssh: " + ec.message());
    ::chmod(dir.c_str(), 0700);
  }
  int fd = ::open(known_hosts().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Не удалось записать known_hosts: " + std::string(std::strerror(errno)));
  std::string text;
  // A file that does not end its last line would glue our first line onto it.
  if (::lseek(fd, 0, SEEK_END) > 0) {
    char last = '\n';
    int rd = ::open(known_hosts().c_str(), O_RDONLY | O_CLOEXEC);
    if (rd >= 0) {
      ::lseek(rd, -1, SEEK_END);
      (void)!::read(rd, &last, 1);
      ::close(rd);
    }
    if (last != '\n') text += "\n";
  }
  for (const auto& l : keys.lines) text += l + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) return fail("Не удалось записать known_hosts");
  return {};
}

}  // namespace zhost::publish
