#pragma once
// The agent's file tools in the project folder: list a folder, read a file, search the files,
// and the two writes (a whole file, or one fragment replaced). Writes are planned first, so a
// permission card can show their diff, and applied after; both check the path again.

#include <filesystem>
#include <string>

#include "agent/tool_result.h"
#include "base/module.h"

namespace zhost::agent {

namespace fs = std::filesystem;

ToolResult list_dir(const fs::path& root, const json& args);
ToolResult read_file(const fs::path& root, const json& args);
ToolResult grep_files(const fs::path& root, const json& args);

struct PlannedWrite {
  fs::path target;
  std::string rel;       // project-relative path
  std::string after;     // the new content
  LineChange change;     // against the content now on disk
  bool existed = false;  // the file is there now
  bool same = false;     // it already holds exactly `after`: the write changes nothing
};

// How the permission card names a planned write: its title and the action it asks for.
struct WriteCard {
  std::string head, action;
};
WriteCard write_card(const std::string& tool, const PlannedWrite& plan);

// `write_file` {path, content} and `edit_file` {path, old_string, new_string, replace_all}.
Result<PlannedWrite> plan_write(const fs::path& root, const std::string& tool, const json& args,
                                bool create_folders);
// Replaces the file in one step (a temporary file renamed over it), keeping its permissions.
// A write that changes nothing leaves the file alone and reports no change.
ToolResult apply_write(const PlannedWrite& plan);

}  // namespace zhost::agent
