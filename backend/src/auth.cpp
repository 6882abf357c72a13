#include "auth.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "clock.h"
#include "users.h"

namespace qimo {

namespace {

std::string to_hex(const unsigned char* bytes, size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

std::string token_hash(const std::string& token) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return to_hex(digest, sizeof digest);
}

// Failed logins per name, keyed on the name as the lookup sees it (case and
// surrounding blanks do not matter). Tries for one name are checked one at a
// time, in the order they came; a wrong password keeps the name's turn for a
// pause that doubles with each failure in a row (0.25 s, 0.5 s, 1 s, 2 s, then
// 4 s at most) before it is answered. A right password is answered at once,
// so a sender of wrong passwords keeps the right one waiting for at most one
// pause, while guessing one name stays at about fifteen tries a minute. A few
// tries may wait for one name and a few dozen in all; more are refused at once
// (429), so waiting logins never hold many of the service's workers.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { kRight, kWrong, kBusy };

  template <class Check>
  Outcome attempt(const std::string& key, Check check) {
    std::unique_lock lock(mutex_);
    auto now = Clock::now();
    forget_old(now);
    std::shared_ptr<Entry>& slot = entries_[key];
    if (!slot) slot = std::make_shared<Entry>();
    std::shared_ptr<Entry> entry = slot;
    if (waiting_ >= kMaxWaiting || entry->waiting >= kMaxWaitingPerName) return Outcome::kBusy;
    if (now - entry->last_failure > kForgetAfter) entry->failures = 0;
    Turn turn(*this, *entry, lock);
    lock.unlock();
    bool right = check();
    lock.lock();
    if (right) {
      entry->failures = 0;
      return Outcome::kRight;
    }
    ++entry->failures;
    entry->last_failure = Clock::now();
    auto pause = pause_after(entry->failures);
    lock.unlock();
    std::this_thread::sleep_for(pause);
    lock.lock();
    return Outcome::kWrong;
  }

  static Clock::duration pause_after(size_t failures) {
    auto pause = kFirstPause * (1LL << std::min<size_t>(failures - 1, 8));
    return std::min<Clock::duration>(pause, kLongestPause);
  }

 private:
  static constexpr auto kFirstPause = std::chrono::milliseconds(250);
  static constexpr auto kLongestPause = std::chrono::seconds(4);
  static constexpr auto kForgetAfter = std::chrono::minutes(15);
  static constexpr size_t kMaxWaitingPerName = 4;
  static constexpr size_t kMaxWaiting = 24;

  struct Entry {
    size_t failures = 0;
    Clock::time_point last_failure{};
    size_t waiting = 0;
    std::uint64_t next_ticket = 0, serving = 0;
  };

  // A try's place in its name's line: waits for its turn and, whatever
  // happens after, hands the turn on.
  class Turn {
   public:
    Turn(LoginThrottle& owner, Entry& entry, std::unique_lock<std::mutex>& lock)
        : owner_(owner), entry_(entry), lock_(lock) {
      ++entry_.waiting;
      ++owner_.waiting_;
      std::uint64_t ticket = entry_.next_ticket++;
      owner_.turns_.wait(lock_, [&] { return entry_.serving == ticket; });
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
      if (!lock_.owns_lock()) lock_.lock();
      ++entry_.serving;
      --entry_.waiting;
      --owner_.waiting_;
      owner_.turns_.notify_all();
    }

   private:
    LoginThrottle& owner_;
    Entry& entry_;
    std::unique_lock<std::mutex>& lock_;
  };

  // Names with no try waiting and no failure for a while are dropped, so a
  // flood of made-up names cannot grow the table.
  void forget_old(Clock::time_point now) {
    if (entries_.size() < 1024) return;
    std::erase_if(entries_, [now](const auto& item) {
      const Entry& entry = *item.second;
      return entry.waiting == 0 && now - entry.last_failure > kLongestPause;
    });
  }

  std::mutex mutex_;
  std::condition_variable turns_;
  std::map<std::string, std::shared_ptr<Entry>> entries_;
  size_t waiting_ = 0;
};

LoginThrottle& login_throttle() {
  static LoginThrottle throttle;
  return throttle;
}

// The name as the lookup compares it: without surrounding blanks, in lower case.
std::string trimmed_name(const std::string& name) {
  auto begin = name.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return name.substr(begin, name.find_last_not_of(" \t\r\n") - begin + 1);
}

std::string throttle_key(const std::string& trimmed) {
  std::string key = trimmed;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

// Each password check takes tens of megabytes; a flood of logins waits here
// for a slot instead of filling the memory.
std::counting_semaphore<64>& hash_slots() {
  static std::counting_semaphore<64> slots(
      std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 2, 8));
  return slots;
}

// Checked against when the username is unknown, so an unknown name costs as
// much as a wrong password and does not show which names exist.
const std::string& dummy_hash() {
  static const std::string hash = [] {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    return hash_password(to_hex(bytes, sizeof bytes));
  }();
  return hash;
}

bool check_password(const std::optional<std::string>& hash, const std::string& password) {
  hash_slots().acquire();
  struct Release {
    ~Release() { hash_slots().release(); }
  } release;
  bool matches = verify_password(hash ? *hash : dummy_hash(), password);
  return hash && matches;
}

std::atomic<std::int64_t> session_idle_ms{12LL * 3600 * 1000};

// Sessions last used before this time have ended.
std::string idle_cutoff() {
  return iso_utc(std::chrono::system_clock::now() -
                 std::chrono::milliseconds(session_idle_ms.load()));
}

}  // namespace

