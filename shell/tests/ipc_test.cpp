// The IPC registry: dispatch, capability, ordered replies and channels, resources.
#include <gtest/gtest.h>

#include <thread>

#include "ipc/page_message.h"
#include "ipc/registry.h"

namespace qimo::ipc {
namespace {

// Parsing happens on delivery, so text that is not valid JSON throws and fails the test at once.
struct CollectingSink : PageSink {
  std::vector<Json> messages;
  void deliver(const std::string& text) override { messages.push_back(Json::parse(text)); }
};

// Holds both things a guarded command asks for: the window named "main" and its own content.
const Caller kOwnMain{"main", true};

std::string call(int id, const std::string& command, Json args = Json::object()) {
  return Json{{"id", id}, {"command", command}, {"args", std::move(args)}}.dump();
}

struct RegistryFixture : ::testing::Test {
  Registry registry;
  CollectingSink sink;
  // invoke() leaves its answers queued and drain() hands them to the sink. The exchange empties
  // the sink, so each run returns just its own messages.
  std::vector<Json> run(const Caller& caller, const std::string& message) {
    registry.invoke(caller, message);
    registry.drain(sink);
    return std::exchange(sink.messages, {});
  }
};

TEST_F(RegistryFixture, UnknownCommandIsRejectedAndTheRegistryGoesOn) {
  registry.add_sync("ping", Access::kAnyone, [](const Json&) { return Json("pong"); });
  auto replies = run(kOwnMain, call(1, "no_such_command"));
  ASSERT_EQ(replies.size(), 1u);
  // Whole objects are compared, so a missing or extra field in the reply fails as well as a wrong
  // value.
  EXPECT_EQ(replies[0], (Json{{"kind", "reply"},
                              {"id", 1},
                              {"ok", false},
                              {"error", "unknown command: no_such_command"}}));
  replies = run(kOwnMain, call(2, "ping"));
  EXPECT_EQ(replies[0], (Json{{"kind", "reply"}, {"id", 2}, {"ok", true}, {"value", "pong"}}));
}

TEST_F(RegistryFixture, CapabilityGrantsOnlyTheMainWindowsOwnContent) {
  int granted_calls = 0;
  registry.add_sync("granted", Access::kMainWindowOwnContent, [&](const Json&) {
    ++granted_calls;
    return Json(nullptr);
  });
  registry.add_sync("open", Access::kAnyone, [](const Json&) { return Json("RUNNING"); });
  // Each caller misses one of the two conditions: the right window with foreign content, then own
  // content in another window. Both must be refused the guarded command and still be served the
  // open one.
  for (const Caller& caller : {Caller{"main", false}, Caller{"other", true}}) {
    auto replies = run(caller, call(1, "granted"));
    EXPECT_FALSE(replies.at(0)["ok"].get<bool>());
    EXPECT_EQ(replies[0]["error"], "command not allowed here: granted");
    EXPECT_EQ(run(caller, call(2, "open")).at(0)["value"], "RUNNING");
  }
  // A refusal has to come before the handler runs; an error reply alone would not prove that
  // nothing was done.
  EXPECT_EQ(granted_calls, 0);
  EXPECT_TRUE(run(kOwnMain, call(3, "granted")).at(0)["ok"].get<bool>());
  EXPECT_EQ(granted_calls, 1);
}

TEST_F(RegistryFixture, ChannelMessagesArriveInOrderBeforeTheReply) {
  int wakes = 0;
  registry.set_waker([&] { ++wakes; });
  // Unlike add_sync, whose return value becomes the reply, add hands over the call itself, and the
  // handler has to resolve or reject it.
  registry.add("download", Access::kMainWindowOwnContent, [](Call c) {
    // The thread works on its own copy of the call. Joining it means all messages are queued
    // before run() drains them, so the test does not depend on timing.
    std::thread([c] {
      Channel progress = c.channel();
      progress.send({{"event", "Started"}, {"data", {{"contentLength", 300}}}});
      for (int i = 0; i < 3; ++i)
        progress.send({{"event", "Progress"}, {"data", {{"chunkLength", 100}}}});
      progress.send({{"event", "Finished"}});
      c.resolve(nullptr);
      c.reject("too late");  // ignored: the call is finished
    }).join();
  });
  // The 3 passed as "onEvent" is the channel id, and it comes back in each progress message so the
  // page can tell where the message belongs.
  auto messages = run(kOwnMain, call(7, "download", {{"onEvent", 3}}));
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0]["message"]["event"], "Started");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(messages[i]["message"]["event"], "Progress");
  EXPECT_EQ(messages[4]["message"]["event"], "Finished");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(messages[i]["channel"], 3);
  EXPECT_EQ(messages[5], (Json{{"kind", "reply"}, {"id", 7}, {"ok", true}, {"value", nullptr}}));
  // One wake for each of the five channel messages and one for the reply; the late reject adds
  // none.
  EXPECT_EQ(wakes, 6);
}

