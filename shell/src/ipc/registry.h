// The shell's side of the IPC bridge: named commands with JSON arguments and
// results, ordered progress channels, closable resource handles and the
// capability check. Page-side contract: PROTOCOL.md and bridge.js.
//
// Threads: `invoke` and `drain` run on the user-interface thread. Commands may
// finish later from any thread (Call::resolve/reject, Channel::send); what they
// send is queued in one ordered outbox and handed to the page by `drain`, which
// the host schedules whenever the waker fires.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace qimo::ipc {

using Json = nlohmann::json;

// The window label of the shell's one window.
inline constexpr const char* kMainWindow = "main";

// Who calls: the window's label and whether its page is content the shell
// served itself (not a remote page).
struct Caller {
  std::string window;
  bool own_content = false;
};

enum class Access {
  kAnyone,                // callable from any page (get_backend_status)
  kMainWindowOwnContent,  // the granted sets: main window, own content only
};

// A resource held by the shell on behalf of the page (e.g. an offered update),
// named to the page by its id ("rid") and dropped by close_resource.
class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t rid) const;
  template <typename T>
  std::shared_ptr<T> get_as(std::uint32_t rid) const {
    return std::dynamic_pointer_cast<T>(get(rid));
  }
  bool close(std::uint32_t rid);

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> items_;
};

class Outbox;

// A progress channel opened by the page. Messages arrive in the order sent.
// Copyable; safe to use from any thread.
class Channel {
 public:
  Channel() = default;
  Channel(std::shared_ptr<Outbox> outbox, std::int64_t id) : outbox_(std::move(outbox)), id_(id) {}
  bool valid() const { return outbox_ != nullptr; }
  std::int64_t id() const { return id_; }
  void send(Json message) const;

 private:
  std::shared_ptr<Outbox> outbox_;
  std::int64_t id_ = 0;
};

// One invocation of a command. Copyable handle; the first resolve or reject
// wins, later ones are ignored. Safe to finish from any thread.
class Call {
 public:
  struct State;
  explicit Call(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const Json& args() const;
  const Caller& caller() const;
  void resolve(Json value) const;
  void reject(const std::string& message) const;
  // The channel whose id the page passed as args[name] (usually "onEvent");
  // invalid when the argument is missing or not an integer.
  Channel channel(const std::string& name = "onEvent") const;
  ResourceTable& resources() const;

 private:
  std::shared_ptr<State> state_;
};

using Handler = std::function<void(Call call)>;
using SyncHandler = std::function<Json(const Json& args)>;

// Where the host hands queued messages to the page, on the UI thread.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void deliver(const std::string& message_json) = 0;
};

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // An asynchronous command: the handler finishes the call when it is done,
  // possibly from another thread. A later registration of a name replaces
  // the earlier one.
  void add(const std::string& name, Access access, Handler handler);
  // A synchronous command: its return value resolves the call; an exception
  // rejects it with the exception's text.
  void add_sync(const std::string& name, Access access, SyncHandler handler);
  bool has(const std::string& name) const;

  // Called by the host whenever something was queued for the page (from any
  // thread); the host then runs `drain` on the UI thread.
  void set_waker(std::function<void()> wake);

  // A message from the page: {"id": n, "command": "...", "args": {...}}.
  void invoke(const Caller& caller, const std::string& message_json);
  void invoke(const Caller& caller, const Json& message);
  // Hands everything queued, in order, to the page.
  void drain(PageSink& sink);

  ResourceTable& resources() { return *resources_; }

 private:
  struct Command {
    Access access;
    Handler handler;
  };
  std::map<std::string, Command> commands_;
  std::shared_ptr<Outbox> outbox_;
  std::shared_ptr<ResourceTable> resources_;
};

}  // namespace qimo::ipc
