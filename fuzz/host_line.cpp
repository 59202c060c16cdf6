// One line from the window as the host's input loop takes it: routed to modules that read
// their fields the way the real ones do, or to the service request client.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/router.h"
#include "base/rpc_client.h"

namespace {

class NullOutbox : public zhost::Outbox {
 public:
  void send(const zhost::json&) override {}
};

// Takes a few types and reads their fields as untrusted input.
class ReadingModule : public zhost::Module {
 public:
  zhost::Handlers handlers() override {
    auto read = [](const zhost::json& m) {
      for (const char* key : {"text", "id", "choice", "mode"}) {
        auto it = m.find(key);
        if (it != m.end() && it->is_string()) (void)it->get<std::string>().size();
      }
    };
    return {{"send", read}, {"shell.ready", read}, {"cardReply", read}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullOutbox out;
  static zhost::RpcClient rpc(out, std::chrono::milliseconds(1));
  static ReadingModule module;
  static zhost::Router router = [] {
    zhost::Router r(rpc);
    r.add(module);
    return r;
  }();
  router.line(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