TEST_F(RegistryFixture, FailuresRejectTheCall) {
  // An exception from a handler does not leave the registry: its text becomes the error of the
  // reply.
  registry.add_sync("throws", Access::kAnyone,
                    [](const Json&) -> Json { throw std::runtime_error("broken"); });
  EXPECT_EQ(run(kOwnMain, call(1, "throws")).at(0)["error"], "broken");
  // Not a bridge call at all: nothing to answer, nothing breaks.
  EXPECT_TRUE(run(kOwnMain, "not json").empty());
  // The command exists, but without an id there is no call to address a reply to, so the message
  // is dropped silently.
  EXPECT_TRUE(run(kOwnMain, R"({"command":"throws"})").empty());
}

TEST_F(RegistryFixture, ResourcesAreHeldUntilClosed) {
  struct Offer : Resource {
    bool* dropped;
    explicit Offer(bool* flag) : dropped(flag) {}
    ~Offer() override { *dropped = true; }
  };
  bool dropped = false;
  // The shared pointer is handed over without keeping a copy, so the registry is its sole owner
  // and closing the resource runs the destructor at once.
  const std::uint32_t rid = registry.resources().add(std::make_shared<Offer>(&dropped));
  EXPECT_NE(registry.resources().get_as<Offer>(rid), nullptr);
  // close_resource comes with the registry and is guarded too: foreign content in the main window
  // cannot close the resource.
  EXPECT_FALSE(
      run({"main", false}, call(1, "close_resource", {{"rid", rid}})).at(0)["ok"].get<bool>());
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(run(kOwnMain, call(2, "close_resource", {{"rid", rid}})).at(0)["ok"].get<bool>());
  EXPECT_TRUE(dropped);
  EXPECT_EQ(registry.resources().get(rid), nullptr);
}

TEST(PageMessage, WhatIsNotABridgeCallIsDroppedWithAReason) {
  // The outermost value is an array, yet the expected reason is depth, so the nesting limit is
  // applied before the check for an object.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // The message and its args add two levels to the 40 brackets, 42 in all against a limit of 32.
  const std::string deep_args =
      R"({"id":1,"command":"c","args":{"a":)" + std::string(40, '[') + std::string(40, ']') + "}}";
  // The filler alone is as long as the limit, so the JSON around it pushes the text over.
  const std::string huge =
      R"({"id":1,"command":"c","args":{"a":")" + std::string(kMaxPageMessageBytes, 'x') + R"("}})";
  struct Case {
    std::string text, why;
  } cases[] = {
      {"", "not JSON"},
      {"{\"id\":1,", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {deep, "nested deeper than 32 levels"},
      {deep_args, "nested deeper than 32 levels"},
      {huge, "larger than 1048576 bytes"},
      {R"({"command":"c"})", "`id` is missing or not an integer"},
      {R"({"id":"1","command":"c"})", "`id` is missing or not an integer"},
      {R"({"id":1.5,"command":"c"})", "`id` is missing or not an integer"},
      {R"({"id":1})", "`command` is missing or not a command name"},
      {R"({"id":1,"command":7})", "`command` is missing or not a command name"},
      {R"({"id":1,"command":""})", "`command` is missing or not a command name"},
      {R"({"id":1,"command":"c","args":[1]})", "`args` is not an object"},
      {R"({"id":1,"command":"c","args":"x"})", "`args` is not an object"},
      {R"({"id":1,"command":"c","token":7})", "`token` is not a string"},
      {R"({"id":1,"command":"c","token":{"a":1}})", "`token` is not a string"},
      {R"({"id":1,"command":"c","token":null})", "`token` is not a string"},
  };
  for (const Case& c : cases) {
    // Starts empty for each case, so a reason left by the previous one cannot pass for this one's.
    std::string why;
    EXPECT_FALSE(decode_page_message(c.text, "secret", why)) << c.text.substr(0, 60);
    EXPECT_EQ(why, c.why) << c.text.substr(0, 60);
  }
}

TEST(PageMessage, TheTokenTellsTheBridgeFromOtherFrames) {
  std::string why;
  auto own = decode_page_message(R"({"id":4,"command":"c","args":{"x":1},"token":"secret"})",
                                 "secret", why);
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->from_bridge);
  EXPECT_EQ(own->call, (Json{{"id", 4}, {"command", "c"}, {"args", {{"x", 1}}}}));  // no token
  // A wrong, missing or empty token does not make a message invalid. It decodes, but is not marked
  // as coming from the bridge. Missing or null args become an empty object, so handlers can rely
  // on getting one.
  for (const char* text : {R"({"id":4,"command":"c","token":"guess"})", R"({"id":4,"command":"c"})",
                           R"({"id":4,"command":"c","args":null,"token":""})"}) {
    auto other = decode_page_message(text, "secret", why);
    ASSERT_TRUE(other) << text;
    EXPECT_FALSE(other->from_bridge) << text;
    EXPECT_EQ(other->call["args"], Json::object()) << text;
  }
  // A host that has no token yet trusts nobody.
  EXPECT_FALSE(decode_page_message(R"({"id":4,"command":"c","token":""})", "", why)->from_bridge);
}

}  // namespace
}  // namespace qimo::ipc
