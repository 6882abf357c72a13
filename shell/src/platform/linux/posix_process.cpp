#include "platform/linux/posix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

extern char** environ;

namespace qimo::platform {

namespace {

class PosixChild : public backend::ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  ~PosixChild() override {
    // Reap it if it has already ended; never wait for it.
    waitpid(pid_, nullptr, WNOHANG);
  }
  unsigned long pid() const override { return static_cast<unsigned long>(pid_); }
  void terminate() override { kill(pid_, SIGKILL); }

 private:
  pid_t pid_;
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

std::vector<std::string> merged_environment(const backend::EnvironmentOverrides& overrides) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    const auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : overrides) variables[name] = value;
  std::vector<std::string> merged;
  for (const auto& [name, value] : variables) merged.push_back(name + "=" + value);
  return merged;
}

}  // namespace

bool PosixFileProbe::exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

backend::SpawnResult PosixSpawner::spawn(const std::string& path,
                                         const backend::EnvironmentOverrides& overrides) {
  std::vector<std::string> environment = merged_environment(overrides);
  std::vector<char*> envp;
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
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv, envp.data());
  if (error != 0) return {nullptr, std::strerror(error)};
  return {std::make_unique<PosixChild>(pid), {}};
}

std::optional<std::string> current_executable() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return std::nullopt;
  return self.string();
}

backend::CandidateBases candidate_bases() {
  backend::CandidateBases bases;
  bases.separator = '/';
  if (auto self = current_executable()) {
    std::filesystem::path folder = std::filesystem::path(*self).parent_path();
    if (!folder.empty()) {
      bases.executable_folder = folder.string();
      bases.resource_folder = (folder.parent_path() / "lib" / "qimo-erp-desktop").string();
    }
  }
  return bases;
}

}  // namespace qimo::platform
