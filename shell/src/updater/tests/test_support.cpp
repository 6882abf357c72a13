#include "test_support.h"

#include <sodium.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qimo::updater::testing {

namespace fs = std::filesystem;

void run_or_throw(const std::string& command) {
  // Standard input is /dev/null, so a tool that asks a question reads end of file instead of
  // hanging the test.
  if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0)
    throw std::runtime_error("command failed: " + command);
}

// A file that cannot be opened reads as an empty string; nothing is thrown.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string base64(const std::string& bytes) {
  // The encoded length counts a terminating NUL: 3 bytes need 4 characters plus 1, so out starts
  // at 5 and is cut to 4 below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

namespace {
// Keeps spaces and shell characters in a path literal. The path itself must hold no single quote,
// which would end the quoting.
std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}
}  // namespace

TestCertificates::TestCertificates(const fs::path& dir)
    : ca_file(dir / "ca.pem"),
      cert_file(dir / "server.pem"),
      key_file(dir / "server.key"),
      otherNameCertFile(dir / "other-name.pem"),
      otherNameKeyFile(dir / "other-name.key") {
  const fs::path ca_key = dir / "ca.key";
  // -nodes leaves the private keys unencrypted, so neither openssl nor the server needs a
  // passphrase.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The authority must exist before issue() runs, since each server certificate is signed with its
  // key.
  run_or_throw("openssl req -x509" + ec + " -keyout " + quoted(ca_key) + " -out " +
               quoted(ca_file) +
               " -days 2 -subj '/CN=QIMO updater test CA' -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign");
  auto issue = [&](const fs::path& cert, const fs::path& key, const std::string& commonName,
                   const std::string& names) {
    const fs::path request = cert.string() + ".csr", extensions = cert.string() + ".ext";
    run_or_throw("openssl req" + ec + " -keyout " + quoted(key) + " -out " + quoted(request) +
                 " -subj '/CN=" + commonName + "'");
    // The names go in through this extension file at signing time; the request carries only the
    // common name.
    write_file(
        extensions,
        "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" + names + "\n");
    run_or_throw("openssl x509 -req -in " + quoted(request) + " -CA " + quoted(ca_file) +
                 " -CAkey " + quoted(ca_key) + " -CAcreateserial -days 2 -out " + quoted(cert) +
                 " -extfile " + quoted(extensions));
  };
  // Clients connect to the address that url() builds, so the certificate needs an IP entry; a DNS
  // entry does not match a numeric host.
  issue(cert_file, key_file, "127.0.0.1", "IP:127.0.0.1,DNS:localhost");
  issue(otherNameCertFile, otherNameKeyFile, "updates.qimo-erp.example",
        "DNS:updates.qimo-erp.example");
}

MinisignKeys::MinisignKeys(const fs::path& dir)
    : dir_(dir), public_key_(dir / "update.pub"), secret_key_(dir / "update.key") {
  fs::create_directories(dir);
  // -W makes a key without a password, so sign() can run unattended.
  run_or_throw("minisign -G -W -p " + quoted(public_key_) + " -s " + quoted(secret_key_));
}

std::string MinisignKeys::public_key_base64() const {
  return base64(read_file(public_key_));
}

std::string MinisignKeys::sign(const fs::path& file, bool legacy,
                               const std::optional<std::string>& trusted_comment) const {
  const fs::path signature = file.string() + ".minisig";
  // An earlier signature of the same file is removed, so the one read below comes from this run.
  fs::remove(signature);
  // The trusted comment passes through quoted() only for its shell quotes, which keep tabs and
  // spaces intact; it is not used as a path.
  run_or_throw(std::string("minisign -S") + (legacy ? " -l" : "") + " -s " + quoted(secret_key_) +
               " -m " + quoted(file) + " -x " + quoted(signature) +
               (trusted_comment ? " -t " + quoted(fs::path(*trusted_comment)) : std::string()));
  return base64(read_file(signature));
}

UpdateServer::UpdateServer(const TestCertificates& certificates)
    : UpdateServer(certificates.cert_file, certificates.key_file) {}

