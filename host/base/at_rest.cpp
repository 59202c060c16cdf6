#include "base/at_rest.h"

#include <fstream>

#include <sodium.h>

#include "base/atomic_file.h"
#include "base/log.h"
#include "base/stored_damage.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

std::string to_hex(const SealKey& key) {
  std::string hex(key.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
  hex.pop_back();
  return hex;
}

std::optional<SealKey> from_hex(const std::string& hex) {
  SealKey key;
  std::size_t size = 0;
  if (hex.size() != key.size() * 2 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &size, nullptr) !=
          0 ||
      size != key.size())
    return std::nullopt;
  return key;
}

// The stored key, or a new one stored now; why not, for the log. The key itself is never
// logged.
std::optional<SealKey> fetch_key(NativeServices& native, std::string& why) {
  auto stored = native.call("secret.get", {{"key", kStorageKeyItem}});
  if (!stored.ok()) {
    why = stored.error();
    return std::nullopt;
  }
  if (stored.value().is_string()) {
    auto key = from_hex(stored.value().get<std::string>());
    // A changed item is left for the user to look at: replacing it would orphan every file
    // sealed with the old key.
    if (!key) why = "элемент " + std::string(kStorageKeyItem) + " испорчен";
    return key;
  }
  SealKey fresh = new_seal_key();
  auto saved = native.call("secret.set", {{"key", kStorageKeyItem}, {"value", to_hex(fresh)}});
  if (!saved.ok()) {
    why = saved.error();
    return std::nullopt;
  }
  return fresh;
}

bool sealed_on_disk(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(16, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return is_sealed(head);
}

}  // namespace

AtRest& AtRest::unkeyed() {
  static AtRest none;
  return none;
}

const SealKey* AtRest::key() {
  std::lock_guard lock(mutex_);
  if (!asked_ && native_) {
    asked_ = true;
    std::string why;
    key_ = fetch_key(*native_, why);
    if (!key_) {
      log_line("ключ хранения не получен (" + why + "): файлы хранятся без шифрования");
      report_stored(kNoKeychainText);
    }
  }
  return key_ ? &*key_ : nullptr;
}

AtRest::Stored AtRest::read(const fs::path& file, std::uintmax_t limit) {
  Stored stored = load(file, limit);
  if (stored.kind == Kind::plain) seal_plain(file, stored.text);
  return stored;
}

void AtRest::seal_plain(const fs::path& file, const std::string& text) {
  if (!key()) return;
  Status sealed = write(file, text);
  if (!sealed.ok()) log_line("не зашифрован " + file.string() + ": " + sealed.error());
}

AtRest::Stored AtRest::load(const fs::path& file, std::uintmax_t limit) {
  Stored out;
  std::error_code ec;
  if (!fs::exists(file, ec)) return out;
  auto data = read_file(file, limit);
  if (!data.ok()) {
    log_line("не прочитан " + file.string() + ": " + data.error());
    return out;
  }
  if (!is_sealed(data.value())) {
    out.kind = Kind::plain;
    out.text = std::move(data.value());
    return out;
  }
  const SealKey* k = key();
  if (!k) {
    out.kind = Kind::locked;
    log_line("зашифрован, а ключа нет: " + file.string() + " оставлен как есть");
    return out;
  }
  auto plain = unseal(data.value(), *k);
  if (!plain.ok()) {
    out.kind = Kind::damaged;
    report_damaged(file, Damage::unreadable, plain.error());
    return out;
  }
  out.kind = Kind::sealed;
  out.text = std::move(plain.value());
  return out;
}

json AtRest::read_json(const fs::path& file) {
  Stored stored = load(file, UINTMAX_MAX);
  if (stored.kind != Kind::plain && stored.kind != Kind::sealed) return json();
  json value = json::parse(stored.text, nullptr, false);
  if (value.is_discarded()) {
    // Set aside as it was found, so whoever looks at it can read it.
    report_damaged(file, Damage::unreadable, "не JSON");
    return json();
  }
  if (stored.kind == Kind::plain) seal_plain(file, stored.text);
  return value;
}

Status AtRest::write(const fs::path& file, std::string_view text) {
  if (const SealKey* k = key()) {
    // A long conversation is sealed again at each new entry: the sealed copy's buffer stays
    // with the thread instead of being allocated and faulted in anew every time.
    thread_local std::string sealed;
    seal_into(sealed, text, *k);
    return write_atomic(file, sealed, 0600);
  }
  if (sealed_on_disk(file)) return fail("файл зашифрован, а связка ключей недоступна");
  return write_atomic(file, text, 0600);
}

}  // namespace zhost
