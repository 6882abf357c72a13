/*
 * Provides the launcher's process, file and service checks on POSIX calls. The spawner merges the
 * environment, starts the program detached from the shell's session and wraps its id in a child
 * record. That record learns of the end by polling waitpid, and its other operations go through
 * the same poll before they signal. The service probe makes one HTTP exchange on the loopback
 * address under a single deadline and leaves the verdict to is_service_answer.
 */
#include "platform/linux/posix_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "launcher/launcher.h"

extern char** environ;

namespace qimo::platform {

namespace {

class PosixChild : public launcher::ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  ~PosixChild() override {
    // Reap it if it has already ended; never wait for it.
    exit_status();
  }
  unsigned long pid() const override { return static_cast<unsigned long>(pid_); }
  void terminate() override {
    // An ended child keeps its id until it is reaped, and the poll just before would have reaped
    // it, so the signal cannot reach an unrelated process.
    if (!exit_status()) kill(pid_, SIGKILL);
  }
  bool request_stop() override {
    if (!exit_status()) kill(pid_, SIGTERM);
    // True even when the child has already ended: the caller's watch then picks up the stored
    // status instead of terminating.
    return true;
  }
  std::optional<launcher::ExitStatus> exit_status() override {
    // A child can be reaped only once, so the first result is kept for later calls. While it runs,
    // waitpid returns 0 and nothing is stored.
    if (!ended_) {
      int status = 0;
      const pid_t reaped = waitpid(pid_, &status, WNOHANG);
      if (reaped == pid_) {
        // A child ended by SIGKILL gives {true, 9}, described as "signal 9"; one that returned 3
        // gives "exit status 3".
        ended_ = WIFSIGNALED(status) ? launcher::ExitStatus{true, WTERMSIG(status)}
                                     : launcher::ExitStatus{false, WEXITSTATUS(status)};
      } else if (reaped < 0 && errno == ECHILD) {
        ended_ = launcher::ExitStatus{false, -1};  // reaped elsewhere; its status is unknown
      }
    }
    return ended_;
  }

 private:
  pid_t pid_;
  std::optional<launcher::ExitStatus> ended_;  // once reaped, the id is no longer ours
};

// RAII for the spawn attribute objects.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<std::string> merged_environment(const launcher::EnvironmentOverrides& overrides) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    // Splits at the first equals sign only, so "A=b=c" keeps the value "b=c".
    const auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Applied after the inherited entries so that they win; the map leaves one entry for each name.
  for (const auto& [name, value] : overrides) variables[name] = value;
  std::vector<std::string> merged;
  for (const auto& [name, value] : variables) merged.push_back(name + "=" + value);
  return merged;
}

}  // namespace

bool PosixServiceProbe::answers_as_service(int port) {
  struct Socket {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ~Socket() {
      if (fd >= 0) close(fd);
    }
  } s;
  if (s.fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  // Waits for the socket to be ready for `events` until the deadline.
  auto ready = [&](short events) {
    // All waits share one deadline: if connecting took 400 ms, about 1100 ms remain for the
    // answer. The check for a positive rest also keeps a negative timeout, which means no limit,
    // away from poll.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{s.fd, events, 0};
    return left.count() > 0 && poll(&entry, 1, static_cast<int>(left.count())) == 1 &&
           (entry.revents & events);
  };
  if (connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS || !ready(POLLOUT)) return false;
    // Writable only means that the connection attempt is over; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  const std::string request = launcher::service_probe_request(port);
  // Without MSG_NOSIGNAL, a peer that has closed the connection would raise SIGPIPE, which by
  // default ends the shell.
  if (send(s.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return false;
  std::string answer;
  char buffer[4096];
  // Reads until the peer closes, the deadline passes or about 64 KiB have come in; whatever
  // arrived by then is judged.
  while (answer.size() < 64 * 1024 && ready(POLLIN)) {
    const ssize_t n = recv(s.fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  return launcher::is_service_answer(answer);
}

bool PosixFileProbe::exists(const std::string& path) {
  struct stat info;
  // A link whose target is missing counts as absent, while a directory counts as present.
  return stat(path.c_str(), &info) == 0;
}

launcher::SpawnResult PosixSpawner::spawn(const std::string& path,
                                          const launcher::EnvironmentOverrides& overrides) {
  std::vector<std::string> environment = merged_environment(overrides);
  std::vector<char*> envp;
  // These pointers refer into the strings of `environment`, which must stay unchanged until
  // posix_spawn has returned.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing of the shell's (display connection, web view sockets) leaks in.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // A session of its own: a terminal's hang-up or interrupt for the shell
  // does not end the backend with it. Default signal handling and mask.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&setup.attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&setup.attributes, &signals);
  // The mask and the default set prepared above take effect only through these flags.
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv, envp.data());
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (error != 0) return {nullptr, std::strerror(error)};
  return {std::make_unique<PosixChild>(pid), {}};
}

std::optional<std::string> current_executable() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return std::nullopt;
  return self.string();
}

launcher::CandidateBases candidate_bases() {
  launcher::CandidateBases bases;
  bases.separator = '/';
  if (auto self = current_executable()) {
    std::filesystem::path folder = std::filesystem::path(*self).parent_path();
    if (!folder.empty()) {
      bases.executable_folder = folder.string();
      // An executable in /usr/bin gives the resource folder /usr/lib/qimo-erp-desktop.
      bases.resource_folder = (folder.parent_path() / "lib" / "qimo-erp-desktop").string();
    }
  }
  return bases;
}

}  // namespace qimo::platform
