#pragma once
// Reading the model's arguments, which are untrusted: wrong types count as missing.

#include <optional>
#include <string>

#include "base/module.h"

namespace zhost::agent {

inline std::optional<std::string> text_arg(const json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

inline long long int_arg(const json& args, const char* key, long long fallback) {
  if (!args.is_object()) return fallback;
  auto it = args.find(key);
  if (it != args.end() && it->is_number()) return it->get<long long>();
  if (it != args.end() && it->is_string()) {
    try {
      return std::stoll(it->get<std::string>());
    } catch (...) {}
  }
  return fallback;
}

inline bool bool_arg(const json& args, const char* key) {
  if (!args.is_object()) return false;
  auto it = args.find(key);
  return it != args.end() && ((it->is_boolean() && it->get<bool>()) ||
                              (it->is_string() && it->get<std::string>() == "true"));
}

}  // namespace zhost::agent
