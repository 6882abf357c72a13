/*
 * Finds a newer release, fetches its package, verifies it and hands it to the installer launcher.
 * check() turns the first readable manifest into an Update, which carries its request options
 * along to receive(), the one transfer and verification path behind download() and
 * download_and_install(). Both install routes end in start(), which runs the hook, the installer
 * and the process exit in that order. The operations are const and store nothing between calls, so
 * what a later step needs travels in the Update and the VerifiedPackage.
 */
#include "updater.h"

#include "endpoint.h"
#include "errors.h"
#include "minisign.h"
#include "package.h"

namespace qimo::updater {
namespace {

// A manifest is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxManifestBytes = 4 * 1024 * 1024;

bool is_success(long status) {
  return status >= 200 && status < 300;
}

HttpRequest request_for(std::string url, const CheckOptions& options, const char* accept,
                        std::chrono::milliseconds default_timeout, std::chrono::seconds stall) {
  // A time-out given to the check replaces both defaults: with 30 seconds set, the manifest gets
  // 30 seconds instead of 2 minutes, and the later package transfer 30 seconds instead of an hour.
  HttpRequest request{std::move(url), options.headers, options.timeout.value_or(default_timeout),
                      options.proxy, stall};
  request.headers.emplace_back("Accept", accept);
  return request;
}

// Worded as a transfer that the network could not complete, which is how the page reports it.
[[noreturn]] void refuse_oversized_package(std::uint64_t limit) {
  throw UpdaterError("Download stopped: the update package is larger than the limit of " +
                     std::to_string(limit) + " bytes (network transfer aborted)");
}

}  // namespace

// The client, launcher and exit service are held by reference and must outlive the updater. An
// unreadable running version fails here, so every later comparison has a valid current_.
Updater::Updater(UpdaterConfig config, HttpClient& http, InstallerLauncher& launcher,
                 ProcessExit& exit)
    : config_(std::move(config)), http_(http), launcher_(launcher), exit_(exit) {
  auto current = parse_version(config_.current_version);
  if (!current)
    throw UpdaterError("the running version is not a semantic version: " + config_.current_version);
  current_ = *current;
}

// With the default configuration this gives "windows-x86_64-nsis", then the less specific
// "windows-x86_64". A target in the options replaces both, with no fallback to them.
std::vector<std::string> Updater::package_keys(const CheckOptions& options) const {
  if (options.target) return {*options.target};
  const std::string platform = config_.target + "-" + config_.arch;
  return {platform + "-" + config_.bundle_type, platform};
}

std::optional<Update> Updater::check(const CheckOptions& options) const {
  // Every endpoint is tested before the first request, so one insecure entry fails the whole check
  // even if an earlier endpoint could have answered.
  for (const auto& endpoint : config_.endpoints)
    if (!is_https_url(endpoint)) throw UpdaterError(std::string(kInsecureEndpointMessage));

  const EndpointValues values{config_.current_version, config_.target, config_.arch,
                              config_.bundle_type};
  std::optional<std::string> last_error;
  std::optional<Manifest> manifest;
  for (const auto& endpoint : config_.endpoints) {
    long status = 0;
    std::string body;
    try {
      http_.get(
          request_for(fill_placeholders(endpoint, values), options, "application/json",
                      config_.manifest_timeout, config_.stall_timeout),
          {[&](const HttpResponseHead& head) {
             // The status is kept outside the callback because the choice between stopping,
             // skipping and parsing is made after the transfer.
             status = head.status;
             return is_success(status) && status != 204;
           },
           [&](std::span<const std::uint8_t> piece) {
             // Tested before appending, so the collected body never exceeds 4 MiB.
             if (body.size() + piece.size() > kMaxManifestBytes)
               throw UpdaterError("the updater response is too large to be a release manifest");
             body.append(piece.begin(), piece.end());
           }});
    } catch (const UpdaterError& error) {
      last_error = error.what();
      continue;
    }
    // A 204 is a final answer: the remaining endpoints are not asked. Any other status outside 200
    // to 299 moves on without recording an error, so if every endpoint answers 404 the general
    // message below is thrown.
    if (status == 204) return std::nullopt;
    if (!is_success(status)) continue;
    try {
      manifest = read_manifest(body);
      // The first readable manifest wins, even if its version turns out not to be newer.
      break;
    } catch (const UpdaterError& error) {
      last_error = error.what();
    }
  }
  if (!manifest)
    throw UpdaterError(last_error.value_or("Could not fetch a valid release JSON from the remote"));

  const bool newer = is_newer(manifest->parsed_version, current_);
  // A manifest without a package for this platform is an error even when nothing is newer.
  PackageSource package = select_package(*manifest, package_keys(options));
  if (!newer) return std::nullopt;
  // The values follow the member order of Update. Neighbours such as the two version strings share
  // a type, so swapping them would still compile.
  return Update{
      config_.current_version,  manifest->version,        manifest->pub_date, manifest->notes,
      std::move(manifest->raw), manifest->parsed_version, std::move(package), options};
}

VerifiedPackage Updater::receive(const Update& update,
                                 const std::function<void(const DownloadEvent&)>& on_event) const {
  const std::uint64_t limit = config_.max_package_bytes;
  std::vector<std::uint8_t> bytes;
  http_.get(request_for(update.package.url, update.request_options, "application/octet-stream",
                        config_.package_timeout, config_.stall_timeout),
            {[&](const HttpResponseHead& head) {
               if (!is_success(head.status))
                 throw UpdaterError("Download request failed with status: " +
                                    std::to_string(head.status));
               // The announced size is tested before memory is reserved for it, and Started is
               // sent only for a response that passed.
               if (head.content_length && *head.content_length > limit)
                 refuse_oversized_package(limit);
               if (head.content_length) bytes.reserve(static_cast<size_t>(*head.content_length));
               on_event({DownloadEvent::Kind::Started, head.content_length, 0});
               return true;
             },
             [&](std::span<const std::uint8_t> piece) {
               // Needed even after the header test, since the length may be absent. Subtracting
               // cannot wrap because bytes never outgrows the limit: at 536870900 of 536870912
               // bytes, a piece of 12 fits and one of 13 is refused.
               if (piece.size() > limit - bytes.size()) refuse_oversized_package(limit);
               bytes.insert(bytes.end(), piece.begin(), piece.end());
               on_event({DownloadEvent::Kind::Progress, std::nullopt, piece.size()});
             }});
  // Verification needs the complete package and comes first, because the next two checks read the
  // trusted comment it returns. The bytes are moved away only in the last step.
  const std::string trusted_comment =
      verify_minisign(config_.public_key, update.package.signature, bytes);
  check_signed_file_name(trusted_comment, url_file_name(update.package.url));
  check_signed_version(trusted_comment, update);
  return VerifiedPackage(extract_installer(std::move(bytes), current_host_system()));
}

// A package whose signature binds a version installs only as that version and only over an older
// one, so an old signed package offered under a manifest claiming a newer version is refused. One
// bound to no version relies on the manifest's version being newer, which check() already asks.
void Updater::check_signed_version(const std::string& trusted_comment, const Update& update) const {
  const std::optional<std::string> bound = signed_version(trusted_comment);
  if (!bound) return;
  const std::optional<Version> version = parse_version(*bound);
  // A bound version that cannot be parsed is refused, not treated as unbound. With 1.0.0 signed
  // and 9.9.9 offered, the comparison fails here.
  if (!version ||
      compare_precedence(*version, update.parsed_version) != std::strong_ordering::equal)
    throw UpdaterError("The signature binds version " + *bound + ", not the offered version " +
                       update.version);
  // download() does not call refuse_older(), so this also stops a bound old package there.
  if (!is_newer(*version, current_))
    throw UpdaterError("The signature binds version " + *bound +
                       ", which is not newer than the running version " + config_.current_version);
}

VerifiedPackage Updater::download(const Update& update,
                                  const std::function<void(const DownloadEvent&)>& on_event) const {
  // The page reports an installed update on "Finished": it comes only after everything that can
  // refuse the package (signature, file name, kind).
  VerifiedPackage package = receive(update, on_event);
  on_event({DownloadEvent::Kind::Finished, std::nullopt, 0});
  return package;
}

void Updater::refuse_older(const Update& update) const {
  // Only newer versions are offered; this holds the line should a record be forged on the way.
  if (!is_newer(update.parsed_version, current_))
    throw UpdaterError("refusing to install version " + update.version + " over " +
                       config_.current_version);
}

// Callers prepare the installer beforehand, so a failure to write it leaves the hook unrun. If
// starting throws, the hook has already run but the process does not exit.
void Updater::start(std::unique_ptr<PreparedInstaller> installer) const {
  if (before_installer_starts_) before_installer_starts_();
  installer->start();
  exit_.exit_now(0);
}

void Updater::install(const Update& update, const VerifiedPackage& package) const {
  refuse_older(update);
  start(launcher_.prepare(package.installer(), config_.shell_arguments));
}

void Updater::download_and_install(
    const Update& update, const std::function<void(const DownloadEvent&)>& on_event) const {
  // Asked before the transfer, so an older version costs no download.
  refuse_older(update);
  // Uses receive() because download() would send Finished before the installer is prepared.
  const VerifiedPackage package = receive(update, on_event);
  std::unique_ptr<PreparedInstaller> installer =
      launcher_.prepare(package.installer(), config_.shell_arguments);
  // Must precede start(), which normally ends the process and would leave the page without the
  // event.
  on_event({DownloadEvent::Kind::Finished, std::nullopt, 0});
  start(std::move(installer));
}

}  // namespace qimo::updater
