// Platform-free parts of the updater: versions, endpoint placeholders, manifests, package kinds,
// installer command lines and the bridge's argument handling.
#include <gtest/gtest.h>
#include <zip.h>

#include "endpoint.h"
#include "errors.h"
#include "installer_command.h"
#include "manifest.h"
#include "minisign.h"
#include "package.h"
#include "test_helpers.h"
#include "updater/commands.h"
#include "version.h"

using namespace qimo::updater;

namespace {

// A text that does not parse marks the test failed but lets it go on with a default Version, so
// the remaining rows of a table still run.
Version v(const char* text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Version{});
}

// Bytes above 0x7F keep their value even where char is signed: '\xD0' becomes 0xD0.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The updater's own failures; anything else fails the test.
const auto error_of = &qimo::test_helpers::error_of<UpdaterError>;

}  // namespace

// Semantic version order: the three numbers compare as numbers, so 1.0.10 beats 1.0.9 although it
// sorts lower as text. A pre-release ranks below its own release but above earlier releases, so
// 1.0.2-rc.1 is newer than 1.0.1 and 1.0.1-rc.1 is not. Equal versions are not newer, which keeps
// an up-to-date program from being offered itself.
TEST(Version, PrecedenceTable) {
  struct Case {
    const char* offered;
    const char* current;
    bool newer;
  } cases[] = {
      {"1.0.2", "1.0.1", true},
      {"1.0.1", "1.0.1", false},
      {"1.0.0", "1.0.1", false},
      {"1.0.10", "1.0.9", true},
      {"1.10.0", "1.9.99", true},
      {"2.0.0", "1.99.99", true},
      {"1.0.1-rc.1", "1.0.1", false},
      {"1.0.2-rc.1", "1.0.1", true},
      {"1.0.1", "1.0.1-rc.1", true},
      {"1.0.1-rc.10", "1.0.1-rc.9", true},
      {"1.0.1-rc.1", "1.0.1-1", true},  // alphanumeric > numeric
      {"1.0.1-alpha.1", "1.0.1-alpha", true},
      {"v1.0.2", "1.0.1", true},
      {"1.0.1+build.7", "1.0.1", false},  // build metadata has no precedence
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer(v(c.offered), v(c.current)), c.newer) << c.offered << " vs " << c.current;
}

TEST(Version, RejectsMalformedText) {
  // Covers too few or too many numbers, leading zeros (also in a numeric pre-release part), empty
  // pre-release parts, a capital V, a leading space, and a number of 20 digits, which does not fit
  // in 64 bits.
  for (const char* text : {"", "1", "1.0", "1.0.1.2", "01.0.1", "1.0.x", "1.0.1-", "1.0.1-a..b",
                           "V1.0.1", "1.0.1-01", "99999999999999999999.0.0", " 1.0.1"})
    EXPECT_FALSE(parse_version(text)) << text;
}

TEST(Endpoint, ReplacesEncodedPlaceholdersThenLiteralOnes) {
  const EndpointValues values{"1.0.1", "windows", "x86_64", "nsis"};
  EXPECT_EQ(
      fill_placeholders(
          "https://u.example/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", values),
      "https://u.example/windows/x86_64/1.0.1?k=nsis");
  // %7B%7B and %7D%7D are the URL-encoded braces. Both spellings may stand in one address, and
  // each is filled in.
  EXPECT_EQ(fill_placeholders("https://u.example/%7B%7Btarget%7D%7D-{{arch}}/latest.json", values),
            "https://u.example/windows-x86_64/latest.json");
  EXPECT_EQ(fill_placeholders("https://u.example/desktop/latest.json", values),
            "https://u.example/desktop/latest.json");
  EXPECT_TRUE(is_https_url("https://u.example/latest.json"));
  EXPECT_TRUE(is_https_url("HTTPS://u.example/latest.json"));
  EXPECT_FALSE(is_https_url("http://u.example/latest.json"));
  EXPECT_FALSE(is_https_url("https://"));
  EXPECT_FALSE(is_https_url("file:///etc/latest.json"));
}

