#pragma once
// Signatures in the minisign format, checked with libsodium (Ed25519). A public key is the
// base64 of "Ed" + 8-byte key id + 32-byte key, given either as that line or as the base64 of
// the whole two-line public-key file. A signature file has four lines: an untrusted comment, the
// base64 of "Ed" (or "ED", over the BLAKE2b-512 hash of the data) + key id + 64-byte signature,
// "trusted comment: …", and the base64 global signature over the signature and that comment.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/module.h"

namespace zhost::update {

struct PublicKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

Result<PublicKey> parse_public_key(const std::string& text);

// The trusted comment on success.
Result<std::string> verify(std::string_view data, const std::string& signature_file,
                           const PublicKey& key);

}  // namespace zhost::update
