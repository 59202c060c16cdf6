/*
 * Serves the shell's file tree and editor. handlers() maps three message types to list, read and
 * write, which run later on `worker_` and answer through `out_` with a shell.files, shell.file or
 * shell.saved message, or with a notice. The project is looked up when the work runs, and every
 * path is resolved inside its root each time. count_files and list_folder leave out service names.
 */
#include "workspace/files.h"

#include <algorithm>
#include <cctype>

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/notice.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/confine.h"

namespace zhost {

namespace fs = std::filesystem;

// The walk stops at `cap` files, so a huge tree is not walked in full. Service-named entries are
// neither counted nor entered, and the first iteration error ends the count with what was found so
// far.
std::size_t count_files(const fs::path& root, std::size_t cap) {
  std::size_t count = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end && count < cap; it.increment(ec)) {
    if (is_service_name(it->path().filename().string())) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) ++count;
  }
  return count;
}

namespace {

std::string folded(const std::string& name) {
  std::string out = name;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string size_text(std::uintmax_t bytes) {
  // Sizes round to the nearest unit: 1572864 bytes shows as "2 МБ", and anything under half a
  // kilobyte shows as "1 КБ" rather than "0 КБ".
  if (bytes >= 1024 * 1024) return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " МБ";
  return std::to_string(std::max<std::uintmax_t>(1, (bytes + 512) / 1024)) + " КБ";
}

// A file is text when it has no NUL byte near its start and is valid UTF-8 throughout.
bool looks_binary(const std::string& data) {
  // Only the first 8000 bytes are searched, and NUL is valid UTF-8, so a file whose only NUL lies
  // past that point counts as text.
  if (data.find('\0', 0) < std::min<std::size_t>(data.size(), 8000)) return true;
  return !zr::is_valid_utf8(data);
}

}  // namespace

json list_folder(const fs::path& folder, const std::string& rel) {
  struct Entry {
    std::string name;
    bool dir;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // An entry whose type cannot be read is still listed, as a file, because is_directory reports
    // false on error.
    if (is_service_name(name) || !zr::is_valid_utf8(name)) continue;
    std::error_code kind;
    entries.push_back({name, it->is_directory(kind)});
  }
  // Folders come first, then names in ASCII case-folded order. Names equal when folded fall back
  // to byte order, so "Readme" comes before "readme" and the order never depends on the
  // directory's own order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.dir != b.dir) return a.dir;
    std::string fa = folded(a.name), fb = folded(b.name);
    return fa != fb ? fa < fb : a.name < b.name;
  });
  json out = json::array();
  for (const auto& e : entries)
    out.push_back(
        {{"name", e.name}, {"path", rel.empty() ? e.name : rel + "/" + e.name}, {"dir", e.dir}});
  return out;
}

// Each handler copies the fields it needs into the posted task, so the work never touches the
// message after the handler returns.
Handlers FilesModule::handlers() {
  return {
      {"shell.listFiles",
       [this](const json& m) { worker_.post([this, dir = text_field(m, "dir")] { list(dir); }); }},
      {"shell.readFile",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path")] { read(path); });
       }},
      {"shell.writeFile",
       [this](const json& m) {
         // A missing "text" becomes null, which write answers as a failed save rather than writing
         // an empty file.
         worker_.post([this, path = text_field(m, "path"), body = m.value("text", json())] {
           write(path, body);
         });
       }},
  };
}

void FilesModule::list(const std::string& dir) {
  auto project = workspace_.current_project();
  if (!project) return;  // the tree is empty without a project; nothing to answer
  auto folder = resolve_in_project(project->root, dir, true);
  // The answer echoes `dir` as sent, while child paths are built from the checked relative form.
  auto normal = valid_rel(dir);
  if (!folder.ok() || !normal || !fs::is_directory(folder.value())) {
    // The folder went away: an empty listing lets the tree drop it.
    out_.send({{"type", "shell.files"}, {"dir", dir}, {"entries", json::array()}});
    return;
  }
  out_.send({{"type", "shell.files"},
             {"dir", dir},
             {"entries", list_folder(folder.value(), normal.value())}});
}

void FilesModule::read(const std::string& path) {
  auto project = workspace_.current_project();
  if (!project) {
    notice_error(out_, "Файл «" + path + "» не открыть: проект не выбран");
    return;
  }
  auto item = resolve_in_project(project->root, path, false);
  std::error_code ec;
  // A folder or other non-regular path takes the same notice path as one that does not resolve.
  if (item.ok() && !fs::is_regular_file(item.value(), ec)) item = fail("это не файл");
  if (!item.ok()) {
    notice_error(out_, "Файл «" + path + "» не открыть: " + item.error());
    return;
  }
  auto size = fs::file_size(item.value(), ec);
  // An oversized file gets a shell.file answer with `binary` set and an explanation as its text.
  // When the size cannot be read, this check is skipped and reading goes ahead with kReadLimit.
  if (!ec && size > kReadLimit) {
    out_.send({{"type", "shell.file"},
               {"path", path},
               {"binary", true},
               {"text", "Файл слишком большой для редактора: " + size_text(size) +
                            " (открываются файлы до " + size_text(kReadLimit) + ")."}});
    return;
  }
  auto data = read_file(item.value(), kReadLimit);
  if (!data.ok()) {
    notice_error(out_, "Файл «" + path + "» не открыть: " + data.error());
    return;
  }
  if (looks_binary(data.value())) {
    out_.send({{"type", "shell.file"},
               {"path", path},
               {"binary", true},
               {"text", "Двоичный файл, " + size_text(data.value().size()) +
                            " — в редакторе не показывается."}});
    return;
  }
  out_.send({{"type", "shell.file"}, {"path", path}, {"text", std::move(data.value())}});
}

void FilesModule::write(const std::string& path, const json& body) {
  // Every outcome, success or failure, ends in exactly one shell.saved answer that carries the
  // path.
  auto answer = [&](const Status& status) {
    json saved = {{"type", "shell.saved"}, {"path", path}, {"ok", status.ok()}};
    if (!status.ok()) saved["error"] = status.error();
    out_.send(saved);
  };
  if (!body.is_string()) return answer(fail("нет текста файла"));
  auto project = workspace_.current_project();
  if (!project) return answer(fail("проект не выбран"));
  auto target = resolve_for_write(project->root, path);
  if (!target.ok()) return answer(fail(target.error()));
  answer(write_atomic(target.value(), body.get_ref<const std::string&>()));
}

}  // namespace zhost
