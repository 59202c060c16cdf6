#include "agent/tool_call.h"

#include <algorithm>

#include "agent/file_tools.h"
#include "agent/tool_args.h"
#include "base/log.h"
#include "base/text.h"
#include "core/utf8.h"

namespace zhost::agent {
namespace {

constexpr std::size_t kMaxCardDiff = 60 * 1024;
constexpr long long kMaxCommandSeconds = 600;

// Shows a card, waits for its answer, and settles it on the page when the turn stops first.
std::optional<CardReply> ask_card(CallContext& ctx, json card) {
  std::string id = random_hex(8);
  card["id"] = id;
  card["sid"] = ctx.feed.sid();
  ctx.cards.open(card);
  ctx.feed.send(card);
  auto reply = ctx.cards.wait(id, ctx.stop);
  // The stopped turn says "Задача прервана" once, in the feed; the card only stops waiting.
  if (!reply) ctx.feed.send({{"type", "cardDone"}, {"id", id}, {"text", "Ответ больше не нужен"}});
  // What the user wrote instead of answering stays in the conversation as their message.
  if (reply && reply->written) ctx.feed.user(reply->feedback);
  return reply;
}

ToolResult refused(const CardReply& reply) {
  std::string text = "Отклонено пользователем";
  std::string model = "Пользователь отклонил это действие";
  if (!reply.feedback.empty()) {
    text += ": " + reply.feedback;
    model += ". Его пояснение: " + reply.feedback;
  }
  return {false, text, model, std::nullopt};
}

ToolResult command_result(const CommandOutcome& run, long long seconds) {
  if (!run.started) return ToolResult::failure("команда не запустилась: " + run.error);
  std::string verdict;
  if (run.stopped) {
    verdict = "[прервано]";
  } else if (run.timed_out) {
    verdict = "[остановлено: дольше " + std::to_string(seconds) + " с]";
  } else if (run.exit_code >= 0) {
    verdict = "[код выхода " + std::to_string(run.exit_code) + "]";
  } else {
    verdict = "[завершено сигналом " + std::to_string(run.signal) + "]";
  }
  std::string text = run.output;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += verdict;
  return {run.exit_code == 0 && !run.timed_out && !run.stopped, text, std::nullopt, std::nullopt};
}

// The model's questions in the card's form; nothing when they are not usable.
std::optional<json> card_questions(const json& args) {
  if (!args.contains("questions") || !args["questions"].is_array() || args["questions"].empty()) {
    return std::nullopt;
  }
  json out = json::array();
  int index = 0;
  for (const json& q : args["questions"]) {
    auto question = text_arg(q, "question");
    if (!question || !q.contains("options") || !q["options"].is_array()) return std::nullopt;
    json options = json::array();
    for (const json& o : q["options"]) {
      if (o.is_string()) {
        options.push_back({{"label", o}, {"description", ""}});
      } else if (auto label = text_arg(o, "label")) {
        options.push_back(
            {{"label", *label}, {"description", text_arg(o, "description").value_or("")}});
      }
    }
    out.push_back({{"id", text_arg(q, "id").value_or("q" + std::to_string(index))},
                   {"header", text_arg(q, "header").value_or("")},
                   {"question", *question},
                   {"options", options}});
    ++index;
  }
  return out;
}

CallOutcome ask_user(CallContext& ctx, const json& args) {
  auto questions = card_questions(args);
  if (!questions)
    return {ToolResult::failure(
        "вопросы пришли в неверном виде: нужен массив questions с question и options")};
  auto reply = ask_card(ctx, {{"type", "ask"}, {"questions", *questions}, {"stage", "Жду ответа"}});
  if (!reply) return {ToolResult::failure("Прервано"), true};
  if (reply->choice != "answer") {
    std::string text = "Пользователь не стал отвечать";
    if (!reply->feedback.empty()) text += " и написал: " + reply->feedback;
    return {ToolResult::failure(text)};
  }
  std::string shown, model = "Ответы пользователя:\n";
  for (const json& q : *questions) {
    std::string id = q["id"];
    std::string answer = reply->answers.contains(id) && reply->answers[id].is_string()
                             ? reply->answers[id].get<std::string>()
                             : "(без ответа)";
    model += "- " + q["question"].get<std::string>() + " — " + answer + "\n";
    shown += (shown.empty() ? "" : ", ") + answer;
  }
  return {{true, shown, model, std::nullopt}};
}

ToolResult read_tool(const fs::path& root, const std::string& tool, const json& args) {
  if (tool == "list_dir") return list_dir(root, args);
  if (tool == "read_file") return read_file(root, args);
  return grep_files(root, args);
}

// A read outside the project: at once in an allowed folder; elsewhere the user may open the
// folder for good, and nothing is read without that.
CallOutcome read_outside(CallContext& ctx, const std::string& tool, json args,
                         const OutsidePlace& place) {
  if (!place.allowed) {
    auto reply =
        ask_card(ctx, {{"type", "approval"},
                       {"tool", tool},
                       {"action", "прочитать папку вне проекта"},
                       {"detail", place.folder.string()},
                       {"choices",
                        {{{"id", "always"}, {"label", "Всегда для этой папки"}, {"primary", true}},
                         {{"id", "deny"}, {"label", "Нет"}}}},
                       {"stage", "Жду разрешения"}});
    if (!reply) return {ToolResult::failure("Прервано"), true};
    if (reply->choice != "always") return {refused(*reply), false, true};
    // The user said yes: this read goes ahead even if the list could not be written.
    Status kept = ctx.outside->allow(place.folder);
    if (!kept.ok()) log_line("агент: папка вне проекта не запомнилась: " + kept.error());
  }
  args["path"] = place.item.string();
  return {read_tool(place.folder, tool, args)};
}

}  // namespace

CallOutcome run_tool_call(CallContext& ctx, const std::string& tool, const json& args) {
  ToolKind kind = kind_of(tool);
  if (kind == ToolKind::question) return ask_user(ctx, args);
  auto command = text_arg(args, "command");
  bool granted = kind == ToolKind::write ? ctx.grants.writes
                 : kind == ToolKind::run ? command && ctx.grants.commands.count(*command) > 0
                                         : false;
  Gate gate = gate_for(kind, ctx.modes, granted);
  if (gate == Gate::refuse) return {ToolResult::failure(read_only_refusal(ctx.modes))};

  if (kind == ToolKind::write) {
    // The card shows the change as it would be made now; the write is planned again after the
    // answer, since the file may have changed while the card waited.
    if (gate == Gate::ask) {
      auto plan = plan_write(ctx.root, tool, args, false);
      if (!plan.ok()) return {ToolResult::failure(plan.error())};
      std::string diff(zr::utf8_prefix(plan.value().change.diff, kMaxCardDiff));
      const WriteCard says = write_card(tool, plan.value());
      auto reply = ask_card(ctx, {{"type", "approval"},
                                  {"tool", tool},
                                  {"head", says.head},
                                  {"action", says.action},
                                  {"detail", plan.value().rel},
                                  {"diff", diff},
                                  {"stage", "Жду разрешения"}});
      if (!reply) return {ToolResult::failure("Прервано"), true};
      if (reply->choice != "allow" && reply->choice != "allowRun")
        return {refused(*reply), false, true};
      if (reply->choice == "allowRun") ctx.grants.writes = true;
    }
    auto plan = plan_write(ctx.root, tool, args, true);
    if (!plan.ok()) return {ToolResult::failure(plan.error())};
    return {apply_write(plan.value())};
  }

  if (kind == ToolKind::run) {
    if (!command || trim(*command).empty())
      return {ToolResult::failure("не указана команда (command)")};
    if (gate == Gate::ask) {
      auto reply = ask_card(ctx, {{"type", "approval"},
                                  {"tool", tool},
                                  {"action", "выполнить команду"},
                                  {"detail", *command},
                                  {"stage", "Жду разрешения"}});
      if (!reply) return {ToolResult::failure("Прервано"), true};
      if (reply->choice != "allow" && reply->choice != "allowRun")
        return {refused(*reply), false, true};
      if (reply->choice == "allowRun") ctx.grants.commands.insert(*command);
    }
    CommandLimits limits = ctx.command_limits;
    long long seconds = int_arg(args, "timeout", 0);
    if (seconds > 0) {
      limits.time = std::chrono::seconds(std::min(seconds, kMaxCommandSeconds));
    }
    seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.time).count();
    CleanStream shown(ctx.secrets,
                      [&](std::string_view piece) { ctx.feed.step_out(std::string(piece)); });
    auto run = run_command(
        *command, ctx.root, limits, [&](std::string_view piece) { shown.write(piece); }, ctx.stop);
    shown.finish();
    return {command_result(run, seconds), run.stopped};
  }

