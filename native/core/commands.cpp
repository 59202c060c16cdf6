/*
 * A page command arrives by name with a JSON argument object. invoke_command finds its entry in
 * the table, check_args checks that each declared key is present with the declared type, and only
 * then does the handler run. Handlers read arguments with arg<T>, which relies on that check, and
 * report through as_json. as_json maps a failure to its text, Done to null, and any other value to
 * its JSON. Keys that the table does not declare are neither checked nor rejected.
 */
#include "core/commands.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/app_state.h"
#include "core/fsops.h"
#include "core/json_line.h"
#include "core/platform.h"

namespace zr {

using nlohmann::json;

namespace {

// Gives the type wording used in the "invalid type" failure text.
const char* expected_name(ArgType type) {
  switch (type) {
    case ArgType::Any:
      return "a value";
    case ArgType::Text:
      return "a string";
    case ArgType::Bool:
      return "a boolean";
    case ArgType::U16:
      return "an integer from 0 to 65535";
    case ArgType::U32:
      return "an integer from 0 to 4294967295";
  }
  return "a value";
}

// Accepts any JSON number that is a whole value within 0..max. For U16, 80 and 80.0 pass, while
// 80.5, -1 and 70000 fail. Strings and booleans never pass.
bool unsigned_within(const json& v, std::uint64_t max) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= max;
  if (v.is_number_integer())
    return v.get<std::int64_t>() >= 0 && static_cast<std::uint64_t>(v.get<std::int64_t>()) <= max;
  if (v.is_number_float()) {  // the page's numbers are doubles: 80.0 is a fine 80
    const double d = v.get<double>();
    return d >= 0 && d <= static_cast<double>(max) &&
           d == static_cast<double>(static_cast<std::uint64_t>(d));
  }
  return false;
}

bool matches(const json& v, ArgType type) {
  switch (type) {
    case ArgType::Any:
      return true;
    case ArgType::Text:
      return v.is_string();
    case ArgType::Bool:
      return v.is_boolean();
    case ArgType::U16:
      return unsigned_within(v, std::numeric_limits<std::uint16_t>::max());
    case ArgType::U32:
      return unsigned_within(v, std::numeric_limits<std::uint32_t>::max());
  }
  return false;
}

// Stops at the first failing argument. A non-object args fails on the first declared key, while a
// command that declares none, such as quit_now, accepts any args. Example text: "invalid args
// `cols` for command `pty_open`: invalid type: expected an integer from 0 to 65535".
Status check_args(const CommandSpec& command, const json& args) {
  for (const auto& arg : command.args) {
    const std::string prefix = "invalid args `" + std::string(arg.name) + "` for command `" +
                               std::string(command.name) + "`: ";
    if (!args.is_object() || !args.contains(arg.name)) {
      return fail(prefix + "command " + std::string(command.name) + " missing required key " +
                  std::string(arg.name));
    }
    if (!matches(args.at(arg.name), arg.type)) {
      return fail(prefix + "invalid type: expected " + expected_name(arg.type));
    }
  }
  return {};
}

// Valid only after check_args. A float that reached this point is already whole and in range, so
// the cast from double loses nothing.
template <class T>
T arg(const json& args, std::string_view name) {
  const json& v = args.at(name);
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return v.is_number_float() ? static_cast<T>(v.get<double>()) : v.get<T>();
  } else {
    return v.get<T>();
  }
}

template <class T>
Result<json> as_json(Result<T> outcome) {
  if (!outcome) return fail(outcome.error());
  if constexpr (std::is_same_v<T, Done>) {
    return json(nullptr);
  } else {
    return json(std::move(outcome).value());
  }
}

using S = std::string;
using U16 = std::uint16_t;
using U32 = std::uint32_t;

// Writing to the host may wait on a host that does not read, so it finishes on a worker thread.
void host_send(AppState& state, Platform&, const json& args, Completion done) {
  const json& msg = args.at("msg");
  // A message from the window that carries rpcResult is refused before anything is written to the
  // host.
  if (msg.is_object() && msg.contains("rpcResult")) {
    return done(fail("служебное поле rpcResult из окна не принимается"));
  }
  state.host.write_async(to_line(msg),
                         [done = std::move(done)](Status written) { done(as_json(written)); });
}

