/*
 * Runs one task of a conversation. `run_turn` builds a Turn that shows and stores the user's text,
 * picks the model endpoint, rebuilds the history to fit the context, and then drives `model_loop`.
 * Each round of that loop streams a reply and turns every tool call into a step through `call`.
 * The loop ends on an answer without calls, a stop, an error or the step limit. While a plan is
 * being made, the loop also offers propose_plan. Once the plan is agreed, `run_plan` runs each
 * subtask as a loop of its own over the same messages and step count. The Turn's fields carry the
 * plan flags, permission grants, the connector session, token spending and changed files across
 * all of this, and every tool output passes the SecretGuard before it is shown or kept.
 */
#include "agent/turn.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "agent/model_client.h"
#include "agent/model_history.h"
#include "agent/permissions.h"
#include "agent/plan_proposal.h"
#include "agent/prompts.h"
#include "agent/secret_guard.h"
#include "agent/task_attachments.h"
#include "agent/tool_call.h"
#include "agent/tool_catalog.h"
#include "agent/turn_feed.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/conversations.h"

namespace zhost::agent {
namespace {

// Without a known context size the conversation is kept to about this many characters.
constexpr std::size_t kDefaultBudget = 120'000;
// One tool result the model reads, at most.
constexpr std::size_t kModelResult = 30 * 1024;

// Example: a 32,000-token context gives 32000*3*7/10 = 67,200 characters; a 2,000-token one gives
// 4,200, which is raised to the 8,000 floor.
std::size_t budget_for(std::optional<long long> limit) {
  if (!limit) return kDefaultBudget;
  // About three characters a token, with room left for the answer.
  return std::max<std::size_t>(8'000, static_cast<std::size_t>(*limit) * 3 * 7 / 10);
}

// 30 * 1024 = 30,720 bytes at most; a longer result is cut and gets a note, so the model knows it
// saw only the start.
std::string for_model(const std::string& text) {
  if (text.size() <= kModelResult) return text;
  return std::string(zr::utf8_prefix(text, kModelResult)) + "\n[результат обрезан]";
}

// A site in a folder that holds nothing yet is built by plan.
bool folder_is_new(const std::filesystem::path& root) {
  // With the error_code form, a folder that cannot be opened ends the iteration at once, so it
  // counts as new, as an empty one does.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    // Only names that start with '.' are passed over, so a folder that holds nothing but
    // dot-entries still counts as new.
    if (entry.path().filename().string().rfind('.', 0) != 0) return false;
  }
  return true;
}

// How one run of the model loop ended.
struct LoopEnd {
  // Starts as `over`; model_loop builds an `answer` with the text, `planned` with nothing, and
  // `over` with the outcome.
  enum How { answer, planned, over } how = over;
  std::string content;  // answer: the model's text, not shown yet
  TurnOutcome outcome;  // over: already said to the chat
};

class Turn {
 public:
  // The held secrets are asked for once here, when the callback is given, so the guard knows the
  // keychain copies before any tool runs.
  Turn(TurnDeps& deps, const Project& project, const std::string& sid, const TurnRequest& request,
       StopSignal& stop)
      : deps_(deps),
        project_(project),
        request_(request),
        stop_(stop),
        feed_(deps.out, deps.workspace, project.id, sid),
        secrets_(project.root,
                 deps.held_secrets ? deps.held_secrets(project.id) : std::vector<std::string>{}) {}

  TurnOutcome run();

