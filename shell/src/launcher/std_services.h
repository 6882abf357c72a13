// Services that need nothing beyond the standard library.
#pragma once

#include <iostream>
#include <thread>

#include "launcher/platform.h"

namespace qimo::launcher {

// Implements the launcher's logging and pausing with the standard streams and the calling thread.
// Each line is flushed at once, so none waits in a buffer if the process ends abruptly.
class StdLogSink : public LogSink {
 public:
  void out(const std::string& line) override { std::cout << line << '\n' << std::flush; }
  void err(const std::string& line) override { std::cerr << line << '\n' << std::flush; }
};

class ThreadSleeper : public Sleeper {
 public:
  void sleep_for(std::chrono::nanoseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace qimo::launcher
