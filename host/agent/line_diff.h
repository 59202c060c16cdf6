#pragma once
// What a file change did, line by line: counts of added and removed lines and a unified diff
// for the step and the permission card.

#include <string>
#include <string_view>

namespace zhost::agent {

struct LineChange {
  int added = 0;
  int removed = 0;
  std::string diff;  // unified hunks with three lines of context, cut when very long
};

// `path` names the file in the diff's headers.
LineChange diff_lines(std::string_view before, std::string_view after, const std::string& path);

}  // namespace zhost::agent
