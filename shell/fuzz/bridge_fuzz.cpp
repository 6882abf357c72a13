// Fuzzes the bridge's message decoder and the registry behind it: any text a
// frame posts is either dropped with a reason or answered as a call, and
// nothing the page sends can crash the shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ipc/page_message.h"
#include "ipc/registry.h"

namespace {

struct DiscardingSink : qimo::ipc::PageSink {
  void deliver(const std::string& message) override { (void)message.size(); }
};

qimo::ipc::Registry& registry() {
  static qimo::ipc::Registry* shared = [] {
    auto* made = new qimo::ipc::Registry();
    made->add_sync("get_backend_status", qimo::ipc::Access::kAnyone,
                   [](const qimo::ipc::Json&) { return qimo::ipc::Json("RUNNING"); });
    // Reads its arguments as real commands do, and echoes them back.
    made->add("echo", qimo::ipc::Access::kMainWindowOwnContent, [](qimo::ipc::Call call) {
      call.channel().send(call.args());
      call.resolve(call.args());
    });
    return made;
  }();
  return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto message = qimo::ipc::decode_page_message(text, "bridge-token", why);
  if (!message) {
    if (why.empty()) std::abort();  // every drop names its reason
    return 0;
  }
  registry().invoke({qimo::ipc::kMainWindow, message->from_bridge}, message->call);
  DiscardingSink sink;
  registry().drain(sink);
  return 0;
}
