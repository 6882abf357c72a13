// Recording stand-ins for the launcher's platform services.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/platform.h"

namespace qimo::testing {

// Both streams go into one list with a prefix, so tests can check the order of lines across them.
struct RecordingLog : launcher::LogSink {
  std::vector<std::string> lines;  // "out: ..." / "err: ..."
  void out(const std::string& line) override { lines.push_back("out: " + line); }
  void err(const std::string& line) override { lines.push_back("err: " + line); }
};

struct FakeProbe : launcher::FileProbe {
  std::set<std::string> present;
  std::vector<std::string> asked;
  bool exists(const std::string& path) override {
    // The question is recorded whether or not the file is present, so asked shows the full search
    // order, repeats included.
    asked.push_back(path);
    return present.contains(path);
  }
};

// Returns at once and keeps each duration, so tests can check long waits without spending the
// time.
struct RecordingSleeper : launcher::Sleeper {
  std::vector<std::chrono::nanoseconds> pauses;
  void sleep_for(std::chrono::nanoseconds duration) override { pauses.push_back(duration); }
  std::chrono::nanoseconds total() const {
    std::chrono::nanoseconds sum{0};
    for (auto pause : pauses) sum += pause;
    return sum;
  }
};

// A child that ends when terminated, when asked to stop (unless it ignores
// that), or on its own after `lifetime` exit_status() polls.
struct FakeChild : launcher::ChildProcess {
  // Both counters belong to the spawner, which must outlive the child. This one is used without a
  // null check, while stop_requests may stay null.
  int* terminations;
  int* stop_requests = nullptr;
  bool ignores_stop = false;
  int lifetime = -1;  // polls until it exits on its own with status 3; -1: never
  // Set once by whatever ends the child first; a later terminate() is still counted but keeps the
  // earlier status.
  std::optional<launcher::ExitStatus> ended;
  explicit FakeChild(int* counter) : terminations(counter) {}
  unsigned long pid() const override { return 4242; }
  void terminate() override {
    ++*terminations;
    if (!ended) ended = launcher::ExitStatus{true, 9};
  }
  bool request_stop() override {
    if (stop_requests) ++*stop_requests;
    if (!ignores_stop && !ended) ended = launcher::ExitStatus{false, 0};
    // True even for a child that ignores the request, so a caller has to watch exit_status() to
    // learn whether it worked.
    return true;
  }
  std::optional<launcher::ExitStatus> exit_status() override {
    // The countdown moves by one per poll: a lifetime of 0 ends at the first poll, 3 at the
    // fourth. A negative value skips it.
    if (!ended && lifetime >= 0 && lifetime-- == 0) ended = launcher::ExitStatus{false, 3};
    return ended;
  }
};

struct FakeServiceProbe : launcher::ServiceProbe {
  bool answering = false;
  std::vector<int> asked;
  bool answers_as_service(int port) override {
    asked.push_back(port);
    return answering;
  }
};

struct FakeSpawner : launcher::ProcessSpawner {
  std::string failure;  // non-empty: every start fails with this text
  int terminations = 0;
  int stop_requests = 0;
  bool children_ignore_stop = false;
  int child_lifetime = -1;  // see FakeChild::lifetime
  std::vector<std::string> started;
  launcher::EnvironmentOverrides environment;
  launcher::SpawnResult spawn(const std::string& path,
                              const launcher::EnvironmentOverrides& overrides) override {
    // Recorded before the failure check, so failed starts are listed too.
    started.push_back(path);
    environment = overrides;
    if (!failure.empty()) return {nullptr, failure};
    auto child = std::make_unique<FakeChild>(&terminations);
    child->stop_requests = &stop_requests;
    // Settings are copied at the start; changing them later does not affect a running child.
    child->ignores_stop = children_ignore_stop;
    child->lifetime = child_lifetime;
    return {std::move(child), {}};
  }
};

}  // namespace qimo::testing
