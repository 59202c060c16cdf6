#include "workspace/conversations.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "base/at_rest.h"
#include "base/stored_damage.h"
#include "base/text.h"
#include "core/utf8.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

struct Conversation {
  ConversationInfo info;
  json entries = json::array();
  // The entries as last written, so that a new entry is added to the file's text instead of
  // every entry being copied and written out again; made when first needed.
  std::optional<std::string> entries_text;
};

// Ids become file names: only these characters, so no id can name a path.
bool safe_id(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

bool counts_as_message(const json& entry) {
  const std::string kind = entry.value("kind", "");
  return kind == "user" || kind == "final";
}

std::string title_from(const std::string& text) {
  std::string first = text.substr(0, text.find('\n'));
  std::string title = trim(first);
  std::string cut = zr::utf8_cut_chars(title, 60);
  return cut.size() < title.size() ? trim(cut) + "…" : title;
}

// The conversation's fields as the file's text begins: an object without its closing brace.
std::string file_head(const ConversationInfo& info) {
  const json fields = {{"id", info.id},
                       {"title", info.title},
                       {"kind", info.kind},
                       {"kindOpts", info.kind_opts},
                       {"createdAt", info.created_at},
                       {"updatedAt", info.updated_at}};
  std::string head = fields.dump();
  head.pop_back();
  return head;
}

// Adds an element's text at the end of an array's text, in place; `drop_last` takes it off again.
void add_last(std::string& array_text, const std::string& element_text) {
  if (array_text == "[]") array_text.pop_back();
  else array_text.back() = ',';
  array_text.append(element_text).push_back(']');
}
void drop_last(std::string& array_text, std::size_t size_before) {
  array_text.resize(size_before - 1);
  array_text.push_back(']');
}

// An entry the chat and the agent can read: its kind, text and time are texts, its details an
// object.
bool sound_entry(const json& entry) {
  if (!entry.is_object()) return false;
  auto is = [&](const char* key, bool (json::*type)() const noexcept) {
    auto it = entry.find(key);
    return it == entry.end() || ((*it).*type)();
  };
  return entry.contains("kind") && is("kind", &json::is_string) && is("text", &json::is_string) &&
         is("ts", &json::is_string) && is("meta", &json::is_object);
}

// A conversation from its file; a damaged entry hides only itself.
std::optional<Conversation> from_json(const json& v, const std::string& id, StoredFields& fields) {
  if (!fields.check(v.is_object(), "беседа")) return std::nullopt;
  Conversation c;
  c.info.id = id;
  c.info.title = fields.text(v, "title");
  c.info.kind = fields.text(v, "kind");
  c.info.kind_opts = v.value("kindOpts", json());
  c.info.created_at = fields.text(v, "createdAt");
  c.info.updated_at = fields.text(v, "updatedAt");
  if (auto it = v.find("entries"); it != v.end() && fields.check(it->is_array(), "entries")) {
    for (const auto& entry : *it)
      if (fields.check(sound_entry(entry), "запись беседы")) c.entries.push_back(entry);
  }
  c.info.messages = static_cast<std::size_t>(
      std::count_if(c.entries.begin(), c.entries.end(), counts_as_message));
  return c;
}

}  // namespace

struct ConversationStore::Impl {
  fs::path folder;
  AtRest* at_rest = nullptr;
  mutable std::mutex mutex;  // also over `file_text`
  // Conversations by project, read from disk the first time a project is asked for.
  mutable std::map<std::string, std::map<std::string, Conversation>> projects;
  std::set<std::string> deleted;  // "project/id" of conversations deleted in this run

  std::map<std::string, Conversation>& project(const std::string& project_id) const {
    auto found = projects.find(project_id);
    if (found != projects.end()) return found->second;
    auto& loaded = projects[project_id];
    std::error_code ec;
    for (fs::directory_iterator it(folder / project_id, ec), end; !ec && it != end;
         it.increment(ec)) {
      const fs::path& file = it->path();
      if (file.extension() != ".json") continue;
      std::string id = file.stem().string();
      if (!safe_id(id)) continue;
      json stored = at_rest->read_json(file);
      if (stored.is_null()) continue;  // unreadable or locked: logged, or set aside as damaged
      StoredFields fields(file);
      if (auto c = from_json(stored, id, fields)) loaded[id] = std::move(*c);
    }
    return loaded;
  }

