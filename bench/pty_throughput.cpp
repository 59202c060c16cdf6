// Terminal throughput: `cat` of a large file in a real terminal, counting the bytes that reach
// the page's side (each read Base64-encoded into a `pty` event, decoded again here), against
// `cat` of the same file to /dev/null in the same terminal.
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "bench_util.h"
#include "core/base64.h"
#include "core/pty.h"
#include "testing/probes.h"
#include "testing/temp_home.h"

namespace fs = std::filesystem;
using namespace zr;
using namespace std::chrono_literals;

namespace {

// Counts output bytes and watches for a marker line, as a page listener would.
class Listener : public bench::QuietPlatform {
 public:
  // Only payloads with a "data" member count. Their Base64 is decoded before counting, so
  // `received_` is in terminal bytes, not encoded ones. `value()` is taken as given, so a payload
  // that fails to decode is not skipped here.
  void emit(const std::string&, const nlohmann::json& payload) override {
    if (!payload.contains("data")) return;
    const std::string bytes = zr::base64_decode(payload.at("data").get<std::string>()).value();
    std::lock_guard lock(mutex_);
    received_ += bytes.size();
    ++events_;
    // Only the last 64 bytes of earlier output are kept, ahead of the new chunk, so a marker split
    // across two events is still found. For example, a 64-byte tail and a 4096-byte chunk give
    // 4160 bytes to search, and the next event trims that back to 64.
    tail_ = tail_.substr(tail_.size() > 64 ? tail_.size() - 64 : 0) + bytes;
    // `waiting_` is cleared before `set_value`, so the promise is fulfilled once per `expect`; a
    // second fulfilment would throw.
    if (waiting_ && tail_.find(marker_) != std::string::npos) {
      waiting_ = false;
      seen_.set_value();
    }
  }
  // Must be called before the command is written, or the marker could pass while `waiting_` is
  // still false. A fresh promise is needed each time because a promise hands out its future only
  // once.
  std::future<void> expect(const std::string& marker) {
    std::lock_guard lock(mutex_);
    marker_ = marker;
    tail_.clear();
    received_ = events_ = 0;
    waiting_ = true;
    seen_ = {};
    return seen_.get_future();
  }
  size_t received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  size_t events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::string marker_, tail_;
  size_t received_ = 0, events_ = 0;
  bool waiting_ = false;
  std::promise<void> seen_;
};

// Measures the time from writing the command until the marker shows up in the output. The command
// writes the marker as `MARK''ONE`: the terminal's echo of the typed line shows the quotes, and
// only the shell's `echo` prints the joined marker, so the echo cannot end the wait early.
double run(Terms& terms, Listener& listener, std::uint32_t id, const std::string& command,
           const std::string& marker) {
  auto seen = listener.expect(marker);
  const auto start = bench::Clock::now();
  terms.write(id, command, [](Status) {});
  seen.wait();
  return bench::since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  testing::TempHome home;
  ::setenv("SHELL", "/bin/sh", 1);
  const fs::path file = home.home() / "big.txt";
  {
    std::ofstream out(file);
    const std::string line = "0123456789 abcdefghijklmnopqrstuvwxyz ЁЖИКВТУМАНЕ ёжиквтумане\n";
    // `megabytes << 20` counts in mebibytes. `line.size()` is in bytes (each Cyrillic letter takes
    // two), and the loop stops at the first line that reaches the target, so the file can exceed
    // it by up to one line.
    for (size_t written = 0; written < megabytes << 20; written += line.size()) out << line;
  }
  // The rates use the file's real size rather than the target.
  const auto size = fs::file_size(file);

  Listener listener;
  Terms terms;
  auto id = terms.open(listener, home.home().string(), 120, 40);
  if (!id) {
    std::printf("pty_open failed: %s\n", id.error().c_str());
    return 1;
  }
  // Gives the shell time to print its prompt before measuring starts.
  std::this_thread::sleep_for(300ms);  // the shell's prompt
  // CPU time is taken only around the run whose output reaches the listener.
  const double cpu_before = bench::cpu_seconds();
  const double shown =
      run(terms, listener, id.value(), "cat '" + file.string() + "'; echo MARK''ONE\n", "MARKONE");
  const double cpu = bench::cpu_seconds() - cpu_before;
  // Read before the second run, whose `expect` resets the counters. The count includes the
  // command's echo and the marker line, so it can differ from the file size.
  const size_t bytes = listener.received();
  const size_t events = listener.events();
  // The same terminal and file, with output discarded, as the baseline without the path to the
  // page.
  const double discarded =
      run(terms, listener, id.value(), "cat '" + file.string() + "' > /dev/null; echo MARK''TWO\n",
          "MARKTWO");
  std::printf(
      "file of %.1f MB\n"
      "  to the page: %.3f s, %.1f MB/s, %zu bytes in %zu events; CPU of this process %.3f s\n"
      "  to /dev/null: %.3f s, %.1f MB/s\n",
      double(size) / 1e6, shown, double(bytes) / 1e6 / shown, bytes, events, cpu, discarded,
      double(size) / 1e6 / discarded);
  terms.close_all();
  return 0;
}
