#include "core/term_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/base64.h"
#include "core/home.h"
#include "core/platform.h"
#include "core/pty.h"

namespace zr {

Result<WakePipe> make_wake_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return fail(system_text(errno));
  for (const int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return WakePipe{fds[0], fds[1]};
}

TermSession::TermSession(Platform& platform, std::uint32_t id, ShellProcess process, WakePipe wake)
    : platform_(platform), id_(id), master_(process.master), pid_(process.pid), wake_(wake) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

TermSession::~TermSession() {
  stop();
  ::close(master_);
  ::close(wake_.read);
  ::close(wake_.write);
}

void TermSession::poke() {
  const char byte = 1;
  (void)::write(wake_.write, &byte, 1);  // a full pipe already wakes the thread
}

void TermSession::write(std::string data, std::function<void(Status)> done) {
  {
    std::lock_guard lock(mutex_);
    if (!closing_) {
      input_.push_back({std::move(data), std::move(done)});
      poke();
      return;
    }
  }
  done(fail(kTermClosed));
}

Status TermSession::resize(std::uint16_t cols, std::uint16_t rows) {
  return set_size(master_, cols, rows);
}

void TermSession::stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  poke();
  if (thread_.joinable()) thread_.join();
}

// Writes as much of the queue as the terminal takes now. Callbacks run after the lock is left.
void TermSession::write_queued(bool hung_up) {
  std::vector<std::pair<std::function<void(Status)>, Status>> finished;
  {
    std::lock_guard lock(mutex_);
    while (!input_.empty()) {
      Input& front = input_.front();
      if (front.written < front.data.size()) {
        const ssize_t n =
            ::write(master_, front.data.data() + front.written, front.data.size() - front.written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && !hung_up) break;
        if (n < 0) {
          // A terminal whose shell has gone may never take the bytes: give up rather than wait.
          const int err = errno == EAGAIN ? EIO : errno;
          finished.emplace_back(std::move(front.done), fail(system_text(err)));
          input_.pop_front();
          continue;
        }
        front.written += static_cast<size_t>(n);
        if (front.written < front.data.size()) continue;
      }
      finished.emplace_back(std::move(front.done), Status());
      input_.pop_front();
    }
  }
  for (auto& [done, outcome] : finished) done(outcome);
}

void TermSession::run() {
  char buffer[kReadBytes];
  bool reading = true;
  for (;;) {
    bool want_write;
    {
      std::lock_guard lock(mutex_);
      if (closing_) break;
      want_write = !input_.empty();
    }
    const short events = (reading ? POLLIN : 0) | (want_write ? POLLOUT : 0);
    // Once the output has ended the terminal is polled only while input waits, as a hung-up
    // terminal reports itself ready all the time.
    pollfd fds[2] = {{events != 0 ? master_ : -1, events, 0}, {wake_.read, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) {
      char drain[64];
      while (::read(wake_.read, drain, sizeof drain) > 0) {}
      continue;
    }
    const short ready = fds[0].revents;
    if (reading && (ready & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        // The terminal hands over output a few kilobytes at a time: what is already waiting
        // joins the same record, up to its 8192 bytes, so a flood crosses in half the events.
        // An end or error met here shows again at the next read.
        for (ssize_t more; size_t(n) < sizeof buffer &&
                           (more = ::read(master_, buffer + n, sizeof buffer - size_t(n))) > 0;) {
          n += more;
        }
        // Base64 needs no escaping: the payload is written as text, not built as a tree.
        platform_.emit_text("pty", "{\"data\":\"" + base64_encode({buffer, size_t(n)}) +
                                       "\",\"id\":" + std::to_string(id_) + "}");
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // EIO is how a pseudo-terminal says that the last holder of the other end is gone.
        platform_.emit("pty", {{"id", id_}, {"exit", true}});
        reading = false;
      }
    }
    if (want_write && (ready & (POLLOUT | POLLHUP | POLLERR))) {
      write_queued((ready & POLLHUP) && !(ready & POLLOUT));
    }
  }
  std::deque<Input> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(input_);
  }
  for (auto& input : left) input.done(fail(kTermClosed));
}

}  // namespace zr