TEST(Manifest, ReadsPlatformsAndPicksTheFirstKnownKey) {
  // The order of this list is the preference, the more specific key first.
  const std::vector<std::string> keys{"windows-x86_64-nsis", "windows-x86_64"};
  Manifest both = read_manifest(R"({"version":"1.0.2","notes":"n","pub_date":"2026-12-15T10:00:00Z",
    "platforms":{"windows-x86_64":{"url":"https://a/plain","signature":"s1"},
                 "windows-x86_64-nsis":{"url":"https://a/nsis","signature":"s2"}}})");
  // The manifest lists the plain key first, yet the nsis entry wins, because the search follows
  // keys and not the document.
  EXPECT_EQ(select_package(both, keys).url, "https://a/nsis");
  EXPECT_EQ(both.notes, "n");
  EXPECT_EQ(both.pub_date, "2026-12-15T10:00:00Z");
  EXPECT_EQ(both.raw["platforms"].size(), 2u);

  // Without an nsis entry the search falls through to the second key.
  Manifest plain = read_manifest(
      R"({"version":"1.0.2","platforms":{"windows-x86_64":{"url":"https://a/p","signature":"s"}}})");
  EXPECT_EQ(select_package(plain, keys).url, "https://a/p");
  EXPECT_FALSE(plain.pub_date);

  // A manifest without platforms may carry one url and signature at the top level, which then
  // serves whatever the keys are.
  Manifest top = read_manifest(R"({"version":"1.0.2","url":"https://a/top","signature":"s"})");
  EXPECT_EQ(select_package(top, keys).url, "https://a/top");

  // A platforms table that has none of the keys is an error, reported when a package is selected;
  // reading the manifest itself succeeds.
  Manifest other = read_manifest(
      R"({"version":"1.0.2","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})");
  EXPECT_TRUE(
      error_of([&] { select_package(other, keys); }).starts_with("None of the fallback platforms"));
}

// Each body has one defect, and the error must contain the given fragment. 2026-02-30 has the
// right shape but is no real day, so the date check has to know the calendar. An incomplete
// platform entry is refused on reading, before any package is selected.
TEST(Manifest, ReportsWhatDoesNotRead) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"version":"1.0.2","signature":"s"})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.2","url":"https://a"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.2","url":"u","signature":"s","pub_date":"15/12/2026"})", "RFC 3339"},
      {R"({"version":"1.0.2","url":"u","signature":"s","pub_date":"2026-02-30T10:00:00Z"})",
       "RFC 3339"},
      {R"({"version":"next","url":"u","signature":"s"})", "not a semantic version"},
      {R"({"url":"u","signature":"s"})", "`version`"},
      {R"({"version":"1.0.2","platforms":{"windows-x86_64":{"url":"u"}}})", "`signature`"},
      {R"([1,2])", "not a JSON object"},
      {"<html>", "not a JSON object"},
      {R"({"version":"1.0.2","url":"u","signature":"s","x":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[)"
       R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
       "nested deeper than 64 levels"},
  };
  // When nothing is thrown, error_of gives an empty text, which contains none of the fragments, so
  // a body that is wrongly accepted fails here as well.
  for (const auto& c : cases)
    EXPECT_NE(error_of([&] { read_manifest(c.body); }).find(c.error), std::string::npos) << c.body;
}

// Query and fragment are cut off before the last slash is looked for: in
// "setup-1.0.2.exe?token=a/b#part" the slash inside the token does not count. Escapes are decoded,
// but an invalid one such as %zz stays as written. An address without a path has no name, and the
// slashes after the scheme do not supply one.
TEST(Endpoint, FileNameOfAPackageUrl) {
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://u.example/desktop/setup-1.0.2.exe", "setup-1.0.2.exe"},
      {"https://u.example/desktop/setup-1.0.2.exe?token=a/b#part", "setup-1.0.2.exe"},
      {"https://u.example/desktop/QIMO%20ERP%20Setup.exe", "QIMO ERP Setup.exe"},
      {"https://u.example/desktop/bad%zzname", "bad%zzname"},
      {"https://u.example/desktop/", ""},
      {"https://u.example", ""},
      {"https://u.example?x=/a", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url_file_name(c.url), c.name) << c.url;
}

