#pragma once
// Some local models write their reasoning into the answer between <think> and </think>. This
// routes such text to the reasoning side, holding back a tail that may be half of a tag.

#include <string>
#include <string_view>

namespace zhost::agent {

class ThinkSplitter {
 public:
  struct Pieces {
    std::string answer;
    std::string reasoning;
  };
  Pieces feed(std::string_view text);
  // The stream ended: whatever was held back is released as it is.
  Pieces finish();

 private:
  bool inside_ = false;
  std::string held_;
};

}  // namespace zhost::agent
