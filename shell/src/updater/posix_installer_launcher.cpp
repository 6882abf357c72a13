#include "posix_installer_launcher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "errors.hpp"

extern char** environ;

namespace qimo::updater {
namespace {

[[noreturn]] void failWithErrno(const std::string& what, int error) {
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

void writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failWithErrno("could not write the installer", errno);
    written += static_cast<size_t>(n);
  }
}

// Writes the installer into a new private folder and returns a read-only descriptor of exactly
// the file written (the folder is ours alone; the inode check catches a swap all the same).
int writePrivately(const std::filesystem::path& root, const Installer& installer,
                   std::string& pathOut) {
  std::string folder = (root / "qimo-update-XXXXXX").string();
  if (!::mkdtemp(folder.data()))
    failWithErrno("could not create a folder for the installer", errno);
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) failWithErrno("could not open the installer folder", errno);

  const char* name = installer.fileName.c_str();
  FileDescriptor out(
      ::openat(dir.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (out.get() < 0) failWithErrno("could not create the installer file", errno);
  writeAll(out.get(), installer.bytes);
  struct stat written {};
  if (::fstat(out.get(), &written) != 0) failWithErrno("could not inspect the installer", errno);
  out.reset();  // no writer may stay open, or the kernel refuses to execute the file

  const int in = ::openat(dir.get(), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) failWithErrno("could not reopen the installer", errno);
  struct stat reopened {};
  if (::fstat(in, &reopened) != 0 || reopened.st_dev != written.st_dev ||
      reopened.st_ino != written.st_ino || reopened.st_size != written.st_size) {
    ::close(in);
    throw UpdaterError("the installer file was replaced before it could be started");
  }
  pathOut = folder + "/" + installer.fileName;
  return in;
}

std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the command in a new session; execFd >= 0 runs that descriptor's file, else the program
// is looked up on the PATH. Throws when the exec itself fails (reported back through a pipe).
void spawnDetached(InstallerCommand command, int execFd) {
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv = argvOf(words);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) failWithErrno("could not start the installer", errno);
  FileDescriptor readEnd(pipeFds[0]), writeEnd(pipeFds[1]);

  const pid_t pid = ::fork();
  if (pid < 0) failWithErrno("could not start the installer", errno);
  if (pid == 0) {
    // Child: async-signal-safe calls only.
    ::setsid();
    if (execFd >= 0) {
      // A script is read by its interpreter through /dev/fd, so the descriptor must survive exec.
      ::fcntl(execFd, F_SETFD, 0);
      ::fexecve(execFd, argv.data(), environ);
    } else {
      ::execvp(argv[0], argv.data());
    }
    const int error = errno;
    (void)!::write(writeEnd.get(), &error, sizeof error);
    ::_exit(127);
  }
  writeEnd.reset();
  int error = 0;
  ssize_t n;
  do n = ::read(readEnd.get(), &error, sizeof error);
  while (n < 0 && errno == EINTR);
  if (n == sizeof error) failWithErrno("could not start the installer " + command.program, error);
  // The installer runs on in its own session; the shell ends right after this.
}

}  // namespace

std::vector<std::string> ownArguments() {
  // /proc/self/cmdline: the arguments, each ended by a NUL.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

PosixInstallerLauncher::PosixInstallerLauncher(std::filesystem::path tempRoot)
    : tempRoot_(std::move(tempRoot)) {}

namespace {

// The written file's descriptor and the command that starts it.
class PosixPreparedInstaller final : public PreparedInstaller {
 public:
  PosixPreparedInstaller(int fd, InstallerCommand command, bool executesFile)
      : file_(fd), command_(std::move(command)), executesFile_(executesFile) {}
  void start() override { spawnDetached(command_, executesFile_ ? file_.get() : -1); }

 private:
  FileDescriptor file_;
  InstallerCommand command_;
  bool executesFile_;
};

}  // namespace

std::unique_ptr<PreparedInstaller> PosixInstallerLauncher::prepare(
    const Installer& installer, const std::vector<std::string>& shellArguments) {
  std::string path;
  const std::filesystem::path root =
      tempRoot_.empty() ? std::filesystem::temp_directory_path() : tempRoot_;
  const int fd = writePrivately(root, installer, path);
  // An installer database is opened by msiexec itself; the private folder keeps it as written.
  return std::make_unique<PosixPreparedInstaller>(
      fd, installerCommand(installer.kind, path, shellArguments, "msiexec"),
      installer.kind == PackageKind::Executable);
}

}  // namespace qimo::updater
