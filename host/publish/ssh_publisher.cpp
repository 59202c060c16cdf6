/*
 * Publishes a project to the user's server over ssh. publish writes a one-off ssh config into a
 * scratch folder, wraps it in a Session and hands off to publish_site or publish_app by project
 * kind; both run a prepare command, upload with rsync and finish on the server, reporting progress
 * as percentages. A site is built here and swapped into place by renames; an application is
 * uploaded as a release, installed, built and switched with pm2, and a failed release is
 * discarded. scan and trust let the user confirm an unknown server key by appending ssh-keyscan's
 * lines to known_hosts.
 */
#include "publish/ssh_publisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>

#include "agent/command_runner.h"
#include "base/atomic_file.h"
#include "base/log.h"
#include "base/scratch_folder.h"
#include "base/text.h"
#include "publish/app_release.h"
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

CommandOutcome run(const std::vector<std::string>& args, const fs::path& cwd,
                   std::chrono::milliseconds limit, StopSignal& stop,
                   const std::function<void(std::string_view)>& on_output = {}) {
  CommandLimits limits;
  limits.time = limit;
  // Callers that need only the final output may omit on_output; an empty callback stands in.
  return run_program(
      args, cwd, limits, on_output ? on_output : [](std::string_view) {}, stop);
}

// A stopped command counts as failed even when it exited with 0.
bool succeeded(const CommandOutcome& r) { return r.started && r.exit_code == 0 && !r.stopped; }

std::string tail_of(const std::string& text, std::size_t n) {
  // Example: 2000 bytes of output with n 1500 give an ellipsis and the last 1500 bytes.
  return text.size() <= n ? text : "…" + text.substr(text.size() - n);
}

int rsync_transferred(const std::string& output) {
  // The count may hold commas, as in 1,234, which the loop strips to 1234; -1 means no such stats
  // line was found.
  static const std::regex count(R"(Number of regular files transferred: ([\d,]+))");
  std::smatch m;
  if (!std::regex_search(output, m, count)) return -1;
  std::string digits;
  for (char c : m[1].str())
    if (c != ',') digits += c;
  return digits.empty() ? -1 : std::stoi(digits);
}

PublishOutcome failed(std::string text) {
  PublishOutcome o;
  o.text = std::move(text);
  return o;
}

PublishOutcome stopped(const char* what) {
  PublishOutcome o;
  o.end = PublishOutcome::End::stopped;
  o.text = std::string("Публикация остановлена — на сервере осталась прежняя версия ") + what;
  return o;
}

std::string minutes(std::chrono::milliseconds limit) {
  // duration_cast rounds down: a 90-second limit reads as 1, anything under a minute as 0.
  return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(limit).count());
}

// One publication's connection: the ssh configuration written for it, and the commands it runs
// on the server.
class Session {
 public:
  Session(const fs::path& config, const fs::path& cwd, StopSignal& stop)
      : config_(config), cwd_(cwd), stop_(stop) {}

  CommandOutcome remote(const std::string& command, std::chrono::milliseconds limit) const {
    // The alias is resolved through the config written for this publication; -- ends ssh's options
    // so the alias and the command are never read as flags.
    return run({"ssh", "-F", config_.string(), "--", kSshAlias, command}, cwd_, limit, stop_);
  }

  // Why a step on the server failed: ssh's own failure (it ends with 255) in its words, else
  // `what` with the tail of what the step printed.
  static std::string failure(const CommandOutcome& r, const std::string& what,
                             const std::string& command, std::chrono::milliseconds limit) {
    if (!r.started) return "Не удалось запустить ssh: " + r.error;
    if (r.timed_out)
      return what + " (" + command + "): не уложилось в " + minutes(limit) + " мин. и остановлено";
    // Any other nonzero code is the remote command's own, told with `what` and the output's tail.
    if (r.exit_code == 255) return ssh_error_text(r.output, r.exit_code);
    const std::string said = trim(r.output);
    return what + " (" + command + ", код " + std::to_string(r.exit_code) + ")" +
           (said.empty() ? "" : ":\n" + tail_of(said, 1500));
  }