TEST(Minisign, FileNamedByTheTrustedComment) {
  // Fields are separated by tabs, so a file name may contain spaces.
  EXPECT_EQ(signed_file_name("timestamp:1797371585\tfile:setup-1.0.2.exe\thashed"),
            "setup-1.0.2.exe");
  EXPECT_EQ(signed_file_name("timestamp:1797371585\tfile:QIMO ERP Setup.exe"),
            "QIMO ERP Setup.exe");
  EXPECT_EQ(signed_file_name("file:a"), "a");
  EXPECT_FALSE(signed_file_name("QIMO ERP release 1.0.2"));
  // "file:" counts only at the start of a field; here it sits inside the single field "timestamp:1
  // notfile:a".
  EXPECT_FALSE(signed_file_name("timestamp:1 notfile:a"));
  EXPECT_FALSE(signed_file_name(""));

  EXPECT_EQ(error_of([] { check_signed_file_name("timestamp:1\tfile:a.exe\thashed", "a.exe"); }),
            "");
  // A comment that names no file passes, since there is no name to compare.
  EXPECT_EQ(error_of([] { check_signed_file_name("release notes only", "a.exe"); }), "");
  // A signature made for setup-1.0.1.exe must not be accepted for a package called
  // setup-1.0.2.exe.
  const std::string refused = error_of([] {
    check_signed_file_name("timestamp:1\tfile:setup-1.0.1.exe\thashed", "setup-1.0.2.exe");
  });
  EXPECT_NE(refused.find("signature"), std::string::npos) << refused;
}

TEST(Manifest, Rfc3339Forms) {
  // Lower-case t and z, a space as separator, fractions of a second and second 60 (a leap second)
  // are accepted. 29 February passes for 2024, a leap year.
  for (const char* ok : {"2026-12-15T10:00:00Z", "2026-12-15t10:00:00.123z",
                         "2024-02-29T23:59:60+02:00", "2026-12-15 10:00:00-05:30"})
    EXPECT_TRUE(is_rfc3339(ok)) << ok;
  // Refused are a missing time or offset, 29 February in 2025, month 13, hour 24, a dot without
  // digits, and an offset without its colon.
  for (const char* bad :
       {"2026-12-15", "2026-12-15T10:00:00", "2025-02-29T10:00:00Z", "2026-13-01T00:00:00Z",
        "2026-12-15T24:00:00Z", "2026-12-15T10:00:00.Z", "2026-12-15T10:00:00+0200"})
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
}

namespace {

// Builds a zip archive in memory from name and content pairs and returns its bytes, so the tests
// need no archive files.
std::vector<std::uint8_t> zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close() releases the archive's reference to the buffer; this extra one keeps the finished
  // bytes readable afterwards and is given back by zip_source_free() at the end.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : entries) {
    // The final 0 means libzip neither copies nor frees the content. It is read in zip_close(), so
    // entries has to stay alive until then; the loop therefore binds by reference.
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), data, ZIP_FL_OVERWRITE);
  }
  zip_close(archive);
  zip_source_open(buffer);
  // The position at the end of the buffer is the archive's size, which sets the length of out
  // before reading restarts at 0.
  zip_source_seek(buffer, 0, SEEK_END);
  std::vector<std::uint8_t> out(static_cast<size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

}  // namespace

TEST(Package, KindFromBytes) {
  // The literals are split because a hex escape takes in every hex digit that follows: the E of
  // ELF would join \x7f, and the d and b of "db" would join \xE1.
  const std::string pe = "MZ\x90\x00rest",
                    msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "db",
                    elf =
                        "\x7f"
                        "ELFbinary",
                    script = "#!/bin/sh\nexit 0\n";
  // The kind depends on the host as well as the bytes: a PE file is an installer only on Windows,
  // ELF files and scripts only on Posix, while an MSI is recognised on both.
  struct Case {
    std::string bytes;
    HostSystem host;
    std::optional<PackageKind> kind;
  } cases[] = {
      {pe, HostSystem::Windows, PackageKind::Executable},
      {msi, HostSystem::Windows, PackageKind::WindowsInstaller},
      {elf, HostSystem::Windows, std::nullopt},
      {script, HostSystem::Windows, std::nullopt},
      {pe, HostSystem::Posix, std::nullopt},
      {msi, HostSystem::Posix, PackageKind::WindowsInstaller},
      {elf, HostSystem::Posix, PackageKind::Executable},
      {script, HostSystem::Posix, PackageKind::Executable},
      {"plain text", HostSystem::Windows, std::nullopt},
      {"", HostSystem::Posix, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detect_installer_kind(bytes_of(c.bytes), c.host), c.kind) << c.bytes;
}

TEST(Package, UnpacksTheInstallerFromAZip) {
  const std::string setup = "MZ installer body";
  // The installer is found by its content behind an unrelated entry, and it gets a fixed name
  // instead of the one in the archive.
  auto installer = extract_installer(
      zip_of({{"docs/readme.txt", "read me"}, {"qimo_1.0.2_x64-setup.exe", setup}}),
      HostSystem::Windows);
  EXPECT_EQ(installer.kind, PackageKind::Executable);
  EXPECT_EQ(installer.file_name, "qimo-erp-update-setup.exe");
  EXPECT_EQ(installer.bytes, bytes_of(setup));

  // An installer that is not zipped is taken as it is.
  auto msi = extract_installer(bytes_of(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)),
                               HostSystem::Windows);
  EXPECT_EQ(msi.file_name, "qimo-erp-update.msi");

  // Three ways to fail: a readable archive without an installer, a zip signature followed by
  // garbage, and bytes of no known kind.
  EXPECT_NE(error_of([&] {
              extract_installer(zip_of({{"readme.txt", "no installer"}}), HostSystem::Windows);
            }),
            "");
  EXPECT_NE(
      error_of([&] { extract_installer(bytes_of("PK\x03\x04 broken"), HostSystem::Windows); }), "");
  EXPECT_NE(error_of([&] { extract_installer(bytes_of("just bytes"), HostSystem::Posix); }), "");
}

