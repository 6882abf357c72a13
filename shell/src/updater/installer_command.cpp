/*
 * Chooses the program and arguments that start an installer and turns an argument list into one
 * Windows command line. The command keeps its arguments unquoted; quoting happens on joining, so
 * an argument must not be quoted beforehand.
 */
#include "installer_command.h"

namespace qimo::updater {

InstallerCommand installer_command(PackageKind kind, const std::string& installer_path,
                                   const std::vector<std::string>& shell_arguments,
                                   const std::string& msiexec_path) {
  if (kind == PackageKind::WindowsInstaller)
    return {msiexec_path,
            {"/i", installer_path, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True"}};
  // /ARGS stays last because the shell's arguments are appended right behind it; the .msi branch
  // passes none of them.
  InstallerCommand command{installer_path, {"/P", "/R", "/UPDATE", "/ARGS"}};
  command.arguments.insert(command.arguments.end(), shell_arguments.begin(), shell_arguments.end());
  return command;
}

std::string quote_windows_argument(std::string_view argument) {
  // An empty argument is quoted too, as it would otherwise vanish from the line.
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
      // One pending backslash before a quote becomes 1 * 2 + 1 = 3: two for itself, one escaping
      // the quote.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Doubled so that a trailing backslash does not escape the closing quote.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string join_windows_arguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line.push_back(' ');
    line += quote_windows_argument(argument);
  }
  return line;
}

}  // namespace qimo::updater
