/*
 * Handles the window's publish messages. Actions that need the service fail at once, while
 * publication over SSH runs on worker_ through publisher_. mutex_ guards the state shared by
 * handlers and worker: the running project and its latest progress event, a host key awaiting an
 * answer, and the last final event per project. The URL and SSH target of each project are kept in
 * the JSON file at store_. Every publication event passes through event(), which updates that
 * state and then sends shell.publishInfo. An unknown host key pauses publication until
 * publish.hostKey accepts it, and run_ssh then starts over.
 */
#include "publish/publish_module.h"

#include <httplib.h>

#include <cctype>
#include <thread>

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/log.h"
#include "base/notice.h"
#include "base/paths.h"
#include "base/text.h"
#include "publish/domain_check.h"
#include "publish/site_files.h"

namespace zhost::publish {

namespace fs = std::filesystem;

namespace {

json failed_event(const std::string& text) { return {{"type", "failed"}, {"text", text}}; }

// A name for the subdomain from the project's name: Latin letters, digits and hyphens.
std::string site_name(const std::string& project) {
  // Other characters are dropped without a hyphen, so "My Site_2" becomes "my-site-2" and "a.b"
  // becomes "ab".
  std::string out;
  for (unsigned char c : project) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    else if ((c == '-' || c == ' ' || c == '_') && !out.empty() && out.back() != '-') out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.substr(0, 41);
}

// The site's address answers over HTTP: an error or a 4xx/5xx page is a warning, since the
// files are on the server and the rest is the web server's setup.
std::optional<std::string> site_check(const std::string& host, const std::string& advice,
                                      std::chrono::milliseconds limit) {
  httplib::Client client("http://" + host);
  // The limit is truncated to whole seconds, so 2500 ms gives 2 s for both connecting and reading.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  client.set_connection_timeout(secs, 0);
  client.set_read_timeout(secs, 0);
  auto res = client.Get("/");
  // No answer at all and an error status both become a warning text; nullopt means the site
  // answered below 400.
  if (!res)
    return "сайт по адресу http://" + host + "/ не ответил (" + httplib::to_string(res.error()) +
           ")" + advice;
  if (res->status >= 400)
    return "сайт по адресу http://" + host + "/ ответил кодом " + std::to_string(res->status) +
           advice;
  return std::nullopt;
}

}  // namespace

PublishModule::PublishModule(Outbox& out, Workspace& workspace, fs::path store,
                             std::function<void(const std::string&)> ask_agent,
                             PublishSettings settings)
    : out_(out),
      workspace_(workspace),
      store_(std::move(store)),
      ask_agent_(std::move(ask_agent)),
      settings_(std::move(settings)),
      publisher_(home_dir(), settings_.publisher) {}

// shutdown signals stop_ and stops the worker.
PublishModule::~PublishModule() { shutdown(); }

Handlers PublishModule::handlers() {
  using Method = void (PublishModule::*)(const json&);
  // Three service-only message types share one handler; the lambdas capture this, so the handlers
  // must not outlive the module.
  const std::pair<const char*, Method> table[] = {
      {"shell.ready", &PublishModule::on_ready},
      {"publish.open", &PublishModule::on_open},
      {"publish.start", &PublishModule::on_service_only},
      {"publish.republish", &PublishModule::on_service_only},
      {"publish.remove", &PublishModule::on_service_only},
      {"publish.db", &PublishModule::on_db},
      {"publish.checkDomain", &PublishModule::on_check_domain},
      {"publish.ssh", &PublishModule::on_ssh},
      {"publish.hostKey", &PublishModule::on_host_key},
      {"publish.fix", &PublishModule::on_fix},
  };
  Handlers out;
  for (auto [type, method] : table)
    out.emplace_back(type, [this, method = method](const json& m) { (this->*method)(m); });
  return out;
}

void PublishModule::project_changed(const std::optional<Project>&) {
  worker_.post([this] { send_info(); });
}

void PublishModule::shutdown() {
  // stop_ is signalled before the worker stops, so a publication or key scan running on it, which
  // watches *stop_, can end.
  stop_->stop();
  worker_.stop();
}

void PublishModule::on_ready(const json&) {
  worker_.post([this] { send_info(); });
}

void PublishModule::on_open(const json&) {
  worker_.post([this] { send_state(); });
}

void PublishModule::on_service_only(const json&) {
  out_.send(
      {{"type", "publish.event"},
       {"ev",
        failed_event(with_no_service(
            "Публикация на серверах Zezodo недоступна: выложите сайт на свой сервер по SSH."))}});
}

void PublishModule::on_db(const json&) {
  out_.send({{"type", "publish.event"},
             {"ev",
              {{"type", "db"},
               {"ok", false},
               {"text", with_no_service("База данных создаётся на серверах платформы Zezodo.")}}}});
}

void PublishModule::on_check_domain(const json& m) {
  // The resolver may take seconds: its own thread, so a publication is not held up by it.
  std::thread([this, domain = trim(text_field(m, "domain"))] {
    out_.send({{"type", "publish.event"}, {"ev", domain_checked(domain, settings_.ip)}});
  }).detach();
}

void PublishModule::on_ssh(const json& m) {
  auto project = workspace_.current_project();
  if (!project) {
    // Without a project there is no id, so event() stores no final event.
    event("", failed_event("Откройте проект — публикуется он целиком"));
    return;
  }
  auto target = ssh_target_from(m.value("target", json()), home_dir());
  if (!target.ok()) {
    event(project->id, failed_event(target.error()));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Only one publication at a time, whatever the project: the slot is claimed under the lock,
    // together with a first progress of 2 percent.
    if (!running_project_.empty()) {
      out_.send({{"type", "publish.event"},
                 {"ev", failed_event("Публикация уже идёт — дождитесь её окончания")}});
      return;
    }
    running_project_ = project->id;
    running_ = {{"type", "progress"}, {"percent", 2}, {"step", "Начинаю"}, {"server", false}};
  }
  // The target is saved before the work starts, so it is kept even if publication fails.
  remember(project->id, {{"ssh", ssh_target_json(target.value())}});
  // send_info takes mutex_ itself, so it is called only after the block has released it.
  send_info();
  worker_.post([this, p = *project, t = target.value()] { run_ssh(p, t); });
}

void PublishModule::on_host_key(const json& m) {
  std::optional<PendingKey> pending;
  {
    std::lock_guard lock(mutex_);
    // Swapping takes the pending key out, so a second answer to the same prompt finds nothing and
    // is ignored.
    pending.swap(pending_key_);
  }
  if (!pending) return;
  // Only a JSON true counts as acceptance; a missing field or any other value cancels.
  if (m.value("accept", false) != true) {
    event(pending->project.id, failed_event("Ключ сервера не подтверждён — публикация отменена"));
    return;
  }
  worker_.post([this, p = std::move(*pending)] {
    // After the key is trusted, the publication starts over from the beginning with the same
    // project and target.
    if (Status s = publisher_.trust(p.keys); !s.ok())
      return event(p.project.id, failed_event(s.error()));
    log_line("публикация: ключ сервера " + known_hosts_name(p.target) + " добавлен в known_hosts");
    run_ssh(p.project, p.target);
  });
}

void PublishModule::on_fix(const json& m) {
  const std::string log = trim(text_field(m, "log"));
  // An empty or blank log asks nothing of the agent.
  if (log.empty()) return;
  ask_agent_(
      "Публикация сайта не удалась или нашла неполадку. Вот что сообщили сборка и сервер:\n\n" +
      log + "\n\nНайди причину в проекте и исправь её, затем скажи, что можно публиковать снова.");
}

void PublishModule::run_ssh(const Project& project, const SshTarget& target) {
  {
    std::lock_guard lock(mutex_);
    // Set again because the host-key path cleared it before the user answered.
    running_project_ = project.id;
  }
  // The progress callback captures by reference, so it is used only while publish runs here.
  auto outcome = publisher_.publish(
      project, target,
      [&](const Progress& p) {
        event(
            project.id,
            {{"type", "progress"}, {"percent", p.percent}, {"step", p.step}, {"server", p.server}});
      },
      *stop_);
  switch (outcome.end) {
    case PublishOutcome::End::unknown_host: {
      // The scan can be interrupted through *stop_; its failure is a final event, which frees the
      // running slot.
      auto keys = publisher_.scan(target, *stop_);
      if (!keys.ok()) return event(project.id, failed_event(keys.error()));
      {
        std::lock_guard lock(mutex_);
        // The slot is freed while waiting for the user, and the hostKey prompt is sent directly
        // rather than through event(), so last_ keeps the project's previous final event.
        pending_key_ = PendingKey{project, target, keys.value()};
        running_project_.clear();
        running_ = nullptr;
      }
      out_.send({{"type", "publish.event"},
                 {"ev",
                  {{"type", "hostKey"},
                   {"host", known_hosts_name(target)},
                   {"fingerprints", keys.value().fingerprints}}}});
      return;
    }
    case PublishOutcome::End::failed:
    case PublishOutcome::End::stopped:
      return event(project.id, failed_event(outcome.text));
    case PublishOutcome::End::done:
      break;
  }
  // The last step before done: the site's address is tried over HTTP.
  event(project.id,
        {{"type", "progress"}, {"percent", 97}, {"step", "Проверяю сайт"}, {"server", true}});
  const std::string url = "http://" + target.host + "/";
  json done = {
      {"type", "done"},
      {"label", (outcome.app.empty() ? "Свой сервер " : "Приложение на сервере ") + target.host},
      {"url", url},
      {"fixable", false}};
  // The transferred size is reported only when it is not negative.
  if (outcome.transferred >= 0) done["transferred"] = outcome.transferred;
  // The advice names what to check on the server: the site folder for a static site, or the pm2
  // name for an application.
  const std::string advice =
      outcome.app.empty()
          ? " — проверьте, что веб-сервер отдаёт каталог " + target.remote_path
          : " — проверьте, что веб-сервер передаёт запросы приложению (pm2: " + outcome.app + ")";
  std::string warning = outcome.warning;
  // A failed site check does not fail the publication: it joins any warning from the publisher
  // after "; ".
  if (auto answer = site_check(target.host, advice, settings_.site_check_limit))
    warning +=
        (warning.empty() ? "" : "; ") +
        std::string(outcome.app.empty() ? "файлы на сервере, но " : "приложение запущено, но ") +
        *answer;
  if (!warning.empty()) done["warning"] = warning;
  // The URL is remembered only after a finished publication, for shell.publishInfo and the next
  // state.
  remember(project.id, {{"url", url}});
  event(project.id, done);
}

// Every event of a publication goes through here: the window's dialog gets it, and the top-bar
// button follows.
void PublishModule::event(const std::string& project_id, const json& ev) {
  // ev["type"] must be a string here, or the conversion throws.
  const std::string type = ev["type"];
  {
    std::lock_guard lock(mutex_);
    if (type == "progress") {
      // A progress event becomes the running state; any other event is final, ends the run when it
      // belongs to the running project, and is kept as that project's last event when there is an
      // id.
      running_ = ev;
    } else {
      if (running_project_ == project_id) {
        running_project_.clear();
        running_ = nullptr;
      }
      if (!project_id.empty()) last_[project_id] = ev;
    }
  }
  // Sent after the lock is released, because send_info locks mutex_ again.
  out_.send({{"type", "publish.event"}, {"ev", ev}});
  send_info();
}

void PublishModule::send_info() {
  auto project = workspace_.current_project();
  json info = {{"type", "shell.publishInfo"}, {"can", project.has_value()}};
  if (project) {
    // remembered takes mutex_ itself, so it is read before the lock below is taken.
    const json saved = remembered(project->id);
    if (saved.contains("url")) info["url"] = saved["url"];
    std::lock_guard lock(mutex_);
    // busy carries the running percent; failed is set only when the last final event was a
    // failure.
    if (running_project_ == project->id && running_.is_object()) info["busy"] = running_["percent"];
    auto last = last_.find(project->id);
    if (last != last_.end() && last->second["type"] == "failed") info["failed"] = true;
  }
  out_.send(info);
}

void PublishModule::send_state() {
  auto project = workspace_.current_project();
  // db and signedIn are fixed here; app tells whether the project root is an application rather
  // than a static site.
  json state = {{"type", "publish.state"},
                {"project", project ? project->name : ""},
                {"name", project ? site_name(project->name) : ""},
                {"zone", settings_.zone},
                {"ip", settings_.ip},
                {"db", false},
                {"app", project && project_kind(project->root) == ProjectKind::app},
                {"signedIn", true}};
  if (project) {
    const json saved = remembered(project->id);
    if (saved.contains("ssh")) state["ssh"] = saved["ssh"];
    std::lock_guard lock(mutex_);
    if (running_project_ == project->id && running_.is_object()) state["running"] = running_;
    if (auto last = last_.find(project->id); last != last_.end()) state["last"] = last->second;
  }
  out_.send(state);
}

json PublishModule::remembered(const std::string& project_id) const {
  std::lock_guard lock(mutex_);
  // The file is read anew on every call under mutex_, so a read never overlaps a write from
  // remember; a missing, broken or non-object file, or a project without an object entry, gives an
  // empty object.
  json all = read_json_or(store_, json::object());
  return all.is_object() && all.contains(project_id) && all[project_id].is_object()
             ? all[project_id]
             : json::object();
}

void PublishModule::remember(const std::string& project_id, const json& fields) {
  std::lock_guard lock(mutex_);
  json all = read_json_or(store_, json::object());
  if (!all.is_object()) all = json::object();
  // Only the given keys are replaced; other fields already kept for the project stay.
  for (const auto& [k, v] : fields.items()) all[project_id][k] = v;
  // A failed write is only logged; the caller goes on as if it had been saved.
  if (Status s = write_json_atomic(store_, all); !s.ok())
    log_line("публикация: не сохранено: " + s.error());
}

PublishSettings publish_settings(const std::filesystem::path& settings_file) {
  PublishSettings settings;
  const json s = read_json_or(settings_file, json::object());
  if (!s.is_object()) return settings;
  // The zone is taken only from a non-empty string, while any string is taken as the ip, even an
  // empty one; otherwise the defaults stay.
  if (s.contains("publishZone") && s["publishZone"].is_string() &&
      !s["publishZone"].get<std::string>().empty())
    settings.zone = s["publishZone"];
  if (s.contains("publishServerIp") && s["publishServerIp"].is_string())
    settings.ip = s["publishServerIp"];
  return settings;
}

}  // namespace zhost::publish
