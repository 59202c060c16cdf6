/*
 * Builds the chat-completions `tools` array offered to the model, and trims a call's arguments for
 * the chat. `tool` wraps a name, a description and JSON-schema properties into the function-tool
 * shape, and `string_param` makes the usual string property. `tool_definitions` lists the four
 * reading tools and adds the three writing ones only outside a read-only mode. `is_known_tool`
 * checks a name against the same seven names. `shown_args` copies an argument object and cuts its
 * long strings, with a lower limit for file bulk than for other arguments. Nothing here keeps
 * state between calls.
 */
#include "agent/tool_catalog.h"

#include "core/utf8.h"

namespace zhost::agent {
namespace {

// File contents and edit fragments are only cut for show; other arguments (a long command)
// stay readable.
constexpr std::size_t kShownBulk = 200;
// The limit for every other string argument, so a long command is still cut, only much later; both
// limits are compared with the string's size in bytes.
constexpr std::size_t kShownArg = 4000;

json string_param(const char* description) {
  return {{"type", "string"}, {"description", description}};
}

// `properties` and `required` are taken by value and moved in; `required` is a JSON array, an
// empty one when nothing is required, as list_dir passes.
json tool(const char* name, const char* description, json properties, json required) {
  return {{"type", "function"},
          {"function",
           {{"name", name},
            {"description", description},
            {"parameters",
             {{"type", "object"},
              {"properties", std::move(properties)},
              {"required", std::move(required)}}}}}};
}

}  // namespace

// The four reading tools come first so that a read-only mode can simply stop after them; the order
// of the array is the order the model is offered.
json tool_definitions(bool read_only) {
  json tools = json::array();
  tools.push_back(
      tool("list_dir", "List a folder of the project. Folders end with '/'.",
           {{"path", string_param("Project-relative folder; empty or '.' for the project root")}},
           json::array()));
  tools.push_back(
      tool("read_file", "Read a text file of the project, at most 2000 lines at a time.",
           {{"path", string_param("Project-relative path")},
            {"offset", {{"type", "integer"}, {"description", "First line to read, from 1"}}},
            {"limit", {{"type", "integer"}, {"description", "Number of lines to read"}}}},
           json::array({"path"})));
  tools.push_back(tool("grep_files",
                       "Search the project's text files with an extended regular expression; "
                       "returns path:line: text.",
                       {{"pattern", string_param("Extended regular expression")},
                        {"path", string_param("Project-relative folder or file to search in")}},
                       json::array({"pattern"})));
  tools.push_back(
      tool("ask_user",
           "Ask the user one or more questions with answer options when a choice is truly theirs.",
           {{"questions",
             {{"type", "array"},
              {"items",
               {{"type", "object"},
                {"properties",
                 {{"id", string_param("Short id of the question")},
                  {"header", string_param("Short topic")},
                  {"question", string_param("The question")},
                  {"options",
                   {{"type", "array"},
                    {"items",
                     {{"type", "object"},
                      {"properties",
                       {{"label", string_param("Answer")},
                        {"description", string_param("What it means")}}},
                      {"required", json::array({"label"})}}}}}}},
                {"required", json::array({"question", "options"})}}}}}},
           json::array({"questions"})));
  // Read-only: the model gets only list_dir, read_file, grep_files and ask_user, with nothing that
  // writes or runs.
  if (read_only) return tools;
  tools.push_back(tool("write_file", "Create or replace a whole file of the project.",
                       {{"path", string_param("Project-relative path")},
                        {"content", string_param("The complete new content")}},
                       json::array({"path", "content"})));
  tools.push_back(tool(
      "edit_file",
      "Replace an exact fragment of a file. old_string must occur once unless replace_all is true.",
      {{"path", string_param("Project-relative path")},
       {"old_string", string_param("Exact text to replace, with enough context to be unique")},
       {"new_string", string_param("Replacement text")},
       {"replace_all", {{"type", "boolean"}, {"description", "Replace every occurrence"}}}},
      json::array({"path", "old_string", "new_string"})));
  tools.push_back(tool(
      "run_command",
      "Run a shell command in the project folder (non-interactive, standard input is empty). "
      "Output is streamed to the user. Processes it leaves in the background are stopped when it "
      "ends, so do not start servers with it.",
      {{"command", string_param("The command for /bin/sh")},
       {"why", string_param("A few words for the user about what the command does, in Russian")},
       {"timeout", {{"type", "integer"}, {"description", "Time limit in seconds, at most 600"}}}},
      json::array({"command"})));
  return tools;
}

// Knows only the seven built-in names, whatever the mode; turn.cpp routes propose_plan and
// connector tools before it asks this.
bool is_known_tool(const std::string& name) {
  for (const char* known : {"list_dir", "read_file", "grep_files", "ask_user", "write_file",
                            "edit_file", "run_command"}) {
    if (name == known) return true;
  }
  return false;
}

// A non-object gives an empty object; non-string values are copied as they are, whatever their
// size.
json shown_args(const json& args) {
  if (!args.is_object()) return json::object();
  json out = json::object();
  for (const auto& [key, value] : args.items()) {
    // Example: a 5000-byte `content` is cut to 200 bytes plus "…", a 5000-byte `command` to 4000
    // bytes plus "…", and a 300-byte command stays whole.
    std::size_t max =
        key == "content" || key == "old_string" || key == "new_string" ? kShownBulk : kShownArg;
    if (value.is_string() && value.get_ref<const std::string&>().size() > max) {
      // The appended "…" shows in the chat that the value was cut; the arguments the tool runs
      // with are not touched.
      out[key] = std::string(zr::utf8_prefix(value.get_ref<const std::string&>(), max)) + "…";
    } else {
      out[key] = value;
    }
  }
  return out;
}

}  // namespace zhost::agent
