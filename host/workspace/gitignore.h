#pragma once
// Whether a project's .gitignore keeps a file of its top folder out of git: enough to warn
// that a keys file would be committed. Supports comments, negation, a leading "/", "*", "?"
// and character classes; patterns for folders only ("x/") never match a file.

#include <string>
#include <string_view>

namespace zhost {

bool gitignore_excludes(std::string_view gitignore, const std::string& file_name);

}  // namespace zhost
