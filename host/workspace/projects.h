#pragma once
// The list of projects, the current one, and the open conversation tabs of each, kept in
// workspace.json of the data folder. Plain data: the caller serialises access.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost {

// Stable id of a project folder, usable as a file name.
std::string project_id_of(const std::filesystem::path& root);

struct Tabs {
  std::vector<std::string> items;  // conversation ids in tab order
  std::string active;
};

class ProjectList {
 public:
  explicit ProjectList(std::filesystem::path file);

  const std::vector<Project>& projects() const { return projects_; }
  std::optional<Project> current() const;
  std::optional<Project> find(const std::filesystem::path& root) const;

  // Adds at the top when new; makes it current either way.
  Project open(const std::filesystem::path& root);
  // No project is current: the next task creates its folder.
  void clear_current() { current_.clear(); }
  // Sets the shown name (the folder keeps its own); false when the project is not in the list.
  bool rename(const std::filesystem::path& root, const std::string& name);
  // Drops it from the list (its folder and conversations stay); true when it was current.
  bool remove(const std::filesystem::path& root);

  // Tabs of the current project ("" key while none is current).
  Tabs& tabs();
  std::string active() const;
  Tabs& tabs_of(const std::string& project_id) { return tabs_[project_id]; }
  // Opens `id` as a tab after the active one (or activates it when open).
  void open_tab(const std::string& id);
  // Closes a tab; the neighbour becomes active. False when it was not open.
  bool close_tab(const std::string& id);
  // Removes a conversation from every project's tabs.
  void forget_conversation(const std::string& id);

  Status save() const;

 private:
  std::filesystem::path file_;
  std::vector<Project> projects_;
  std::string current_;               // path of the current project, "" for none
  std::map<std::string, Tabs> tabs_;  // by project id, "" while none is current
};

}  // namespace zhost

namespace zhost {

// A folder name for a project made from its first task: the task's first words, without
// characters that do not belong in a name; "Новый проект" when nothing is left.
std::string folder_name_for(const std::string& task);

}  // namespace zhost
