// Candidate list, launcher and close handler against recording fakes.
#include <gtest/gtest.h>

#include "fakes.h"
#include "launcher/launcher.h"

namespace qimo::launcher {
namespace {

using testing::FakeProbe;
using testing::FakeSpawner;
using testing::RecordingLog;
using testing::RecordingSleeper;

const std::string kLong = "qimo-backend-x86_64-pc-windows-msvc.exe";

// Both bases are the same folder here, so rows 7, 8 and 9 repeat rows 1, 2 and 4: the list is not
// freed of duplicates. Six rows come from the first base, three from the second, and two are
// relative to the working directory.
TEST(BackendCandidates, AllElevenRowsInOrderWithBackslash) {
  CandidateBases bases{"C:\\Apps\\QIMO", "C:\\Apps\\QIMO", '\\'};
  EXPECT_EQ(backend_candidates(bases), (std::vector<std::string>{
                                           "C:\\Apps\\QIMO\\qimo-backend.exe",
                                           "C:\\Apps\\QIMO\\" + kLong,
                                           "C:\\Apps\\QIMO\\binaries\\qimo-backend.exe",
                                           "C:\\Apps\\QIMO\\binaries\\" + kLong,
                                           "C:\\Apps\\QIMO\\resources\\qimo-backend.exe",
                                           "C:\\Apps\\QIMO\\resources\\" + kLong,
                                           "C:\\Apps\\QIMO\\qimo-backend.exe",
                                           "C:\\Apps\\QIMO\\" + kLong,
                                           "C:\\Apps\\QIMO\\binaries\\" + kLong,
                                           "shell\\binaries\\" + kLong,
                                           "binaries\\" + kLong,
                                       }));
}

// An unknown base removes its own rows and leaves the order of the rest. Without the first base 3
// + 2 = 5 rows remain, without the second 6 + 2 = 8, and without both just the two relative ones.
TEST(BackendCandidates, RowsLeftOutWhenTheirBaseIsUnknown) {
  struct Case {
    std::optional<std::string> exe, resources;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt,
       "/opt/q/lib",
       {"/opt/q/lib/qimo-backend.exe", "/opt/q/lib/" + kLong, "/opt/q/lib/binaries/" + kLong,
        "shell/binaries/" + kLong, "binaries/" + kLong}},
      {"/opt/q/bin",
       std::nullopt,
       {"/opt/q/bin/qimo-backend.exe", "/opt/q/bin/" + kLong,
        "/opt/q/bin/binaries/qimo-backend.exe", "/opt/q/bin/binaries/" + kLong,
        "/opt/q/bin/resources/qimo-backend.exe", "/opt/q/bin/resources/" + kLong,
        "shell/binaries/" + kLong, "binaries/" + kLong}},
      {std::nullopt, std::nullopt, {"shell/binaries/" + kLong, "binaries/" + kLong}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backend_candidates({c.exe, c.resources, '/'}), c.expected);
  }
}

// The fakes are members so that a test can set them up before launch() and read their records
// afterwards. Children hold pointers to the spawner's counters, so the returned state must go
// before the fixture does, as a local in the test body does.
struct LauncherFixture : ::testing::Test {
  FakeProbe probe;
  FakeSpawner spawner;
  RecordingSleeper sleeper;
  RecordingLog log;
  testing::FakeServiceProbe service;
  // Two different folders make all eleven rows distinct, so a recorded path tells exactly which
  // row was examined.
  CandidateBases bases{"/app", "/res", '/'};
  std::unique_ptr<BackendState> launch() {
    return launch_backend(bases, {probe, spawner, sleeper, log, &service});
  }
};

TEST_F(LauncherFixture, FirstExistingCandidateWinsAndLaterOnesAreNotExamined) {
  // Rows 4 and 11 exist. The search asks about rows 1 to 4 and stops, which gives the four
  // recorded questions below.
  probe.present = {"/app/binaries/" + kLong, "binaries/" + kLong};
  auto state = launch();
  EXPECT_EQ(probe.asked.back(), "/app/binaries/" + kLong);
  EXPECT_EQ(probe.asked.size(), 4u);
  EXPECT_EQ(spawner.started, std::vector<std::string>{"/app/binaries/" + kLong});
  EXPECT_EQ(
      spawner.environment,
      (EnvironmentOverrides{{"PORT", "3000"}, {"HOST", "127.0.0.1"}, {"NODE_ENV", "production"}}));
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "out: [QIMO Desktop] Starting local standalone backend sidecar process...",
                "out: [QIMO Desktop] Found backend sidecar executable at: /app/binaries/" + kLong,
                "out: [QIMO Desktop] Backend sidecar process spawned successfully (PID: 4242)",
            }));
  // The 1.5 s pause, watched in steps of 100 ms.
  EXPECT_EQ(sleeper.total(), std::chrono::milliseconds(1500));
  EXPECT_EQ(sleeper.pauses.size(), 15u);
  EXPECT_NE(state->child, nullptr);
  // The fake child has no lifetime set, so polling it never reports an end and the status stays
  // RUNNING.
  EXPECT_EQ(backend_status(*state), "RUNNING");
}

