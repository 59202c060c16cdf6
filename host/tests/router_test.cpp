// The router's table: one module per message type, the pages' start-up messages to every module
// that answers them, and a handler that fails costs only its own part.
#include "base/router.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/recording_outbox.h"

namespace zhost {
namespace {

// Answers the given types by noting "<name>:<type>"; a type named "boom" throws.
class NotingModule : public Module {
 public:
  NotingModule(std::string name, std::vector<std::string> types, std::vector<std::string>& seen)
      : name_(std::move(name)), types_(std::move(types)), seen_(seen) {}
  Handlers handlers() override {
    Handlers out;
    for (const std::string& type : types_) {
      out.emplace_back(type, [this, type](const json&) {
        if (name_ == "boom") throw std::runtime_error("сбой");
        seen_.push_back(name_ + ":" + type);
      });
    }
    return out;
  }

 private:
  std::string name_;
  std::vector<std::string> types_;
  std::vector<std::string>& seen_;
};

TEST(Router, ATypeBelongsToOneModuleAndStartUpMessagesToAll) {
  testing::RecordingOutbox out;
  RpcClient rpc(out, std::chrono::milliseconds(10));
  std::vector<std::string> seen;
  NotingModule first("a", {"shell.ready", "ready", "send"}, seen);
  NotingModule failing("boom", {"shell.ready"}, seen);
  NotingModule second("b", {"shell.ready", "stop"}, seen);
  Router router(rpc);
  router.add(first);
  router.add(failing);
  router.add(second);

  for (const char* line :
       {R"({"type":"shell.ready"})", R"({"type":"send","text":"x"})", R"({"type":"stop"})",
        R"({"type":"nobody"})", R"([1,2])", "not json", R"({"type":5})", R"({"type":"ready"})"})
    router.line(line);
  // The failing module's part is skipped; the module after it still answers.
  EXPECT_EQ(seen, (std::vector<std::string>{"a:shell.ready", "b:shell.ready", "a:send", "b:stop",
                                            "a:ready"}));

  NotingModule thief("c", {"ready", "send"}, seen);
  EXPECT_THROW(router.add(thief), std::logic_error);
}

TEST(Router, AModuleRunsItsOwnHandlerDirectly) {
  std::vector<std::string> seen;
  NotingModule module("a", {"send"}, seen);
  EXPECT_TRUE(module.handle({{"type", "send"}}));
  EXPECT_FALSE(module.handle({{"type", "stop"}}));
  EXPECT_FALSE(module.handle({{"text", "без типа"}}));
  EXPECT_EQ(seen, std::vector<std::string>{"a:send"});
}

}  // namespace
}  // namespace zhost
