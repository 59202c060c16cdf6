/*
 * Builds the `propose_plan` tool schema, reads the model's arguments for it into a PlanProposal,
 * and turns that proposal into chat messages and model instructions. read_proposal is the only
 * step that validates: it refuses a plan with no steps, too many steps or an untitled step, caps
 * every text with utf8_prefix at kMaxText, and makes step ids unique. The message builders and the
 * two texts for the model only read the proposal. Questions are kept as JSON with the five keys
 * that agreed_for_model reads back as strings.
 */
#include "agent/plan_proposal.h"

#include <set>

#include "agent/tool_args.h"
#include "base/text.h"
#include "core/utf8.h"

namespace zhost::agent {
namespace {

// The limit passed to utf8_prefix for every text taken from the model's arguments.
constexpr std::size_t kMaxText = 2000;

// Returns "" when text_arg yields no value for the key. Otherwise the text is made valid UTF-8 and
// then cut to kMaxText, so an empty result means absent to every caller.
std::string clean(const json& j, const char* key) {
  auto text = text_arg(j, key);
  if (!text) return {};
  return std::string(zr::utf8_prefix(zr::valid_utf8(*text), kMaxText));
}

// Accepts items that are plain strings or objects with a "text" field, and drops empty results. A
// missing or non-array key gives an empty list. For example, ["a", {"text": "b"}, ""] gives ["a",
// "b"].
std::vector<std::string> texts(const json& args, const char* key) {
  std::vector<std::string> out;
  if (!args.contains(key) || !args[key].is_array()) return out;
  for (const json& item : args[key]) {
    std::string text = item.is_string() ? item.get<std::string>() : clean(item, "text");
    if (!text.empty()) out.push_back(std::string(zr::utf8_prefix(zr::valid_utf8(text), kMaxText)));
  }
  return out;
}

json string_param(const char* description) {
  return {{"type", "string"}, {"description", description}};
}

}  // namespace

// Only summary and subtasks are required at the top level. read_proposal itself enforces only a
// title for each step and fills in a missing id.
json propose_plan_tool() {
  json subtask = {{"type", "object"},
                  {"properties",
                   {{"id", string_param("Short unique id, such as s1")},
                    {"title", string_param("What the step makes, in Russian")},
                    {"kind", string_param("build, verify, preview or review")},
                    {"goal", string_param("What is true when the step is done")},
                    {"check", string_param("How to check it: a command, a file, a page")}}},
                  {"required", json::array({"title", "goal", "check"})}};
  // Only "question" is required. read_proposal drops questions whose text comes out empty and
  // gives a missing id a default.
  json question = {{"type", "object"},
                   {"properties",
                    {{"id", string_param("Short id")},
                     {"question", string_param("A question about the user's business")},
                     {"why", string_param("Why it matters")},
                     {"required", {{"type", "boolean"}}},
                     {"defaultAssumption", string_param("What you do if there is no answer")}}},
                   {"required", json::array({"question"})}};
  return {{"type", "function"},
          {"function",
           {{"name", "propose_plan"},
            {"description",
             "Propose the plan of the task before changing anything: steps in order, each with a "
             "goal and a check, the requirements the result is accepted by, and questions about "
             "the user's business. The user agrees it or writes an edit; nothing is written "
             "before that. After the agreement you get the steps one at a time."},
            {"parameters",
             {{"type", "object"},
              {"properties",
               {{"summary", string_param("The plan in one line, in Russian")},
                {"subtasks", {{"type", "array"}, {"items", subtask}}},
                {"requirements", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                {"notes",
                 {{"type", "array"},
                  {"items", {{"type", "string"}}},
                  {"description", "After an edit: what you changed in the plan"}}},
                {"questions", {{"type", "array"}, {"items", question}}}}},
              {"required", json::array({"summary", "subtasks"})}}}}}};
}

// The summary is read first, but its fallback to the first title waits until the steps are known
// to be non-empty.
Result<PlanProposal> read_proposal(const json& args) {
  PlanProposal p;
  p.summary = clean(args, "summary");
  // Once this passes, subtasks has at least one element, so the summary fallback at the end always
  // has a first step.
  if (!args.contains("subtasks") || !args["subtasks"].is_array() || args["subtasks"].empty()) {
    return fail("план без шагов: нужен непустой массив subtasks");
  }
  // The count is checked before any step is read, so an oversized list is refused as a whole.
  if (args["subtasks"].size() > kMaxSubtasks) {
    return fail("в плане больше " + std::to_string(kMaxSubtasks) + " шагов: объедините их крупнее");
  }
  // Ids accepted so far, including ones renamed below.
  std::set<std::string> ids;
  for (const json& s : args["subtasks"]) {
    PlanSubtask sub{clean(s, "id"), clean(s, "title"), clean(s, "kind"), clean(s, "goal"),
                    clean(s, "check")};
    // One untitled step fails the whole proposal rather than being skipped.
    if (sub.title.empty()) return fail("у шага нет названия (title)");
    // Ids name rows and fix rows on the page: each is unique, and an id that reads like a fix
    // of another step is renamed.
    if (sub.id.empty() || ids.count(sub.id) || sub.id.find("-fix") != std::string::npos) {
      // The default id is based on the step's position, with "x" appended until it is free. For
      // example, if step 1 is "s2" and step 2 has no id, step 2 gets "s2", which is taken, so it
      // becomes "s2x".
      sub.id = "s" + std::to_string(p.subtasks.size() + 1);
      while (ids.count(sub.id)) sub.id += "x";
    }
    ids.insert(sub.id);
    p.subtasks.push_back(std::move(sub));
  }
  p.requirements = texts(args, "requirements");
  p.notes = texts(args, "notes");
  if (args.contains("questions") && args["questions"].is_array()) {
    int index = 0;
    for (const json& q : args["questions"]) {
      std::string question = clean(q, "question");
      // The index counts every item, including skipped ones, so a third question without an id is
      // "q3" even when the second was dropped.
      ++index;
      if (question.empty()) continue;
      std::string id = clean(q, "id");
      // Every stored key holds a string except "required", which is what the later `q["id"]`-style
      // reads depend on.
      p.questions.push_back({{"id", id.empty() ? "q" + std::to_string(index) : id},
                             {"question", question},
                             {"why", clean(q, "why")},
                             {"required", bool_arg(q, "required")},
                             {"defaultAssumption", clean(q, "defaultAssumption")}});
    }
  }
  if (p.summary.empty()) p.summary = p.subtasks.front().title;
  return p;
}

namespace {

// A missing kind becomes "build". Tier is always "chat", skills is always empty, and executor is
// whatever model name the caller passes, which is empty for the agreement card.
json subtask_list(const PlanProposal& p, const std::string& model) {
  json out = json::array();
  for (const PlanSubtask& s : p.subtasks) {
    out.push_back({{"id", s.id},
                   {"title", s.title},
                   {"kind", s.kind.empty() ? "build" : s.kind},
                   {"executor", model},
                   {"tier", "chat"},
                   {"skills", json::array()}});
  }
  return out;
}

// The member pointer picks which text (goal or check) is mapped by step id. Steps with an empty
// value are left out, and ids made unique by read_proposal keep entries from overwriting one
// another.
json by_id(const PlanProposal& p, std::string PlanSubtask::*field) {
  json out = json::object();
  for (const PlanSubtask& s : p.subtasks) {
    if (!(s.*field).empty()) out[s.id] = s.*field;
  }
  return out;
}

}  // namespace

// Requirements are wrapped as {"text": r}. Checks appear only in plan_message, not here.
json agreement_message(const PlanProposal& p, const std::string& plan_id, int round) {
  json requirements = json::array();
  for (const std::string& r : p.requirements) requirements.push_back({{"text", r}});
  return {{"type", "agreement"},
          {"planId", plan_id},
          {"round", round},
          {"notes", p.notes},
          {"requirements", requirements},
          {"plan", {{"subtasks", subtask_list(p, "")}}},
          {"goals", by_id(p, &PlanSubtask::goal)},
          {"questions", p.questions}};
}

json plan_message(const PlanProposal& p, const std::string& plan_id, const std::string& model) {
  return {
      {"type", "plan"},
      {"plan", {{"planId", plan_id}, {"summary", p.summary}, {"subtasks", subtask_list(p, model)}}},
      {"goals", by_id(p, &PlanSubtask::goal)},
      {"checks", by_id(p, &PlanSubtask::check)},
      {"source", model}};
}

json questions_message(const PlanProposal& p, const std::string& plan_id) {
  return {{"type", "questions"}, {"planId", plan_id}, {"questions", p.questions}};
}

// Attempt is always 1. "tail" is added only when non-empty.
json subtask_message(const std::string& plan_id, const PlanSubtask& s, const std::string& status,
                     const std::string& model, const std::string& tail) {
  json record = {{"id", s.id},     {"title", s.title}, {"status", status},
                 {"tier", "chat"}, {"model", model},   {"attempt", 1}};
  if (!tail.empty()) record["tail"] = tail;
  return {{"type", "subtask"}, {"planId", plan_id}, {"subtask", record}};
}

// `unfinished` is the index of the first step not done. For example, with steps A, B, C and
// unfinished = 1 the text is "Не доделано: «B», «C»" with publish false. An index at or past the
// end gives publish true and empty text.
json offer_message(const PlanProposal& p, std::size_t unfinished) {
  if (unfinished >= p.subtasks.size()) return {{"type", "offer"}, {"publish", true}, {"text", ""}};
  std::string left;
  for (std::size_t i = unfinished; i < p.subtasks.size(); ++i)
    left += (left.empty() ? "" : ", ") + std::string("«") + p.subtasks[i].title + "»";
  return {{"type", "offer"}, {"publish", false}, {"text", "Не доделано: " + left}};
}

// `answers` maps question id to text. A string answer is used; otherwise a non-empty
// defaultAssumption stands in; a question with neither is left out. The heading is added only when
// at least one line was made.
std::string agreed_for_model(const PlanProposal& p, const json& answers) {
  std::string text =
      "Пользователь согласовал план. Шаги будут приходить по одному; делай только названный "
      "шаг.";
  std::string told;
  for (const json& q : p.questions) {
    std::string id = q["id"];
    std::string question = q["question"];
    // A non-string answer, such as a number, falls through to the default assumption.
    if (answers.is_object() && answers.contains(id) && answers[id].is_string()) {
      told += "\n- " + question + " — " + answers[id].get<std::string>();
    } else if (!q["defaultAssumption"].get<std::string>().empty()) {
      told += "\n- " + question +
              " — без ответа, как предложено: " + q["defaultAssumption"].get<std::string>();
    }
  }
  if (!told.empty()) text += "\nОтветы на вопросы:" + told;
  return text;
}

// `index` is zero-based and must be below the step count, because operator[] does no check. Index
// 0 of 3 steps reads "Шаг 1 из 3: <title>". Goal and check lines appear only when non-empty.
std::string subtask_for_model(const PlanProposal& p, std::size_t index) {
  const PlanSubtask& s = p.subtasks[index];
  std::string text = "Шаг " + std::to_string(index + 1) + " из " +
                     std::to_string(p.subtasks.size()) + ": " + s.title;
  if (!s.goal.empty()) text += "\nЦель: " + s.goal;
  if (!s.check.empty()) text += "\nПроверка: " + s.check;
  text += "\nСделай этот шаг и проверь его; когда он готов, кратко скажи, что сделано.";
  return text;
}

}  // namespace zhost::agent