 private:
  // Read anew from the settings at each call, so a permission change made while the task runs
  // takes effect at the next model request or tool call.
  Modes modes() const {
    json s = deps_.workspace.settings();
    Modes m;
    if (s.is_object() && s.contains("permissionMode") && s["permissionMode"].is_string()) {
      m.permission = s["permissionMode"].get<std::string>();
    }
    if (!request_.work_mode.empty()) m.work = request_.work_mode;
    // Nothing is written before the plan is agreed; an agreed plan is carried out, also when it
    // was made in the plan mode.
    if (planning_ && !agreed_) m.permission = "plan";
    if (agreed_ && m.permission == "plan") m.permission = "default";
    return m;
  }
  void decide_planning();
  LoopEnd model_loop(const ModelEndpoint& ep, std::optional<long long> limit, std::size_t budget,
                     json& messages, int& steps);
  TurnOutcome run_plan(const ModelEndpoint& ep, std::optional<long long> limit, std::size_t budget,
                       json& messages, int& steps);
  // The `propose_plan` call: the agreement card (or, with agreement off, the plan at once).
  CallOutcome propose(const json& args);
  json initial_messages(std::size_t budget);
  // Only the attachments' text passes the guard here; it is appended to the typed text.
  std::string for_the_model(const TurnRequest& r) const {
    return r.text + secrets_.clean(attachments_for_model(r.attachments, project_.root));
  }
  // Starts the servers of the connectors that are on; one that fails is a failed step and the
  // task goes on without its tools.
  void start_connectors() {
    // A failed server shows as a step that opens and fails at once.
    connectors_ = deps_.connectors->open(stop_);
    for (const auto& failure : connectors_->failures()) {
      json shown = {{"connector", failure.id}};
      feed_.step("connector", shown);
      feed_.step_done(ToolResult::failure(failure.text), "connector", shown);
    }
  }
  // Runs one call; false when the turn was stopped during it.
  bool call(const ToolCall& call, const std::string& id, json& messages);
  TurnOutcome stopped(const std::string& partial);
  // Counts what a plan's run spends against the setting `planTokenBudget`: the chat is told
  // once at 80 % and once when it is used up, and a used-up plan pauses before its next subtask.
  void spend(long long tokens);
  // Never stopped: stops go through `stopped`, which sets that flag itself.
  TurnOutcome ended(bool finished) { return {finished, false, changed_files_}; }

