#include "posix_installer_launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "errors.h"

extern char** environ;

namespace qimo::updater {
namespace {

[[noreturn]] void fail_with_errno(const std::string& what, int error) {
  throw UpdaterError(what + ": " + std::strerror(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

void write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_with_errno("could not write the installer", errno);
    written += static_cast<size_t>(n);
  }
}

// Writes the installer into a new private folder and returns a read-only descriptor of exactly
// the file written (the folder is ours alone; the inode check catches a swap all the same).
int write_privately(const std::filesystem::path& root, const Installer& installer,
                    std::string& path_out) {
  std::string folder = (root / "qimo-update-XXXXXX").string();
  if (!::mkdtemp(folder.data()))
    fail_with_errno("could not create a folder for the installer", errno);
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) fail_with_errno("could not open the installer folder", errno);

  const char* name = installer.file_name.c_str();
  FileDescriptor out(
      ::openat(dir.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (out.get() < 0) fail_with_errno("could not create the installer file", errno);
  write_all(out.get(), installer.bytes);
  struct stat written {};
  if (::fstat(out.get(), &written) != 0) fail_with_errno("could not inspect the installer", errno);
  out.reset();  // no writer may stay open, or the kernel refuses to execute the file

  const int in = ::openat(dir.get(), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) fail_with_errno("could not reopen the installer", errno);
  struct stat reopened {};
  if (::fstat(in, &reopened) != 0 || reopened.st_dev != written.st_dev ||
      reopened.st_ino != written.st_ino || reopened.st_size != written.st_size) {
    ::close(in);
    throw UpdaterError("the installer file was replaced before it could be started");
  }
  path_out = folder + "/" + installer.file_name;
  return in;
}

std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the command in a new session; exec_fd >= 0 runs that descriptor's file, else the program
// is looked up on the PATH. Throws when the exec itself fails (reported back through a pipe).
void spawn_detached(InstallerCommand command, int exec_fd) {
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv = argv_of(words);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fail_with_errno("could not start the installer", errno);
  FileDescriptor read_end(pipe_fds[0]), write_end(pipe_fds[1]);

  const pid_t pid = ::fork();
  if (pid < 0) fail_with_errno("could not start the installer", errno);
  if (pid == 0) {
    // Child: async-signal-safe calls only.
    ::setsid();
    if (exec_fd >= 0) {
      // A script is read by its interpreter through /dev/fd, so the descriptor must survive exec.
      ::fcntl(exec_fd, F_SETFD, 0);
      ::fexecve(exec_fd, argv.data(), environ);
    } else {
      ::execvp(argv[0], argv.data());
    }
    const int error = errno;
    (void)!::write(write_end.get(), &error, sizeof error);
    ::_exit(127);
  }
  write_end.reset();
  int error = 0;
  ssize_t n;
  do n = ::read(read_end.get(), &error, sizeof error);
  while (n < 0 && errno == EINTR);
  if (n == sizeof error) fail_with_errno("could not start the installer " + command.program, error);
  // The installer runs on in its own session; the shell ends right after this.
}

}  // namespace

std::vector<std::string> own_arguments() {
  // /proc/self/cmdline: the arguments, each ended by a NUL.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

PosixInstallerLauncher::PosixInstallerLauncher(std::filesystem::path temp_root)
    : temp_root_(std::move(temp_root)) {}

namespace {

// The written file's descriptor and the command that starts it.
class PosixPreparedInstaller final : public PreparedInstaller {
 public:
  PosixPreparedInstaller(int fd, InstallerCommand command, bool executes_file)
      : file_(fd), command_(std::move(command)), executes_file_(executes_file) {}
  void start() override { spawn_detached(command_, executes_file_ ? file_.get() : -1); }

 private:
  FileDescriptor file_;
  InstallerCommand command_;
  bool executes_file_;
};

}  // namespace

std::unique_ptr<PreparedInstaller> PosixInstallerLauncher::prepare(
    const Installer& installer, const std::vector<std::string>& shell_arguments) {
  std::string path;
  const std::filesystem::path root =
      temp_root_.empty() ? std::filesystem::temp_directory_path() : temp_root_;
  const int fd = write_privately(root, installer, path);
  // An installer database is opened by msiexec itself; the private folder keeps it as written.
  return std::make_unique<PosixPreparedInstaller>(
      fd, installer_command(installer.kind, path, shell_arguments, "msiexec"),
      installer.kind == PackageKind::Executable);
}

}  // namespace qimo::updater
