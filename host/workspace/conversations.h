#pragma once
// Conversations of every project, one file per conversation in the application's data folder:
// {id, title, kind, kindOpts, createdAt, updatedAt, entries}. Entries have the stored form the
// chat's `restore` carries: {kind, text, ts?, meta?}. Every change is written atomically, and
// sealed where the keychain gives a key (base/at_rest.h), before the call returns. Conversations
// belong to a project (`Project::id`, never empty). Safe from any thread.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/at_rest.h"
#include "base/module.h"

namespace zhost {

struct ConversationInfo {
  std::string id;
  std::string title;         // empty until named (by `rename` or the first user entry)
  std::string kind;          // kind of work chosen for it, may be empty
  json kind_opts;            // its options, null when none
  std::string created_at;    // ISO time, UTC
  std::string updated_at;    // ISO time of the last change
  std::size_t messages = 0;  // entries of kind "user" and "final"
};

class ConversationStore {
 public:
  explicit ConversationStore(std::filesystem::path folder, AtRest& at_rest = AtRest::unkeyed());
  ~ConversationStore();

  // A fresh id for a conversation that is not stored yet.
  static std::string new_id();

  // Stored conversations of a project, the most recently updated first.
  std::vector<ConversationInfo> list(const std::string& project_id) const;
  std::optional<ConversationInfo> find(const std::string& project_id, const std::string& id) const;
  // The entries in order; an empty array for a conversation that is not stored.
  Result<json> entries(const std::string& project_id, const std::string& id) const;

  // Appends one entry (an object with a text `kind`; `ts` is set to now when absent); stores the
  // conversation on its first entry and names it after its first user entry. A conversation
  // deleted while this host runs is not brought back: appending to it fails.
  Status append(const std::string& project_id, const std::string& id, json entry);
  // A new conversation with these entries at once (a conversation continued from a point of
  // another); fails when `id` is taken.
  Status create(const std::string& project_id, const std::string& id, const std::string& title,
                const json& entries);
  // Creates the conversation when needed, so a new tab can be named before its first entry.
  Status rename(const std::string& project_id, const std::string& id, const std::string& title);
  Status set_kind(const std::string& project_id, const std::string& id, const std::string& kind,
                  const json& kind_opts);
  Status remove(const std::string& project_id, const std::string& id);
  // Forgets every conversation of a project (the project is being deleted).
  Status remove_project(const std::string& project_id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zhost
