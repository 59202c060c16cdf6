#include "workspace/projects.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/stored_damage.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/confine.h"

namespace zhost {

namespace fs = std::filesystem;

std::string project_id_of(const fs::path& root) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : root.string()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "p%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

Project make_project(const fs::path& root, std::string name = {}) {
  if (name.empty()) name = root.filename().string();
  if (name.empty()) name = root.string();
  return {project_id_of(root), std::move(name), root};
}

}  // namespace

ProjectList::ProjectList(fs::path file) : file_(std::move(file)) {
  json state = read_json_or(file_, json::object());
  StoredFields fields(file_);
  if (!fields.check(state.is_object(), "список проектов")) state = json::object();
  if (auto list = state.find("projects");
      list != state.end() && fields.check(list->is_array(), "projects")) {
    for (const auto& item : *list) {
      if (!fields.check(item.is_object(), "projects[]")) continue;
      std::string path = fields.text(item, "path");
      fs::path root = path;
      if (!path.empty() && root.is_absolute() && !find(root))
        projects_.push_back(make_project(root, fields.text(item, "name")));
    }
  }
  std::string current = fields.text(state, "current");
  if (find(current)) current_ = current;
  if (auto all = state.find("tabs"); all != state.end() && fields.check(all->is_object(), "tabs")) {
    for (const auto& [key, value] : all->items()) {
      if (!fields.check(value.is_object(), "tabs." + key)) continue;
      Tabs t;
      if (auto items = value.find("items");
          items != value.end() && fields.check(items->is_array(), "tabs.items"))
        for (const auto& id : *items)
          if (fields.check(id.is_string(), "tabs.items[]"))
            t.items.push_back(id.get<std::string>());
      t.active = fields.text(value, "active");
      if (std::find(t.items.begin(), t.items.end(), t.active) == t.items.end()) t.active.clear();
      tabs_[key] = std::move(t);
    }
  }
}

std::optional<Project> ProjectList::current() const {
  if (current_.empty()) return std::nullopt;
  return find(current_);
}

std::optional<Project> ProjectList::find(const fs::path& root) const {
  for (const auto& p : projects_)
    if (p.root == root) return p;
  return std::nullopt;
}

Project ProjectList::open(const fs::path& root) {
  auto known = find(root);
  if (!known) {
    known = make_project(root);
    projects_.insert(projects_.begin(), *known);
  }
  current_ = root.string();
  return *known;
}

bool ProjectList::rename(const fs::path& root, const std::string& name) {
  auto it = std::find_if(projects_.begin(), projects_.end(),
                         [&](const Project& p) { return p.root == root; });
  if (it == projects_.end()) return false;
  it->name = name;
  return true;
}

bool ProjectList::remove(const fs::path& root) {
  auto it = std::find_if(projects_.begin(), projects_.end(),
                         [&](const Project& p) { return p.root == root; });
  if (it == projects_.end()) return false;
  projects_.erase(it);
  if (current_ != root.string()) return false;
  current_.clear();
  return true;
}

Tabs& ProjectList::tabs() {
  auto project = current();
  return tabs_[project ? project->id : std::string()];
}

std::string ProjectList::active() const {
  auto project = current();
  auto it = tabs_.find(project ? project->id : std::string());
  return it == tabs_.end() ? std::string() : it->second.active;
}

void ProjectList::open_tab(const std::string& id) {
  Tabs& t = tabs();
  if (std::find(t.items.begin(), t.items.end(), id) == t.items.end()) {
    auto at = std::find(t.items.begin(), t.items.end(), t.active);
    t.items.insert(at == t.items.end() ? t.items.end() : at + 1, id);
  }
  t.active = id;
}

bool ProjectList::close_tab(const std::string& id) {
  Tabs& t = tabs();
  auto it = std::find(t.items.begin(), t.items.end(), id);
  if (it == t.items.end()) return false;
  std::size_t index = static_cast<std::size_t>(it - t.items.begin());
  t.items.erase(it);
  if (t.active == id) {
    t.active = t.items.empty() ? std::string() : t.items[std::min(index, t.items.size() - 1)];
  }
  return true;
}

void ProjectList::forget_conversation(const std::string& id) {
  for (auto& [key, t] : tabs_) {
    auto it = std::find(t.items.begin(), t.items.end(), id);
    if (it == t.items.end()) continue;
    std::size_t index = static_cast<std::size_t>(it - t.items.begin());
    t.items.erase(it);
    if (t.active == id)
      t.active = t.items.empty() ? std::string() : t.items[std::min(index, t.items.size() - 1)];
  }
}

Status ProjectList::save() const {
  json list = json::array();
  for (const auto& p : projects_) list.push_back({{"path", p.root.string()}, {"name", p.name}});
  json tabs = json::object();
  for (const auto& [key, t] : tabs_) {
    bool known = key.empty() || std::any_of(projects_.begin(), projects_.end(),
                                            [&](const Project& p) { return p.id == key; });
    if (known) tabs[key] = {{"items", t.items}, {"active", t.active}};
  }
  return write_json_atomic(file_, {{"projects", list}, {"current", current_}, {"tabs", tabs}});
}

}  // namespace zhost

namespace zhost {

namespace {

// Decodes the code point at `i` of valid UTF-8 and moves past it.
char32_t next_code_point(const std::string& s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (std::size_t k = 1; k < n; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

// Letters and digits of any script stay; ASCII punctuation, Latin-1 signs (« » ¡ ¿ …), the
// general punctuation block (— – … “ ”) and other symbols separate words.
bool word_char(char32_t cp) {
  if (cp < 0x80) return std::isalnum(static_cast<int>(cp)) || cp == '-' || cp == '_';
  if (cp >= 0xA0 && cp <= 0xBF) return false;
  if (cp == 0xD7 || cp == 0xF7) return false;
  if (cp >= 0x2000 && cp <= 0x2BFF) return false;
  if (cp >= 0x3000 && cp <= 0x303F) return false;
  if (cp >= 0x1F000) return false;  // pictographs
  return true;
}

}  // namespace

std::string folder_name_for(const std::string& task) {
  std::string text = zr::valid_utf8(task.substr(0, task.find('\n')));
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t cp = next_code_point(text, i);
    if (word_char(cp)) {
      word.append(text, start, i - start);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::string name;
  for (std::size_t k = 0; k < words.size() && k < 5; ++k) {
    std::string next = name.empty() ? words[k] : name + " " + words[k];
    if (k > 0 && zr::utf8_cut_chars(next, 40).size() < next.size()) break;
    name = std::move(next);
  }
  name = zr::utf8_cut_chars(name, 40);
  while (!name.empty() && (name.front() == '-' || name.front() == '_')) name.erase(0, 1);
  if (name.empty() || is_service_name(name)) return "Новый проект";
  return name;
}

}  // namespace zhost