  // Sends `files` of `source` into the server's folder `dest` with rsync; the upload's own
  // percentage is spread over `from`..`to` of the whole.
  CommandOutcome upload(const fs::path& source, const std::vector<std::string>& files,
                        const std::string& dest, const std::string& link_dest,
                        const PublisherSettings& settings, int from, int to,
                        const std::string& step, const OnProgress& progress) const {
    std::string list;
    // NUL-separated to match --from0, so names with spaces or line breaks pass intact.
    for (const std::string& f : files) list += f + '\0';
    const fs::path list_file = config_.parent_path() / "files";
    if (Status s = write_atomic(list_file, list, 0600); !s.ok()) {
      CommandOutcome o;
      o.error = "не удалось записать список файлов: " + s.error();
      return o;
    }
    // -l keeps symlinks as links and -t keeps times, while -p with --chmod sets folders to 755 and
    // files to 644; --protect-args passes the paths on without the remote shell splitting them.
    std::vector<std::string> rsync = {"rsync", "-lpt", "--chmod=D755,F644", "--protect-args",
                                      "--info=progress2", "--stats", "--from0",
                                      "--files-from=" + list_file.string(),
                                      // rsync splits this one itself; it holds only our own path.
                                      "-e", "ssh -F " + config_.string()};
    // A relative --link-dest resolves from the destination, so unchanged files are hard-linked
    // from the live site instead of sent.
    if (!link_dest.empty()) rsync.push_back("--link-dest=" + link_dest);
    if (settings.upload_kbps > 0)
      rsync.push_back("--bwlimit=" + std::to_string(settings.upload_kbps));
    // The trailing slash makes rsync send the folder's contents, with the listed relative paths
    // resolved against it.
    rsync.push_back(source.string() + "/");
    rsync.push_back(std::string(kSshAlias) + ":" + dest + "/");
    static const std::regex percent_re(R"((\d{1,3})%)");
    int last_percent = -1;
    progress({from, step, false});
    return run(rsync, cwd_, settings.upload_limit, stop_, [&](std::string_view piece) {
      const std::string text(piece);
      int found = -1;
      // progress2 rewrites one line, so a piece may hold several percentages; the last is the
      // newest.
      for (auto it = std::sregex_iterator(text.begin(), text.end(), percent_re);
           it != std::sregex_iterator(); ++it)
        found = std::min(100, std::stoi((*it)[1].str()));
      if (found < 0 || found == last_percent) return;
      last_percent = found;
      // Example: from 30 to 90, 50% gives 30 + 50 * 60 / 100 = 60.
      progress({from + found * (to - from) / 100,
                "Загружаю файлы на сервер: " + std::to_string(found) + "%", false});
    });
  }

  static std::optional<std::string> upload_failure(const CommandOutcome& r) {
    if (!r.started) return "Не удалось запустить rsync: " + r.error;
    if (r.timed_out) return "Загрузка на сервер не уложилась во время и остановлена";
    if (r.exit_code != 0) return ssh_error_text(r.output, r.exit_code);
    return std::nullopt;
  }

 private:
  fs::path config_;
  fs::path cwd_;
  StopSignal& stop_;
};

// The first command on the server failed: an unknown host key is asked about, the rest told.
PublishOutcome connect_failure(const CommandOutcome& r) {
  // No text is set for unknown_host; the end alone tells that the key was not known.
  if (!r.started) return failed("Не удалось запустить ssh: " + r.error);
  if (unknown_host_key(r.output)) {
    PublishOutcome o;
    o.end = PublishOutcome::End::unknown_host;
    return o;
  }
  return failed(ssh_error_text(r.output, r.exit_code));
}

