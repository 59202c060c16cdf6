/*
 * Keeps a project's version history with libgit2 in a bare repository whose working directory is
 * set to the project folder only in memory. open() creates or opens the repository and rewrites
 * its exclude list. save() stages the project's files without key files and commits only when the
 * tree differs from HEAD. versions(), files() and diff() read commits back by comparing each one
 * with its first parent. restore() saves first, checks out the target's files and records them as
 * a new commit on top of HEAD, and push() sends main to a remote without forcing. libgit2 objects
 * are held by scope-bound owners that free them on every return path.
 */
#include "workspace/version_history.h"

#include <cstring>

#include <git2.h>

#include "base/atomic_file.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/env_file.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// A patch larger than this many bytes is cut to this many UTF-8 characters and gets a closing
// marker line.
constexpr std::size_t kDiffLimit = 1024 * 1024;

// Keys and service folders never become part of a version.
constexpr const char* kExclude =
    ".env\n.env.*\n!.env.example\n!.env.sample\n!.env.template\n"
    "node_modules/\ndist/\n.next/\n.turbo/\n.DS_Store\n";

// A key file, which no version may hold whatever the project's own .gitignore says: its "!.env"
// line would outrank the exclusions above.
bool holds_keys(const char* path) {
  // Only the last path component is judged, so "app/.env.local" counts as ".env.local"; the
  // example, sample and template files stay versioned.
  std::string_view name = path;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return is_env_file_name(name) && name != ".env.example" && name != ".env.sample" &&
         name != ".env.template";
}

// libgit2's index callbacks: a positive answer skips the path.
int skip_keys(const char* path, const char*, void*) { return holds_keys(path) ? 1 : 0; }
// The opposite answer for git_index_remove_all: a zero for a key file lets it be removed from the
// index, for example one staged by an earlier version, and a positive answer leaves every other
// path in place.
int drop_keys(const char* path, const char*, void*) { return holds_keys(path) ? 0 : 1; }

void init_library() {
  // A function-local static is initialised once even when several threads get here together, so
  // the library is initialised once per process.
  static const int once = [] { return git_libgit2_init(); }();
  (void)once;
}

std::string last_error(const char* what) {
  const git_error* e = git_error_last();
  // Falls back to a generic text when libgit2 has recorded no error.
  return std::string(what) + ": " + (e && e->message ? e->message : "ошибка git");
}

// Owners that free libgit2 objects when they go out of scope.
template <class T, void (*Free)(T*)>
struct Owned {
  // out() hands the slot for libgit2 to fill, and the conversion operator lets the owner be passed
  // wherever a raw pointer is expected.
  T* p = nullptr;
  ~Owned() {
    if (p) Free(p);
  }
  T** out() { return &p; }
  operator T*() const { return p; }
};
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using Index = Owned<git_index, git_index_free>;
using Diff = Owned<git_diff, git_diff_free>;
using Walk = Owned<git_revwalk, git_revwalk_free>;
using Signature = Owned<git_signature, git_signature_free>;
using Patch = Owned<git_patch, git_patch_free>;
using Remote = Owned<git_remote, git_remote_free>;
using Stats = Owned<git_diff_stats, git_diff_stats_free>;

// Releases the memory git_patch_to_buf put into the buffer.
struct Buf {
  git_buf b = GIT_BUF_INIT;
  ~Buf() { git_buf_dispose(&b); }
};

std::string oid_text(const git_oid& oid) {
  // Room for the full hexadecimal id plus the terminating zero.
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &oid);
  return text;
}

// The commit `sha` names, accepting only full hexadecimal ids.
int lookup(git_repository* repo, const std::string& sha, Commit& commit) {
  git_oid oid;
  // Anything other than a full-length hexadecimal id, such as "HEAD" or an abbreviated id, yields
  // -1 without asking the repository.
  if (sha.size() != GIT_OID_HEXSZ || git_oid_fromstr(&oid, sha.c_str()) != 0) return -1;
  return git_commit_lookup(commit.out(), repo, &oid);
}

