#include "workspace/gitignore.h"

#include <fnmatch.h>

namespace zhost {

bool gitignore_excludes(std::string_view gitignore, const std::string& file_name) {
  bool excluded = false;
  std::size_t start = 0;
  // The <= also reads a last line that has no newline.
  while (start <= gitignore.size()) {
    std::size_t nl = gitignore.find('\n', start);
    if (nl == std::string_view::npos) nl = gitignore.size();
    std::string pattern(gitignore.substr(start, nl - start));
    start = nl + 1;
    while (!pattern.empty() && (pattern.back() == '\r' || pattern.back() == ' '))
      pattern.pop_back();
    if (pattern.empty() || pattern.front() == '#') continue;
    bool negate = pattern.front() == '!';
    if (negate) pattern.erase(0, 1);
    if (pattern.empty() || pattern.back() == '/') continue;
    if (pattern.rfind("**/", 0) == 0) pattern.erase(0, 3);
    if (pattern.front() == '/') pattern.erase(0, 1);
    // A pattern with a slash in the middle names something below the top folder.
    if (pattern.find('/') != std::string::npos) continue;
    if (::fnmatch(pattern.c_str(), file_name.c_str(), 0) == 0) excluded = !negate;
  }
  return excluded;
}

}  // namespace zhost
