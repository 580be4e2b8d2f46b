#!/usr/bin/env bash
# The Windows program under Wine: builds it and its test programs (scripts/build-windows.sh), runs every test
# program through ctest with Wine as the toolchain's emulator, inside one Xvfb display, then runs
# `wine ovlupdate.exe --console` and the Linux program on the same cases against one tree served by the Linux
# ovlupdate-server and compares what they leave byte for byte, with their messages, exit statuses and
# requests (scripts/compare-windows.sh). Installs Wine (Debian packages) when it is missing.
# Usage: scripts/test-windows.sh [BUILD_DIR]   (default build-windows; the Linux programs from BUILD_DIR_LINUX,
# default BUILD_DIR's Linux twin `build`, as scripts/test.sh left it: only what is missing is built)
set -euo pipefail
# The whole step, and so every program it starts, without address space randomisation (children inherit it):
# Debian's Wine 8 has no preloader to keep free the addresses a Windows program needs, and about one start in
# 3,000 failed, status 1 and no word unless Wine's errors are shown, because something of the system already
# lay where the shared user data goes ("failed to map the shared user data: c0000018").
if [ "${OVL_FIXED_LAYOUT:-}" != 1 ]; then
  OVL_FIXED_LAYOUT=1 exec setarch "$(uname -m)" --addr-no-randomize "$0" "$@"
fi
cd "$(dirname "$0")/.."
build=${1:-build-windows}
linux_build=${BUILD_DIR_LINUX:-${BUILD_DIR:-build}}
start=$SECONDS

