#pragma once
// Files the host keeps about the user (conversations, the profile) are sealed at rest with
// libsodium's XChaCha20-Poly1305: the magic "ZRSEALED", a version byte and a random 24-byte
// nonce, then the ciphertext with its tag. The header is authenticated together with the text,
// so no byte of a sealed file changes unnoticed. Data without the magic is an older plain file.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/module.h"

namespace zhost {

inline constexpr std::size_t kSealKeyBytes = 32;
using SealKey = std::array<unsigned char, kSealKeyBytes>;

// A fresh random key.
SealKey new_seal_key();

// True when `data` starts with the header of a sealed file (of any version).
bool is_sealed(std::string_view data);

std::string seal(std::string_view plain, const SealKey& key);
// The same into `out`, whose buffer is used again when large enough.
void seal_into(std::string& out, std::string_view plain, const SealKey& key);

// The plain text; fails for a damaged or truncated file, an unknown version, or a file sealed
// with another key (which cannot be told apart from damage).
Result<std::string> unseal(std::string_view data, const SealKey& key);

}  // namespace zhost
