/*
 * Builds a line-by-line unified diff between two texts and counts the added and removed lines.
 * diff_lines splits both texts on '\n', keeps the common prefix and suffix as unchanged, and hands
 * only the differing middle to diff_middle, which walks a longest-common-subsequence table or,
 * past kMaxCells, marks the whole middle replaced. hunks then groups the edit list into @@
 * sections with three lines of context and cuts the text at kMaxDiff. Edits hold string_views into
 * `before` and `after`, so the diff text is built before those views can go stale.
 */
#include "agent/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zhost::agent {
namespace {

constexpr std::size_t kContext = 3;
constexpr std::size_t kMaxDiff = 200 * 1024;
// Beyond this many table cells the changed middle counts as wholly replaced, which keeps the
// memory and time of one diff bounded.
constexpr std::size_t kMaxCells = 4'000'000;

// A final newline adds no empty last line: "a\nb\n" and "a\nb" both give two lines, so a change
// only to the trailing newline produces no diff.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  return lines;
}

enum class Op : char { keep = ' ', add = '+', del = '-' };
struct Edit {
  Op op;
  std::string_view line;
};

// The edit script of the middle part by longest common subsequence.
void diff_middle(const std::vector<std::string_view>& a, std::size_t a0, std::size_t a1,
                 const std::vector<std::string_view>& b, std::size_t b0, std::size_t b1,
                 std::vector<Edit>& out) {
  std::size_t n = a1 - a0, m = b1 - b0;
  // For example 2000 by 2000 lines is 4,000,000 cells and still gets the table; 2001 by 2000 falls
  // back.
  if (n * m > kMaxCells) {
    for (std::size_t i = a0; i < a1; ++i) out.push_back({Op::del, a[i]});
    for (std::size_t j = b0; j < b1; ++j) out.push_back({Op::add, b[j]});
    return;
  }
  // len[i][j]: common subsequence length of a[a0+i..a1) and b[b0+j..b1).
  std::vector<std::uint32_t> len((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return len[i * (m + 1) + j]; };
  // Filled from the end so each cell reads cells already set below and to the right.
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) =
          a[a0 + i] == b[b0 + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[a0 + i] == b[b0 + j]) {
      out.push_back({Op::keep, a[a0 + i]});
      ++i, ++j;
    } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
      out.push_back({Op::del, a[a0 + i++]});  // removals first, as diffs are read
    } else {
      out.push_back({Op::add, b[b0 + j++]});
    }
  }
}

std::string hunks(const std::vector<Edit>& edits) {
  std::string out;
  std::size_t k = 0;
  while (k < edits.size()) {
    // The next change and the context around it, merging changes whose context meets.
    std::size_t first = k;
    while (first < edits.size() && edits[first].op == Op::keep) ++first;
    if (first == edits.size()) break;
    // A hunk starts up to three kept lines before its first change.
    std::size_t start = first > kContext ? first - kContext : 0;
    std::size_t end = first;
    std::size_t quiet = 0;
    // The hunk grows while kept lines in a row are at most six, joining changes that close; a
    // seventh ends it and the end is trimmed to three context lines. A change followed by seven
    // kept lines ends with quiet 7, trimmed by 4.
    while (end < edits.size() && quiet <= 2 * kContext) {
      quiet = edits[end].op == Op::keep ? quiet + 1 : 0;
      ++end;
    }
    end -= quiet > kContext ? quiet - kContext : 0;
    // Starting line numbers are found by counting the edits before the hunk on each side.
    std::size_t old_line = 1, new_line = 1;
    for (std::size_t e = 0; e < start; ++e) {
      if (edits[e].op != Op::add) ++old_line;
      if (edits[e].op != Op::del) ++new_line;
    }
    std::size_t old_count = 0, new_count = 0;
    for (std::size_t e = start; e < end; ++e) {
      if (edits[e].op != Op::add) ++old_count;
      if (edits[e].op != Op::del) ++new_count;
    }
    // A side with no lines is numbered one line earlier, as unified diffs expect: a new two-line
    // file gives @@ -0,0 +1,2 @@.
    out += "@@ -" + std::to_string(old_count ? old_line : old_line - 1) + "," +
           std::to_string(old_count) + " +" + std::to_string(new_count ? new_line : new_line - 1) +
           "," + std::to_string(new_count) + " @@\n";
    for (std::size_t e = start; e < end; ++e) {
      out += static_cast<char>(edits[e].op);
      out.append(edits[e].line);
      out += '\n';
    }
    // The cut is by bytes and may fall mid-line; no further hunks are added.
    if (out.size() > kMaxDiff) {
      out.resize(kMaxDiff);
      out += "\n… (изменения слишком длинные, показано начало)\n";
      break;
    }
    k = end;
  }
  return out;
}

}  // namespace

LineChange diff_lines(std::string_view before, std::string_view after, const std::string& path,
                      bool created) {
  auto a = split_lines(before);
  auto b = split_lines(after);
  std::size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  std::size_t suf = 0;
  // The suffix is bounded by what the prefix left, so no line counts twice: "a" against "a\na"
  // gives prefix 1, suffix 0.
  while (suf < a.size() - pre && suf < b.size() - pre &&
         a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) {
    ++suf;
  }
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < pre; ++i) edits.push_back({Op::keep, a[i]});
  diff_middle(a, pre, a.size() - suf, b, pre, b.size() - suf, edits);
  for (std::size_t i = a.size() - suf; i < a.size(); ++i) edits.push_back({Op::keep, a[i]});

  LineChange change;
  change.path = path;
  for (const Edit& e : edits) {
    if (e.op == Op::add) ++change.added;
    if (e.op == Op::del) ++change.removed;
  }
  // An unchanged text gets no diff at all, headers included.
  if (change.added || change.removed) {
    change.diff =
        (created ? "--- /dev/null" : "--- a/" + path) + "\n+++ b/" + path + "\n" + hunks(edits);
  }
  return change;
}

}  // namespace zhost::agent