// The diff of a commit against its first parent (the empty tree for the first version).
int commit_diff(git_repository* repo, git_commit* commit, Diff& diff, bool renames) {
  // parent_tree stays null for a root commit; libgit2 treats a null old tree as empty, so every
  // file of the first version shows as added.
  Tree tree, parent_tree;
  if (git_commit_tree(tree.out(), commit) != 0) return -1;
  if (git_commit_parentcount(commit) > 0) {
    Commit parent;
    if (git_commit_parent(parent.out(), commit, 0) != 0) return -1;
    if (git_commit_tree(parent_tree.out(), parent) != 0) return -1;
  }
  if (git_diff_tree_to_tree(diff.out(), repo, parent_tree, tree, nullptr) != 0) return -1;
  // Rename detection costs extra work; files() and diff() ask for it, while the counts in
  // versions() do not.
  if (renames) {
    git_diff_find_options find = GIT_DIFF_FIND_OPTIONS_INIT;
    find.flags = GIT_DIFF_FIND_RENAMES;
    if (git_diff_find_similar(diff, &find) != 0) return -1;
  }
  return 0;
}

}  // namespace

Result<std::unique_ptr<VersionHistory>> VersionHistory::open(const fs::path& git_dir,
                                                             const fs::path& worktree) {
  init_library();
  git_repository* repo = nullptr;
  // A bare repository given its working tree only in memory: nothing (not even a ".git" link
  // file) is written into the project folder.
  if (git_repository_open_bare(&repo, git_dir.c_str()) != 0) {
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    options.flags = GIT_REPOSITORY_INIT_MKPATH | GIT_REPOSITORY_INIT_BARE;
    options.initial_head = "main";
    if (git_repository_init_ext(&repo, git_dir.c_str(), &options) != 0)
      return fail(last_error("история не создана"));
  }
  // Until a VersionHistory owns the repository, every failure frees it here before returning.
  if (git_repository_set_workdir(repo, worktree.c_str(), 0) != 0) {
    git_repository_free(repo);
    return fail(last_error("история не открыта"));
  }
  // Rewritten on every open, so the exclusion list always matches kExclude.
  Status excluded = write_atomic(git_dir / "info" / "exclude", kExclude);
  if (!excluded.ok()) {
    git_repository_free(repo);
    return fail(excluded.error());
  }
  return std::unique_ptr<VersionHistory>(new VersionHistory(repo));
}

VersionHistory::~VersionHistory() { git_repository_free(repo_); }

Result<std::optional<std::string>> VersionHistory::save(const std::string& message,
                                                        const std::string& author) {
  Index index;
  if (git_repository_index(index.out(), repo_) != 0) return fail(last_error("индекс"));
  // git_strarray wants char**, hence a writable array; the single pattern "*" matches every path.
  char star[] = "*";
  char* patterns[] = {star};
  git_strarray all = {patterns, 1};
  // add_all stages new and changed files, update_all brings tracked ones up to date including
  // deletions, remove_all then drops any key file still in the index, and the index is written
  // before a tree is built from it. Both staging calls also skip key files through the callback.
  if (git_index_add_all(index, &all, GIT_INDEX_ADD_DEFAULT, skip_keys, nullptr) != 0 ||
      git_index_update_all(index, &all, skip_keys, nullptr) != 0 ||
      git_index_remove_all(index, &all, drop_keys, nullptr) != 0 || git_index_write(index) != 0)
    return fail(last_error("файлы проекта не прочитаны"));
  git_oid tree_id;
  if (git_index_write_tree(&tree_id, index) != 0) return fail(last_error("версия не записана"));

  Commit parent;
  git_oid head_id;
  // No HEAD yet, or a HEAD whose commit cannot be read, both lead to a commit without a parent.
  bool has_parent = git_reference_name_to_id(&head_id, repo_, "HEAD") == 0 &&
                    git_commit_lookup(parent.out(), repo_, &head_id) == 0;
  Tree tree;
  if (git_tree_lookup(tree.out(), repo_, &tree_id) != 0)
    return fail(last_error("версия не записана"));
  // Nothing is committed when the tree equals the parent's tree, or when there is no parent and
  // the tree is empty; the empty optional tells the caller nothing changed.
  if (has_parent ? git_oid_equal(git_commit_tree_id(parent), &tree_id)
                 : git_tree_entrycount(tree) == 0)
    return std::optional<std::string>();

  Signature who;
  if (git_signature_now(who.out(), author.c_str(), "history@zorevo.local") != 0)
    return fail(last_error("версия не записана"));
  // Without a parent this holds a null pointer, but the parent count passed below is then 0.
  const git_commit* parents[] = {parent};
  git_oid commit_id;
  std::string text = message.empty() ? std::string("Сохранение") : message;
  // Naming "HEAD" moves the branch HEAD points to, so main follows each new version.
  if (git_commit_create(&commit_id, repo_, "HEAD", who, who, "UTF-8", text.c_str(), tree,
                        has_parent ? 1 : 0, parents) != 0)
    return fail(last_error("версия не записана"));
  return std::optional<std::string>(oid_text(commit_id));
}

