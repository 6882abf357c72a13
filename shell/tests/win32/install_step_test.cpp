// The updater's Windows install step run under wine: the private folder and its access list, the
// installer file held against writing and replacing, and the stand-in installer (and stand-in
// msiexec) started through ShellExecuteW with the exact arguments from that folder.
#include "check.h"
// check.h brings windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

#include "updater/errors.h"
#include "updater/windows_install_files.h"
#include "updater/windows_installer_launcher.h"

using namespace qimo::win32_test;
namespace updater = qimo::updater;
namespace files = qimo::updater::windows_install;

namespace {

std::string temp_folder() {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  return narrow(temp);
}

std::string folder_of(const std::string& path) {
  return path.substr(0, path.find_last_of('\\'));
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* file = _wfopen(widen(path).c_str(), L"rb")) {
    std::uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

std::string current_user_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  BYTE buffer[512];
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(token);
  LPWSTR text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::string sid = text ? narrow(text) : "<none>";
  LocalFree(text);
  return sid;
}

// The folder's access list as text.
std::string folder_acl(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "<unreadable>";
  LPWSTR text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::string acl = text ? narrow(text) : "<none>";
  LocalFree(text);
  LocalFree(descriptor);
  return acl;
}

// The access entries of an access list's text, sorted.
std::vector<std::string> acl_entries(const std::string& acl) {
  std::vector<std::string> entries;
  for (size_t open = acl.find('('); open != std::string::npos; open = acl.find('(', open + 1))
    entries.push_back(acl.substr(open, acl.find(')', open) - open + 1));
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool opens(const std::wstring& path, DWORD access, DWORD sharing) {
  HANDLE handle = CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

// The file a prepared installer wrote: `name` in one of the qimo-update-* folders under temp.
std::wstring find_prepared(const std::string& name) {
  const std::wstring temp = widen(temp_folder());
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((temp + L"qimo-update-*").c_str(), &entry);
  std::wstring found;
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring candidate = temp + entry.cFileName + L"\\" + widen(name);
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) found = candidate;
  } while (found.empty() && FindNextFileW(find, &entry));
  FindClose(find);
  return found;
}

// Held: no writer, no rename, no delete, no replacement; readers are welcome.
void check_held(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  CHECK(!opens(path, GENERIC_WRITE, all));
  CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CHECK(!opens(path, DELETE, all));
  CHECK(!DeleteFileW(path.c_str()));
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  const std::wstring other = folder + L"\\other.exe";
  CHECK(!MoveFileExW(path.c_str(), other.c_str(), 0));
  if (FILE* file = _wfopen(other.c_str(), L"wb")) std::fclose(file);
  CHECK(!MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  CHECK(opens(path, GENERIC_READ, FILE_SHARE_READ));
  CHECK_EQ(read_bytes(narrow(path)), bytes);
  DeleteFileW(other.c_str());
}

void holds_file() {
  const std::wstring folder = files::create_private_folder();
  const std::string folder_name = narrow(folder.substr(folder.find_last_of(L'\\') + 1));
  CHECK_EQ(narrow(folder).substr(0, temp_folder().size()), temp_folder());
  CHECK_EQ(folder_name.substr(0, 12), "qimo-update-");
  // Only the current user and the system. Wine keeps the entries but neither their order nor the
  // protection against inherited ones ("D:P"), which only Windows shows.
  CHECK_EQ(acl_entries(folder_acl(folder)),
           acl_entries("D:P(A;OICI;FA;;;" + current_user_sid() + ")(A;OICI;FA;;;SY)"));

  const std::wstring path = folder + L"\\qimo-setup.exe";
  const std::vector<std::uint8_t> bytes = {'M', 'Z', 0, 1, 2, 3};
  {
    files::UniqueHandle lock = files::write_and_lock(path, bytes);
    CHECK(lock.get() != INVALID_HANDLE_VALUE);
    check_held(path, bytes);
    // A second write to the same name fails rather than overwriting.
    bool refused = false;
    try {
      files::write_and_lock(path, {'X'});
    } catch (const updater::UpdaterError& error) {
      refused = std::string(error.what()).rfind("could not create the installer file", 0) == 0;
    }
    CHECK(refused);
  }
  // Released: the same removal now succeeds, so the refusals above came from the hold.
  CHECK(DeleteFileW(path.c_str()));
  ScratchFolder::remove_tree(folder);

  // The launcher's own hold, from the written file until the installer is started.
  const std::string name = "qimo-setup-" + std::to_string(GetCurrentProcessId()) + ".exe";
  std::wstring prepared_path;
  {
    auto prepared = updater::WindowsInstallerLauncher().prepare(
        {updater::PackageKind::Executable, name, bytes}, {});
    prepared_path = find_prepared(name);
    CHECK(!prepared_path.empty());
    if (!prepared_path.empty()) check_held(prepared_path, bytes);
  }
  // Given up without starting: the hold ends with it.
  CHECK(!prepared_path.empty() && DeleteFileW(prepared_path.c_str()));
  if (!prepared_path.empty())
    ScratchFolder::remove_tree(prepared_path.substr(0, prepared_path.find_last_of(L'\\')));
}

// Ends the stand-in named by the record and removes its private folder.
void end_stand_in(const Record& record) {
  const DWORD pid = static_cast<DWORD>(
      std::stoul(value(record, "pid") == "<missing>" ? "0" : value(record, "pid")));
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 10'000);
    CloseHandle(process);
  }
  const std::string module = value(record, "module");
  if (module.find("\\qimo-update-") != std::string::npos)
    ScratchFolder::remove_tree(widen(folder_of(module)));
}

// The private folder of a started installer: a qimo-update-* folder right under the temp folder.
void check_private_folder(const std::string& folder) {
  CHECK_EQ(folder_of(folder) + "\\", temp_folder());
  CHECK_EQ(folder.substr(folder.find_last_of('\\') + 1, 12), "qimo-update-");
}

void runs_installer() {
  ScratchFolder scratch("qimo-installer-record");
  const std::string record_path = scratch.path() + "\\record.txt";
  SetEnvironmentVariableW(L"QIMO_STAND_IN_RECORD", widen(record_path).c_str());
  const std::vector<std::string> shell_arguments = {"--minimized", "C:\\Program Files\\QIMO ERP\\",
                                                    "say \"hi\"",
                                                    "\xD9\x82\xD9\x8A\xD9\x85\xD9\x88"};
  const std::vector<std::uint8_t> bytes = read_bytes(own_folder() + "\\qimo_stand_in.exe");
  CHECK(!bytes.empty());
  try {
    updater::WindowsInstallerLauncher().launch(
        {updater::PackageKind::Executable, "qimo-setup.exe", bytes}, shell_arguments);
  } catch (const updater::UpdaterError& error) {
    report(false, __FILE__, __LINE__, std::string("launch threw: ") + error.what());
  }
  SetEnvironmentVariableW(L"QIMO_STAND_IN_RECORD", nullptr);

  const Record record = wait_for_record(record_path);
  const std::string module = value(record, "module");
  CHECK_EQ(module.substr(module.find_last_of('\\') + 1), "qimo-setup.exe");
  check_private_folder(folder_of(module));
  CHECK_EQ(value(record, "cwd"), folder_of(module));
  // What the shell hands on is its own command line, as the C runtime split it.
  std::vector<std::string> own;
  for (int i = 1; i < __argc; ++i) own.push_back(narrow(__wargv[i]));
  CHECK_EQ(updater::own_arguments(), own);
  std::vector<std::string> expected = {"/P", "/R", "/UPDATE", "/ARGS"};
  expected.insert(expected.end(), shell_arguments.begin(), shell_arguments.end());
  CHECK_EQ(values(record, "arg"), expected);
  CHECK_EQ(read_bytes(module), bytes);
  end_stand_in(record);
}

void runs_msiexec() {
  // The system's msiexec.exe is the one a real update starts.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  CHECK_EQ(files::msiexec_path(), narrow(system) + "\\msiexec.exe");
  CHECK(GetFileAttributesW(widen(files::msiexec_path()).c_str()) != INVALID_FILE_ATTRIBUTES);

  // A stand-in takes its place here and reports the command it was given.
  ScratchFolder scratch("qimo-msiexec-record");
  const std::string record_path = scratch.path() + "\\record.txt";
  SetEnvironmentVariableW(L"QIMO_STAND_IN_RECORD", widen(record_path).c_str());
  const std::vector<std::uint8_t> package = {0xD0, 0xCF, 0x11, 0xE0, 'm', 's', 'i'};
  try {
    updater::WindowsInstallerLauncher(own_folder() + "\\qimo_stand_in.exe")
        .launch({updater::PackageKind::WindowsInstaller, "qimo-setup.msi", package},
                {"--minimized"});
  } catch (const updater::UpdaterError& error) {
    report(false, __FILE__, __LINE__, std::string("launch threw: ") + error.what());
  }
  SetEnvironmentVariableW(L"QIMO_STAND_IN_RECORD", nullptr);

  Record record = wait_for_record(record_path);
  const std::vector<std::string> arguments = values(record, "arg");
  const std::string msi = arguments.size() > 1 ? arguments[1] : std::string();
  CHECK_EQ(arguments, (std::vector<std::string>{"/i", msi, "/passive", "/promptrestart",
                                                "AUTOLAUNCHAPP=True"}));
  CHECK_EQ(msi.substr(msi.find_last_of('\\') + 1), "qimo-setup.msi");
  check_private_folder(folder_of(msi));
  CHECK_EQ(value(record, "cwd"), folder_of(msi));
  CHECK_EQ(read_bytes(msi), package);
  end_stand_in(record);
  ScratchFolder::remove_tree(widen(folder_of(msi)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return run_cases(argc, argv,
                   {{"holds_file", holds_file},
                    {"runs_installer", runs_installer},
                    {"runs_msiexec", runs_msiexec}});
}