  if (tool != "list_dir" && tool != "read_file" && tool != "grep_files")
    return {ToolResult::failure("неизвестный инструмент " + tool)};
  if (ctx.outside && ctx.outside->folders) {
    auto place =
        outside_place(ctx.root, ctx.outside->folders(), text_arg(args, "path").value_or(""));
    if (place && !place->ok()) return {ToolResult::failure(place->error())};
    if (place) return read_outside(ctx, tool, args, place->value());
  }
  return {read_tool(ctx.root, tool, args)};
}

CallOutcome run_connector_call(CallContext& ctx, ConnectorSession& session,
                               const ConnectorTool& tool, const json& args) {
  const ToolKind kind = tool.read_only ? ToolKind::read : ToolKind::outside;
  // Like a command, "until the end of the task" allows this one tool, not every tool that changes
  // things.
  Gate gate = gate_for(kind, ctx.modes, ctx.grants.connector_tools.count(tool.name) > 0);
  if (gate == Gate::refuse) return {ToolResult::failure(read_only_refusal(ctx.modes))};
  if (gate == Gate::ask) {
    auto reply = ask_card(ctx, {{"type", "approval"},
                                {"tool", tool.name},
                                {"action", "вызвать инструмент коннектора"},
                                {"detail", tool.name + " " + zr::utf8_cut_chars(args.dump(), 2000)},
                                {"stage", "Жду разрешения"}});
    if (!reply) return {ToolResult::failure("Прервано"), true};
    if (reply->choice != "allow" && reply->choice != "allowRun")
      return {refused(*reply), false, true};
    if (reply->choice == "allowRun") ctx.grants.connector_tools.insert(tool.name);
  }
  auto result = session.call(tool, args, ctx.stop);
  if (ctx.stop.stopped()) return {ToolResult::failure("Прервано"), true};
  if (!result.ok()) return {ToolResult::failure(result.error())};
  return {{true, result.value(), std::nullopt, std::nullopt}};
}

}  // namespace zhost::agent