Result<std::vector<Version>> VersionHistory::versions(std::size_t limit) {
  std::vector<Version> out;
  git_oid head;
  // A repository without any commit yields an empty list rather than an error.
  if (git_reference_name_to_id(&head, repo_, "HEAD") != 0) return out;  // none yet
  Walk walk;
  if (git_revwalk_new(walk.out(), repo_) != 0 || git_revwalk_push(walk, &head) != 0)
    return fail(last_error("история не прочитана"));
  // Topological order keeps every commit ahead of its parents, and time order puts newer commits
  // first among the rest.
  git_revwalk_sorting(walk, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  git_oid id;
  while (out.size() < limit && git_revwalk_next(&id, walk) == 0) {
    Commit commit;
    // A commit that cannot be read is skipped and does not count toward the limit.
    if (git_commit_lookup(commit.out(), repo_, &id) != 0) continue;
    Version v;
    v.sha = oid_text(id);
    v.at = iso_time(std::chrono::system_clock::from_time_t(git_commit_time(commit)));
    const char* summary = git_commit_message(commit);
    v.message = summary ? trim(summary) : "";
    const git_signature* author = git_commit_author(commit);
    v.author = author && author->name ? author->name : "";
    Diff diff;
    Stats stats;
    if (commit_diff(repo_, commit, diff, false) == 0 &&
        git_diff_get_stats(stats.out(), diff) == 0) {
      v.added = git_diff_stats_insertions(stats);
      v.removed = git_diff_stats_deletions(stats);
      v.files = git_diff_stats_files_changed(stats);
    }
    out.push_back(std::move(v));
  }
  return out;
}

Result<std::vector<ChangedFile>> VersionHistory::files(const std::string& sha) {
  Commit commit;
  if (lookup(repo_, sha, commit) != 0) return fail("нет такой версии");
  Diff diff;
  if (commit_diff(repo_, commit, diff, true) != 0)
    return fail(last_error("изменения не прочитаны"));
  std::vector<ChangedFile> out;
  for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    // Every status other than added, deleted or renamed, copies and type changes included, is
    // reported as "M".
    const char* status = d->status == GIT_DELTA_ADDED     ? "A"
                         : d->status == GIT_DELTA_DELETED ? "D"
                         : d->status == GIT_DELTA_RENAMED ? "R"
                                                          : "M";
    // A deleted file has only an old path; all other deltas report the new path, so a renamed file
    // shows its new name.
    const char* path = d->status == GIT_DELTA_DELETED ? d->old_file.path : d->new_file.path;
    out.push_back({status, zr::valid_utf8(path)});
  }
  return out;
}

Result<std::string> VersionHistory::diff(const std::string& sha, const std::string& file) {
  Commit commit;
  if (lookup(repo_, sha, commit) != 0) return fail("нет такой версии");
  Diff diff;
  if (commit_diff(repo_, commit, diff, true) != 0)
    return fail(last_error("изменения не прочитаны"));
  for (std::size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    // Matching either side lets a renamed file be found by its old or its new name.
    bool match = (d->new_file.path && file == d->new_file.path) ||
                 (d->old_file.path && file == d->old_file.path);
    if (!match) continue;
    Patch patch;
    Buf buf;
    if (git_patch_from_diff(patch.out(), diff, i) != 0 || !patch.p ||
        git_patch_to_buf(&buf.b, patch) != 0)
      return fail(last_error("изменения не прочитаны"));
    std::string text(buf.b.ptr, buf.b.size);
    if (text.size() > kDiffLimit)
      text = zr::utf8_cut_chars(text, kDiffLimit) + "\n… (разница обрезана)\n";
    return zr::valid_utf8(text);
  }
  return fail("в этой версии файл не менялся");
}

