/*
 * Runs the agent's tasks, one conversation at a time per conversation id. Page messages arrive
 * through `handlers()`, and the conversation's `ConversationRun` decides whether a message starts
 * a task, queues, steers or interrupts. A started task runs on a detached thread in `work()`,
 * which loops through `run_task` and whatever the run hands it next, then drops the conversation
 * from the map once it is idle. `mutex_` guards the maps, and `guard_mutex_` is always taken
 * before it; the close-guard text and each `busy`-off message are said under `guard_mutex_`.
 * `spawn` counts its threads so `shutdown` can stop every task and wait up to five seconds.
 */
#include "agent/agent_module.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "agent/card_broker.h"
#include "agent/conversation_run.h"
#include "agent/model_access.h"
#include "agent/model_history.h"
#include "agent/permissions.h"
#include "agent/prompts.h"
#include "agent/secret_guard.h"
#include "agent/stop_signal.h"
#include "agent/tool_catalog.h"
#include "agent/turn.h"
#include "agent/turn_feed.h"
#include "agent/voice_input.h"
#include "base/fields.h"
#include "base/log.h"
#include "base/notice.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/conversations.h"

namespace zhost::agent {
namespace {

using TaskEnded = std::function<void(bool stopped)>;

// A conversation with a task running or waiting in its queue.
struct Conversation {
  std::optional<Project> project;  // none until the first task creates the folder
  std::string sid;
  ConversationRun run;
  // Replaced by a fresh signal whenever a task starts, so a stop meant for one task never carries
  // into the next. `work` reads it under `mutex_` before each task.
  std::shared_ptr<StopSignal> stop = std::make_shared<StopSignal>();
  std::string task;  // the running task's text, for the close warning until it has a title
};

class AgentModule : public Agent {
 public:
  // `models_` reads settings through the workspace reference, so the workspace must outlive the
  // module.
  AgentModule(Outbox& out, NativeServices& native, Workspace& workspace, AgentOptions options)
      : out_(out),
        workspace_(workspace),
        options_(options),
        models_(native, [&workspace] { return workspace.settings(); }) {}
  ~AgentModule() override { shutdown(); }

  Handlers handlers() override;
  bool start_task(HostTask task) override;
  json conversation_state(const std::string& project_id, const std::string& sid) override;
  void shutdown() override;

 private:
  void answer_agreement(const json& m, bool agree);
  void send(const json& m);
  void mark_plan(const std::string& plan_id, const json& fields);
  std::shared_ptr<Conversation> conversation(const std::string& sid,
                                             const std::optional<Project>& project);
  void take_message(const json& m);
  void stop_current();
  void queue_change(const std::string& type, const std::string& id);
  void context_info();
  ContextFigures estimated_context(const std::string& sid);
  void send_models();
  // `ended` is told when this first task ends (not the queued ones after it).
  void start(const std::shared_ptr<Conversation>& c, const TurnRequest& request,
             TaskEnded ended = nullptr);
  void work(std::shared_ptr<Conversation> c, TurnRequest request, TaskEnded ended);
  TurnOutcome run_task(Conversation& c, const Project& project, const TurnRequest& request,
                       StopSignal& stop);
  // The queue and the steering not taken yet, with mutex_ held: a message taken into the task is
  // said after the list that showed it pending.
  void send_queue(const Conversation& c);
  // Never with mutex_ held: it asks the conversation store for titles.
  void update_close_guard();
  void refresh_close_guard();  // with guard_mutex_ held
  void spawn(std::function<void()> task);

  Outbox& out_;
  Workspace& workspace_;
  AgentOptions options_;
  ModelAccess models_;
  CardBroker cards_;

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Conversation>> conversations_;  // by sid
  // The last time waiting cards were sent again, per conversation id; it limits resends to one a
  // second.
  std::map<std::string, std::chrono::steady_clock::time_point> cards_resent_;
  std::map<std::string, ContextFigures> contexts_;  // by sid, as of the last model request

  std::mutex guard_mutex_;  // taken before mutex_, never after
  std::string guard_text_;

