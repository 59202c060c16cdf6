/*
 * Seals and unseals byte strings with libsodium's XChaCha20-Poly1305 and frames each sealed string
 * with the magic, a version byte and a fresh random nonce. seal_into writes the header first and
 * passes the whole header as associated data; unseal checks magic, length and version, then has
 * libsodium verify and decrypt against the same header. Every entry point calls ready first, so
 * libsodium is initialised before any key or random byte is produced.
 */
#include "base/sealed_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sodium.h>

namespace zhost {

namespace {

constexpr std::string_view kMagic = "ZRSEALED";
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
// The header is the magic, then one version byte, then the nonce, so the nonce starts right after
// the version byte.
constexpr std::size_t kHeaderBytes = kMagic.size() + 1 + kNonceBytes;

static_assert(kSealKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// libsodium picks its implementations and seeds its generator once; without that nothing here
// is safe to run, so failing is a bug of the build, not a stored file's fault.
void ready() {
  // A function-local static runs sodium_init once, on first use, even when several threads arrive
  // together.
  static const bool ok = sodium_init() >= 0;
  if (!ok) {
    std::fputs("libsodium did not initialise\n", stderr);
    std::abort();
  }
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

SealKey new_seal_key() {
  ready();
  SealKey key;
  crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
  return key;
}

bool is_sealed(std::string_view data) { return data.substr(0, kMagic.size()) == kMagic; }

std::string seal(std::string_view plain, const SealKey& key) {
  std::string out;
  seal_into(out, plain, key);
  return out;
}

void seal_into(std::string& out, std::string_view plain, const SealKey& key) {
  ready();
  // Sized for header, plain text and tag; a 10-byte plain text needs the header plus 26 bytes, the
  // tag being 16.
  out.resize(kHeaderBytes + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  auto* head = reinterpret_cast<unsigned char*>(out.data());
  std::copy(kMagic.begin(), kMagic.end(), head);
  head[kMagic.size()] = kVersion;
  unsigned char* nonce = head + kMagic.size() + 1;
  randombytes_buf(nonce, kNonceBytes);
  unsigned long long written = 0;
  // The header is the associated data, so a change to the magic, version or nonce makes decryption
  // fail.
  crypto_aead_xchacha20poly1305_ietf_encrypt(head + kHeaderBytes, &written, bytes(plain),
                                             plain.size(), head, kHeaderBytes, nullptr, nonce,
                                             key.data());
  // Shrinks to the header plus what libsodium reports written, which is the plain text plus the
  // tag.
  out.resize(kHeaderBytes + written);
}

Result<std::string> unseal(std::string_view data, const SealKey& key) {
  ready();
  if (!is_sealed(data)) return fail("файл не зашифрован");
  // Data shorter than header plus tag is refused here, before the subtraction below could wrap
  // around.
  if (data.size() < kHeaderBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES)
    return fail("зашифрованный файл обрезан");
  if (static_cast<unsigned char>(data[kMagic.size()]) != kVersion)
    return fail("неизвестная версия шифрования");
  const unsigned char* head = bytes(data);
  std::string_view sealed = data.substr(kHeaderBytes);
  // The tag does not appear in the output, so the plain buffer is the sealed length minus the tag
  // size.
  std::string plain(sealed.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long size = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr, bytes(sealed),
          sealed.size(), head, kHeaderBytes, head + kMagic.size() + 1, key.data()) != 0)
    return fail("не расшифровывается: повреждён или чужой ключ");
  plain.resize(size);
  return Result<std::string>(std::move(plain));
}

}  // namespace zhost
