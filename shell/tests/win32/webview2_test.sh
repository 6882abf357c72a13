#!/usr/bin/env bash
# The Windows shell's WebView2 host under wine64 in a virtual display (run by
# tests/windows/with-wine-prefix.sh inside xvfb-run, with WINEPREFIX set to a prefix of its own).
#   no_runtime        the product in a prefix without any runtime: the Arabic message box is shown
#                     (a picture of it is kept as message-box.png), OK ends the program, exit 2
#   stand_in_runtime  the test-hooks twin with our stand-in runtime library registered where the
#                     real runtime is found; the stand-in drives the host through its checks,
#                     started twice for the window's place (opened, kept at the close, reopened)
# usage: webview2_test.sh <case> <Windows build folder> <scratch folder>
set -uo pipefail
case_name=$1 build=$2 scratch=$3
wine=${QIMO_WINE64:-/usr/lib/wine/wine64}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
winpath() { "$wine" winepath -w "$1" 2>/dev/null; }
reg_add() { "$wine" reg add "$@" /f >/dev/null || fail "reg add $*"; }
client_key='SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
state_key='SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

no_runtime() {
  # Nothing registered: the lookup must find no runtime.
  "$wine" reg delete "HKLM\\$client_key" /f /reg:32 >/dev/null 2>&1
  "$wine" reg delete "HKCU\\$client_key" /f >/dev/null 2>&1
  # Wine draws message boxes through Uniscribe, which does not follow font links: the dialog
  # font itself must hold Arabic and Latin letters.
  for face in "MS Shell Dlg" "MS Shell Dlg 2" Tahoma; do
    reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" \
      /t REG_SZ /d "DejaVu Sans"
  done
  "$wine" "$build/qimo-erp-desktop.exe" >"$scratch/shell.out" 2>"$scratch/shell.err" &
  local shell=$!
  "$wine" "$build/qimo_message_box_probe.exe" "$(winpath "$scratch/message-box.bmp")" 90 \
    | tr -d '\r' >"$scratch/probe.out"
  wait "$shell"
  local status=$?
  cat "$scratch/probe.out" "$scratch/shell.err"
  grep -qx 'box=found' "$scratch/probe.out" || fail "no message box was shown"
  grep -q 'مكوّن Microsoft Edge WebView2 Runtime غير مثبّت' "$scratch/probe.out" ||
    fail "the box does not say in Arabic that the runtime is missing"
  grep -q 'https://developer.microsoft.com/microsoft-edge/webview2/' "$scratch/probe.out" ||
    fail "the box does not give the runtime's download page"
  grep -q 'The WebView2 runtime is not installed.' "$scratch/shell.err" ||
    fail "no log line about the missing runtime"
  [ "$status" -eq 2 ] || fail "exit status $status, expected 2"
  if grep -qx 'picture=saved' "$scratch/probe.out"; then
    python3 "$here/bmp_to_png.py" "$scratch/message-box.bmp" "$scratch/message-box.png" &&
      echo "picture: $scratch/message-box.png"
  fi
}

stand_in_runtime() {
  # The runtime as the shell finds it: the version under the client key (32-bit view) and the
  # runtime's folder under the client-state key, holding EBWebView\x64\EmbeddedBrowserWebView.dll.
  local runtime=$scratch/runtime/120.0.0.0
  mkdir -p "$runtime/EBWebView/x64" "$scratch/app"
  cp "$build/EmbeddedBrowserWebView.dll" "$runtime/EBWebView/x64/"
  reg_add "HKLM\\$client_key" /v pv /t REG_SZ /d 120.0.0.0 /reg:32
  reg_add "HKLM\\$state_key" /v EBWebView /t REG_SZ /d "$(winpath "$runtime")" /reg:32
  # The user's default browser: a command that notes the address it was given.
  reg_add 'HKLM\Software\Classes\https\shell\open\command' /ve /t REG_SZ \
    /d "C:\\windows\\system32\\cmd.exe /c echo %1>\"$(winpath "$scratch/opened.txt")\""
  # The shell with a stand-in service beside it, as the installer lays them out.
  cp "$build/qimo-erp-desktop-testhooks.exe" "$scratch/app/"
  cp "$build/qimo_stand_in.exe" "$scratch/app/qimo-backend.exe"
  # The window's place: none kept yet, so the first start opens centred within 90% of the
  # 1600x1000 screen; the stand-in leaves it maximised, partly off the screen, and the next start
  # reopens it maximised, its normal frame fitted back onto the screen.
  find "$WINEPREFIX/drive_c/users" -name window-placement.txt -delete 2>/dev/null
  # The test display has no window manager: wine manages the windows itself, or a maximised
  # window would be restored again for want of a manager that says it is maximised.
  reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
  start_shell first "80 50 1440 900 0" "500 400 1400 800 1"
  start_shell again "200 200 1400 800 1" ""
}

# start_shell <run> <expected placement> <placement to leave the window at>
start_shell() {
  local run=$1 port out=$scratch/$1
  mkdir -p "$out"
  rm -f "$scratch/opened.txt"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  QIMO_WEBVIEW2_REPORT=$(winpath "$out/report.txt") QIMO_EXPECTED_PLACEMENT=$2 \
    QIMO_LEAVE_PLACEMENT=$3 QIMO_STAND_IN_RECORD=$(winpath "$out/service.txt") \
    QIMO_TEST_BACKEND_PORT=$port \
    timeout 180 "$wine" "$scratch/app/qimo-erp-desktop-testhooks.exe" \
    >"$out/shell.out" 2>"$out/shell.err"
  local status=$?
  # The browser command may still be writing its note.
  "$(dirname "$wine")/wineserver" -w
  echo "--- $run"
  cat "$out/shell.out" "$out/shell.err" "$out/report.txt" 2>/dev/null
  [ "$status" -eq 0 ] || fail "$run: exit status $status, expected 0"
  grep -q '^FAIL' "$out/report.txt" && fail "$run: the stand-in runtime reported failed checks"
  grep -qx done "$out/report.txt" || fail "$run: the stand-in runtime did not finish its checks"
  grep -q 'creating the environment through the runtime' "$out/shell.out" ||
    fail "$run: the environment was not created through the runtime's own library"
  grep -q 'Node backend process terminated cleanly.' "$out/shell.out" ||
    fail "$run: the close did not stop the service"
  grep -q '^https://example.com/help' "$scratch/opened.txt" 2>/dev/null ||
    fail "$run: the clicked link did not reach the default browser"
  grep -qx 'ok window_placement' "$out/report.txt" || fail "$run: the window's place was not checked"
  [ -z "$3" ] || grep -qx 'ok placement_kept' "$out/report.txt" ||
    fail "$run: the window's place was not kept"
}

"$case_name"
[ "$failures" -eq 0 ] && echo "ok $case_name"
exit $((failures > 0))