void quit_now(AppState& state, Platform& platform, const json&, Completion done) {
  // The warning is dropped first, so any later allow_close finds no text and lets the close go
  // ahead.
  state.close_guard.set(std::nullopt);
  platform.exit(0);
  done(json(nullptr));
}

// Answers when the tree's walk has ended, from the watcher's thread: the call itself returns at
// once, so a large project never holds up the event loop.
void fs_watch_command(AppState& state, Platform& platform, const json& args, Completion done) {
  state.tree_watch.watch(platform, arg<S>(args, "root"),
                         [done = std::move(done)](Status watched) { done(as_json(watched)); });
}

void fs_create_command(AppState&, Platform& platform, const json& args, Completion done) {
  done(as_json(fs_create(platform, arg<S>(args, "root"), arg<S>(args, "dir"), arg<S>(args, "name"),
                         arg<bool>(args, "folder"))));
}

void fs_rename_command(AppState&, Platform& platform, const json& args, Completion done) {
  done(as_json(fs_rename(platform, arg<S>(args, "root"), arg<S>(args, "rel"), arg<S>(args, "name"),
                         arg<bool>(args, "overwrite"))));
}

void fs_trash_command(AppState&, Platform& platform, const json& args, Completion done) {
  done(as_json(fs_trash(platform, arg<S>(args, "root"), arg<S>(args, "rel"))));
}

// cols and rows were checked as U16, so the conversion to U16 cannot wrap.
void pty_open(AppState& state, Platform& platform, const json& args, Completion done) {
  done(as_json(state.terms.open(platform, arg<S>(args, "cwd"), arg<U16>(args, "cols"),
                                arg<U16>(args, "rows"))));
}

// Writing to a terminal may wait on a program that does not read, like host_send.
void pty_write(AppState& state, Platform&, const json& args, Completion done) {
  state.terms.write(arg<U32>(args, "id"), arg<S>(args, "data"),
                    [done = std::move(done)](Status written) { done(as_json(written)); });
}

void pty_resize(AppState& state, Platform&, const json& args, Completion done) {
  done(as_json(
      state.terms.resize(arg<U32>(args, "id"), arg<U16>(args, "cols"), arg<U16>(args, "rows"))));
}

void pty_close(AppState& state, Platform&, const json& args, Completion done) {
  done(as_json(state.terms.close(arg<U32>(args, "id"))));
}

}  // namespace

// Built once on first use. invoke_command takes the first entry with a matching name, so names
// must be unique. Each entry's argument list is both what check_args enforces and what its handler
// reads.
const std::vector<CommandSpec>& command_table() {
  using A = ArgType;
  static const std::vector<CommandSpec> table = {
      {"host_send", {{"msg", A::Any}}, host_send},
      {"quit_now", {}, quit_now},
      {"fs_watch", {{"root", A::Text}}, fs_watch_command},
      {"fs_create",
       {{"root", A::Text}, {"dir", A::Text}, {"name", A::Text}, {"folder", A::Bool}},
       fs_create_command},
      {"fs_rename",
       {{"root", A::Text}, {"rel", A::Text}, {"name", A::Text}, {"overwrite", A::Bool}},
       fs_rename_command},
      {"fs_trash", {{"root", A::Text}, {"rel", A::Text}}, fs_trash_command},
      {"pty_open", {{"cwd", A::Text}, {"cols", A::U16}, {"rows", A::U16}}, pty_open},
      {"pty_write", {{"id", A::U32}, {"data", A::Text}}, pty_write},
      {"pty_resize", {{"id", A::U32}, {"cols", A::U16}, {"rows", A::U16}}, pty_resize},
      {"pty_close", {{"id", A::U32}}, pty_close},
  };
  return table;
}

// Each path calls done once from here: not-found and bad-argument failures return through it at
// once, and otherwise the handler receives done and owns it.
void invoke_command(AppState& state, Platform& platform, std::string_view name, const json& args,
                    Completion done) {
  const auto& table = command_table();
  const auto entry = std::find_if(table.begin(), table.end(),
                                  [&](const CommandSpec& c) { return c.name == name; });
  if (entry == table.end()) return done(fail("command " + std::string(name) + " not found"));
  if (auto checked = check_args(*entry, args); !checked) return done(fail(checked.error()));
  entry->run(state, platform, args, std::move(done));
}

}  // namespace zr
