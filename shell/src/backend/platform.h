// Platform services the backend launcher needs. The launcher itself is plain
// C++; each operating system implements these in shell/src/platform/<os>/.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qimo::backend {

// A started child process. Destroying the record closes its handles without
// waiting for the process to end.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual unsigned long pid() const = 0;
  // Ends the process (exit code 1 where the system has one); the outcome is
  // deliberately not reported.
  virtual void terminate() = 0;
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

}  // namespace qimo::backend
