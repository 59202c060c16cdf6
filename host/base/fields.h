#pragma once
// Fields of the window's messages, of tool arguments and of stored files, all read as untrusted:
// a field that is missing or of another type reads as empty.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zhost {

inline std::string text_field(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline double number_field(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : 0;
}

// The text items of an array field; items of another type are skipped.
inline std::vector<std::string> texts_field(const nlohmann::json& j, const char* key) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it != j.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace zhost
