/*
 * Ties a downloaded package to the manifest entry that offered it. pinned demands both a hash and
 * a positive size. check_download calls it first, compares the file size, and only then streams
 * the file through SHA-256 and compares the lower-case hex with the manifest's value.
 * check_version compares the version named inside the unpacked package with the manifest's, and
 * lets packages without such a file pass.
 */
#include "update/package_check.h"

#include <fstream>
#include <iterator>
#include <optional>

#include <sodium.h>

namespace zhost::update {

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string s) {
  const char* space = " \t\r\n";
  // For an all-whitespace string find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // everything is erased; find_first_not_of then gives npos and erase(0, npos) leaves it empty.
  s.erase(s.find_last_not_of(space) + 1);
  s.erase(0, s.find_first_not_of(space));
  return s;
}

std::optional<std::string> sha256_hex(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  char buffer[1 << 16];
  // The last partial block makes read fail but still sets gcount above zero, so the tail is hashed
  // too; the loop ends when gcount is 0.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer),
                              static_cast<unsigned long long>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  // sodium_bin2hex writes lower-case hex and a terminator, so the comparison with the manifest's
  // hash is case-sensitive.
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

}  // namespace

Status pinned(const Package& package) {
  if (package.sha256.empty()) return fail("в манифесте нет контрольной суммы пакета");
  if (package.size <= 0) return fail("в манифесте нет размера пакета");
  return {};
}

Status check_download(const fs::path& file, const Package& package) {
  if (Status p = pinned(package); !p.ok()) return p;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return fail("скачанный пакет не читается");
  // The size is compared before hashing, so a wrong-sized file is rejected without reading it.
  if (static_cast<long long>(size) != package.size) {
    return fail("размер пакета не совпадает с манифестом: " + std::to_string(size) +
                " байт вместо " + std::to_string(package.size));
  }
  const auto hash = sha256_hex(file);
  if (!hash) return fail("скачанный пакет не читается");
  if (*hash != package.sha256) return fail("контрольная сумма пакета не совпадает с манифестом");
  return {};
}

Status check_version(const fs::path& unpacked, const std::string& version) {
  std::ifstream in(unpacked / "version", std::ios::binary);
  if (!in) return {};  // older packages name no version
  const std::string named =
      trimmed(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  if (named != version) {
    return fail("в пакете версия " + named + ", а в манифесте " + version + " — пакет отклонён");
  }
  return {};
}

}  // namespace zhost::update
