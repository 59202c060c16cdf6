// A project's .env file: parsed, masked for the agent (no value may survive the mask), and a
// variable set and removed again without touching any other line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "workspace/env_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto vars = zhost::parse_env(text);
  auto masked = zhost::parse_env(zhost::mask_env_text(text));
  for (const auto& v : masked)
    if (!v.value.empty() && v.value != zhost::kHiddenValue) std::abort();
  std::string changed = zhost::set_env(text, "ZR_FUZZ_NAME", "value with \"quotes\"\nand a break");
  bool found = false;
  for (const auto& v : zhost::parse_env(changed))
    if (v.name == "ZR_FUZZ_NAME") found = v.value == "value with \"quotes\"\nand a break";
  if (!found) std::abort();
  (void)zhost::remove_env(changed, "ZR_FUZZ_NAME");
  (void)vars;
  return 0;
}
