// An import link as the system hands it to the application: the code it carries, if any, is
// six characters of the allowed alphabet and the reading never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/deep_link.h"
#include "core/host.h"
#include "core/json_line.h"

// open_link, beside the parser, hands codes to the host process, which this target never
// starts; the coverage tables keep that code, so its one way to the host ends here.
zr::Status zr::Host::write(std::string_view) { std::abort(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view link(reinterpret_cast<const char*>(data), size);
  if (auto code = zr::import_code(link)) {
    if (code->size() != 6) std::abort();
  }
  // The same bytes as a line of the host protocol: whatever parses writes back as one line.
  if (auto value = zr::parse_line(link)) {
    if (zr::to_line(*value).find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
