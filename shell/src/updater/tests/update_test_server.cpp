// An HTTPS update server on loopback for the window tests of the manual update check:
//   qimo_update_test_server <folder>
// Makes a throwaway certificate authority and two minisign key pairs in the folder, then prints
// CA=<file>, PUBKEY=<Base64 of the trusted public key> and BASE=<https origin>, and serves until
// it is ended:
//   /none.json        204, nothing newer
//   /same.json        the running version 1.0.1
//   /bad-signature.json  9.9.9, whose package is signed with another key; the package, were it
//                     ever run, would create <folder>/installer-ran
//   /not-installer.json  9.9.9, whose package is correctly signed but no installer
#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "test_support.h"

using namespace qimo::updater::testing;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qimo_update_test_server <folder>\n";
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    const TestCertificates certificates(dir);
    const MinisignKeys keys(dir / "keys"), other_keys(dir / "other-keys");
    UpdateServer server(certificates);

    const fs::path package = dir / "setup-9.9.9";
    write_file(package, "#!/bin/sh\ntouch '" + (dir / "installer-ran").string() + "'\n");
    server.route("/packages/setup-9.9.9", {200, read_file(package)});
    const auto manifest = [&](const std::string& version, const std::string& signature,
                              const std::string& file = "setup-9.9.9") {
      const nlohmann::json body = {
          {"version", version},
          {"pub_date", "2026-12-15T09:30:00Z"},
          {"platforms",
           {{"windows-x86_64-nsis",
             {{"url", server.url("/packages/" + file)}, {"signature", signature}}}}}};
      return Route{200, body.dump(), "application/json"};
    };
    const fs::path notes = dir / "notes-9.9.9.txt";
    write_file(notes, "release notes, not a program\n");
    server.route("/packages/notes-9.9.9.txt", {200, read_file(notes)});
    server.route("/none.json", {204, ""});
    server.route("/same.json", manifest("1.0.1", keys.sign(package)));
    server.route("/bad-signature.json", manifest("9.9.9", other_keys.sign(package)));
    server.route("/not-installer.json", manifest("9.9.9", keys.sign(notes), "notes-9.9.9.txt"));

    std::cout << "CA=" << certificates.ca_file.string() << "\nPUBKEY=" << keys.public_key_base64()
              << "\nBASE=" << server.url("") << std::endl;
    for (;;) pause();
  } catch (const std::exception& error) {
    std::cerr << "update test server: " << error.what() << std::endl;
    return 1;
  }
}