if [ "${OVL_INSIDE_DISPLAY:-}" != 1 ]; then
  packages=(wine wine64 fonts-wine xvfb xauth locales)
  scripts/install-deps.sh "${packages[@]}"

  scripts/build-windows.sh "$build"
  # A Linux build folder already configured (CI's own) is used as it is: nothing is built again.
  [ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux_build" --target ovlupdate ovlupdate-server -j"$(nproc)" >/dev/null
  echo "== construction : $((SECONDS - start)) s"

  # A prefix of the build's own, made once; Wine's fonts copied in, as the dialogs will need them. No prompt
  # for the .NET and HTML engines nobody here uses.
  export WINEPREFIX=${WINEPREFIX:-$PWD/$build/wine-prefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
  # A server left by an earlier run is ended first: a later `wineserver -p` would leave it as it is, and one
  # that is not persistent ends whenever no program runs, so that each test program starts Wine's server and
  # services again (seconds each) and may start just as the server ends.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # A crash is told on the test's output and waits for nobody: Wine's crash dialog would wait for a click on
  # the invisible display, holding the test's output open until ctest's time limit.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # Wine draws and places its windows itself: Xvfb has no window manager, and with windows left to one Wine
  # waits about two seconds for it to withdraw each dialog that closes (the dialog tests: 95 s instead of 7).
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
fi

# Inside one display: the Wine server and its services are started first, their standard streams on
# /dev/null; started by a test instead, they would keep that test's output pipe open and ctest would wait for
# ever.
if [ "${OVL_INSIDE_DISPLAY:-}" != 1 ]; then
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  # xvfb-run -a takes the first free display from 99 on, racing whatever else starts an X server on this
  # machine at that moment (the Linux tests do); a random first number makes a clash unlikely.
  OVL_INSIDE_DISPLAY=1 exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" "$build"
fi
# This prefix's Wine processes: its server (wineserver64) or its programs (wine64), found by their environment.
# Other prefixes' processes may run beside them and end at any moment: one gone before it is read is passed
# over.
prefix_processes() {
  local pid
  for pid in $(pgrep -x "$1"); do
    if tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then echo "$pid"; fi
  done 2>/dev/null
}
# The one server of a pass, persistent: it and the services stay up between test programs. Without it,
# Wine's server ends whenever no program runs, and a test program that starts just then may end with it
# before its first line, without a word. What it writes goes to its log, read if it stops.
server_log=$PWD/$build/wine-server.log
start_server() {
  : >"$server_log"
  if ! wineserver -p </dev/null >/dev/null 2>>"$server_log"; then
    echo "Le serveur de Wine n'a pas démarré pour $WINEPREFIX (un autre tourne encore ?)" >&2
    exit 1
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1
  server=$(prefix_processes wineserver64)
}
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Runs ctest once under a server of its own and sets `status` to ctest's. Returns 1 when the server stopped
# on the way: the programs it leaves wait for ever for its answers, and those that come after it each start a
# server of their own (one that starts just as such a server ends may fail without a word), so the pass
# proves nothing and is given up at once, its programs ended. Wine 8's server has been seen to die of a
# segmentation fault under these tests: in 3 passes of 22 while they generated keys with
# libgcrypt's entropy poll (now gone, base/ed25519_seed_libgcrypt_win.cpp), in none of 11 since.
tests_under_one_server() {
  start_server
  status=0
  (cd "$build" && exec ctest --output-on-failure -j2 --timeout 300) &
  local tests=$! stopped=0
  while kill -0 "$tests" 2>/dev/null; do
    if [ "$(prefix_processes wineserver64)" != "$server" ]; then
      stopped=1
      kill "$tests" 2>/dev/null || true
      break
    fi
    sleep 1
  done
  wait "$tests" || status=$?
  if [ "$stopped" -eq 0 ]; then
    # What the server said (it ends a program that breaks its protocol, with a line) goes with any failure.
    if [ "$status" -ne 0 ] && [ -s "$server_log" ]; then
      echo "Le serveur de Wine a écrit : $(tr '\n' ' ' <"$server_log")" >&2
    fi
    return 0
  fi
  echo "Le serveur de Wine ($server) s'est arrêté pendant les tests ; il a écrit : $(tr '\n' ' ' <"$server_log")" >&2
  wineserver -k </dev/null >/dev/null 2>&1 || true
  # shellcheck disable=SC2046
  kill -9 $(prefix_processes wine64) 2>/dev/null || true
  wineserver -w
  return 1
}

# The whole pass once more when its server stopped, never for a failed test: a second stop fails the step.
start=$SECONDS
if ! tests_under_one_server; then
  echo "== tests sous Wine, serveur arrêté : $((SECONDS - start)) s ; les tests sont repris avec un nouveau serveur" >&2
  start=$SECONDS
  tests_under_one_server || { echo "Le serveur de Wine s'est arrêté une seconde fois : étape en échec" >&2; exit 1; }
fi
echo "== tests sous Wine : $((SECONDS - start)) s"
[ "$status" -eq 0 ] || exit "$status"

# The tests of files and folders by name once more under another code page, 1251 (Russian): names are
# Windows-1252 bytes given to the wide calls, so the user's code page must change nothing. The locale is
# compiled into the build folder, the system's left as it is.
start=$SECONDS
locales=$PWD/$build/locales
if [ ! -d "$locales/ru_RU.UTF-8" ]; then
  mkdir -p "$locales"
  # localedef's status is 1 for mere warnings: what it made is checked instead.
  localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" >/dev/null 2>&1 || true
fi
code_page=$(LOCPATH=$locales LC_ALL=ru_RU.UTF-8 wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' \
  /v ACP </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "ACP" { print $3 }')
if [ "$code_page" != 1251 ]; then
  echo "Wine n'a pas pris la page de code 1251 sous ru_RU.UTF-8 (page : ${code_page:-aucune})" >&2
  exit 1
fi
(cd "$build" && LOCPATH=$locales LC_ALL=ru_RU.UTF-8 ctest --output-on-failure -j2 --timeout 300 \
  -R '^(WideNamesTest|ReadRegularFile|ReadWholeFile|FileExists|FileSystemTest|FileReplaceWinTest|ProcessWinTest|ProfileFile|PublicationRecord|FolderScanTest|InstallTest|InstallJournal|Staging)\.')
echo "== tests sous Wine, page de code 1251 : $((SECONDS - start)) s"

# From outside: the two programs on the same cases (an update, nothing new, no server list, no server, a
# failed run, a cancel, a bad option), compared.
scripts/compare-windows.sh "$linux_build" "$build"