TEST(InstallerCommand, ArgumentLists) {
  auto nsis = installer_command(PackageKind::Executable, "C:\\T\\setup.exe", {"--a", "b c"},
                                "C:\\W\\msiexec.exe");
  EXPECT_EQ(nsis.program, "C:\\T\\setup.exe");
  // The program's own arguments follow /ARGS as separate elements, so "b c" stays one argument.
  EXPECT_EQ(nsis.arguments,
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--a", "b c"}));
  // /ARGS is present even when nothing follows it.
  EXPECT_EQ(installer_command(PackageKind::Executable, "s.exe", {}, "m").arguments,
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));

  // For an MSI the program is msiexec, the package path becomes an argument, and the caller's
  // arguments are left out.
  auto msi = installer_command(PackageKind::WindowsInstaller, "C:\\T\\u.msi", {"--ignored"},
                               "C:\\W\\msiexec.exe");
  EXPECT_EQ(msi.program, "C:\\W\\msiexec.exe");
  EXPECT_EQ(msi.arguments, (std::vector<std::string>{"/i", "C:\\T\\u.msi", "/passive",
                                                     "/promptrestart", "AUTOLAUNCHAPP=True"}));

  EXPECT_EQ(join_windows_arguments(msi.arguments),
            "/i C:\\T\\u.msi /passive /promptrestart AUTOLAUNCHAPP=True");
  EXPECT_EQ(
      join_windows_arguments({"/i", "C:\\Users\\A B\\u.msi", "", "say \"hi\"", "dir\\", "a b\\"}),
      R"(/i "C:\Users\A B\u.msi" "" "say \"hi\"" dir\ "a b\\")");
}

TEST(Commands, ProgressMessagesAndArguments) {
  // JSON object keys are written in sorted order, so "data" precedes "event" in the expected text.
  EXPECT_EQ(progress_message({DownloadEvent::Kind::Started, 42, 0}).dump(),
            R"({"data":{"contentLength":42},"event":"Started"})");
  // An unknown length leaves contentLength out; it is not sent as null or 0.
  EXPECT_EQ(progress_message({DownloadEvent::Kind::Started, std::nullopt, 0}).dump(),
            R"({"data":{},"event":"Started"})");
  EXPECT_EQ(progress_message({DownloadEvent::Kind::Progress, std::nullopt, 7}).dump(),
            R"({"data":{"chunkLength":7},"event":"Progress"})");
  EXPECT_EQ(progress_message({DownloadEvent::Kind::Finished, std::nullopt, 0}).dump(),
            R"({"event":"Finished"})");

  // The timeout is read as milliseconds.
  auto options = check_options_from({{"headers", {{"X-Channel", "beta"}}},
                                     {"timeout", 5000},
                                     {"proxy", "http://127.0.0.1:1"},
                                     {"target", "k"},
                                     {"allowDowngrades", true}});
  EXPECT_EQ(options.headers,
            (std::vector<std::pair<std::string, std::string>>{{"X-Channel", "beta"}}));
  EXPECT_EQ(options.timeout, std::chrono::milliseconds(5000));
  EXPECT_EQ(options.proxy, "http://127.0.0.1:1");
  EXPECT_EQ(options.target, "k");
  // A JSON null stands for no options at all, and the timeout then stays unset.
  EXPECT_FALSE(check_options_from(nullptr).timeout);
  // Header values must be strings; the number 1 is refused, not converted.
  EXPECT_NE(error_of([] { check_options_from({{"headers", {{"X", 1}}}}); }), "");
}
