// write_file and edit_file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "agent/file_tools.h"
#include "agent/project_paths.h"
#include "agent/secret_guard.h"
#include "agent/tool_args.h"
#include "workspace/env_file.h"

namespace zhost::agent {
namespace {

// One cap, 10 MiB, for both the file read before editing and the content to be written.
constexpr std::size_t kMaxWrite = 10 * 1024 * 1024;

// A missing file reads as empty, so write_file can create one; if the size cannot be read,
// file_size with an error code returns the largest value and the file is refused as too big.
Result<std::string> current_content(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::string();
  if (fs::file_size(p, ec) > kMaxWrite) {
    return fail("файл слишком большой для правки (больше 10 МБ)");
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) return fail("файл не открывается");
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Counts non-overlapping occurrences: "aa" in "aaaa" counts 2. `part` must not be empty, or find
// would keep matching at the same position.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

Result<std::string> edited(const std::string& before, const json& args) {
  auto old_text = text_arg(args, "old_string");
  auto new_text = text_arg(args, "new_string");
  // An empty fragment is refused before count_of, which requires a non-empty one.
  if (!old_text || old_text->empty()) return fail("не указан заменяемый фрагмент (old_string)");
  if (!new_text) return fail("не указан новый фрагмент (new_string)");
  std::size_t n = count_of(before, *old_text);
  if (n == 0) return fail("фрагмент old_string в файле не найден");
  bool all = bool_arg(args, "replace_all");
  if (n > 1 && !all) {
    return fail("фрагмент old_string встречается " + std::to_string(n) +
                " раз — уточните его или передайте replace_all");
  }
  std::string out;
  std::size_t from = 0;
  // Without replace_all the loop runs once. With it, each search resumes in the original text
  // after the previous match, so inserted text is never searched: "a-a" with a→aa gives "aa-aa".
  for (auto at = before.find(*old_text); at != std::string::npos;
       at = all ? before.find(*old_text, from) : std::string::npos) {
    out.append(before, from, at - from);
    out += *new_text;
    from = at + old_text->size();
  }
  out.append(before, from, std::string::npos);
  return out;
}

// A diff of a key file as the card and the chat may show it: each line's mark kept, its values
// hidden.
std::string masked_diff(const std::string& diff) {
  std::string out;
  std::size_t from = 0;
  while (from < diff.size()) {
    std::size_t nl = diff.find('\n', from);
    std::size_t stop = nl == std::string::npos ? diff.size() : nl;
    std::string line = diff.substr(from, stop - from);
    // Only body lines marked +, - or space are masked; the ---/+++ file headers and @@ lines pass
    // unchanged.
    if (!line.empty() && (line[0] == '+' || line[0] == '-' || line[0] == ' ') &&
        line.rfind("+++", 0) != 0 && line.rfind("---", 0) != 0)
      line = line[0] + mask_env_text(line.substr(1));
    out += line;
    if (nl != std::string::npos) out += '\n';
    // Moving past the last newline ends the loop, and a trailing newline in the diff is kept.
    from = stop + 1;
  }
  return out;
}

}  // namespace

Result<PlannedWrite> plan_write(const fs::path& root, const std::string& tool, const json& args,
                                bool create_folders) {
  auto path = text_arg(args, "path");
  if (!path) return fail("не указан путь (path)");
  auto target = writable_in_project(root, *path, create_folders);
  if (!target.ok()) return fail(target.error());
  auto before = current_content(target.value());
  if (!before.ok()) return fail(before.error());

  PlannedWrite plan;
  plan.target = target.value();
  std::error_code ec;
  // rel is taken against the canonical root so the diff headers and the result text name the file
  // from the project folder.
  plan.rel = rel_of(fs::canonical(root, ec), plan.target.lexically_normal());
  if (tool == "edit_file") {
    // edit_file needs an existing file; write_file may create one.
    if (!fs::exists(plan.target, ec)) return fail("нет такого файла");
    auto after = edited(before.value(), args);
    if (!after.ok()) return fail(after.error());
    plan.after = std::move(after.value());
  } else {
    auto content = text_arg(args, "content");
    if (!content) return fail("не указано содержимое (content)");
    plan.after = std::move(*content);
  }
  if (plan.after.size() > kMaxWrite) return fail("содержимое больше 10 МБ");
  plan.existed = fs::exists(plan.target, ec);
  // Only an existing file holding identical bytes counts as unchanged; empty content for a missing
  // file still creates it.
  plan.same = plan.existed && before.value() == plan.after;
  // A new file is diffed from /dev/null.
  plan.change = diff_lines(before.value(), plan.after, plan.rel, !plan.existed);
  // For a key file, keeps_env_values may refuse the plan, and the diff is masked before the card
  // or chat sees it.
  if (is_env_file_name(plan.target.filename().string()) ||
      is_env_file_name(fs::canonical(plan.target, ec).filename().string())) {
    Status kept = keeps_env_values(before.value(), plan.after);
    if (!kept.ok()) return fail(kept.error());
    plan.change.diff = masked_diff(plan.change.diff);
  }
  return plan;
}

WriteCard write_card(const std::string& tool, const PlannedWrite& plan) {
  // An unchanged write is named first, whichever tool asked for it.
  if (plan.same) return {"Файл не изменится", "записать то же содержимое — файл не изменится"};
  if (tool == "edit_file") return {"Правка файла", "изменить файл"};
  if (plan.existed) return {"Перезапись файла", "перезаписать файл целиком"};
  return {"Новый файл", "создать файл"};
}

ToolResult apply_write(const PlannedWrite& plan) {
  if (plan.same)
    return {true, plan.rel + ": содержимое то же — файл не изменился", std::nullopt, {}};
  fs::path dir = plan.target.parent_path();
  // The temporary file sits in the target's folder so rename stays on one filesystem and replaces
  // the target in one step; mkstemp fills in the Xs.
  std::string tmp = (dir / ("." + plan.target.filename().string() + ".zr-XXXXXX")).string();
  int fd = mkstemp(tmp.data());
  if (fd < 0) return ToolResult::failure(std::strerror(errno));
  struct stat st {};
  // mkstemp creates files readable only by the owner, so the target's existing mode is copied, or
  // 0644 for a new file.
  mode_t mode = ::stat(plan.target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  fchmod(fd, mode);
  const char* data = plan.after.data();
  std::size_t left = plan.after.size();
  // Retries on EINTR and continues after short writes; on any other failure the temporary file is
  // removed and the target is untouched.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return ToolResult::failure(why);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data is synced before the rename, so the name points at complete content; a failed close
  // also counts as a failed write.
  bool written = ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(tmp.c_str(), plan.target.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return ToolResult::failure(why);
  }
  std::string text = plan.rel + ": +" + std::to_string(plan.change.added) + " −" +
                     std::to_string(plan.change.removed) + " строк";
  return {true, text, std::nullopt, plan.change};
}

}  // namespace zhost::agent