Result<std::string> VersionHistory::restore(const std::string& sha) {
  Commit target;
  if (lookup(repo_, sha, target) != 0) return fail("нет такой версии");
  // Makes the current files a version first, so the state being replaced can be restored too; when
  // nothing changed, no commit is made and the restore goes on.
  auto before = save("Перед возвратом к версии", "user");
  if (!before.ok()) return fail(before.error());

  git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
  // Forced checkout overwrites modified working files so that they match the target's tree.
  options.checkout_strategy = GIT_CHECKOUT_FORCE;
  if (git_checkout_tree(repo_, reinterpret_cast<git_object*>(target.p), &options) != 0)
    return fail(last_error("файлы проекта не восстановлены"));

  // HEAD is read after the save above, which may have moved it.
  Commit head;
  git_oid head_id;
  if (git_reference_name_to_id(&head_id, repo_, "HEAD") != 0 ||
      git_commit_lookup(head.out(), repo_, &head_id) != 0)
    return fail(last_error("история не прочитана"));
  Tree tree;
  if (git_commit_tree(tree.out(), target) != 0) return fail(last_error("версия не прочитана"));
  Signature who;
  // The author name "restore" is what versions() later reports for this commit.
  git_signature_now(who.out(), "restore", "history@zorevo.local");
  const char* summary = git_commit_summary(target);
  std::string message = "Возврат к версии «" + std::string(summary ? summary : "") + "» от " +
                        iso_time(std::chrono::system_clock::from_time_t(git_commit_time(target)));
  // The new commit has HEAD as its only parent and the target's tree, so the history stays linear
  // and the restore itself is a version that can be undone.
  const git_commit* parents[] = {head};
  git_oid commit_id;
  if (git_commit_create(&commit_id, repo_, "HEAD", who, who, "UTF-8", message.c_str(), tree, 1,
                        parents) != 0)
    return fail(last_error("возврат не записан"));
  return oid_text(commit_id);
}

namespace {

// Payload shared by both callbacks: the credentials to offer, how many times they were asked for,
// and the last status the remote gave when refusing a reference.
struct PushState {
  std::string user, token;
  int attempts = 0;
  std::string rejected;
};

int credentials(git_credential** out, const char*, const char*, unsigned int allowed,
                void* payload) {
  auto* state = static_cast<PushState*>(payload);
  // A refused token is not offered again and again.
  if (++state->attempts > 1 || !(allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT)) return GIT_EUSER;
  return git_credential_userpass_plaintext_new(out, state->user.c_str(), state->token.c_str());
}

int update_reference(const char*, const char* status, void* payload) {
  // A non-null status means the remote refused to update that reference.
  if (status) static_cast<PushState*>(payload)->rejected = status;
  return 0;
}

}  // namespace

PushResult VersionHistory::push(const std::string& url, const std::string& user,
                                const std::string& token) {
  Remote remote;
  // An anonymous remote is used only for this call and is not written into the repository's
  // configuration.
  if (git_remote_create_anonymous(remote.out(), repo_, url.c_str()) != 0)
    return {"error", last_error("адрес репозитория не подходит")};
  PushState state{user, token, 0, {}};
  git_push_options options = GIT_PUSH_OPTIONS_INIT;
  options.callbacks.credentials = credentials;
  options.callbacks.push_update_reference = update_reference;
  options.callbacks.payload = &state;
  // The refspec has no leading "+", so the remote's main is only fast-forwarded, never
  // overwritten.
  char branch[] = "refs/heads/main:refs/heads/main";
  char* branches[] = {branch};
  git_strarray pushed = {branches, 1};
  int rc = git_remote_push(remote, &pushed, &options);
  // Three signs of a conflict: libgit2's non-fast-forward code, a successful call in which a
  // reference was refused, or an error whose message mentions fast-forward.
  if (rc == GIT_ENONFASTFORWARD || (rc == 0 && !state.rejected.empty()) ||
      (rc != 0 && std::strstr(last_error("").c_str(), "fast-forward")))
    return {"conflict", "В репозитории уже есть своя история — перезаписывать её не стал."};
  if (rc != 0) {
    // More than one attempt means the token was asked for again after being offered, so the remote
    // turned it down.
    if (state.attempts > 1) return {"error", "Репозиторий не принял токен доступа."};
    return {"error", last_error("отправка не удалась")};
  }
  return {"ok", ""};
}

}  // namespace zhost
