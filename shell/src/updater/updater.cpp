#include "updater.hpp"

#include "endpoint.hpp"
#include "errors.hpp"
#include "minisign.hpp"
#include "package.hpp"

namespace qimo::updater {
namespace {

// A manifest is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxManifestBytes = 4 * 1024 * 1024;

bool isSuccess(long status) {
  return status >= 200 && status < 300;
}

HttpRequest requestFor(std::string url, const CheckOptions& options, const char* accept,
                       std::chrono::milliseconds defaultTimeout, std::chrono::seconds stall) {
  HttpRequest request{std::move(url), options.headers, options.timeout.value_or(defaultTimeout),
                      options.proxy, stall};
  request.headers.emplace_back("Accept", accept);
  return request;
}

// Worded as a transfer that the network could not complete, which is how the page reports it.
[[noreturn]] void refuseOversizedPackage(std::uint64_t limit) {
  throw UpdaterError("Download stopped: the update package is larger than the limit of " +
                     std::to_string(limit) + " bytes (network transfer aborted)");
}

}  // namespace

Updater::Updater(UpdaterConfig config, HttpClient& http, InstallerLauncher& launcher,
                 ProcessExit& exit)
    : config_(std::move(config)), http_(http), launcher_(launcher), exit_(exit) {
  auto current = parseVersion(config_.currentVersion);
  if (!current)
    throw UpdaterError("the running version is not a semantic version: " + config_.currentVersion);
  current_ = *current;
}

std::vector<std::string> Updater::packageKeys(const CheckOptions& options) const {
  if (options.target) return {*options.target};
  const std::string platform = config_.target + "-" + config_.arch;
  return {platform + "-" + config_.bundleType, platform};
}

std::optional<Update> Updater::check(const CheckOptions& options) const {
  for (const auto& endpoint : config_.endpoints)
    if (!isHttpsUrl(endpoint)) throw UpdaterError(std::string(kInsecureEndpointMessage));

  const EndpointValues values{config_.currentVersion, config_.target, config_.arch,
                              config_.bundleType};
  std::optional<std::string> lastError;
  std::optional<Manifest> manifest;
  for (const auto& endpoint : config_.endpoints) {
    long status = 0;
    std::string body;
    try {
      http_.get(
          requestFor(fillPlaceholders(endpoint, values), options, "application/json",
                     config_.manifestTimeout, config_.stallTimeout),
          {[&](const HttpResponseHead& head) {
             status = head.status;
             return isSuccess(status) && status != 204;
           },
           [&](std::span<const std::uint8_t> piece) {
             if (body.size() + piece.size() > kMaxManifestBytes)
               throw UpdaterError("the updater response is too large to be a release manifest");
             body.append(piece.begin(), piece.end());
           }});
    } catch (const UpdaterError& error) {
      lastError = error.what();
      continue;
    }
    if (status == 204) return std::nullopt;
    if (!isSuccess(status)) continue;
    try {
      manifest = readManifest(body);
      break;
    } catch (const UpdaterError& error) {
      lastError = error.what();
    }
  }
  if (!manifest)
    throw UpdaterError(lastError.value_or("Could not fetch a valid release JSON from the remote"));

  const bool newer = isNewer(manifest->parsedVersion, current_);
  // A manifest without a package for this platform is an error even when nothing is newer.
  PackageSource package = selectPackage(*manifest, packageKeys(options));
  if (!newer) return std::nullopt;
  return Update{
      config_.currentVersion,   manifest->version,       manifest->pubDate,  manifest->notes,
      std::move(manifest->raw), manifest->parsedVersion, std::move(package), options};
}

VerifiedPackage Updater::receive(const Update& update,
                                 const std::function<void(const DownloadEvent&)>& onEvent) const {
  const std::uint64_t limit = config_.maxPackageBytes;
  std::vector<std::uint8_t> bytes;
  http_.get(requestFor(update.package.url, update.requestOptions, "application/octet-stream",
                       config_.packageTimeout, config_.stallTimeout),
            {[&](const HttpResponseHead& head) {
               if (!isSuccess(head.status))
                 throw UpdaterError("Download request failed with status: " +
                                    std::to_string(head.status));
               if (head.contentLength && *head.contentLength > limit) refuseOversizedPackage(limit);
               if (head.contentLength) bytes.reserve(static_cast<size_t>(*head.contentLength));
               onEvent({DownloadEvent::Kind::Started, head.contentLength, 0});
               return true;
             },
             [&](std::span<const std::uint8_t> piece) {
               if (piece.size() > limit - bytes.size()) refuseOversizedPackage(limit);
               bytes.insert(bytes.end(), piece.begin(), piece.end());
               onEvent({DownloadEvent::Kind::Progress, std::nullopt, piece.size()});
             }});
  const std::string trustedComment =
      verifyMinisign(config_.publicKey, update.package.signature, bytes);
  checkSignedFileName(trustedComment, urlFileName(update.package.url));
  return VerifiedPackage(extractInstaller(std::move(bytes), currentHostSystem()));
}

VerifiedPackage Updater::download(const Update& update,
                                  const std::function<void(const DownloadEvent&)>& onEvent) const {
  // The page reports an installed update on "Finished": it comes only after everything that can
  // refuse the package (signature, file name, kind).
  VerifiedPackage package = receive(update, onEvent);
  onEvent({DownloadEvent::Kind::Finished, std::nullopt, 0});
  return package;
}

void Updater::refuseOlder(const Update& update) const {
  // Only newer versions are offered; this holds the line should a record be forged on the way.
  if (!isNewer(update.parsedVersion, current_))
    throw UpdaterError("refusing to install version " + update.version + " over " +
                       config_.currentVersion);
}

void Updater::start(std::unique_ptr<PreparedInstaller> installer) const {
  if (beforeInstallerStarts_) beforeInstallerStarts_();
  installer->start();
  exit_.exitNow(0);
}

void Updater::install(const Update& update, const VerifiedPackage& package) const {
  refuseOlder(update);
  start(launcher_.prepare(package.installer(), config_.shellArguments));
}

void Updater::downloadAndInstall(const Update& update,
                                 const std::function<void(const DownloadEvent&)>& onEvent) const {
  refuseOlder(update);
  const VerifiedPackage package = receive(update, onEvent);
  std::unique_ptr<PreparedInstaller> installer =
      launcher_.prepare(package.installer(), config_.shellArguments);
  onEvent({DownloadEvent::Kind::Finished, std::nullopt, 0});
  start(std::move(installer));
}

}  // namespace qimo::updater