  TurnDeps& deps_;
  const Project& project_;
  const TurnRequest& request_;
  StopSignal& stop_;
  TurnFeed feed_;
  SecretGuard secrets_;
  TaskGrants grants_;
  // The connectors' servers of this task; they stop when the turn ends.
  std::unique_ptr<ConnectorSession> connectors_;
  std::string profile_;  // the user's memory profile, read once per task
  bool changed_files_ = false;
  // The notice about a malformed call is shown at most once a turn, while every malformed call
  // still gets its own failed step.
  bool said_malformed_ = false;
  bool planning_ = false;     // this task starts with a plan
  bool agree_first_ = false;  // the user agrees the plan before work starts
  bool agreed_ = false;
  // Set by a refusal on the agreement card; model_loop checks it after each call and ends the
  // turn.
  bool plan_refused_ = false;
  std::optional<PlanProposal> plan_;
  // Made by the first proposal and kept for every revision round, so the card, the plan and its
  // subtasks share one id.
  std::string plan_id_;
  // Counts the revision rounds; each written edit on the card raises it before the next proposal.
  int round_ = 0;
  long long plan_tokens_ = 0;
  // Only rises within a turn, ok to soft to hard, so each warning is sent once.
  enum class Budget { ok, soft, hard } budget_ = Budget::ok;
};

// Plan mode counts only outside the "ask" work mode. Agreement is asked unless agreePlan is
// exactly "auto", so a missing setting also asks. Example: "default" mode, agreePlan "auto", a
// "site" task in an empty folder plans without a card.
void Turn::decide_planning() {
  json s = deps_.workspace.settings();
  auto setting = [&](const char* key) {
    return s.is_object() && s.contains(key) && s[key].is_string() ? s[key].get<std::string>()
                                                                  : std::string();
  };
  const bool plan_mode = setting("permissionMode") == "plan" && request_.work_mode != "ask";
  const bool new_site = request_.kind == "site" && folder_is_new(project_.root);
  planning_ = plan_mode || new_site;
  agree_first_ = plan_mode || setting("agreePlan") != "auto";
}

CallOutcome Turn::propose(const json& args) {
  auto read = read_proposal(args);
  if (!read.ok()) return {ToolResult::failure(read.error())};
  PlanProposal p = std::move(read.value());
  // Made only once, so a revised proposal reuses the same id.
  if (plan_id_.empty()) plan_id_ = "plan-" + random_hex(4);
  // With agreement off the plan is taken at once; its questions, if any, go out as a card that
  // nothing waits for.
  if (!agree_first_) {
    plan_ = std::move(p);
    agreed_ = true;
    if (!plan_->questions.empty()) feed_.card("questions", questions_message(*plan_, plan_id_));
    return {{true, "План принят", agreed_for_model(*plan_, json::object()), std::nullopt}};
  }
  json card = agreement_message(p, plan_id_, round_);
  card["id"] = plan_id_;
  card["sid"] = feed_.sid();
  // The card is opened with the broker before the page is sent it, then the call blocks in `wait`
  // until a reply comes or the turn is stopped.
  deps_.cards.open(card);
  feed_.send(card);
  auto reply = deps_.cards.wait(plan_id_, stop_);
  // No reply means the turn was stopped; `stopped` set in the outcome makes `call` return false
  // and end the turn.
  if (!reply) {
    feed_.send({{"type", "agreementDone"}, {"planId", plan_id_}, {"how", "stopped"}});
    return {ToolResult::failure("Прервано"), true};
  }
  // `agreed_` stays false, so propose_plan is offered again and the model is told to send the
  // revised plan through it.
  if (reply->written) {
    // The user wrote an edit instead of agreeing: a new round of the same plan.
    feed_.user(reply->feedback);
    feed_.send({{"type", "agreementDone"}, {"planId", plan_id_}, {"how", "revise"}});
    ++round_;
    return {{false, "Правка к плану: " + reply->feedback,
             "Пользователь просит поправить план: " + reply->feedback +
                 "\nПредложи исправленный план снова через propose_plan; в notes перечисли, что "
                 "изменил.",
             std::nullopt}};
  }
  // Any choice other than "agree" counts as a refusal; model_loop ends the turn as finished after
  // this call.
  if (reply->choice != "agree") {
    plan_refused_ = true;
    return {{false, "План не согласован", "Пользователь не согласовал план.", std::nullopt}};
  }
  plan_ = std::move(p);
  agreed_ = true;
  // The answers given on the card go to the model with the agreed plan.
  return {{true, "План согласован", agreed_for_model(*plan_, reply->answers), std::nullopt}};
}

// The stored history is cut to the character budget first; `trimmed` tells whether older messages
// fell out.
json Turn::initial_messages(std::size_t budget) {
  auto entries = deps_.workspace.conversations().entries(project_.id, feed_.sid());
  ModelHistory history = history_messages(entries.ok() ? entries.value() : json::array(), budget);
  // The task ends the stored history; a store that failed must not cost the task itself.
  json& messages = history.messages;
  // The current text is appended only when the stored history does not already end with it as a
  // user message.
  if (messages.empty() || messages.back().value("role", "") != "user" ||
      messages.back().value("content", "") != request_.text) {
    messages.push_back({{"role", "user"}, {"content", request_.text}});
  }
  // Stored text stays as typed; only the copy the model reads gets the cleaned attachments.
  messages.back()["content"] = for_the_model(request_);
  if (history.trimmed) {
    feed_.send({{"type", "thought"},
                {"text", "Переписка стала длинной — начало беседы модель уже не видит."}});
  }
  return history.messages;
}

TurnOutcome Turn::run() {
  json fields = attachment_fields(request_.attachments);
  if (request_.from_host) fields["auto"] = true;
  feed_.user(request_.text, fields, request_.pending);
  deps_.workspace.conversation_touched(project_.id, feed_.sid());
  if (stop_.stopped()) return stopped("");
  auto endpoint = deps_.models.endpoint(request_.power);
  if (stop_.stopped()) return stopped("");
  if (!endpoint.ok()) {
    feed_.error(endpoint.error(), true);
    return ended(false);
  }
  const ModelEndpoint& ep = endpoint.value();
  // The model key is held from here on, so it is hidden from every tool output of the turn.
  secrets_.hold(ep.key);
  const std::optional<long long> limit = deps_.models.context_limit(ep.model);
  const std::size_t budget = budget_for(limit);
  json messages = initial_messages(budget);
  profile_ = deps_.user_profile ? deps_.user_profile() : std::string();
  // Connectors start before planning is decided and before the first request, so their tools are
  // in the first tool list.
  if (deps_.connectors) start_connectors();

  decide_planning();
  int steps = 0;
  LoopEnd end = model_loop(ep, limit, budget, messages, steps);
  // `over` already carries what the chat was told; an answer is shown as the final text only here.
  if (end.how == LoopEnd::over) return end.outcome;
  if (end.how == LoopEnd::answer) {
    feed_.final(end.content);
    return ended(true);
  }
  return run_plan(ep, limit, budget, messages, steps);
}

// The agreed plan, one subtask after another, each a run of the model loop of its own.
TurnOutcome Turn::run_plan(const ModelEndpoint& ep, std::optional<long long> limit,
                           std::size_t budget, json& messages, int& steps) {
  // The whole plan is shown once before its first subtask runs.
  feed_.card("plan", plan_message(*plan_, plan_id_, ep.model));
  for (std::size_t i = 0; i < plan_->subtasks.size(); ++i) {
    const PlanSubtask& sub = plan_->subtasks[i];
    // Checked before each subtask, so a budget used up midway lets the running subtask finish and
    // pauses before the next.
    if (budget_ == Budget::hard) {
      // Paused: what is left stays offered, and the user's next message carries on.
      feed_.send(offer_message(*plan_, i));
      return ended(false);
    }
    feed_.card("subtask", subtask_message(plan_id_, sub, "running", ep.model));
    // The subtask is appended to the same messages, so each subtask's loop still sees the work of
    // the ones before it.
    messages.push_back({{"role", "user"}, {"content", subtask_for_model(*plan_, i)}});
    LoopEnd end = model_loop(ep, limit, budget, messages, steps);
    if (end.how != LoopEnd::answer) {
      // A stopped plan leaves its row running: the chat marks it interrupted.
      if (!end.outcome.stopped) {
        // Only a failure or the step limit marks the row failed and offers the rest from this
        // subtask on.
        feed_.card("subtask", subtask_message(plan_id_, sub, "failed", ep.model, "не выполнен"));
        feed_.send(offer_message(*plan_, i));
      }
      end.outcome.changed_files = changed_files_;
      return end.outcome;
    }
    // An intermediate subtask's answer is shown as a thought; only the last one becomes the final
    // answer.
    const bool last = i + 1 == plan_->subtasks.size();
    if (!last) feed_.thought(end.content);
    feed_.card("subtask", subtask_message(plan_id_, sub, "passed", ep.model));
    if (last) feed_.final(end.content);
  }
  // The index past the last subtask is offered once all have passed.
  feed_.send(offer_message(*plan_, plan_->subtasks.size()));
  return ended(true);
}

// Tokens are summed even without a usable setting, so a limit set while the plan runs counts what
// was spent before.
void Turn::spend(long long tokens) {
  plan_tokens_ += tokens;
  const json s = deps_.workspace.settings();
  auto it = s.find("planTokenBudget");
  if (it == s.end() || !it->is_number_integer()) return;
  const long long limit = it->get<long long>();
  if (limit <= 0) return;
  // Example: with a limit of 10,000, 8,000 tokens gives 40,000 >= 40,000, so soft; 10,000 gives
  // hard; 7,999 stays ok.
  const Budget now = plan_tokens_ >= limit           ? Budget::hard
                     : plan_tokens_ * 5 >= limit * 4 ? Budget::soft
                                                     : Budget::ok;
  if (now <= budget_) return;
  budget_ = now;
  const std::string spent = std::to_string(plan_tokens_) + " из " + std::to_string(limit);
  feed_.card("budget", {{"type", "budget"},
                        {"planId", plan_id_},
                        {"state", now == Budget::hard ? "hard" : "soft"},
                        {"text", now == Budget::hard
                                     ? "Лимит токенов плана исчерпан: " + spent +
                                           ". План на паузе — напишите «продолжай», чтобы доделать."
                                     : "Потрачено " + spent + " токенов плана."}});
}

// Each round: stop check, steering texts, tools and system prompt for the current modes, result
// compaction, the streamed request, context figures, then the answer or the calls.
LoopEnd Turn::model_loop(const ModelEndpoint& ep, std::optional<long long> limit,
                         std::size_t budget, json& messages, int& steps) {
  auto over = [](TurnOutcome outcome) { return LoopEnd{LoopEnd::over, "", outcome}; };
  while (true) {
    if (stop_.stopped()) return over(stopped(""));
    // Steering texts are taken before each request; each is shown and appended as a user message.
    if (deps_.take_steer) {
      for (const TurnRequest& steer : deps_.take_steer()) {
        feed_.user(steer.text, attachment_fields(steer.attachments), steer.pending);
        messages.push_back({{"role", "user"}, {"content", for_the_model(steer)}});
      }
    }
    Modes m = modes();
    const bool proposing = planning_ && !agreed_;
    // Rebuilt every round, since an agreed plan or a changed setting alters the mode and so the
    // offered tools.
    json tools = tool_definitions(m.read_only());
    if (connectors_) {
      for (const ConnectorTool& t : connectors_->tools()) tools.push_back(t.definition);
    }
    if (proposing) tools.push_back(propose_plan_tool());
    std::string system = system_prompt({project_.name, project_.root.string(), m.work,
                                        m.read_only(), request_.kind, profile_, proposing});
    compact_results(messages, budget);
    // The system prompt goes only into the request body; `messages` never holds it, so it is
    // rebuilt each round.
    json body = {{"messages", json::array({{{"role", "system"}, {"content", system}}})},
                 {"tools", tools}};
    for (const json& msg : messages) body["messages"].push_back(msg);

    std::string streamed;
    auto reply = stream_chat(ep, std::move(body),
                             {[&](std::string_view piece) {
                                // The streamed text is kept so that a stop can show it as a
                                // thought.
                                streamed += piece;
                                feed_.delta(std::string(piece));
                              },
                              [&](std::string_view piece) { feed_.reasoning(std::string(piece)); }},
                             stop_);
    if (stop_.stopped()) return over(stopped(streamed));
    if (!reply.ok()) {
      feed_.error(reply.error(), true);
      return over(ended(false));
    }
    ContextFigures figures{context_parts(system, tools, messages), 0, limit};
    if (reply.value().usage) {
      figures.used = reply.value().usage->total();
      // Only tokens spent after agreement count against the plan's budget; the proposing rounds do
      // not.
      if (agreed_ && plan_) spend(figures.used);
      json context = {{"type", "context"}, {"used", figures.used}};
      if (limit) context["limit"] = *limit;
      feed_.send(context);
    }
    if (deps_.on_context) deps_.on_context(figures);

    const ModelReply& r = reply.value();
    std::string content = trim(r.content);
    // No calls: the trimmed text is the answer, shown later by the caller; an empty one ends the
    // turn with an error.
    if (r.calls.empty()) {
      if (content.empty()) {
        feed_.error(
            "Модель ответила пустым сообщением. Попробуйте сказать задачу иначе или "
            "выбрать другую модель.",
            true);
        return over(ended(false));
      }
      return {LoopEnd::answer, content, {}};
    }
    if (!content.empty()) feed_.thought(content);
    // The model's request is kept with ids for every call, so each result can answer it.
    std::vector<std::string> ids;
    json calls = json::array();
    for (const ToolCall& c : r.calls) {
      // A call without an id gets a random one, so its tool message can point to it.
      ids.push_back(c.id.empty() ? "call_" + random_hex(6) : c.id);
      // Arguments that do not parse as an object are stored as "{}"; `call` parses the raw text
      // again and reports it malformed.
      json args = json::parse(c.arguments.empty() ? "{}" : c.arguments, nullptr, false);
      calls.push_back(
          {{"id", ids.back()},
           {"type", "function"},
           {"function", {{"name", c.name}, {"arguments", args.is_object() ? args.dump() : "{}"}}}});
    }
    messages.push_back({{"role", "assistant"},
                        {"content", content.empty() ? json() : json(content)},
                        {"tool_calls", calls}});
    for (std::size_t i = 0; i < r.calls.size(); ++i) {
      // `steps` is shared with the other subtasks through the reference; with step_limit 50, the
      // 51st call ends the turn before it runs.
      if (steps >= deps_.step_limit) {
        feed_.error("Остановился на " + std::to_string(steps) +
                    " шагах — это предел одной задачи. Нажмите «Продолжить», чтобы идти дальше.");
        return over(ended(false));
      }
      ++steps;
      const bool was_agreed = agreed_;
      // False only after a stop; the step is already finished, and the turn ends as stopped.
      if (!call(r.calls[i], ids[i], messages)) {
        feed_.denied(kStoppedText);
        return over({false, true, changed_files_});
      }
      if (plan_refused_) {
        feed_.final(
            "Хорошо, работа не начиналась. Напишите, что поменять в задаче, — предложу новый "
            "план.");
        return over(ended(true));
      }
      // This call agreed the plan: every later call of the same reply gets a placeholder result,
      // so each call id has an answer, and the loop hands over to run_plan.
      if (agreed_ && !was_agreed) {
        // The calls that came with the plan wait for their subtask.
        for (std::size_t j = i + 1; j < r.calls.size(); ++j) {
          messages.push_back({{"role", "tool"},
                              {"tool_call_id", ids[j]},
                              {"content", "не выполнено: сначала шаги плана по одному"}});
        }
        return {LoopEnd::planned, "", {}};
      }
    }
  }
}

bool Turn::call(const ToolCall& c, const std::string& id, json& messages) {
  // Parsed without exceptions; bad JSON gives a discarded value, which is not an object and so
  // marks the call malformed.
  json args = json::parse(c.arguments.empty() ? "{}" : c.arguments, nullptr, false);
  const bool malformed = c.name.empty() || !args.is_object();
  const std::string name = c.name.empty() ? "инструмент" : zr::valid_utf8(c.name);
  const json shown = malformed ? json::object() : shown_args(args);
  // The step is shown before anything runs, so it is visible while a card waits or a command
  // works.
  feed_.step(name, shown);

  CallOutcome outcome;
  std::string model_text;
  if (malformed) {
    if (!said_malformed_) {
      feed_.send({{"type", "thought"},
                  {"text", "Вызов инструмента пришёл в неверном виде — прошу модель повторить."}});
      said_malformed_ = true;
    }
    outcome.result = ToolResult::failure(
        "вызов пришёл в неверном виде: нужны имя инструмента и "
        "аргументы — объект JSON");
  } else if (name == "propose_plan" && planning_ && !agreed_) {
    outcome = propose(args);
  } else if (const ConnectorTool* outside = connectors_ ? connectors_->find(name) : nullptr) {
    CallContext ctx{feed_,   deps_.cards,          stop_,    project_.root, modes(),
                    grants_, deps_.command_limits, secrets_, &deps_.outside};
    outcome = run_connector_call(ctx, *connectors_, *outside, args);
  } else if (!is_known_tool(name)) {
    outcome.result = ToolResult::failure("неизвестный инструмент «" + name + "»");
    // Only the model reads the list of tools; the step shows just the short failure text.
    model_text = outcome.result.text +
                 ". Доступны: list_dir, read_file, grep_files, ask_user, write_file, edit_file, "
                 "run_command.";
  } else {
    CallContext ctx{feed_,   deps_.cards,          stop_,    project_.root, modes(),
                    grants_, deps_.command_limits, secrets_, &deps_.outside};
    outcome = run_tool_call(ctx, name, args);
  }
  // The output is cleaned of every key the project has now, before anything shows or keeps it.
  secrets_.refresh();
  // Shown text, model text and diff are cleaned alike, since each is shown or stored.
  outcome.result.text = secrets_.clean(outcome.result.text);
  if (outcome.result.model) outcome.result.model = secrets_.clean(*outcome.result.model);
  if (outcome.result.change)
    outcome.result.change->diff = secrets_.clean(outcome.result.change->diff);
  feed_.step_done(outcome.result, name, shown);
  // After a stop no tool message is added; the caller ends the turn at once.
  if (outcome.stopped) return false;
  if (outcome.denied) feed_.denied(name);
  if (outcome.result.ok && outcome.result.change) {
    changed_files_ = true;
    if (deps_.files_changed) deps_.files_changed(project_, {outcome.result.change->path});
  } else if (kind_of(name) == ToolKind::run && !outcome.denied && deps_.files_changed) {
    deps_.files_changed(project_, {});
  }
  messages.push_back(
      {{"role", "tool"},
       {"tool_call_id", id},
       {"content",
        for_model(zr::valid_utf8(model_text.empty() ? outcome.result.for_model() : model_text))}});
  return true;
}

// Any text streamed before the stop is kept as a thought, then the stop text is shown.
TurnOutcome Turn::stopped(const std::string& partial) {
  std::string text = trim(partial);
  if (!text.empty()) feed_.thought(text);
  feed_.denied(kStoppedText);
  return {false, true, changed_files_};
}

}  // namespace

TurnOutcome run_turn(TurnDeps& deps, const Project& project, const std::string& sid,
                     const TurnRequest& request, StopSignal& stop) {
  // The Turn is a temporary, so its grants, connector servers and plan live only as long as this
  // call.
  return Turn(deps, project, sid, request, stop).run();
}

}  // namespace zhost::agent
