/*
 * Parses minisign public keys and checks minisign signature files with libsodium. Small helpers
 * split text into trimmed, non-empty lines and decode standard base64. parse_public_key accepts
 * either the bare key line or the base64 of the whole key file, and keeps the id and key bytes.
 * verify first checks the layout of the four signature lines, then the key id, then the signature
 * over the data (or over its BLAKE2b hash for the "ED" form), and last the global signature over
 * signature plus trusted comment, returning that comment.
 */
#include "update/minisign.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sodium.h>

namespace zhost::update {

namespace {

// Only trailing carriage returns and spaces are stripped, so a CRLF file splits into the same
// lines as an LF one; leading whitespace and tabs are kept.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

Result<std::vector<std::uint8_t>> from_base64(const std::string& text) {
  // Decoded bytes are never more than the text's characters, so text.size() is a large enough
  // buffer; it is shrunk to the real length after decoding.
  std::vector<std::uint8_t> bytes(text.size());
  size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail("не base64");
  }
  bytes.resize(length);
  return bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // The `<=` lets a last line without a newline be read; when the text ends in '\n', the extra
  // pass yields an empty line that is dropped.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(at, end - at));
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// sodium_init runs once, on the first call; the function-local static makes that initialisation
// thread-safe, and later calls reuse its result.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<PublicKey> parse_public_key(const std::string& text) {
  std::string line = trimmed(text);
  // The whole two-line key file, encoded once more: its last line is the key.
  if (line.size() > 56) {
    auto file = from_base64(line);
    if (!file.ok()) return fail("ключ обновлений повреждён");
    auto lines = lines_of(std::string(file.value().begin(), file.value().end()));
    if (lines.empty()) return fail("ключ обновлений повреждён");
    line = lines.back();
  }
  auto bytes = from_base64(line);
  // 42 bytes = "Ed" (2) + key id (8) + Ed25519 public key (32).
  if (!bytes.ok() || bytes.value().size() != 42 || bytes.value()[0] != 'E' ||
      bytes.value()[1] != 'd')
    return fail("ключ обновлений повреждён");
  PublicKey key;
  // The id sits at offsets 2–9 and the key at offsets 10–41.
  std::copy_n(bytes.value().begin() + 2, 8, key.id.begin());
  std::copy_n(bytes.value().begin() + 10, 32, key.key.begin());
  return key;
}

Result<std::string> verify(std::string_view data, const std::string& signature_file,
                           const PublicKey& key) {
  if (!sodium_ready()) return fail("библиотека подписей не запустилась");
  auto lines = lines_of(signature_file);
  // Blank lines are already dropped by lines_of, so they cannot shift these four indices.
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0) return fail("нет подписи");
  auto sig = from_base64(lines[1]);
  // 74 bytes = algorithm tag (2) + key id (8) + Ed25519 signature (64).
  if (!sig.ok() || sig.value().size() != 74 || sig.value()[0] != 'E' ||
      (sig.value()[1] != 'd' && sig.value()[1] != 'D'))
    return fail("подпись повреждена");
  const std::string trusted_prefix = "trusted comment: ";
  if (lines[2].rfind(trusted_prefix, 0) != 0) return fail("подпись повреждена");
  auto global = from_base64(lines[3]);
  if (!global.ok() || global.value().size() != crypto_sign_BYTES) return fail("подпись повреждена");

  // The key id is compared before any cryptography, so a file signed with another key gets its own
  // message rather than a mismatch.
  if (!std::equal(key.id.begin(), key.id.end(), sig.value().begin() + 2))
    return fail("подписано другим ключом");
  const std::uint8_t* signature = sig.value().data() + 10;

  bool ok;
  // The "ED" form signs a keyless BLAKE2b hash of maximum length (64 bytes) of the data, not the
  // data itself.
  if (sig.value()[1] == 'D') {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                       data.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data()) == 0;
  } else {
    ok = crypto_sign_verify_detached(signature, reinterpret_cast<const std::uint8_t*>(data.data()),
                                     data.size(), key.key.data()) == 0;
  }
  if (!ok) return fail("подпись не сходится: файл изменён");

  // The global signature covers the 64 signature bytes followed by the comment text, so an edited
  // trusted comment fails here even when the data signature holds.
  const std::string comment = lines[2].substr(trusted_prefix.size());
  std::vector<std::uint8_t> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global.value().data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0)
    return fail("подпись не сходится: комментарий изменён");
  return comment;
}

}  // namespace zhost::update
