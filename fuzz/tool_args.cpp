// The arguments of a tool call as the model wrote them: parsed leniently, read with the
// argument readers every tool uses, and cut for the step the chat shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/tool_args.h"
#include "agent/tool_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  zhost::json args = zhost::json::parse(text, nullptr, false);
  if (args.is_discarded()) return 0;
  for (const char* key : {"path", "content", "command", "old_string", "new_string", "pattern"})
    (void)zhost::agent::text_arg(args, key);
  for (const char* key : {"offset", "limit", "timeout"}) (void)zhost::agent::int_arg(args, key, 1);
  (void)zhost::agent::bool_arg(args, "replace_all");
  if (args.is_object()) {
    zhost::json shown = zhost::agent::shown_args(args);
    (void)shown.dump(-1, ' ', false, zhost::json::error_handler_t::replace);
  }
  return 0;
}
