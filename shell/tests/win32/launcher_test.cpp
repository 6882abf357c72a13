// The backend launcher on the Win32 process layer, run under wine: the stand-in backend started
// through the real CreateProcessW path, watched during its start, ended by the close handler and
// by the stop before a restart or an update; the probe for a service that already answers; and
// the candidate search over real files with Windows paths.
#include <winsock2.h>
// winsock2.h before check.h's windows.h.

#include <algorithm>
#include <cwctype>
#include <thread>

#include "check.h"
#include "launcher/launcher.h"
#include "launcher/std_services.h"
#include "platform/windows/win32_process.h"

using namespace qimo::win32_test;
namespace launcher = qimo::launcher;

namespace {

class RecordingLog : public launcher::LogSink {
 public:
  void out(const std::string& line) override { lines.push_back("out: " + line); }
  void err(const std::string& line) override { lines.push_back("err: " + line); }
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool has_part(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

const std::string kTag = "[QIMO Desktop] ";

void set_env(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void unset_env(const std::string& name) {
  SetEnvironmentVariableW(widen(name).c_str(), nullptr);
}

// Creates an empty file and the folders above it.
void touch(const std::string& path) {
  for (size_t slash = path.find('\\', 3); slash != std::string::npos;
       slash = path.find('\\', slash + 1))
    CreateDirectoryW(widen(path.substr(0, slash)).c_str(), nullptr);
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::toupper);
  return text;
}

// The environment entries of the record whose name is `name`, compared without case as Windows
// does.
std::vector<std::string> env_entries(const Record& record, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& entry : values(record, "env"))
    if (upper(entry.substr(0, entry.find('=', 1))) == upper(name)) out.push_back(entry);
  return out;
}

void launch_and_close() {
  // A folder name with a blank and Arabic letters goes through UTF-16 and the quoted command line.
  ScratchFolder folder("qimo backend \xD9\x82\xD9\x8A\xD9\x85\xD9\x88");
  const std::string exe = folder.path() + "\\qimo-backend.exe";
  CHECK(CopyFileW(widen(own_folder() + "\\qimo_stand_in.exe").c_str(), widen(exe).c_str(), TRUE));
  const std::string record_path = folder.path() + "\\record.txt";
  set_env("QIMO_STAND_IN_RECORD", record_path);
  const std::string arabic =
      "\xD8\xB7\xD8\xA8\xD8\xA7\xD8\xB9\xD8\xA9 \xD9\x88\xD9\x88\xD8\xB1\xD8\xB4\xD8\xA9";
  set_env("QIMO_INHERITED", arabic);
  // Inherited values the service's own settings must replace, whatever their spelling.
  set_env("node_env", "development");
  set_env("Port", "9999");

  qimo::platform::Win32FileProbe probe;
  qimo::platform::Win32Spawner spawner;
  launcher::ThreadSleeper sleeper;
  RecordingLog log;
  launcher::CandidateBases bases{folder.path(), folder.path(), '\\'};
  auto state = launcher::launch_backend(bases, {probe, spawner, sleeper, log});
  for (const char* name : {"QIMO_STAND_IN_RECORD", "QIMO_INHERITED", "node_env", "Port"})
    unset_env(name);

  CHECK(state->child != nullptr);
  if (!state->child) return;
  const unsigned long pid = state->child->pid();
  CHECK(log.has("out: " + kTag + "Found backend sidecar executable at: " + exe));
  CHECK(log.has("out: " + kTag +
                "Backend sidecar process spawned successfully (PID: " + std::to_string(pid) + ")"));

  const Record record = wait_for_record(record_path);
  CHECK_EQ(value(record, "pid"), std::to_string(pid));
  CHECK_EQ(value(record, "module"), exe);
  CHECK_EQ(value(record, "command_line"), "\"" + exe + "\"");
  CHECK_EQ(values(record, "arg"), std::vector<std::string>{});
  CHECK_EQ(env_entries(record, "PORT"), std::vector<std::string>{"PORT=3000"});
  CHECK_EQ(env_entries(record, "HOST"), std::vector<std::string>{"HOST=127.0.0.1"});
  CHECK_EQ(env_entries(record, "NODE_ENV"), std::vector<std::string>{"NODE_ENV=production"});
  CHECK_EQ(env_entries(record, "QIMO_INHERITED"),
           std::vector<std::string>{"QIMO_INHERITED=" + arabic});
  CHECK_EQ(env_entries(record, "SystemRoot").size(), 1u);
  // Output and errors go to the null device, the input is the shell's own.
  CHECK_EQ(value(record, "stdout"), "char");
  CHECK_EQ(value(record, "stderr"), "char");
  CHECK_EQ(value(record, "stdout_writes"), "yes");
  CHECK_EQ(value(record, "stderr_writes"), "yes");
  CHECK_EQ(value(record, "stdin"), std_handle_kind(STD_INPUT_HANDLE));

  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  CHECK(process != nullptr);
  CHECK_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still waiting
  launcher::handle_window_event(launcher::WindowEvent::kCloseRequested, *state, log);
  CHECK_EQ(WaitForSingleObject(process, 10'000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CHECK_EQ(code, 1ul);
  CloseHandle(process);
  CHECK(state->child == nullptr);
  CHECK(log.has("out: " + kTag + "Node backend process terminated cleanly."));
}

// A file that is found but is no program: the system's reason reaches the log.
void start_failure() {
  ScratchFolder folder("qimo-not-a-program");
  const std::string exe = folder.path() + "\\qimo-backend.exe";
  if (FILE* file = _wfopen(widen(exe).c_str(), L"wb")) {
    std::fputs("not a program\n", file);
    std::fclose(file);
  }
  qimo::platform::Win32FileProbe probe;
  qimo::platform::Win32Spawner spawner;
  launcher::ThreadSleeper sleeper;
  RecordingLog log;
  auto state = launcher::launch_backend({folder.path(), folder.path(), '\\'},
                                        {probe, spawner, sleeper, log});
  CHECK(state->child == nullptr);
  CHECK(log.has_part("err: " + kTag + "Failed to spawn backend sidecar process: "));
  CHECK(log.has_part("(os error 193)"));  // ERROR_BAD_EXE_FORMAT
  if (!log.has_part("(os error 193)"))
    for (const auto& line : log.lines) std::fprintf(stderr, "  log %s\n", line.c_str());

  // A folder with the installed name is found first; its start fails and no later candidate
  // (a real program below "binaries") is tried.
  ScratchFolder with_folder("qimo-folder-named-exe");
  CreateDirectoryW(widen(with_folder.path() + "\\qimo-backend.exe").c_str(), nullptr);
  CreateDirectoryW(widen(with_folder.path() + "\\binaries").c_str(), nullptr);
  CHECK(CopyFileW(widen(own_folder() + "\\qimo_stand_in.exe").c_str(),
                  widen(with_folder.path() + "\\binaries\\qimo-backend.exe").c_str(), TRUE));
  RecordingLog folder_log;
  auto folder_state = launcher::launch_backend({with_folder.path(), with_folder.path(), '\\'},
                                               {probe, spawner, sleeper, folder_log});
  CHECK(folder_state->child == nullptr);
  CHECK(folder_log.has("out: " + kTag + "Found backend sidecar executable at: " +
                       with_folder.path() + "\\qimo-backend.exe"));
  CHECK(folder_log.has_part("err: " + kTag + "Failed to spawn backend sidecar process: "));
  CHECK(folder_log.has_part("(os error "));
}

// Takes the chosen path and starts nothing.
class PathCatcher : public launcher::ProcessSpawner {
 public:
  launcher::SpawnResult spawn(const std::string& path,
                              const launcher::EnvironmentOverrides&) override {
    chosen = path;
    return {nullptr, "not started"};
  }
  std::string chosen;
};

void candidate_order() {
  // The executable's own folder, from GetModuleFileNameW, is both bases on Windows.
  const launcher::CandidateBases own = qimo::platform::candidate_bases();
  CHECK_EQ(own.separator, '\\');
  CHECK_EQ(own.executable_folder.value_or("<none>"), own_folder());
  CHECK_EQ(own.resource_folder.value_or("<none>"), own_folder());

  const std::string installed = "qimo-backend.exe";
  const std::string built = "qimo-backend-x86_64-pc-windows-msvc.exe";
  struct Case {
    std::vector<std::string>
        files;           // below the executable's folder, or "cwd:" below the working one
    std::string chosen;  // "exe:" marks the executable's folder
  };
  const std::vector<Case> cases = {
      {{"binaries\\" + installed, "resources\\" + built}, "exe:binaries\\" + installed},
      {{built, "binaries\\" + installed}, "exe:" + built},
      {{"resources\\" + built}, "exe:resources\\" + built},
      // File names compare without case on Windows; the path is the candidate's spelling.
      {{"BINARIES\\QIMO-BACKEND.EXE"}, "exe:binaries\\" + installed},
      {{"cwd:binaries\\" + built, "cwd:shell\\binaries\\" + built}, "shell\\binaries\\" + built},
      {{"cwd:binaries\\" + built}, "binaries\\" + built},
      // The relative rows try the build-time name only.
      {{"cwd:binaries\\" + installed}, ""},
  };
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  for (const Case& c : cases) {
    ScratchFolder exe_folder("qimo-candidates-exe");
    ScratchFolder work_folder("qimo-candidates-cwd");
    for (const std::string& file : c.files) {
      if (file.rfind("cwd:", 0) == 0)
        touch(work_folder.path() + "\\" + file.substr(4));
      else
        touch(exe_folder.path() + "\\" + file);
    }
    SetCurrentDirectoryW(widen(work_folder.path()).c_str());
    qimo::platform::Win32FileProbe probe;
    PathCatcher spawner;
    launcher::ThreadSleeper sleeper;
    RecordingLog log;
    launcher::launch_backend({exe_folder.path(), exe_folder.path(), '\\'},
                             {probe, spawner, sleeper, log});
    SetCurrentDirectoryW(previous);
    const std::string expected =
        c.chosen.rfind("exe:", 0) == 0 ? exe_folder.path() + "\\" + c.chosen.substr(4) : c.chosen;
    CHECK_EQ(spawner.chosen, expected);
  }

  // Nothing anywhere: the search ends with the logged error.
  ScratchFolder empty("qimo-candidates-none");
  SetCurrentDirectoryW(widen(empty.path()).c_str());
  qimo::platform::Win32FileProbe probe;
  PathCatcher spawner;
  launcher::ThreadSleeper sleeper;
  RecordingLog log;
  launcher::launch_backend({empty.path(), empty.path(), '\\'}, {probe, spawner, sleeper, log});
  SetCurrentDirectoryW(previous);
  CHECK(spawner.chosen.empty());
  CHECK(
      log.has("err: " + kTag + "CRITICAL ERROR: Unable to locate standalone backend executable!"));
}

// The stand-in copied into a fresh folder as the installed backend, started by the launcher.
struct StartedStandIn {
  explicit StartedStandIn(const std::string& name, const std::string& exit_code = {})
      : folder(name), record_path(folder.path() + "\\record.txt") {
    CHECK(CopyFileW(widen(own_folder() + "\\qimo_stand_in.exe").c_str(),
                    widen(folder.path() + "\\qimo-backend.exe").c_str(), TRUE));
    set_env("QIMO_STAND_IN_RECORD", record_path);
    if (!exit_code.empty()) set_env("QIMO_STAND_IN_EXIT_CODE", exit_code);
    state = launcher::launch_backend({folder.path(), folder.path(), '\\'},
                                     {probe, spawner, sleeper, log});
    unset_env("QIMO_STAND_IN_RECORD");
    unset_env("QIMO_STAND_IN_EXIT_CODE");
    if (state->child)
      process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                            FALSE, state->child->pid());
  }
  ~StartedStandIn() {
    if (!process) return;
    TerminateProcess(process, 0);  // a failed case leaves nothing running
    WaitForSingleObject(process, 10'000);
    CloseHandle(process);
  }
  DWORD exit_code() {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
  }

  ScratchFolder folder;
  std::string record_path;
  qimo::platform::Win32FileProbe probe;
  qimo::platform::Win32Spawner spawner;
  launcher::ThreadSleeper sleeper;
  RecordingLog log;
  std::unique_ptr<launcher::BackendState> state;
  HANDLE process = nullptr;
};

// Before a restart or an installer takes over: the started service is ended and gone when the
// stop returns (Windows has no gentle request for it, so it is terminated).
void stop_for_restart() {
  StartedStandIn started("qimo-stop");
  CHECK(started.process != nullptr);
  if (!started.process) return;
  const std::string pid = std::to_string(GetProcessId(started.process));
  CHECK_EQ(value(wait_for_record(started.record_path), "pid"), pid);
  CHECK_EQ(launcher::backend_status(*started.state), "RUNNING");
  launcher::stop_backend(*started.state, started.sleeper, started.log);
  CHECK_EQ(WaitForSingleObject(started.process, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  CHECK_EQ(started.exit_code(), 1ul);
  CHECK(started.state->child == nullptr);
  CHECK(
      started.log.has("out: " + kTag + "Ending the backend sidecar process (PID: " + pid + ")..."));
  CHECK(started.log.has("out: " + kTag + "Backend sidecar process terminated (exit status 1)."));
  // A second stop (restart after update) finds nothing to end.
  const size_t lines = started.log.lines.size();
  launcher::stop_backend(*started.state, started.sleeper, started.log);
  CHECK_EQ(started.log.lines.size(), lines);
}

// A service that ends during its start: the launcher logs it and the status tells.
void exit_during_start() {
  StartedStandIn started("qimo-early-exit", "7");
  CHECK(started.state->child != nullptr);
  CHECK(started.log.has("err: " + kTag +
                        "Backend sidecar process exited during start-up (exit status 7)"));
  CHECK_EQ(launcher::backend_status(*started.state), "EXITED (exit status 7)");
}

// A loopback listener that answers one request with `answer`; its port is chosen by the system.
class OneAnswerServer {
 public:
  explicit OneAnswerServer(std::string answer) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = std::move(answer)] {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      char buffer[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      send(client, answer.data(), static_cast<int>(answer.size()), 0);
      shutdown(client, SD_SEND);
      closesocket(client);
    });
  }
  ~OneAnswerServer() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  int port = 0;

 private:
  SOCKET listener_;
  std::thread thread_;
};

// A service left running answers on the port: none is started. Anything else on the port is not
// taken for the service.
void service_already_answers() {
  struct Case {
    std::string answer;
    bool taken_for_service;
  };
  const std::vector<Case> cases = {
      {"HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n\r\n"
       "{\"success\":false,\"error\":\"no token\"}",
       true},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>another program</html>", false},
  };
  for (const Case& c : cases) {
    OneAnswerServer server(c.answer);
    ScratchFolder empty("qimo-service-probe");
    qimo::platform::Win32FileProbe probe;
    qimo::platform::Win32ServiceProbe service;
    PathCatcher spawner;
    launcher::ThreadSleeper sleeper;
    RecordingLog log;
    auto state = launcher::launch_backend({empty.path(), empty.path(), '\\'},
                                          {probe, spawner, sleeper, log, &service, server.port});
    CHECK_EQ(state->found_running, c.taken_for_service);
    CHECK_EQ(launcher::backend_status(*state) == "ALREADY_RUNNING", c.taken_for_service);
    // Not the service: the search goes on (and finds nothing here).
    CHECK_EQ(
        log.has("err: " + kTag + "CRITICAL ERROR: Unable to locate standalone backend executable!"),
        !c.taken_for_service);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return run_cases(argc, argv,
                   {{"launch_and_close", launch_and_close},
                    {"start_failure", start_failure},
                    {"candidate_order", candidate_order},
                    {"stop_for_restart", stop_for_restart},
                    {"exit_during_start", exit_during_start},
                    {"service_already_answers", service_already_answers}});
}