UpdateServer::UpdateServer(const fs::path& cert_file, const fs::path& key_file)
    : server_(cert_file.c_str(), key_file.c_str()) {
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Route found;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the lookup, so requests answered with 404 are listed too.
      accepts_[request.path].push_back(request.get_header_value("Accept"));
      auto it = routes_.find(request.path);
      if (it == routes_.end()) {
        response.status = 404;
        return;
      }
      // The route is copied so that the lock ends here; a slow or stalled response then does not
      // block route() or other requests.
      found = it->second;
    }
    response.status = found.status;
    if (found.status == 204) return;
    // An empty body is answered at once, even when the route asks for chunks, a stall or a
    // trickle.
    if (found.body.empty()) {
      response.set_content("", found.content_type);
      return;
    }
    // The providers run after this handler has returned, so they share ownership of the body
    // instead of pointing into the local route.
    auto body = std::make_shared<std::string>(std::move(found.body));
    if (found.stall_after || found.trickle) {
      // With 100 bytes and stall_after 40, the client is promised 100, gets 40 in the first call,
      // and the call at offset 40 waits. A trickle alone stalls at the body's end, which the
      // length already closes.
      const size_t stall_at = found.stall_after.value_or(body->size());
      const auto pause = found.trickle.value_or(std::chrono::milliseconds(0));
      response.set_content_provider(
          body->size(), found.content_type,
          [this, body, stall_at, pause](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= stall_at) {
              // Silence until the client hangs up or the server ends.
              while (!stopping_ && sink.is_writable())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
              return false;
            }
            std::this_thread::sleep_for(pause);
            const size_t length = pause.count() > 0 ? 1 : stall_at - offset;
            return sink.write(body->data() + offset, length);
          });
      return;
    }
    // Pieces of 16 KiB so that a download reports progress more than once.
    auto write_piece = [body](size_t offset, httplib::DataSink& sink) {
      // The last piece is shorter: 40000 bytes go out as 16384, 16384 and 7232.
      const size_t length = std::min<size_t>(16 * 1024, body->size() - offset);
      sink.write(body->data() + offset, length);
      return true;
    };
    if (found.chunked) {
      response.set_chunked_content_provider(
          found.content_type, [body, write_piece](size_t offset, httplib::DataSink& sink) {
            // No length was announced, so the provider itself has to signal the end.
            if (offset >= body->size()) {
              sink.done();
              return true;
            }
            return write_piece(offset, sink);
          });
    } else {
      response.set_content_provider(body->size(), found.content_type,
                                    [write_piece](size_t offset, size_t, httplib::DataSink& sink) {
                                      return write_piece(offset, sink);
                                    });
    }
  });
  // Binding happens here and not in the thread, so port_ is set before url() can be called, and a
  // failure throws while there is no thread to join.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test update server could not bind");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

UpdateServer::~UpdateServer() {
  // Set before the join, because a stalled provider loops until it sees this flag or the client
  // leaves, and the listening thread could wait for it.
  stopping_ = true;
  server_.stop();
  thread_.join();
}

void UpdateServer::route(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

std::string UpdateServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> UpdateServer::accept_headers(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Returns a copy; a path that was not requested gives an empty list.
  return accepts_[path];
}

// Used from take_queued() with mutex_ held, so on_message must not use the same client's call() or
// value(): they would lock that mutex again.
class BridgeClient::Sink final : public ipc::PageSink {
 public:
  explicit Sink(BridgeClient& client) : client_(client) {}
  void deliver(const std::string& text) override {
    nlohmann::json message = nlohmann::json::parse(text);
    if (client_.on_message_) client_.on_message_(message);
    client_.received_.push_back(std::move(message));
  }

 private:
  BridgeClient& client_;
};

BridgeClient::BridgeClient(ipc::Registry& registry,
                           std::function<void(const nlohmann::json&)> on_message)
    : registry_(registry), on_message_(std::move(on_message)) {
  registry_.set_waker([this] { take_queued(); });
}

BridgeClient::~BridgeClient() {
  // The waker holds a pointer to this client, so it is removed before the members go.
  registry_.set_waker({});
}

void BridgeClient::take_queued() {
  // Held across the whole drain, so messages taken by different threads do not interleave in
  // received_.
  std::lock_guard lock(mutex_);
  Sink sink(*this);
  registry_.drain(sink);
  arrived_.notify_all();
}

std::vector<nlohmann::json> BridgeClient::call(const std::string& command,
                                               const nlohmann::json& args, ipc::Caller caller) {
  const std::int64_t id = next_id_++;
  // Called without the lock, since the waker may run on this very thread and take_queued() needs
  // the mutex.
  registry_.invoke(caller, nlohmann::json{{"id", id}, {"command", command}, {"args", args}});
  std::vector<nlohmann::json> messages;
  std::unique_lock lock(mutex_);
  // One deadline for the whole call; messages arriving on the way do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // The queue is read before any wait, so a reply that came during invoke() is found. Messages
    // behind the reply stay queued for the next call.
    while (!received_.empty()) {
      messages.push_back(std::move(received_.front()));
      received_.pop_front();
      const nlohmann::json& last = messages.back();
      if (last["kind"] == "reply" && last["id"] == id) return messages;
    }
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout)
      throw std::runtime_error("no reply to " + command + " within 30 s");
  }
}

nlohmann::json BridgeClient::value(const std::string& command, const nlohmann::json& args) {
  std::vector<nlohmann::json> messages = call(command, args);
  const nlohmann::json reply = messages.back();
  messages.pop_back();
  // Kept before the outcome is checked, so a rejected call still leaves its channel messages in
  // events.
  for (auto& message : messages) events.push_back(std::move(message));
  if (reply["ok"] != true) throw BridgeRejection(reply["error"].get<std::string>());
  return reply["value"];
}

}  // namespace qimo::updater::testing
