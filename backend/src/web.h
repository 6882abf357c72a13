// HTTP plumbing around the endpoints: CORS for the shell's origins, JSON
// answers for unknown paths and oversized bodies, and the web client's files.
#pragma once

#include <httplib.h>

#include "settings.h"

namespace qimo {

// settings.port must be the port actually listened on: requests are screened
// against the service's own address.
void configure_http(httplib::Server& server, const Settings& settings);

// Serves the built web client, with index.html for every path that is not a
// file, so the single-page client's own paths load too. Register last.
void serve_web_client(httplib::Server& server, const std::string& dist_dir);

}  // namespace qimo
