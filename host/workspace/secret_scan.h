#pragma once
// Finding keys and passwords in a chat message before it goes anywhere: the model is an outside
// service and conversations are stored on disk, so a key typed into the chat is held back and
// offered to the project's keys instead.

#include <string>
#include <vector>

namespace zhost {

struct FoundSecret {
  std::string kind;      // for display: "ключ OpenAI", "токен GitHub", …
  std::string preview;   // a masked glimpse: the first characters and the length
  std::string name;      // a suggested variable name
  std::size_t at = 0;    // where the secret's value starts in the text (bytes)
  std::size_t size = 0;  // its length (bytes)
};

// The secrets of a text, in the order they appear; none for ordinary prose, commit hashes,
// UUIDs, paths and addresses.
std::vector<FoundSecret> find_secrets(const std::string& text);

// The text with each secret's value replaced by its name (names[i] for found[i]).
std::string replace_secrets(const std::string& text, const std::vector<FoundSecret>& found,
                            const std::vector<std::string>& names);

}  // namespace zhost
