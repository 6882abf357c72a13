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

HttpRequest requestFor(std::string url, const CheckOptions& options, const char* accept) {
  HttpRequest request{std::move(url), options.headers, options.timeout, options.proxy};
  request.headers.emplace_back("Accept", accept);
  return request;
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
          requestFor(fillPlaceholders(endpoint, values), options, "application/json"),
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

VerifiedPackage Updater::download(const Update& update,
                                  const std::function<void(const DownloadEvent&)>& onEvent) const {
  std::vector<std::uint8_t> bytes;
  http_.get(requestFor(update.package.url, update.requestOptions, "application/octet-stream"),
            {[&](const HttpResponseHead& head) {
               if (!isSuccess(head.status))
                 throw UpdaterError("Download request failed with status: " +
                                    std::to_string(head.status));
               if (head.contentLength) bytes.reserve(static_cast<size_t>(*head.contentLength));
               onEvent({DownloadEvent::Kind::Started, head.contentLength, 0});
               return true;
             },
             [&](std::span<const std::uint8_t> piece) {
               bytes.insert(bytes.end(), piece.begin(), piece.end());
               onEvent({DownloadEvent::Kind::Progress, std::nullopt, piece.size()});
             }});
  // Verify before announcing the end of the download: the page reports an installed update on
  // "Finished", so a package that fails its signature must never reach that message.
  verifyMinisign(config_.publicKey, update.package.signature, bytes);
  onEvent({DownloadEvent::Kind::Finished, std::nullopt, 0});
  return VerifiedPackage(std::move(bytes));
}

void Updater::install(const Update& update, const VerifiedPackage& package) const {
  // Only newer versions are offered; this holds the line should a record be forged on the way.
  if (!isNewer(update.parsedVersion, current_))
    throw UpdaterError("refusing to install version " + update.version + " over " +
                       config_.currentVersion);
  const Installer installer = extractInstaller(package.bytes(), currentHostSystem());
  launcher_.launch(installer, config_.shellArguments);
  exit_.exitNow(0);
}

}  // namespace qimo::updater
