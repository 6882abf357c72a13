// Recording stand-ins for the launcher's platform services.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "backend/platform.h"

namespace qimo::testing {

struct RecordingLog : backend::LogSink {
  std::vector<std::string> lines;  // "out: ..." / "err: ..."
  void out(const std::string& line) override { lines.push_back("out: " + line); }
  void err(const std::string& line) override { lines.push_back("err: " + line); }
};

struct FakeProbe : backend::FileProbe {
  std::set<std::string> present;
  std::vector<std::string> asked;
  bool exists(const std::string& path) override {
    asked.push_back(path);
    return present.contains(path);
  }
};

struct RecordingSleeper : backend::Sleeper {
  std::vector<std::chrono::nanoseconds> pauses;
  void sleep_for(std::chrono::nanoseconds duration) override { pauses.push_back(duration); }
};

struct FakeChild : backend::ChildProcess {
  int* terminations;
  explicit FakeChild(int* counter) : terminations(counter) {}
  unsigned long pid() const override { return 4242; }
  void terminate() override { ++*terminations; }
};

struct FakeSpawner : backend::ProcessSpawner {
  std::string failure;  // non-empty: every start fails with this text
  int terminations = 0;
  std::vector<std::string> started;
  backend::EnvironmentOverrides environment;
  backend::SpawnResult spawn(const std::string& path,
                             const backend::EnvironmentOverrides& overrides) override {
    started.push_back(path);
    environment = overrides;
    if (!failure.empty()) return {nullptr, failure};
    return {std::make_unique<FakeChild>(&terminations), {}};
  }
};

}  // namespace qimo::testing
