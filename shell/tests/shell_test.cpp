// The shell's start-up order and its own commands, with a stand-in host.
#include "app/shell.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace qimo::app {
namespace {

struct ScriptedHost : WindowHost {
  std::vector<std::string>* events;
  ipc::Registry* registry = nullptr;
  std::function<void(launcher::WindowEvent)> on_event;
  std::function<void()> on_create;    // looks at the world as the window is created
  std::function<void()> during_loop;  // what the "user" does while the loop runs
  std::string csp;
  explicit ScriptedHost(std::vector<std::string>* log) : events(log) {}
  bool create_main_window(const MainWindowSpec& spec, std::string&) override {
    events->push_back("window " + std::string(spec.settings.label));
    registry = &spec.registry;
    on_event = spec.on_window_event;
    csp = spec.content_security_policy;
    if (on_create) on_create();
    return true;
  }
  void run_loop() override {
    events->push_back("loop");
    if (during_loop) during_loop();
  }
  void quit_loop() override { events->push_back("quit"); }
};

struct ShellFixture : ::testing::Test {
  testing::FakeProbe probe;
  testing::FakeSpawner spawner;
  testing::RecordingSleeper sleeper;
  testing::RecordingLog log;
  std::vector<std::string> events;
  ScriptedHost host{&events};
  Shell shell{{probe, spawner, sleeper, log, {"/app", std::nullopt, '/'}}};

  ipc::Json invoke(const std::string& command, ipc::Json args = ipc::Json::object()) {
    struct Sink : ipc::PageSink {
      ipc::Json last;
      void deliver(const std::string& text) override { last = ipc::Json::parse(text); }
    } sink;
    host.registry->invoke({"main", true},
                          ipc::Json{{"id", 1}, {"command", command}, {"args", args}}.dump());
    host.registry->drain(sink);
    return sink.last;
  }
};

TEST_F(ShellFixture, WindowComesFirstThenTheLauncherThenTheLoop) {
  probe.present = {"/app/qimo-backend.exe"};
  auto launched = [&] { events.push_back("launched " + std::to_string(spawner.started.size())); };
  host.on_create = launched;
  host.during_loop = [&] {
    launched();
    host.on_event(launcher::WindowEvent::kCloseRequested);
  };
  const ShellEnd end = shell.run(host, {});
  EXPECT_EQ(events, (std::vector<std::string>{"window main", "launched 0", "loop", "launched 1"}));
  EXPECT_EQ(end.kind, ShellEnd::Kind::kWindowClosed);
  EXPECT_EQ(spawner.terminations, 1);
  EXPECT_NE(host.csp.find("default-src 'self' http://127.0.0.1:3000;"), std::string::npos);
}

TEST_F(ShellFixture, BackendStatusIsRunningEvenWithoutABackend) {
  host.during_loop = [&] {
    EXPECT_EQ(invoke("get_backend_status"),
              (ipc::Json{{"kind", "reply"}, {"id", 1}, {"ok", true}, {"value", "RUNNING"}}));
  };
  shell.run(host, {});
  EXPECT_TRUE(spawner.started.empty());
}

TEST_F(ShellFixture, ExitAndRestartEndTheLoopWithoutTheCloseHandler) {
  probe.present = {"/app/qimo-backend.exe"};
  host.during_loop = [&] {
    EXPECT_EQ(invoke("process_exit", {{"code", "x"}})["error"], "code must be an integer");
    invoke("process_exit", {{"code", 3}});
    invoke("process_restart");  // the first request wins
  };
  const ShellEnd end = shell.run(host, {});
  EXPECT_EQ(end.kind, ShellEnd::Kind::kExit);
  EXPECT_EQ(end.code, 3);
  EXPECT_EQ(spawner.terminations, 0);
  EXPECT_NE(shell.backend_state()->child, nullptr);
  EXPECT_EQ(std::count(events.begin(), events.end(), "quit"), 2);
}

TEST_F(ShellFixture, RestartEndsTheBackendBeforeTheNewProcessAndStatusFollowsIt) {
  probe.present = {"/app/qimo-backend.exe"};
  host.during_loop = [&] {
    EXPECT_EQ(invoke("get_backend_status")["value"], "RUNNING");
    invoke("process_restart");
    EXPECT_EQ(spawner.stop_requests, 0);  // not while the loop still runs
  };
  const ShellEnd end = shell.run(host, {});
  EXPECT_EQ(end.kind, ShellEnd::Kind::kRestart);
  EXPECT_EQ(spawner.stop_requests, 1);
  EXPECT_EQ(shell.backend_state()->child, nullptr);
  EXPECT_EQ(log.lines.back(), "out: [QIMO Desktop] Backend sidecar process ended (exit status 0).");
}

TEST_F(ShellFixture, BackendStatusReportsAServiceThatEnded) {
  probe.present = {"/app/qimo-backend.exe"};
  spawner.child_lifetime = 20;  // outlives the start pause, then ends
  host.during_loop = [&] {
    for (int poll = 0; poll < 10; ++poll) invoke("get_backend_status");
    EXPECT_EQ(invoke("get_backend_status")["value"], "EXITED (exit status 3)");
  };
  shell.run(host, {});
}

TEST_F(ShellFixture, HostThatCannotCreateTheWindowIsFatal) {
  struct BrokenHost : ScriptedHost {
    using ScriptedHost::ScriptedHost;
    bool create_main_window(const MainWindowSpec&, std::string& error) override {
      error = "no display";
      return false;
    }
  } broken{&events};
  EXPECT_THROW(shell.run(broken, {}), std::runtime_error);
  EXPECT_TRUE(spawner.started.empty());
}

}  // namespace
}  // namespace qimo::app
