#pragma once
// The text of a project's .env files: reading assignments and changing one variable while
// every other line (comments, order, other variables) stays as the user wrote it.

#include <string>
#include <string_view>
#include <vector>

namespace zhost {

struct EnvVar {
  std::string name;
  std::string value;
};

// Assignments in file order: NAME=value, with an optional "export ", values unquoted from
// '…' (as is) or "…" (\n, \", \\ escapes); an unquoted value loses a trailing " # comment".
std::vector<EnvVar> parse_env(std::string_view text);

// The value as it must be written after "NAME=".
std::string quote_env(std::string_view value);

// The first assignment of `name` takes the new value and later ones go; a new variable is
// appended on a line of its own.
std::string set_env(std::string_view text, const std::string& name, std::string_view value);

// Every assignment of `name` removed.
std::string remove_env(std::string_view text, const std::string& name);

// Upper-case letters, digits and "_", not starting with a digit.
bool valid_env_name(std::string_view name);

// `.env` or `.env.<anything>`: the files whose values belong to the user alone.
bool is_env_file_name(std::string_view file_name);

// The text with every value hidden and every name kept: assignments (commented out ones too)
// keep "NAME=" followed by the mark when they had a value; any other line but a plain comment
// or a blank one is hidden whole, since it may be the tail of a value.
std::string mask_env_text(std::string_view text);
inline constexpr const char* kHiddenValue = "[скрыто]";

// What a list may show of a value: nothing of a short one, the ends of a long one.
std::string mask_value(std::string_view value);

}  // namespace zhost