  // `threads_` counts spawned threads still running. `shutting_down_` makes `spawn` drop new work.
  std::mutex threads_mutex_;
  std::condition_variable threads_done_;
  int threads_ = 0;
  bool shutting_down_ = false;
};

Handlers AgentModule::handlers() {
  return {
      {"send",
       [this](const json& m) {
         // A message is held back only when `hold_back` is set and returns true.
         if (!options_.hold_back || !options_.hold_back(m)) take_message(m);
       }},
      {"stop", [this](const json&) { stop_current(); }},
      {"cardReply",
       [this](const json& m) {
         // `deliver` is false when no card waits under this id.
         if (!cards_.deliver(m)) {
           // An answer nobody waits for any more (the task ended): settle the card on the page.
           send({{"type", "cardDone"},
                 {"id", m.value("id", json(""))},
                 {"text", "Ответ больше не нужен"}});
         }
       }},
      {"agree", [this](const json& m) { answer_agreement(m, true); }},
      {"agreeCancel", [this](const json& m) { answer_agreement(m, false); }},
      // Kept with the stored plan card, so a restored card shows the choice instead of buttons.
      {"planRun",
       [this](const json& m) {
         // "auto" only when `auto` is exactly true; anything else, including a missing member,
         // gives "ask". The store write happens on a thread of its own.
         json fields = {{"run", m.value("auto", false) == true ? "auto" : "ask"}};
         spawn([this, id = text_field(m, "planId"), fields] { mark_plan(id, fields); });
       }},
      {"planVerdict",
       [this](const json& m) {
         // Only exactly "bad" is kept; any other verdict, or none, is stored as "good".
         json fields = {{"verdict", text_field(m, "verdict") == "bad" ? "bad" : "good"}};
         spawn([this, id = text_field(m, "planId"), fields] { mark_plan(id, fields); });
       }},
      {"topup",
       [this](const json&) {
         send(
             {{"type", "note"}, {"text", with_no_service("Лимит расходов здесь не пополняется.")}});
       }},
      {"voice",
       [this](const json& m) {
         // The page waits with its strip showing "Расшифровываю…": every path answers.
         spawn([this, m] { send(transcribe_voice(models_, m)); });
       }},
      {"voiceDenied", [this](const json& m) { send(voice_denied(m)); }},
      {"queueNow", [this](const json& m) { queue_change("queueNow", text_field(m, "id")); }},
      {"queueDrop", [this](const json& m) { queue_change("queueDrop", text_field(m, "id")); }},
      {"contextInfo", [this](const json&) { context_info(); }},
      {"newTabSummary",
       [this](const json&) {
         // Carrying a summary needs the workspace to open a tab for it, which it cannot do yet.
         send({{"type", "error"},
               {"text",
                "Новая беседа с итогом пока не создаётся: откройте новую беседу кнопкой «+» и "
                "кратко напишите, на чём остановились."}});
       }},
      {"ready",
       [this](const json&) {
         // The chat page (re)started: its model menu gets the server's models. Others answer too.
         spawn([this] { send_models(); });
       }},
  };
}

// The agreement card waits under its plan id, like any card under its own.
void AgentModule::answer_agreement(const json& m, bool agree) {
  // The reply carries the user's answers only when they form an object. If no card takes the
  // reply, the page is told the agreement is gone, and an agreement also gets a note asking for
  // the task again.
  const std::string plan_id = text_field(m, "planId");
  json reply = {{"id", plan_id}, {"choice", agree ? "agree" : "cancel"}};
  if (m.contains("answers") && m["answers"].is_object()) reply["answers"] = m["answers"];
  if (cards_.deliver(reply)) return;
  send({{"type", "agreementDone"}, {"planId", plan_id}, {"how", "gone"}});
  if (agree) {
    send({{"type", "note"},
          {"text", "Этот план больше не ждёт согласования — напишите задачу ещё раз."}});
  }
}

void AgentModule::send(const json& m) { out_.send(m); }

// Reads the current project and conversation when the thread runs. Without a project there is
// nothing to mark.
void AgentModule::mark_plan(const std::string& plan_id, const json& fields) {
  auto project = workspace_.current_project();
  if (!project) return;
  const std::string sid = workspace_.current_conversation();
  Status marked = workspace_.conversations().mark_plan(project->id, sid, plan_id, fields);
  if (!marked.ok())
    log_line("агент: отметка плана " + plan_id + " не сохранилась: " + marked.error());
}

// Must be called with `mutex_` held. The project is fixed when the entry is made; later calls with
// another project leave it as it was.
std::shared_ptr<Conversation> AgentModule::conversation(const std::string& sid,
                                                        const std::optional<Project>& project) {
  auto& c = conversations_[sid];
  if (!c) {
    c = std::make_shared<Conversation>();
    c->sid = sid;
    c->project = project;
  }
  return c;
}

void AgentModule::take_message(const json& m) {
  std::string text = trim(text_field(m, "text"));
  // The empty check comes before the request is built, so an empty message leaves the attachments
  // in the workspace.
  if (text.empty()) return;
  TurnRequest request{text, text_field(m, "mode"), text_field(m, "power"), text_field(m, "kind"),
                      workspace_.take_attachments()};
  // A message with no mode runs as "agent".
  if (request.work_mode.empty()) request.work_mode = "agent";
  const std::string sid = workspace_.current_conversation();
  const std::optional<Project> project = workspace_.current_project();

  std::shared_ptr<Conversation> c;
  std::optional<ConversationRun::Delivery> delivery;
  std::vector<std::string> answered;
  {
    std::lock_guard lock(mutex_);
    c = conversation(sid, project);
    // While a card waits, what the user writes to steer the task answers the card: a refusal
    // with this reason. Queued and interrupting messages keep their own way.
    const std::string how = text_field(m, "how");
    // With a task running and cards waiting, a plain or steering message refuses those cards, with
    // its text as the reason, and is not delivered as a task.
    if (c->run.running() && how != "queue" && how != "interrupt") {
      answered = cards_.answer_all(sid, {"deny", text, json::object(), true});
    }
    if (answered.empty()) {
      delivery = c->run.deliver(request, how);
      // A new stop signal for the new task, so an earlier stop does not end it.
      if (delivery == ConversationRun::Delivery::start) {
        c->task = request.text;
        c->stop = std::make_shared<StopSignal>();
      }
      // Interrupting only signals the running task to stop; what runs after it is the run's
      // decision.
      if (delivery == ConversationRun::Delivery::interrupt) c->stop->stop();
      if (delivery == ConversationRun::Delivery::queue ||
          delivery == ConversationRun::Delivery::steer)
        send_queue(*c);
    }
  }
  // One `cardDone` per refused card, with the reason cut to 80 characters.
  if (!answered.empty()) {
    for (const std::string& id : answered) {
      send({{"type", "cardDone"},
            {"id", id},
            {"sid", sid},
            {"text", "Отклонено: " + zr::utf8_cut_chars(text, 80)}});
    }
    return;
  }
  // Started outside `mutex_`: `start` takes `guard_mutex_`, which must never be taken after
  // `mutex_`.
  if (delivery == ConversationRun::Delivery::start) start(c, request);
}

// Stops the current conversation's task if one is running.
void AgentModule::stop_current() {
  const std::string sid = workspace_.current_conversation();
  std::lock_guard lock(mutex_);
  auto it = conversations_.find(sid);
  if (it != conversations_.end() && it->second->run.running()) {
    it->second->stop->stop();
    return;
  }
  // Nothing runs here: the page's idea of a running task is out of date.
  send({{"type", "busy"}, {"on", false}, {"sid", sid}});
}

// Drops a queued item, or takes it to run now. Either way the page gets the new queue. A taken
// item is started after the lock is released, for the same lock order as in `take_message`.
void AgentModule::queue_change(const std::string& type, const std::string& id) {
  const std::string sid = workspace_.current_conversation();
  std::shared_ptr<Conversation> c;
  std::optional<TurnRequest> now;
  {
    std::lock_guard lock(mutex_);
    auto it = conversations_.find(sid);
    if (it == conversations_.end()) return;
    c = it->second;
    if (type == "queueDrop") {
      c->run.queue_drop(id);
    } else {
      bool found = false;
      now = c->run.queue_now(id, found);
      if (now) {
        c->task = now->text;
        c->stop = std::make_shared<StopSignal>();
      }
    }
    send_queue(*c);
  }
  if (now) start(c, *now);
}

void AgentModule::context_info() {
  const std::string sid = workspace_.current_conversation();
  std::optional<ContextFigures> figures;
  {
    std::lock_guard lock(mutex_);
    if (auto it = contexts_.find(sid); it != contexts_.end()) figures = it->second;
  }
  // The estimate reads the conversation store, so it runs on a thread instead of in the handler.
  spawn([this, sid, figures] {
    // No request made since the host started: what the next one would carry.
    ContextFigures f = figures ? *figures : estimated_context(sid);
    json message = {{"type", "contextParts"}, {"parts", f.parts}, {"used", f.used}, {"sid", sid}};
    // The limit is sent only when it is known.
    if (f.limit) message["limit"] = *f.limit;
    send(message);
  });
}

// Uses the stored entries, or none when there is no project or the read fails. The permission mode
// is taken from settings when it is a string. Only `parts` is filled here.
ContextFigures AgentModule::estimated_context(const std::string& sid) {
  ContextFigures f;
  auto project = workspace_.current_project();
  json entries = json::array();
  if (project) {
    auto stored = workspace_.conversations().entries(project->id, sid);
    if (stored.ok()) entries = stored.value();
  }
  json s = workspace_.settings();
  Modes modes;
  if (s.contains("permissionMode") && s["permissionMode"].is_string())
    modes.permission = s["permissionMode"];
  std::string system = system_prompt(
      {project ? project->name : "", project ? project->root.string() : "", modes.work,
       modes.read_only(), "", options_.user_profile ? options_.user_profile() : std::string()});
  f.parts = context_parts(system, tool_definitions(modes.read_only()),
                          history_messages(entries, SIZE_MAX).messages);
  return f;
}

// A failed listing still answers, with an empty list. The context limit is shown in whole
// thousands by integer division: 131072 tokens gives "131k".
void AgentModule::send_models() {
  auto listed = models_.models(true);
  json items = json::array();
  // Without this answer the page's model menu would have nothing to show.
  if (listed.ok()) {
    for (const ModelInfo& m : listed.value()) {
      std::string d = m.context_limit
                          ? "Контекст " + std::to_string(*m.context_limit / 1000) + "k токенов"
                          : "С сервера моделей";
      items.push_back({{"id", m.id}, {"t", m.id}, {"d", d}, {"x", 1}});
    }
  }
  send({{"type", "models"}, {"items", items}});
}

// The close guard is refreshed before the thread starts, so the warning already names the new
// task.
void AgentModule::start(const std::shared_ptr<Conversation>& c, const TurnRequest& request,
                        TaskEnded ended) {
  update_close_guard();
  spawn([this, c, request, ended = std::move(ended)] { work(c, request, ended); });
}

// Returns false without a model, when the task's project is not the current one, when any
// conversation in that project is running or queued, or when the run does not start at once.
bool AgentModule::start_task(HostTask task) {
  // Without a model the task would only end in an error the user did not ask for.
  auto endpoint = models_.endpoint("auto");
  if (!endpoint.ok()) return false;
  const std::optional<Project> project = workspace_.current_project();
  if (!project || project->root != task.project.root) return false;
  const std::string sid = workspace_.current_conversation();

  std::string text = task.text;
  if (!task.quoted.empty()) {
    // Quoted text is cleaned of the held secrets and the model key before it goes into a fenced
    // block of the request.
    SecretGuard secrets(project->root, options_.held_secrets ? options_.held_secrets(project->id)
                                                             : std::vector<std::string>{});
    secrets.hold(endpoint.value().key);
    text += "\n\n```\n" + secrets.clean(task.quoted) + "\n```";
  }
  TurnRequest request{text, "agent", "auto", "", json::array()};
  request.from_host = true;
  std::shared_ptr<Conversation> c;
  {
    std::lock_guard lock(mutex_);
    // The user's own work in the project, running or queued, comes first.
    for (const auto& [id, other] : conversations_) {
      // The current conversation is included, so a task of its own also blocks this one.
      if (other->project && other->project->root == project->root && !other->run.idle())
        return false;
    }
    c = conversation(sid, project);
    if (c->run.deliver(request, "") != ConversationRun::Delivery::start) return false;
    c->task = request.text;
    c->stop = std::make_shared<StopSignal>();
  }
  start(c, request, std::move(task.ended));
  return true;
}

// `busy` is said once for the whole chain of queued tasks; its end is said only when no next task
// follows.
void AgentModule::work(std::shared_ptr<Conversation> c, TurnRequest request, TaskEnded ended) {
  send({{"type", "busy"}, {"on", true}, {"sid", c->sid}});
  while (true) {
    std::shared_ptr<StopSignal> stop;
    std::optional<Project> project;
    {
      std::lock_guard lock(mutex_);
      stop = c->stop;
      project = c->project;
    }
    TurnOutcome outcome;
    if (!project) {
      // The project folder is made from the task text. If that fails, the page gets the error and
      // its input back, the outcome stays default, and the task counts as stopped.
      auto made = workspace_.ensure_project(request.text);
      if (made.ok()) {
        project = made.value();
        std::lock_guard lock(mutex_);
        c->project = project;
      } else {
        send({{"type", "error"},
              {"sid", c->sid},
              {"text", "Не получилось создать папку проекта: " + made.error()}});
        send({{"type", "restoreInput"}, {"sid", c->sid}, {"text", request.text}});
      }
    }
    if (project) outcome = run_task(*c, *project, request, *stop);

    // The guard lock is held until `busy` is off, so a task started meanwhile (its start takes
    // the same lock) cannot say `busy` before this one's end is said.
    std::unique_lock guard(guard_mutex_);
    std::optional<TurnRequest> next;
    {
      std::lock_guard lock(mutex_);
      // A stopped task, or one that never got a project, is passed to `next_after` as stopped.
      next = c->run.next_after(outcome.stopped || !project);
      send_queue(*c);
      if (next) {
        c->task = next->text;
        c->stop = std::make_shared<StopSignal>();
      } else if (c->run.idle() && conversations_[c->sid] == c) {
        conversations_.erase(c->sid);
      }
    }
    refresh_close_guard();
    if (!next) send({{"type", "busy"}, {"on", false}, {"sid", c->sid}});
    guard.unlock();
    // `exchange` makes sure `ended` is called once, for the first task only, and after the guard
    // lock is released.
    if (ended) std::exchange(ended, nullptr)(outcome.stopped || !project);
    if (next) {
      request = *next;
      continue;
    }
    // The conversation is marked touched once, when the chain ends.
    if (project) workspace_.conversation_touched(project->id, c->sid);
    return;
  }
}

TurnOutcome AgentModule::run_task(Conversation& c, const Project& project,
                                  const TurnRequest& request, StopSignal& stop) {
  // The steering and context callbacks lock `mutex_`, so `run_turn` must never be called with it
  // held.
  TurnDeps deps{out_,
                workspace_,
                cards_,
                models_,
                [this, &c] {
                  std::lock_guard lock(mutex_);
                  return c.run.take_steer();
                },
                [this, sid = c.sid](const ContextFigures& f) {
                  std::lock_guard lock(mutex_);
                  contexts_[sid] = f;
                },
                options_.files_changed,
                options_.step_limit,
                CommandLimits{}};
  deps.command_limits.time = options_.command_time;
  deps.held_secrets = options_.held_secrets;
  deps.user_profile = options_.user_profile;
  deps.connectors = options_.connectors;
  deps.outside = options_.outside;
  auto began = std::chrono::steady_clock::now();
  TurnOutcome outcome = run_turn(deps, project, c.sid, request, stop);
  // A version is saved only when files changed, labelled with the task text cut to 80 characters.
  if (outcome.changed_files)
    workspace_.save_version(project.id, zr::utf8_cut_chars(request.text, 80), "agent");
  // Notifies only for tasks that were not stopped and ran at least `notify_after`. The title comes
  // from the stored conversation, or else from the task text.
  if (!outcome.stopped && std::chrono::steady_clock::now() - began >= options_.notify_after) {
    auto info = workspace_.conversations().find(project.id, c.sid);
    send({{"type", "notify"},
          {"title", outcome.finished ? "Задача выполнена" : "Задача остановилась"},
          {"body",
           info && !info->title.empty() ? info->title : zr::utf8_cut_chars(request.text, 80)}});
  }
  return outcome;
}

void AgentModule::send_queue(const Conversation& c) {
  // The queue is sent before the pending list, so a steering message taken into the task appears
  // pending before it leaves.
  send({{"type", "queue"}, {"items", c.run.queue_items()}, {"sid", c.sid}});
  send({{"type", "pending"}, {"items", c.run.pending_items()}, {"sid", c.sid}});
}

void AgentModule::update_close_guard() {
  std::lock_guard guard(guard_mutex_);
  refresh_close_guard();
}

// Running conversations are copied under `mutex_`, then titles are read from the store outside it.
// A missing title falls back to 60 characters of the task. The message is sent only when the text
// changes, and an empty text clears the guard.
void AgentModule::refresh_close_guard() {
  struct Running {
    std::optional<Project> project;
    std::string sid, task;
  };
  std::vector<Running> running;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [sid, c] : conversations_) {
      if (c->run.running()) running.push_back({c->project, sid, c->task});
    }
  }
  std::string text;
  for (const Running& r : running) {
    std::string title;
    if (r.project) {
      if (auto info = workspace_.conversations().find(r.project->id, r.sid)) title = info->title;
    }
    if (title.empty()) title = zr::utf8_cut_chars(r.task, 60);
    if (r.project) title += " — " + r.project->name;
    text += (text.empty() ? "" : "\n") + std::string("• ") + title;
  }
  if (text == guard_text_) return;
  guard_text_ = text;
  if (text.empty()) {
    send({{"type", "shell.closeGuard"}});
  } else {
    send({{"type", "shell.closeGuard"}, {"text", text}});
  }
}

