#pragma once
// What the user puts into the composer's context besides the text: files and folders (from the
// file tree, the picker, drops), pasted pictures, selected text, elements picked in the preview.
// The chat shows each as a chip (`attached`); the agent takes them all with the next task.

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

// A picked element's description as the agent may read it: only the fields the preview's script
// sends, each of its type and cut to its length; anything else the page put in is dropped.
// Nothing when `info` is not an object.
std::optional<json> element_info(const json& info);

class Attachments : public Module {
 public:
  // Pasted and dropped data larger than this is refused.
  static constexpr std::size_t kDataLimit = 15 * 1024 * 1024;
  // Text edits on the previewed page waiting for one task.
  static constexpr long kMaxTextEdits = 50;

  Attachments(Outbox& out, Worker& worker, std::filesystem::path folder)
      : out_(out), worker_(worker), folder_(std::move(folder)) {}
  Handlers handlers() override;

  // Every attachment, each {id, kind, name} with `path` (a file or folder), `text` (selected
  // text), `info` (a picked element), `items` (design pins) or `old`/`new` (a text changed on
  // the page); the list is emptied and the chips go away.
  json take();

 private:
  void add(json item, bool focus = false);
  void add_text_edit(json edit);
  void add_path(const std::string& path);
  void add_data(const std::string& name, const std::string& data_url);
  void remove(const std::string& id);

  Outbox& out_;
  Worker& worker_;
  std::filesystem::path folder_;  // where pasted data is kept
  std::mutex mutex_;
  std::vector<json> items_;
};

}  // namespace zhost