PublishOutcome publish_site(const Session& session, const Project& project, const SshTarget& target,
                            const PublisherSettings& settings, const OnProgress& progress,
                            StopSignal& stop) {
  const RemoteFolders remote = remote_folders(target.remote_path);
  progress({3, "Подключаюсь к серверу " + target.host, false});
  // The first command doubles as the connection test, so its failure goes through connect_failure.
  CommandOutcome prepared = session.remote(remote_prepare_command(remote), std::chrono::minutes(1));
  // The stop is checked before the exit code, so ssh killed by a stop reads as stopped rather than
  // as an ssh error.
  if (stop.stopped()) return stopped("сайта");
  if (!prepared.started || prepared.exit_code != 0) return connect_failure(prepared);
  if (prepared.output.find("zr-no-rsync") != std::string::npos)
    return failed("На сервере нет rsync — установите его (apt install rsync)");
  const bool has_site = prepared.output.find("zr-site") != std::string::npos;

  fs::path source = project.root;
  bool whole_project = true;
  // With a build script the build runs on this machine and only its output folder goes up;
  // whole_project false keeps exports in it.
  if (has_build_script(project.root)) {
    progress({10, "Собираю проект (npm run build)", false});
    CommandOutcome built = run({"npm", "run", "build"}, project.root, settings.build_limit, stop);
    if (stop.stopped()) return stopped("сайта");
    if (!built.started) return failed("Сборка не запустилась: " + built.error);
    if (built.timed_out)
      return failed("Сборка не уложилась в " + minutes(settings.build_limit) +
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

  std::string link_dest;
  if (has_site) {
    const std::size_t slash = target.remote_path.rfind('/');
    // Names the live folder as a sibling of incoming: for /var/www/site it is ../site, which rsync
    // resolves from /var/www/site.zr-new.
    link_dest = "../" + target.remote_path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  CommandOutcome uploaded = session.upload(source, files.value(), remote.incoming, link_dest,
                                           settings, 30, 90, "Загружаю файлы на сервер", progress);
  if (stop.stopped()) return stopped("сайта");
  if (auto why = Session::upload_failure(uploaded)) return failed(*why);
  const int transferred = rsync_transferred(uploaded.output);

  progress({92, "Меняю версию сайта на сервере", true});
  CommandOutcome swapped = session.remote(remote_swap_command(remote), std::chrono::minutes(2));
  // No stop check follows the swap; a stop during it counts as a failure, since succeeded rejects
  // stopped commands.
  if (!succeeded(swapped))
    return failed(swapped.started ? ssh_error_text(swapped.output, swapped.exit_code)
                                  : "Не удалось запустить ssh: " + swapped.error);
  PublishOutcome o;
  o.end = PublishOutcome::End::done;
  o.transferred = transferred;
  return o;
}

PublishOutcome publish_app(const Session& session, const Project& project, const SshTarget& target,
                           const PublisherSettings& settings, const OnProgress& progress,
                           StopSignal& stop) {
  const std::string& folder = target.remote_path;
  // The release folder is named from the current time.
  const std::string release = release_name(std::chrono::system_clock::now());
  const std::string name = pm2_name(project);
  auto files = app_files(project.root);
  if (!files.ok()) return failed(files.error());

  progress({3, "Подключаюсь к серверу " + target.host, false});
  CommandOutcome prepared =
      session.remote(app_prepare_command(folder, release), std::chrono::minutes(1));
  if (stop.stopped()) return stopped("приложения");
  if (!prepared.started || prepared.exit_code != 0) return connect_failure(prepared);
  auto said = [&](const char* marker) { return prepared.output.find(marker) != std::string::npos; };
  if (said("zr-no-rsync"))
    return failed("На сервере нет rsync — установите его (apt install rsync)");
  if (said("zr-no-npm"))
    return failed("На сервере нет npm — установите Node.js (например, apt install nodejs npm)");
  if (said("zr-no-pm2")) return failed("На сервере нет pm2 — установите его (npm i -g pm2)");
  if (said("zr-not-app"))
    return failed("В каталоге " + folder +
                  " на сервере уже лежат другие файлы — приложению нужен свой каталог, иначе "
                  "веб-сервер может показать его исходники");

  // Whatever fails from here on leaves the running version alone; the half-made release goes.
  auto failed_release = [&](std::string text) {
    session.remote(app_discard_command(folder, release), std::chrono::minutes(1));
    return failed(std::move(text));
  };
  // Only .env.production at the project's top can be in the list, since app_files drops the name
  // anywhere else.
  const bool env =
      std::find(files.value().begin(), files.value().end(), kAppEnvFile) != files.value().end();
  const std::string step =
      env ? "Загружаю исходники приложения (без node_modules и .env; ключи — из .env.production)"
          : "Загружаю исходники приложения (без node_modules и .env: ключей .env.production в "
            "проекте нет)";
  // No link_dest: each release is uploaded whole into its own new folder.
  CommandOutcome uploaded =
      session.upload(project.root, files.value(), folder + "/releases/" + release, "", settings, 10,
                     45, step, progress);
  if (stop.stopped()) return stopped("приложения");
  if (auto why = Session::upload_failure(uploaded)) return failed_release(*why);

  // npm ci installs exactly what the lock file says; without one npm install is used.
  const bool ci = has_lock_file(project);
  const std::string install = ci ? "npm ci" : "npm install";
  progress({50, "Ставлю зависимости на сервере (" + install + ")", true});
  CommandOutcome installed =
      session.remote(app_install_command(folder, release, ci), settings.build_limit);
  if (stop.stopped()) return stopped("приложения");
  if (!succeeded(installed))
    return failed_release(Session::failure(installed, "Зависимости на сервере не поставились",
                                           install, settings.build_limit));

  // The local package.json is checked, the same file just uploaded with the sources.
  if (has_build_script(project.root)) {
    progress({70, "Собираю приложение на сервере (npm run build)", true});
    CommandOutcome built = session.remote(app_build_command(folder, release), settings.build_limit);
    if (stop.stopped()) return stopped("приложения");
    if (!succeeded(built))
      return failed_release(Session::failure(built, "Ошибка сборки на сервере", "npm run build",
                                             settings.build_limit));
  }

  progress({88, "Запускаю новую версию через pm2 (" + name + ")", true});
  CommandOutcome switched =
      session.remote(app_switch_command(folder, release, name), std::chrono::minutes(2));
  if (stop.stopped()) return stopped("приложения");
  if (!succeeded(switched))
    return failed_release(Session::failure(switched,
                                           "pm2 не запустил новую версию — работает прежняя", "pm2",
                                           std::chrono::minutes(2)));
  PublishOutcome o;
  o.end = PublishOutcome::End::done;
  o.transferred = rsync_transferred(uploaded.output);
  o.app = name;
  // pm2 switched but its save step failed; the publication still counts as done, with a warning.
  if (switched.output.find("zr-not-saved") != std::string::npos)
    o.warning = "pm2 save не сработал — после перезагрузки сервера приложение само не поднимется";
  return o;
}

}  // namespace

PublishOutcome SshPublisher::publish(const Project& project, const SshTarget& target,
                                     const OnProgress& progress, StopSignal& stop) const {
  ScratchFolder folder("zr-ssh");
  if (!folder.ok())
    return failed("Не удалось создать временную папку: " + std::string(std::strerror(errno)));
  const fs::path config = folder.path() / "ssh_config";
  // Mode 0600 keeps the config readable only by its owner.
  Status wrote = write_atomic(config, ssh_config_text(target, home_, known_hosts()), 0600);
  if (!wrote.ok()) return failed("Не удалось записать настройки SSH: " + wrote.error());
  const Session session(config, project.root, stop);
  // The kind is decided once here; neither branch checks it again.
  const bool app = project_kind(project.root) == ProjectKind::app;
  PublishOutcome o = app ? publish_app(session, project, target, settings_, progress, stop)
                         : publish_site(session, project, target, settings_, progress, stop);
  if (o.end == PublishOutcome::End::done)
    log_line(std::string(app ? "публикация приложения" : "публикация") + " по SSH: " + target.host +
             ", файлов передано: " + std::to_string(o.transferred));
  return o;
}

Result<HostKeys> SshPublisher::scan(const SshTarget& target, StopSignal& stop) const {
  // -T 10 bounds each connection's wait inside the 30-second limit for the whole run; -- keeps a
  // host beginning with a dash from being read as an option.
  CommandOutcome scanned =
      run({"ssh-keyscan", "-T", "10", "-p", std::to_string(target.port), "--", target.host}, home_,
          std::chrono::seconds(30), stop);
  // ssh-keyscan's exit code is not checked; an empty result is caught below instead.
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
    // Keeps lines that start with the target's known_hosts name and a space and hold a second
    // space, so name, key type and key; comment lines fall out.
    if (line.rfind(name + " ", 0) == 0 && line.find(' ', name.size() + 1) != std::string::npos)
      keys.lines.push_back(line);
  }
  if (keys.lines.empty())
    return fail("Сервер " + target.host + " не назвал свой ключ SSH: проверьте адрес и порт");
  // ssh-keygen -l reads keys from a file, so the lines are written to one first.
  ScratchFolder folder("zr-ssh");
  if (!folder.ok())
    return fail("Не удалось создать временную папку: " + std::string(std::strerror(errno)));
  std::string text;
  for (const auto& l : keys.lines) text += l + "\n";
  if (Status s = write_atomic(folder.path() / "keys", text, 0600); !s.ok()) return fail(s.error());
  CommandOutcome listed = run({"ssh-keygen", "-l", "-f", (folder.path() / "keys").string()}, home_,
                              std::chrono::seconds(30), stop);
  if (!succeeded(listed)) return fail("Не удалось прочитать ключ сервера: " + trim(listed.output));
  // Each ssh-keygen -l line carries a SHA256 hash and a bracketed key type, which are joined into
  // one fingerprint such as SHA256:… (ED25519).
  static const std::regex fp(R"((SHA256:\S+).*(\([A-Z0-9-]+\)))");
  for (auto it = std::sregex_iterator(listed.output.begin(), listed.output.end(), fp);
       it != std::sregex_iterator(); ++it)
    keys.fingerprints.push_back((*it)[1].str() + " " + (*it)[2].str());
  return keys;
}

Status SshPublisher::trust(const HostKeys& keys) const {
  std::error_code ec;
  const fs::path dir = known_hosts().parent_path();
  // The folder is set to 0700 only when made here; an existing ~/.ssh keeps its mode.
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return fail("Не удалось создать ~/.ssh: " + ec.message());
    ::chmod(dir.c_str(), 0700);
  }
  // O_APPEND adds after whatever the file holds; no existing line is rewritten.
  int fd = ::open(known_hosts().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Не удалось записать known_hosts: " + std::string(std::strerror(errno)));
  std::string text;
  // A file that does not end its last line would glue our first line onto it.
  if (::lseek(fd, 0, SEEK_END) > 0) {
    // last starts as a line break, so an unreadable file gets no extra separator.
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
  // One write call; a short write counts as failure.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) return fail("Не удалось записать known_hosts");
  return {};
}

}  // namespace zhost::publish
