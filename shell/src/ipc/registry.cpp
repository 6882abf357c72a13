/*
 * Carries calls from a page to named handlers and their answers back through one ordered queue.
 * Registry::invoke checks the message and the caller's access, then hands the handler a Call whose
 * shared state holds the arguments, the outbox and the resource table. Replies and channel
 * messages are both pushed to that outbox, which calls the waker; a later drain takes the whole
 * queue and delivers it in order. The outbox and the resource table lock themselves, while the
 * command map has no lock.
 */
#include "ipc/registry.h"

#include <atomic>
#include <exception>

namespace qimo::ipc {

// Messages for the page in the order they were produced.
class Outbox {
 public:
  void push(Json message) {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(message.dump(-1, ' ', true));
      // Copied under the lock but called after it is released: a waker that itself pushes or takes
      // would otherwise deadlock on this mutex.
      wake = wake_;
    }
    if (wake) wake();
  }
  std::deque<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
  }
  void set_waker(std::function<void()> wake) {
    bool pending;
    {
      std::lock_guard lock(mutex_);
      wake_ = std::move(wake);
      // Messages queued before a waker was set would otherwise sit unnoticed until the next push.
      pending = !queue_.empty();
    }
    if (pending && wake_) wake_();
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> queue_;
  std::function<void()> wake_;
};

struct Call::State {
  std::int64_t id;
  Json args;
  Caller caller;
  std::shared_ptr<Outbox> outbox;
  std::shared_ptr<ResourceTable> resources;
  std::atomic<bool> finished{false};

  void finish(Json reply) {
    // The exchange returns false to exactly one caller, even when two threads finish at once, so
    // the page gets at most one reply for a call.
    if (finished.exchange(true)) return;
    reply["kind"] = "reply";
    reply["id"] = id;
    outbox->push(std::move(reply));
  }
};

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  // Ids start at 1 and count up, so a closed id is not handed out again unless the 32-bit counter
  // wraps.
  std::uint32_t rid = next_++;
  items_[rid] = std::move(resource);
  return rid;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(rid);
  // The returned pointer shares ownership: a resource in use outlives a close on another thread.
  return it == items_.end() ? nullptr : it->second;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> dropped;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto it = items_.find(rid);
  if (it == items_.end()) return false;
  dropped = std::move(it->second);
  items_.erase(it);
  return true;
}

void Channel::send(Json message) const {
  // A default-made channel has no outbox, so handlers may send without checking valid() first.
  if (!outbox_) return;
  outbox_->push({{"kind", "channel"}, {"channel", id_}, {"message", std::move(message)}});
}

const Json& Call::args() const {
  return state_->args;
}
const Caller& Call::caller() const {
  return state_->caller;
}
ResourceTable& Call::resources() const {
  return *state_->resources;
}

void Call::resolve(Json value) const {
  state_->finish({{"ok", true}, {"value", std::move(value)}});
}

void Call::reject(const std::string& message) const {
  state_->finish({{"ok", false}, {"error", message}});
}

Channel Call::channel(const std::string& name) const {
  const Json& args = state_->args;
  // The order matters: indexing a const object by a key it lacks is undefined in this JSON
  // library, so contains() has to come first.
  if (!args.is_object() || !args.contains(name) || !args[name].is_number_integer()) return {};
  return Channel(state_->outbox, args[name].get<std::int64_t>());
}

Registry::Registry()
    : outbox_(std::make_shared<Outbox>()), resources_(std::make_shared<ResourceTable>()) {
  // Resource handles belong to the shell core's default set.
  add("close_resource", Access::kMainWindowOwnContent, [this](Call call) {
    // The arguments can be an array or a plain value, on which value() would throw. A missing rid
    // becomes null and is rejected below.
    const Json& rid = call.args().is_object() ? call.args().value("rid", Json()) : Json();
    if (!rid.is_number_unsigned()) return call.reject("close_resource: rid must be a resource id");
    resources_->close(rid.get<std::uint32_t>());
    call.resolve(nullptr);
  });
}

Registry::~Registry() = default;

void Registry::add(const std::string& name, Access access, Handler handler) {
  commands_[name] = Command{access, std::move(handler)};
}

void Registry::add_sync(const std::string& name, Access access, SyncHandler handler) {
  add(name, access, [handler = std::move(handler)](Call call) {
    try {
      call.resolve(handler(call.args()));
    } catch (const std::exception& e) {
      call.reject(e.what());
    }
  });
}

bool Registry::has(const std::string& name) const {
  return commands_.contains(name);
}

void Registry::set_waker(std::function<void()> wake) {
  outbox_->set_waker(std::move(wake));
}

void Registry::invoke(const Caller& caller, const std::string& message_json) {
  // Malformed text yields a discarded value instead of an exception; it is no object, so the
  // overload below drops it without a reply.
  invoke(caller, Json::parse(message_json, nullptr, /*allow_exceptions=*/false));
}

void Registry::invoke(const Caller& caller, const Json& message) {
  if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer() ||
      !message.contains("command") || !message["command"].is_string()) {
    return;  // not a bridge call: nothing to answer
  }
  // Shared ownership of the outbox and the table lets a handler finish on another thread even
  // after the registry is gone.
  auto state = std::make_shared<Call::State>();
  state->id = message["id"].get<std::int64_t>();
  state->args = message.value("args", Json::object());
  if (state->args.is_null()) state->args = Json::object();
  state->caller = caller;
  state->outbox = outbox_;
  state->resources = resources_;
  Call call(state);

  const std::string name = message["command"].get<std::string>();
  auto it = commands_.find(name);
  if (it == commands_.end()) return call.reject("unknown command: " + name);
  const Command& command = it->second;
  if (command.access == Access::kMainWindowOwnContent &&
      !(caller.window == kMainWindow && caller.own_content)) {
    return call.reject("command not allowed here: " + name);
  }
  try {
    command.handler(call);
  } catch (const std::exception& e) {
    // Has no effect if the handler had already finished the call before it threw.
    call.reject(e.what());
  }
}

void Registry::drain(PageSink& sink) {
  // The queue is emptied before the first delivery, so no lock is held here and messages pushed
  // meanwhile wait for the next drain.
  for (const std::string& message : outbox_->take()) sink.deliver(message);
}

}  // namespace qimo::ipc
