#pragma once
// Files about the user kept sealed at rest (base/sealed_file.h), and the one place their key
// comes from: the keychain item `storage.key` (64 hex digits), asked for once per run through
// the native services and made on the first run. Where no keychain answers, the files stay
// plain for this run and the window is told once; a sealed file is then neither read nor
// overwritten. Older plain files are sealed the first time they are read. Safe from any thread;
// never used on the input loop's own thread (the keychain is asked with a blocking `rpc`).

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/module.h"
#include "base/sealed_file.h"

namespace zhost {

inline constexpr const char* kStorageKeyItem = "storage.key";
inline constexpr const char* kNoKeychainText =
    "Связка ключей недоступна: беседы хранятся без шифрования.";

class AtRest {
 public:
  explicit AtRest(NativeServices& native) : native_(&native) {}
  // Storage with no keychain to ask, for tools and tests: files stay plain, nothing is said.
  static AtRest& unkeyed();

  enum class Kind {
    missing,  // no file, or one the system would not let us read (logged)
    plain,    // an older plain file (sealed by now when a key is at hand)
    sealed,
    damaged,  // failed authentication: set aside as damaged and reported
    locked,   // sealed, but there is no key in this run: left as it is
  };
  struct Stored {
    Kind kind = Kind::missing;
    std::string text;
  };
  Stored read(const std::filesystem::path& file, std::uintmax_t limit = UINTMAX_MAX);
  // A JSON file's value: null unless it held JSON (one that does not is set aside as damaged).
  json read_json(const std::filesystem::path& file);

  // Replaces the file atomically, sealed when a key is at hand; refuses to put a plain file in
  // place of a sealed one it cannot read. New files are the owner's only.
  Status write(const std::filesystem::path& file, std::string_view text);

 private:
  AtRest() = default;
  const SealKey* key();
  Stored load(const std::filesystem::path& file, std::uintmax_t limit);
  void seal_plain(const std::filesystem::path& file, const std::string& text);

  NativeServices* native_ = nullptr;
  std::mutex mutex_;
  bool asked_ = false;
  std::optional<SealKey> key_;
};

}  // namespace zhost
