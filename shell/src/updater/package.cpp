/*
 * Turns the bytes of an update package into an Installer with its kind and a fixed file name. The
 * leading bytes decide what the package is: an installer is taken as it stands, and a ZIP archive
 * is searched for its first entry that is one. Names inside an archive never become the
 * installer's file name. The package signature is not checked here, so that has to happen before.
 */
#include "package.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "errors.h"

namespace qimo::updater {
namespace {

// The length is compared first, so input shorter than the mark, or empty, is simply no match.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

constexpr std::string_view kZipMagic{"PK\x03\x04", 4};
constexpr std::string_view kCompoundFileMagic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

bool is_zip(std::span<const std::uint8_t> bytes) {
  return starts_with(bytes, kZipMagic);
}

std::string file_name_for(PackageKind kind, HostSystem host) {
  if (kind == PackageKind::WindowsInstaller) return "qimo-erp-update.msi";
  return host == HostSystem::Windows ? "qimo-erp-update-setup.exe" : "qimo-erp-update-setup";
}

// Discarding closes the archive without writing anything back. It also frees the source the
// archive has taken over.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Nothing is returned both for an archive that does not open and for one without an installer; the
// caller reports them alike.
std::optional<Installer> installer_from_zip(std::span<const std::uint8_t> package,
                                            HostSystem host) {
  zip_error_t error;
  zip_error_init(&error);
  // The source does not own the buffer; the archive owns the source once opened.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (!source) return std::nullopt;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    // A failed open leaves the source with the caller; after a successful one this would free it
    // twice.
    zip_source_free(source);
    return std::nullopt;
  }
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t stat;
    // The size is needed for the buffer below, so an entry without a known size is skipped.
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) continue;
    const char* name = zip_get_name(archive.get(), i, 0);
    if (!name || std::string_view(name).ends_with('/')) continue;
    // Declared inside the loop, so the entry is closed before the archive is discarded, also when
    // the read throws.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), i, 0));
    if (!file) continue;
    std::vector<std::uint8_t> bytes(stat.size);
    // A short or failed read ends the search with an error, even if a later entry could be an
    // installer.
    if (zip_fread(file.get(), bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
      throw UpdaterError("the update package's archive entry could not be read: " +
                         std::string(name));
    if (auto kind = detect_installer_kind(bytes, host))
      return Installer{*kind, file_name_for(*kind, host), std::move(bytes)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PackageKind> detect_installer_kind(std::span<const std::uint8_t> bytes,
                                                 HostSystem host) {
  if (starts_with(bytes, kCompoundFileMagic)) return PackageKind::WindowsInstaller;
  if (host == HostSystem::Windows && starts_with(bytes, "MZ")) return PackageKind::Executable;
  // The literal is split because the hex escape would otherwise take the E as another digit.
  if (host == HostSystem::Posix && (starts_with(bytes,
                                                "\x7f"
                                                "ELF") ||
                                    starts_with(bytes, "#!")))
    return PackageKind::Executable;
  return std::nullopt;
}

Installer extract_installer(std::span<const std::uint8_t> package, HostSystem host) {
  if (auto kind = detect_installer_kind(package, host))
    return Installer{*kind, file_name_for(*kind, host), {package.begin(), package.end()}};
  if (is_zip(package)) {
    if (auto installer = installer_from_zip(package, host)) return std::move(*installer);
    throw UpdaterError("the update package's archive holds no installer");
  }
  throw UpdaterError("the update package is neither an installer nor an archive holding one");
}

// The kind is settled before the bytes are moved, so a package that is not itself an installer is
// still intact for the archive search. The explicit span selects the other overload.
Installer extract_installer(std::vector<std::uint8_t>&& package, HostSystem host) {
  if (auto kind = detect_installer_kind(package, host))
    return Installer{*kind, file_name_for(*kind, host), std::move(package)};
  return extract_installer(std::span<const std::uint8_t>(package), host);
}

}  // namespace qimo::updater