TEST_F(LauncherFixture, NothingFoundLogsTheCriticalLineWithoutPause) {
  auto state = launch();
  // Every row is asked about once before the search gives up; with nothing started there is no
  // reason to pause.
  EXPECT_EQ(probe.asked.size(), 11u);
  EXPECT_TRUE(spawner.started.empty());
  EXPECT_TRUE(sleeper.pauses.empty());
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] CRITICAL ERROR: Unable to locate standalone backend executable!");
  EXPECT_EQ(state->child, nullptr);

  // With no child in the state, a close request still logs its first line, but the "terminated
  // cleanly" line does not follow.
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_EQ(log.lines.back(),
            "out: [QIMO Desktop] Window close requested. Terminating Node backend process...");
}

TEST_F(LauncherFixture, FailedStartIsLoggedAndNothingElseIsTried) {
  // Rows 1 and 2 both exist. When starting row 1 fails, the launcher must stop there and not go on
  // to row 2, so one start is recorded.
  probe.present = {"/app/qimo-backend.exe", "/app/" + kLong};
  spawner.failure = "Permission denied";
  auto state = launch();
  EXPECT_EQ(spawner.started.size(), 1u);
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] Failed to spawn backend sidecar process: Permission denied");
  EXPECT_TRUE(sleeper.pauses.empty());
  EXPECT_EQ(state->child, nullptr);
}

TEST_F(LauncherFixture, CloseHandlerTerminatesOnceAndIgnoresOtherEvents) {
  probe.present = {"/app/qimo-backend.exe"};
  auto state = launch();
  log.lines.clear();
  // An event other than a close request must leave both the log and the child untouched.
  handle_window_event(WindowEvent::kOther, *state, log);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(spawner.terminations, 0);

  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_EQ(spawner.terminations, 1);
  // Handling the close clears the child from the state, which is what makes a repeated request
  // harmless.
  EXPECT_EQ(state->child, nullptr);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "out: [QIMO Desktop] Window close requested. Terminating Node backend process...",
                "out: [QIMO Desktop] Node backend process terminated cleanly.",
            }));
  // A second request finds the state empty: one line, nothing terminated.
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_EQ(spawner.terminations, 1);
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(LauncherFixture, ServiceThatEndsDuringTheStartPauseIsLoggedAndReported) {
  probe.present = {"/app/qimo-backend.exe"};
  // Polls one to three count the lifetime down from 3 to 0 and the fourth reports status 3. With
  // one poll after each 100 ms pause, that makes the 400 ms expected below.
  spawner.child_lifetime = 3;  // its port taken, say
  auto state = launch();
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] Backend sidecar process exited during start-up (exit status 3)");
  EXPECT_EQ(sleeper.total(), std::chrono::milliseconds(400));  // the pause ends with it
  // An ended child stays in the state, so its exit status can still be reported here and the close
  // below still reaches its record.
  EXPECT_EQ(backend_status(*state), "EXITED (exit status 3)");
  // Nothing to terminate any more.
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_EQ(spawner.terminations, 1);  // the record is asked; an ended process ignores it
}

TEST_F(LauncherFixture, ServiceAlreadyAnsweringIsUsedInsteadOfStartingAnother) {
  probe.present = {"/app/qimo-backend.exe"};
  // The port is asked about before the disk is searched: a service that answers leaves the file
  // probe, the spawner and the sleeper unused.
  service.answering = true;
  auto state = launch();
  EXPECT_EQ(service.asked, std::vector<int>{3000});
  EXPECT_TRUE(spawner.started.empty());
  EXPECT_TRUE(probe.asked.empty());
  EXPECT_TRUE(sleeper.pauses.empty());
  EXPECT_EQ(log.lines.back(),
            "out: [QIMO Desktop] A backend service already answers on port 3000; using it "
            "instead of starting another.");
  EXPECT_EQ(backend_status(*state), "ALREADY_RUNNING");
}

TEST_F(LauncherFixture, StopAsksFirstAndTerminatesAfterTheGracePeriod) {
  probe.present = {"/app/qimo-backend.exe"};
  // A child that obeys the request ends with status 0 and needs no force. One that ignores it is
  // terminated after the grace period, which the fake reports as signal 9.
  struct Case {
    bool ignores_stop;
    int terminations;
    std::string last_line;
  } cases[] = {
      {false, 0, "out: [QIMO Desktop] Backend sidecar process ended (exit status 0)."},
      {true, 1, "out: [QIMO Desktop] Backend sidecar process terminated (signal 9)."},
  };
  for (const Case& c : cases) {
    // A fresh spawner sets the counters back to zero for each case. The previous child, which
    // pointed at them, is already gone with its state.
    spawner = FakeSpawner();
    spawner.children_ignore_stop = c.ignores_stop;
    auto state = launch();
    // Drops the pauses of the start, so the total below holds just the time spent waiting for the
    // child to stop.
    sleeper.pauses.clear();
    log.lines.clear();
    stop_backend(*state, sleeper, log);
    EXPECT_EQ(spawner.stop_requests, 1);
    EXPECT_EQ(spawner.terminations, c.terminations);
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{
            "out: [QIMO Desktop] Ending the backend sidecar process (PID: 4242)...", c.last_line}));
    if (c.ignores_stop) {
      // The sleeper records and returns at once, so the five seconds of grace are counted without
      // being waited for.
      EXPECT_GE(sleeper.total(), std::chrono::seconds(5));
    }
    EXPECT_EQ(state->child, nullptr);
    // Once is enough: a second stop (or a close) finds nothing.
    stop_backend(*state, sleeper, log);
    EXPECT_EQ(log.lines.size(), 2u);
  }
}

}  // namespace
}  // namespace qimo::launcher
