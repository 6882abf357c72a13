// The launcher and close handler with real processes: a helper executable is
// placed where the launcher looks, and records how it was started.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "fakes.h"
#include "launcher/launcher.h"
#include "launcher/std_services.h"
#include "platform/linux/posix_process.h"
#include "test_helpers.h"

namespace qimo::launcher {
namespace {

namespace fs = std::filesystem;
// Just a file name to the launcher: the rows use it on Linux too, so the helper is copied to it
// here.
const std::string kLong = "qimo-backend-x86_64-pc-windows-msvc.exe";

// Waits up to 500 x 10 ms = 5 s. The helper writes a ".partial" file and renames it, so a record
// that exists is complete. On a timeout the map is empty and each lookup gives an empty string.
std::map<std::string, std::string> wait_for_record(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Splits at the first equals sign, so a value may itself contain one.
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
    // waitpid gives 0 while the child runs and its pid once it is reaped here. If the launcher
    // reaped it first, the answer is ECHILD, and kill with signal 0 then confirms that the process
    // is gone.
    if (reaped == pid || (reaped < 0 && errno == ECHILD && kill(pid, 0) != 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct LauncherProcessFixture : ::testing::Test {
  qimo::test_helpers::TempDir temp{"qimo-launcher-"};
  // Initialised from temp, so temp has to be declared first; members are built in the order of
  // declaration.
  fs::path root = temp.path(), app, work, record;
  fs::path previous_dir = fs::current_path();
  platform::PosixFileProbe probe;
  platform::PosixSpawner spawner;
  testing::RecordingSleeper sleeper;
  testing::RecordingLog log;

  void SetUp() override {
    app = root / "app";
    work = root / "work";
    record = root / "record.txt";
    fs::create_directories(app);
    fs::create_directories(work);
    // The last candidate rows are relative, so the working directory decides where they point; an
    // empty folder keeps stray files out of the search.
    fs::current_path(work);
    // The child inherits this process's environment, which is how the helper learns where to write
    // its record.
    setenv("QIMO_TEST_RECORD", record.c_str(), 1);
    setenv("QIMO_TEST_INHERITED", "kept", 1);
    setenv("PORT", "9999", 1);  // the launcher's value wins
  }
  // The switches are process-wide and would change the helper's behaviour in the next test.
  // Leaving the folder here comes before temp is destroyed, since members go after TearDown.
  void TearDown() override {
    unsetenv("QIMO_TEST_BIND");
    unsetenv("QIMO_TEST_IGNORE_TERM");
    fs::current_path(previous_dir);
  }
  void place(const fs::path& where) {
    fs::create_directories(where.parent_path());
    fs::copy_file(QIMO_FAKE_BACKEND, where);
  }
  // The real port is never asked about: a service someone runs on it must not sway the tests.
  std::unique_ptr<BackendState> launch(int port = kBackendPort) {
    // With no second base, eight rows remain: six under app and two relative. A null service probe
    // makes the launcher skip the question whether a service already answers.
    return launch_backend(
        {app.string(), std::nullopt, '/'},
        {probe, spawner, sleeper, log, port == kBackendPort ? nullptr : &service, port});
  }
  platform::PosixServiceProbe service;
};

// A loopback port nobody listens on (yet).
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the system choose a port, and getsockname reads back which one. Closing the socket
  // releases it for the helper to bind, so the number is free but not reserved.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Holds a loopback port with a listener that never answers (another program on it).
struct PortHolder {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  PortHolder() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Listening without accepting lets a connection open but brings no answer. The launcher
    // therefore does not take it for the service and starts the helper, whose own bind then fails.
    listen(fd, 4);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~PortHolder() { close(fd); }
};

TEST_F(LauncherProcessFixture, StartsCandidateOneWithTheEnvironmentAndCloseEndsIt) {
  place(app / "qimo-backend.exe");
  // A later candidate is present as well, to show that the first one is taken.
  place(work / "binaries" / kLong);
  auto state = launch();
  ASSERT_NE(state->child, nullptr);
  // Read now because handling the close clears the child from the state, and the checks afterwards
  // still need the pid.
  const pid_t pid = static_cast<pid_t>(state->child->pid());
  EXPECT_EQ(log.lines[1], "out: [QIMO Desktop] Found backend sidecar executable at: " +
                              (app / "qimo-backend.exe").string());
  EXPECT_EQ(log.lines[2],
            "out: [QIMO Desktop] Backend sidecar process spawned successfully (PID: " +
                std::to_string(pid) + ")");
  // No real time passed in these 1500 ms, so the helper may still be starting; waiting for its
  // record below covers that.
  EXPECT_EQ(sleeper.total(), std::chrono::milliseconds(1500));

  auto seen = wait_for_record(record);
  EXPECT_EQ(seen["argc"], "1");
  // SetUp exported 9999, so 3000 shows that the launcher's value replaces an inherited one, while
  // QIMO_TEST_INHERITED shows that other variables are passed on.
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
  // The short name in this folder is not among the relative rows, so the launcher must report that
  // it found nothing.
  place(work / "binaries" / "qimo-backend.exe");
  auto state = launch();
  EXPECT_EQ(state->child, nullptr);
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] CRITICAL ERROR: Unable to locate standalone backend executable!");
  EXPECT_TRUE(sleeper.pauses.empty());

  place(work / "binaries" / kLong);
  state = launch();
  ASSERT_NE(state->child, nullptr);
  // The log still holds the lines of the first launch, so the found line is counted from the end,
  // just before the one with the PID.
  EXPECT_EQ(log.lines[log.lines.size() - 2],
            "out: [QIMO Desktop] Found backend sidecar executable at: binaries/" + kLong);
  // Ends the real process, which would otherwise wait on after the test.
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
}

TEST_F(LauncherProcessFixture, DevelopmentCheckoutRowComesBeforeTheBareBinariesRow) {
  // Both relative rows exist, so the logged path shows which of them is tried first.
  place(work / "shell" / "binaries" / kLong);
  place(work / "binaries" / kLong);
  auto state = launch();
  ASSERT_NE(state->child, nullptr);
  EXPECT_EQ(log.lines[1],
            "out: [QIMO Desktop] Found backend sidecar executable at: shell/binaries/" + kLong);
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
}

TEST_F(LauncherProcessFixture, FolderNamedLikeTheExecutableFailsAndNothingElseIsTried) {
  // A folder passes the test for existence, so it is chosen, and executing it then fails with
  // "Permission denied". The launcher must report that and not move on to the next row.
  fs::create_directories(app / "qimo-backend.exe");
  place(work / "binaries" / kLong);
  auto state = launch();
  EXPECT_EQ(state->child, nullptr);
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] Failed to spawn backend sidecar process: Permission denied");
  EXPECT_TRUE(sleeper.pauses.empty());
  // Gives a helper started by mistake time to write its record; without the wait, the check below
  // could pass too early.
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
  // Waiting here also reaps the process, so the close handler meets a child that is already gone
  // and must still log both lines.
  EXPECT_TRUE(ended(pid));
  log.lines.clear();
  handle_window_event(WindowEvent::kCloseRequested, *state, log);
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1], "out: [QIMO Desktop] Node backend process terminated cleanly.");
}

TEST_F(LauncherProcessFixture, ServiceWhosePortIsTakenEndsAndTheExitIsLogged) {
  PortHolder taken;
  place(app / "qimo-backend.exe");
  setenv("QIMO_TEST_BIND", "1", 1);
  // Real pauses are needed: the helper takes time to fail at binding, and recorded ones would be
  // over before it had exited. The launcher is called directly because launch() uses the recording
  // sleeper.
  ThreadSleeper real_sleeper;
  auto state = launch_backend({app.string(), std::nullopt, '/'},
                              {probe, spawner, real_sleeper, log, &service, taken.port});
  EXPECT_EQ(wait_for_record(record)["PORT"], std::to_string(taken.port));
  EXPECT_EQ(log.lines.back(),
            "err: [QIMO Desktop] Backend sidecar process exited during start-up (exit status 3)");
  EXPECT_EQ(backend_status(*state), "EXITED (exit status 3)");
}

TEST_F(LauncherProcessFixture, ServiceAlreadyAnsweringIsNotStartedTwice) {
  const int port = free_port();
  place(app / "qimo-backend.exe");
  setenv("QIMO_TEST_BIND", "1", 1);
  // The service a killed shell left behind, answering on the port.
  auto first = launch(port);
  ASSERT_NE(first->child, nullptr);
  EXPECT_EQ(backend_status(*first), "RUNNING");
  wait_for_record(record);
  // The helper writes its record before it listens, so the record does not prove that the port
  // answers. Polling goes on for about 100 x 50 ms = 5 s.
  for (int i = 0; i < 100 && !service.answers_as_service(port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // With the first record removed, a record found later can come just from a second process.
  fs::remove(record);
  log.lines.clear();

  auto second = launch(port);
  EXPECT_EQ(second->child, nullptr);
  EXPECT_EQ(log.lines.back(), "out: [QIMO Desktop] A backend service already answers on port " +
                                  std::to_string(port) + "; using it instead of starting another.");
  EXPECT_EQ(backend_status(*second), "ALREADY_RUNNING");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(record));  // no second process
  // The process belongs to the first state; the second has no child and so nothing to stop.
  stop_backend(*first, sleeper, log);
}

TEST_F(LauncherProcessFixture, StopEndsTheServiceGentlyOrByForce) {
  place(app / "qimo-backend.exe");
  ThreadSleeper real_sleeper;
  for (const bool ignores_term : {false, true}) {
    SCOPED_TRACE(ignores_term ? "ignores SIGTERM" : "ends on SIGTERM");
    if (ignores_term) setenv("QIMO_TEST_IGNORE_TERM", "1", 1);
    // Removes the record of the previous round, so the wait below is for this round's helper.
    fs::remove(record);
    auto state = launch(free_port());
    ASSERT_NE(state->child, nullptr);
    const pid_t pid = static_cast<pid_t>(state->child->pid());
    wait_for_record(record);
    log.lines.clear();
    // Half a second of real grace replaces the default: the first helper ends within it, the
    // second outlasts it and is killed.
    stop_backend(*state, real_sleeper, log, std::chrono::milliseconds(500));
    // Signal 0 still succeeds on an ended process that nobody has reaped, so this also checks that
    // stop_backend collected the child.
    EXPECT_NE(kill(pid, 0), 0) << "still running";
    // The helper installs no handler for SIGTERM, so a gentle stop shows up as death by signal 15
    // and not as an exit status; the forced one is signal 9.
    EXPECT_EQ(log.lines.back(),
              ignores_term ? "out: [QIMO Desktop] Backend sidecar process terminated (signal 9)."
                           : "out: [QIMO Desktop] Backend sidecar process ended (signal 15).");
  }
}

}  // namespace
}  // namespace qimo::launcher
