#include "agent/think_splitter.h"

namespace zhost::agent {
namespace {

constexpr std::string_view kOpen = "<think>";
constexpr std::string_view kClose = "</think>";

// Length of the longest end of `text` that is a beginning of `tag`.
std::size_t partial_tag(std::string_view text, std::string_view tag) {
  for (std::size_t n = std::min(text.size(), tag.size() - 1); n > 0; --n) {
    if (text.substr(text.size() - n) == tag.substr(0, n)) return n;
  }
  return 0;
}

}  // namespace

ThinkSplitter::Pieces ThinkSplitter::feed(std::string_view text) {
  Pieces out;
  std::string buf = held_ + std::string(text);
  held_.clear();
  std::string_view rest = buf;
  while (!rest.empty()) {
    std::string_view tag = inside_ ? kClose : kOpen;
    std::string& target = inside_ ? out.reasoning : out.answer;
    auto at = rest.find(tag);
    if (at != std::string_view::npos) {
      target.append(rest.substr(0, at));
      rest.remove_prefix(at + tag.size());
      inside_ = !inside_;
      continue;
    }
    std::size_t keep = partial_tag(rest, tag);
    target.append(rest.substr(0, rest.size() - keep));
    held_ = rest.substr(rest.size() - keep);
    break;
  }
  return out;
}

ThinkSplitter::Pieces ThinkSplitter::finish() {
  Pieces out;
  (inside_ ? out.reasoning : out.answer) = std::move(held_);
  held_.clear();
  return out;
}

}  // namespace zhost::agent
