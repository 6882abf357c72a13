#include "installer_command.hpp"

namespace qimo::updater {

InstallerCommand installerCommand(PackageKind kind, const std::string& installerPath,
                                  const std::vector<std::string>& shellArguments,
                                  const std::string& msiexecPath) {
  if (kind == PackageKind::WindowsInstaller)
    return {msiexecPath, {"/i", installerPath, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True"}};
  InstallerCommand command{installerPath, {"/P", "/R", "/UPDATE", "/ARGS"}};
  command.arguments.insert(command.arguments.end(), shellArguments.begin(), shellArguments.end());
  return command;
}

std::string quoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(argument);
  // Backslashes are literal except before a quote, where each one needs an escaping partner.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string joinWindowsArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line.push_back(' ');
    line += quoteWindowsArgument(argument);
  }
  return line;
}

}  // namespace qimo::updater
