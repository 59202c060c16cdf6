#pragma once
// A response body on its way from the thread that reads the dev server to the thread that
// writes to the browser. The reader waits while too much is buffered; either side may give up,
// and the other then stops too.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace zhost::preview {

class BodyPipe {
 public:
  enum class Got { data, end, failed, timeout };
  static constexpr std::size_t kMaxBuffered = 4 * 1024 * 1024;

  // Producer: false once the consumer is gone.
  bool push(std::string_view data);
  // Producer: the body is complete (`ok`) or broke off.
  void close(bool ok);
  // Consumer: the next piece, or what happened instead within `wait`.
  Got pop(std::string& out, std::chrono::milliseconds wait);
  // Consumer: no more interest; the producer's next push fails.
  void cancel();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  std::size_t buffered_ = 0;
  bool closed_ = false;
  bool ok_ = false;
  bool cancelled_ = false;
};

}  // namespace zhost::preview