  // The conversation to change, created in memory when new (stored by the caller).
  Result<Conversation*> editable(const std::string& project_id, const std::string& id) {
    if (!safe_id(project_id)) return fail("нет проекта");
    if (!safe_id(id)) return fail("нет такой беседы");
    if (deleted.count(project_id + "/" + id)) return fail("беседа удалена");
    auto& all = project(project_id);
    auto it = all.find(id);
    if (it != all.end()) return &it->second;
    return nullptr;
  }

  // What a change leaves: the conversation's fields, and either all its entries anew or one
  // more entry (or neither).
  struct Edit {
    ConversationInfo info;
    std::optional<json> entries;
    std::optional<json> added;
  };

  // Makes the edit, writes the conversation with it and only then keeps it, so memory never
  // claims what a full disk refused. A conversation's entries are written out once and kept as
  // text: a new entry adds its own text to that, so storing it costs copies of the file, not a
  // new serialisation of every entry (the buffers keep their size from one write to the next).
  template <class F>
  Status change(const std::string& project_id, const std::string& id, F&& make) {
    std::lock_guard lock(mutex);
    auto current = editable(project_id, id);
    if (!current.ok()) return fail(current.error());
    Conversation fresh;
    Conversation& c = current.value() ? *current.value() : fresh;
    if (!current.value()) {
      c.info.id = id;
      c.info.created_at = iso_now();
    }
    Edit edit{c.info, std::nullopt, std::nullopt};
    make(edit, static_cast<const json&>(c.entries));
    edit.info.updated_at = iso_now();
    if (edit.entries)
      edit.info.messages = static_cast<std::size_t>(
          std::count_if(edit.entries->begin(), edit.entries->end(), counts_as_message));
    if (edit.added && counts_as_message(*edit.added)) edit.info.messages += 1;

    // The entries' text as the file will hold it: all of them written out anew, or the kept
    // text (made once) with the new entry added in place.
    std::string replaced;
    if (edit.entries) replaced = edit.entries->dump();
    else if (!c.entries_text) c.entries_text = c.entries.dump();
    std::string& text = edit.entries ? replaced : *c.entries_text;
    const std::size_t size_before = text.size();
    if (edit.added) add_last(text, edit.added->dump());
    file_text.assign(file_head(edit.info)).append(",\"entries\":").append(text).push_back('}');
    Status stored = at_rest->write(folder / project_id / (id + ".json"), file_text);
    if (!stored.ok()) {
      if (edit.added) drop_last(text, size_before);
      return stored;
    }
    Conversation& kept = current.value() ? c : (projects[project_id][id] = std::move(fresh));
    kept.info = std::move(edit.info);
    if (edit.entries) {
      kept.entries = std::move(*edit.entries);
      kept.entries_text = std::move(replaced);
    }
    if (edit.added) kept.entries.push_back(std::move(*edit.added));
    return {};
  }

  std::string file_text;  // the last file written, its buffer used again for the next
};

ConversationStore::ConversationStore(fs::path folder, AtRest& at_rest)
    : impl_(std::make_unique<Impl>()) {
  impl_->folder = std::move(folder);
  impl_->at_rest = &at_rest;
}

ConversationStore::~ConversationStore() = default;

std::string ConversationStore::new_id() { return "c" + random_hex(8); }

std::vector<ConversationInfo> ConversationStore::list(const std::string& project_id) const {
  std::vector<ConversationInfo> out;
  if (!safe_id(project_id)) return out;
  std::lock_guard lock(impl_->mutex);
  for (const auto& [id, c] : impl_->project(project_id)) out.push_back(c.info);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.updated_at != b.updated_at ? a.updated_at > b.updated_at : a.id < b.id;
  });
  return out;
}

std::optional<ConversationInfo> ConversationStore::find(const std::string& project_id,
                                                        const std::string& id) const {
  if (!safe_id(project_id) || !safe_id(id)) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  const auto& all = impl_->project(project_id);
  auto it = all.find(id);
  if (it == all.end()) return std::nullopt;
  return it->second.info;
}

