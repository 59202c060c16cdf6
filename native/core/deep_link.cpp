/*
 * Turns import links into a code of letters and digits and, when one is accepted, brings the
 * window forward and keeps offering the host one line carrying the code until a write succeeds or
 * the tries run out.
 */
#include "core/deep_link.h"

#include <chrono>
#include <thread>

#include "core/host.h"
#include "core/json_line.h"
#include "core/platform.h"
#include "core/threads.h"

namespace zr {

namespace {
constexpr std::string_view kPrefix = "zezodo://import/";
constexpr int kDeliveryTries = 40;
constexpr auto kDeliveryPause = std::chrono::milliseconds(250);
}  // namespace

std::optional<std::string> import_code(std::string_view link) {
  if (link.size() <= kPrefix.size() || !link.starts_with(kPrefix)) return std::nullopt;
  std::string code;
  // Characters other than letters and digits are skipped, and reading stops once eight are kept,
  // so "ab-cd-ef" gives "abcdef" while nine letters fail the check for six.
  for (const char c : link.substr(kPrefix.size())) {
    if (code.size() == 8) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      code.push_back(c);
    }
  }
  if (code.size() != 6) return std::nullopt;
  return code;
}

void open_link(Platform& platform, Host& host, std::string_view link) {
  auto code = import_code(link);
  if (!code) return;
  platform.bring_forward();
  const std::string line = to_line({{"code", *code}, {"type", "webImport"}});
  // The thread holds the host by reference, so the host must outlive the tries.
  spawn_detached([&host, line] {
    for (int attempt = 0; attempt < kDeliveryTries; ++attempt) {
      if (host.write(line)) return;
      std::this_thread::sleep_for(kDeliveryPause);
    }
  });
}

}  // namespace zr
