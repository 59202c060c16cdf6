#pragma once
// Output of child processes arrives in pieces cut anywhere, and the window's JSON must be valid
// UTF-8: a character split between two reads is kept until its end arrives; everything else is
// cleaned as whole text is (zhost::to_valid_utf8).

#include <string>
#include <string_view>

namespace zhost {

class Utf8Pieces {
 public:
  // The valid text of `pending + piece`; an unfinished character at the end waits.
  std::string feed(std::string_view piece);
  // What still waits (an unfinished character), replaced; empties the wait.
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace zhost
