// Platform services the backend launcher needs. The launcher itself is plain
// C++; each operating system implements these in shell/src/platform/<os>/.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qimo::launcher {

// How a process ended: its exit code, or the signal that ended it.
struct ExitStatus {
  bool by_signal = false;
  int value = 0;
  // "exit status 3" or "signal 9".
  std::string describe() const {
    return (by_signal ? "signal " : "exit status ") + std::to_string(value);
  }
};

// A started child process. Destroying the record closes its handles without
// waiting for the process to end.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual unsigned long pid() const = 0;
  // Ends the process (exit code 1 where the system has one); the outcome is
  // deliberately not reported. Does nothing once the process is known to have
  // ended (its id may belong to another process by then).
  virtual void terminate() = 0;
  // Asks the process to end on its own terms (SIGTERM). False where the system
  // has no such request for it; the caller then terminates it.
  virtual bool request_stop() = 0;
  // How the process ended, or nothing while it runs. Never waits.
  virtual std::optional<ExitStatus> exit_status() = 0;
};

using EnvironmentOverrides = std::vector<std::pair<std::string, std::string>>;

struct SpawnResult {
  std::unique_ptr<ChildProcess> child;  // empty when the start failed
  std::string error;                    // the system error's text when it failed
};

class ProcessSpawner {
 public:
  virtual ~ProcessSpawner() = default;
  // Starts `path` with no arguments, the inherited environment plus
  // `overrides`, standard output and error on the null device, no console
  // window, and outside any group that would end it together with the shell.
  virtual SpawnResult spawn(const std::string& path, const EnvironmentOverrides& overrides) = 0;
};

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  // True when the file system has any entry at `path` (links followed).
  virtual bool exists(const std::string& path) = 0;
};

// Whether the backend service already answers: an HTTP request to
// 127.0.0.1:port gets the service's JSON envelope back.
class ServiceProbe {
 public:
  virtual ~ServiceProbe() = default;
  virtual bool answers_as_service(int port) = 0;
};

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void out(const std::string& line) = 0;  // standard output, line feed added
  virtual void err(const std::string& line) = 0;  // standard error, line feed added
};

}  // namespace qimo::launcher
