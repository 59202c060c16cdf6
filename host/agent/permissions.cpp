/*
 * Maps tool names to kinds, and a kind together with the modes and the task's grant to a gate. The
 * read-only check comes before any grant, so a change is refused in plan or ask mode even after
 * "allow until the end of the task".
 */
#include "agent/permissions.h"

namespace zhost::agent {

// Any other name, including connector tools, is unknown; this function never returns `outside`.
ToolKind kind_of(std::string_view tool) {
  if (tool == "read_file" || tool == "list_dir" || tool == "grep_files") return ToolKind::read;
  if (tool == "write_file" || tool == "edit_file") return ToolKind::write;
  if (tool == "run_command") return ToolKind::run;
  if (tool == "ask_user") return ToolKind::question;
  return ToolKind::unknown;
}

Gate gate_for(ToolKind kind, const Modes& modes, bool allowed_for_task) {
  switch (kind) {
    case ToolKind::read:
    case ToolKind::question:
    case ToolKind::unknown:  // answered with an error, nothing to allow
      return Gate::allow;
    case ToolKind::write:
      if (modes.read_only()) return Gate::refuse;
      // Example: a write with permission "acceptEdits" and work "agent" is allowed, but with work
      // "ask" it is refused, since read_only() is checked first.
      if (modes.permission == "acceptEdits" || allowed_for_task) return Gate::allow;
      return Gate::ask;
    case ToolKind::run:
    case ToolKind::outside:
      if (modes.read_only()) return Gate::refuse;
      // Commands and outside tools ignore "acceptEdits" and need the task grant to skip asking.
      return allowed_for_task ? Gate::allow : Gate::ask;
  }
  // Reached only for a value outside the enum, which then asks.
  return Gate::ask;
}

std::string read_only_refusal(const Modes& modes) {
  // Any work mode other than "ask" gets the plan text, which covers permission "plan".
  if (modes.work == "ask") {
    return "Режим «Вопрос»: агент только отвечает по коду — файлы не меняются, команды не "
           "выполняются.";
  }
  return "Режим «План»: агент только читает и составляет план — файлы не меняются, команды не "
         "выполняются.";
}

}  // namespace zhost::agent
