#pragma once
// What a file change did, line by line: counts of added and removed lines and a unified diff
// for the step and the permission card.

#include <string>
#include <string_view>

namespace zhost::agent {

struct LineChange {
  std::string path;  // project-relative
  int added = 0;
  int removed = 0;
  std::string diff;  // unified hunks with three lines of context, cut when very long
};

// `path` names the file in the diff's headers; a file that does not exist yet (`created`) is
// compared from /dev/null, as patch tools expect of a new file.
LineChange diff_lines(std::string_view before, std::string_view after, const std::string& path,
                      bool created = false);

}  // namespace zhost::agent