std::string hash_password(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return out;
}

bool verify_password(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void set_session_idle_limit(std::chrono::milliseconds limit) {
  session_idle_ms.store(limit.count());
}

std::string open_session(Db& db, const std::string& user_id) {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  std::string token = to_hex(bytes, sizeof bytes);
  std::string now = now_iso();
  db.run("DELETE FROM sessions WHERE last_used_at < ?", idle_cutoff());
  db.run("INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) VALUES (?, ?, ?, ?)",
         token_hash(token), user_id, now, now);
  return token;
}

std::optional<SignedIn> authenticate(Db& db, const std::string& token) {
  if (token.size() > 256) return std::nullopt;
  std::string hash = token_hash(token);
  SignedIn user;
  std::string last_used;
  {
    auto stmt = db.query(
        "SELECT u.id, u.username, u.full_name, s.last_used_at FROM sessions s "
        "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND u.is_active = 1",
        hash);
    if (!stmt.step()) return std::nullopt;
    user = SignedIn{stmt.text(0), stmt.text(1), stmt.text(2), {}};
    last_used = stmt.text(3);
  }
  if (last_used < idle_cutoff()) {
    db.run("DELETE FROM sessions WHERE token_hash = ?", hash);
    return std::nullopt;
  }
  // The time of use is written at most once a minute (or a tenth of the idle
  // time), not on every request.
  auto step = std::min<std::int64_t>(60'000, session_idle_ms.load() / 10);
  if (last_used < iso_utc(std::chrono::system_clock::now() - std::chrono::milliseconds(step))) {
    db.run("UPDATE sessions SET last_used_at = ? WHERE token_hash = ?", now_iso(), hash);
  }
  user.roles = user_roles(db, user.id);
  return user;
}

void close_session(Db& db, const std::string& token) {
  db.run("DELETE FROM sessions WHERE token_hash = ?", token_hash(token));
}

void close_sessions(Db& db, const std::string& user_id, const std::string& keep_token) {
  db.run("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?", user_id,
         keep_token.empty() ? std::string() : token_hash(keep_token));
}

void check_new_password(const std::string& password) {
  if (password.size() < 6) refuse(400, "كلمة المرور يجب ألا تقل عن 6 أحرف");
  if (password.size() > 256) refuse(400, "كلمة المرور أطول من المسموح");
}

void register_auth(Api& api) {
  api.post("/api/v1/auth/login", access::kPublic, [](Call& call) {
    const json& body = call.body();
    auto text_of = [&body](const char* key) {
      auto it = body.find(key);
      return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string username = trimmed_name(text_of("username"));
    std::string password = text_of("password");
    if (username.empty() || password.empty()) refuse(400, "يرجى إدخال اسم المستخدم وكلمة المرور");
    const char* wrong = "اسم المستخدم أو كلمة المرور غير صحيحة.";
    if (username.size() > 200 || password.size() > 256) refuse(401, wrong);

    Db& db = call.db();
    std::string id;
    bool active = false;
    // The login is public, so no transaction is open here: the slow hash and
    // the pause after a wrong password hold up no other request.
    auto outcome = login_throttle().attempt(throttle_key(username), [&] {
      std::optional<std::string> hash;
      {
        auto stmt = db.query(
            "SELECT id, password_hash, is_active FROM users WHERE lower(username) = lower(?)",
            username);
        if (stmt.step()) {
          id = stmt.text(0);
          hash = stmt.text(1);
          active = stmt.i64(2) == 1;
        }
      }
      return check_password(hash, password);
    });
    if (outcome == LoginThrottle::Outcome::kBusy) {
      refuse(429, "محاولات دخول كثيرة لهذا المستخدم الآن، يرجى الانتظار ثوانيَ ثم المحاولة من جديد");
    }
    if (outcome == LoginThrottle::Outcome::kWrong) refuse(401, wrong);
    if (!active) refuse(403, "هذا الحساب معطل، يرجى التواصل مع مدير النظام");

    Transaction tx(db);
    std::string token = open_session(db, id);
    tx.commit();
    return Reply{200, {{"token", token}, {"user", user_json(db, id)}}};
  });

  // Ends the session of the token presented; the client forgets it either way.
  api.post("/api/v1/auth/logout", access::kSignedIn, [](Call& call) {
    close_session(call.db(), call.bearer_token());
    return Reply{200, {{"loggedOut", true}}};
  });
}

}  // namespace qimo
