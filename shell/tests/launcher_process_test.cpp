// The launcher and close handler with real processes: a helper executable is
// placed where the launcher looks, and records how it was started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "backend/launcher.h"
#include "fakes.h"
#include "platform/linux/posix_process.h"

namespace qimo::backend {
namespace {

namespace fs = std::filesystem;
const std::string kLong = "qimo-backend-x86_64-pc-windows-msvc.exe";

std::map<std::string, std::string> wait_for_record(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// True once the process has ended (reaped here if the launcher did not).
bool ended(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno == ECHILD && kill(pid, 0) != 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct LauncherProcessFixture : ::testing::Test {
  fs::path root, app, work, record;
  fs::path previous_dir = fs::current_path();
  platform::PosixFileProbe probe;
  platform::PosixSpawner spawner;
  testing::RecordingSleeper sleeper;
  testing::RecordingLog log;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qimo-launcher-XXXXXX").string();
    root = mkdtemp(pattern.data());
    app = root / "app";
    work = root / "work";
    record = root / "record.txt";
    fs::create_directories(app);
    fs::create_directories(work);
    fs::current_path(work);
    setenv("QIMO_TEST_RECORD", record.c_str(), 1);
    setenv("QIMO_TEST_INHERITED", "kept", 1);
    setenv("PORT", "9999", 1);  // the launcher's value wins
  }
  void TearDown() override {
    fs::current_path(previous_dir);
    fs::remove_all(root);
  }
  void place(const fs::path& where) {
    fs::create_directories(where.parent_path());
    fs::copy_file(QIMO_FAKE_BACKEND, where);
  }
  std::unique_ptr<BackendState> launch() {
    return launch_backend({app.string(), std::nullopt, '/'}, {probe, spawner, sleeper, log});
  }
};

TEST_F(LauncherProcessFixture, StartsCandidateOneWithTheEnvironmentAndCloseEndsIt) {
  place(app / "qimo-backend.exe");
  place(work / "binaries" / kLong);
  auto state = launch();
  ASSERT_NE(state->child, nullptr);
  const pid_t pid = static_cast<pid_t>(state->child->pid());
  EXPECT_EQ(log.lines[1], "out: [QIMO Desktop] Found backend sidecar executable at: " +
                              (app / "qimo-backend.exe").string());
  EXPECT_EQ(log.lines[2],
            "out: [QIMO Desktop] Backend sidecar process spawned successfully (PID: " +
                std::to_string(pid) + ")");
  EXPECT_EQ(sleeper.pauses.size(), 1u);

  auto seen = wait_for_record(record);
  EXPECT_EQ(seen["argc"], "1");
  EXPECT_EQ(seen["PORT"], "3000");
  EXPECT_EQ(seen["HOST"], "127.0.0.1");
  EXPECT_EQ(seen["NODE_ENV"], "production");
  EXPECT_EQ(seen["QIMO_TEST_INHERITED"], "kept");
  EXPECT_EQ(seen["stdout_is_null"], "1");
  EXPECT_NE(seen["sid"], std::to_string(getsid(0)));  // not in the shell's session

  log.lines.clear();
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_TRUE(ended(pid));
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "out: [QIMO Desktop] Window close requested. Terminating Node backend process...",
                "out: [QIMO Desktop] Node backend process terminated cleanly.",
            }));
}

TEST_F(LauncherProcessFixture, RelativeRowsTryOnlyTheLongName) {
  place(work / "binaries" / "qimo-backend.exe");
  auto state = launch();
  EXPECT_EQ(state->child, nullptr);
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] CRITICAL ERROR: Unable to locate standalone backend executable!");
  EXPECT_TRUE(sleeper.pauses.empty());

  place(work / "binaries" / kLong);
  state = launch();
  ASSERT_NE(state->child, nullptr);
  EXPECT_EQ(log.lines[log.lines.size() - 2],
            "out: [QIMO Desktop] Found backend sidecar executable at: binaries/" + kLong);
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
}

TEST_F(LauncherProcessFixture, DevelopmentCheckoutRowComesBeforeTheBareBinariesRow) {
  place(work / "shell" / "binaries" / kLong);
  place(work / "binaries" / kLong);
  auto state = launch();
  ASSERT_NE(state->child, nullptr);
  EXPECT_EQ(log.lines[1],
            "out: [QIMO Desktop] Found backend sidecar executable at: shell/binaries/" + kLong);
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
}

TEST_F(LauncherProcessFixture, FolderNamedLikeTheExecutableFailsAndNothingElseIsTried) {
  fs::create_directories(app / "qimo-backend.exe");
  place(work / "binaries" / kLong);
  auto state = launch();
  EXPECT_EQ(state->child, nullptr);
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] Failed to spawn backend sidecar process: Permission denied");
  EXPECT_TRUE(sleeper.pauses.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(record));  // the later candidate was never started
}

TEST_F(LauncherProcessFixture, BackendEndedFromOutsideStillLogsBothCloseLines) {
  place(app / "qimo-backend.exe");
  auto state = launch();
  ASSERT_NE(state->child, nullptr);
  const pid_t pid = static_cast<pid_t>(state->child->pid());
  wait_for_record(record);
  kill(pid, SIGTERM);
  EXPECT_TRUE(ended(pid));
  log.lines.clear();
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1], "out: [QIMO Desktop] Node backend process terminated cleanly.");
}

}  // namespace
}  // namespace qimo::backend