Result<json> ConversationStore::entries(const std::string& project_id,
                                        const std::string& id) const {
  if (!safe_id(project_id) || !safe_id(id)) return fail("нет такой беседы");
  std::lock_guard lock(impl_->mutex);
  const auto& all = impl_->project(project_id);
  auto it = all.find(id);
  return it == all.end() ? json::array() : it->second.entries;
}

Status ConversationStore::append(const std::string& project_id, const std::string& id, json entry) {
  if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string())
    return fail("запись беседы без вида");
  if (!entry.contains("text") || !entry["text"].is_string()) entry["text"] = "";
  if (!entry.contains("ts") || !entry["ts"].is_string()) entry["ts"] = iso_now();
  return impl_->change(project_id, id, [&](Impl::Edit& edit, const json&) {
    if (edit.info.title.empty() && entry["kind"] == "user")
      edit.info.title = title_from(entry["text"].get<std::string>());
    edit.added = std::move(entry);
  });
}

Status ConversationStore::create(const std::string& project_id, const std::string& id,
                                 const std::string& title, const json& entries) {
  if (find(project_id, id)) return fail("беседа уже есть");
  return impl_->change(project_id, id, [&](Impl::Edit& edit, const json&) {
    edit.info.title = zr::utf8_cut_chars(trim(title), 80);
    edit.entries = json::array();
    for (const auto& entry : entries)
      if (entry.is_object()) edit.entries->push_back(entry);
  });
}

Status ConversationStore::rename(const std::string& project_id, const std::string& id,
                                 const std::string& title) {
  std::string clean = zr::utf8_cut_chars(trim(title), 80);
  if (clean.empty()) return fail("введите название");
  return impl_->change(project_id, id,
                       [&](Impl::Edit& edit, const json&) { edit.info.title = clean; });
}

namespace {
bool is_plan_card(const json& entry, const std::string& plan_id) {
  if (!entry.is_object() || entry.value("kind", json()) != "plan") return false;
  const json meta = entry.value("meta", json());
  return meta.is_object() && meta.contains("plan") && meta["plan"].is_object() &&
         meta["plan"].value("planId", json()) == plan_id;
}
}  // namespace

Status ConversationStore::mark_plan(const std::string& project_id, const std::string& id,
                                    const std::string& plan_id, const json& fields) {
  auto stored = entries(project_id, id);
  if (!stored.ok()) return fail(stored.error());
  if (std::none_of(stored.value().begin(), stored.value().end(),
                   [&](const json& e) { return is_plan_card(e, plan_id); }))
    return fail("нет такого плана");
  return impl_->change(project_id, id, [&](Impl::Edit& edit, const json& entries) {
    edit.entries = entries;
    for (json& entry : *edit.entries)
      if (is_plan_card(entry, plan_id)) entry["meta"].update(fields);
  });
}

Status ConversationStore::set_kind(const std::string& project_id, const std::string& id,
                                   const std::string& kind, const json& kind_opts) {
  return impl_->change(project_id, id, [&](Impl::Edit& edit, const json&) {
    edit.info.kind = kind;
    edit.info.kind_opts = kind_opts;
  });
}

Status ConversationStore::remove(const std::string& project_id, const std::string& id) {
  if (!safe_id(project_id) || !safe_id(id)) return fail("нет такой беседы");
  std::lock_guard lock(impl_->mutex);
  auto& all = impl_->project(project_id);
  std::error_code ec;
  fs::remove(impl_->folder / project_id / (id + ".json"), ec);
  if (ec) return fail("беседа не удалена: " + ec.message());
  all.erase(id);
  impl_->deleted.insert(project_id + "/" + id);
  return {};
}

Status ConversationStore::remove_project(const std::string& project_id) {
  if (!safe_id(project_id)) return fail("нет проекта");
  std::lock_guard lock(impl_->mutex);
  auto& all = impl_->project(project_id);
  for (const auto& [id, c] : all) impl_->deleted.insert(project_id + "/" + id);
  std::error_code ec;
  fs::remove_all(impl_->folder / project_id, ec);
  if (ec) return fail("беседы не удалены: " + ec.message());
  all.clear();
  return {};
}

}  // namespace zhost