json AgentModule::conversation_state(const std::string& /*project_id*/, const std::string& sid) {
  bool busy = false;
  bool resend = false;
  json queue = json::array(), pending = json::array();
  // The waiting cards are read before `mutex_` is taken.
  auto waiting = cards_.waiting(sid);
  {
    std::lock_guard lock(mutex_);
    auto it = conversations_.find(sid);
    busy = it != conversations_.end() && it->second->run.running();
    if (it != conversations_.end()) {
      queue = it->second->run.queue_items();
      pending = it->second->run.pending_items();
    }
    if (!waiting.empty()) {
      auto now = std::chrono::steady_clock::now();
      auto& last = cards_resent_[sid];
      // At most one resend a second per conversation. The 150 ms delay lets the restore that
      // follows this call go out first.
      resend = now - last > std::chrono::seconds(1);
      if (resend) last = now;
    }
  }
  if (resend) {
    // The page rebuilds no card from a restore: show the waiting ones again once the restore
    // that follows this call is out (at most once a second).
    spawn([this, waiting] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      for (const json& card : waiting) send(card);
    });
  }
  return {{"busy", busy}, {"waiting", !waiting.empty()}, {"queue", queue}, {"pending", pending}};
}

void AgentModule::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(threads_mutex_);
    // Once shutting down, the task is dropped without running.
    if (shutting_down_) return;
    // Counted before the thread exists, so `shutdown` waits even for a thread that has not begun.
    ++threads_;
  }
  try {
    std::thread([this, task = std::move(task)] {
      task();
      std::lock_guard lock(threads_mutex_);
      --threads_;
      threads_done_.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    log_line(std::string("agent: no thread: ") + e.what());
    std::lock_guard lock(threads_mutex_);
    --threads_;
  }
}

// Sets the flag first, so no new thread starts, then stops every task and waits up to five seconds
// for the spawned threads to finish.
void AgentModule::shutdown() {
  {
    std::lock_guard lock(threads_mutex_);
    shutting_down_ = true;
  }
  {
    std::lock_guard lock(mutex_);
    for (auto& [sid, c] : conversations_) c->stop->stop();
  }
  // Tasks end at once on stop (their commands are killed); give them a moment to say so.
  std::unique_lock lock(threads_mutex_);
  threads_done_.wait_for(lock, std::chrono::seconds(5), [this] { return threads_ == 0; });
}

}  // namespace

std::unique_ptr<Agent> make_agent_module(Outbox& out, NativeServices& native, Workspace& workspace,
                                         AgentOptions options) {
  return std::make_unique<AgentModule>(out, native, workspace, options);
}

}  // namespace zhost::agent
