// The process facility as the shell's parts see it (the updater too, which is
// built apart from the rest of the shell).
#pragma once

namespace qimo::app {

// The process facility: end the shell, or start it again. Neither passes
// through the window-event hook. A restart ends the backend this shell started
// before the new process starts its own; exit leaves it running. Callable from
// any thread.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
  // Ends the backend this shell started (asked first, terminated after a grace
  // period) and returns once it has ended: the updater calls it right before
  // an installer that replaces the backend's executable starts.
  virtual void end_backend() = 0;
};

}  // namespace qimo::app
