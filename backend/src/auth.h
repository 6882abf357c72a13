// Passwords (libsodium crypto_pwhash), bearer tokens (random, stored only as
// a hash) and the login endpoint.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "api.h"

namespace qimo {

std::string hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);

// Sessions unused for longer than this end (set once at start; 12 hours unless set).
void set_session_idle_limit(std::chrono::milliseconds limit);

// A new session for the user; answers the token the client will carry.
std::string open_session(Db& db, const std::string& user_id);
// The active user holding the token, if any.
std::optional<SignedIn> authenticate(Db& db, const std::string& token);
// Ends the session holding the token.
void close_session(Db& db, const std::string& token);
// Ends every session of the user except the one holding keep_token.
void close_sessions(Db& db, const std::string& user_id, const std::string& keep_token = {});

// A password rule shared by account creation and password changes.
void check_new_password(const std::string& password);

void register_auth(Api& api);

}  // namespace qimo
