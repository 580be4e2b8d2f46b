#!/usr/bin/env bash
# Times the updater against the plainest way of doing the same work, anchor and program interleaved in the
# same run, and prints each pair's medians, their ratio and the goal. Release build in build-release/.
#
#   bench/speed.sh              every line but the 100,000-file scan
#   FULL=1 bench/speed.sh       with it
#   ROUNDS=9 bench/speed.sh     more rounds (default 5)
#   ONLY="scan10k huge" bench/speed.sh    only those lines (small, large, signed, scan10k, scan100k, huge,
#                                          idle, memory, windows, downtime)
#
# The Windows line also times bench/tools/wine_floor.exe, the least a Windows program does for the same two
# cases, under Wine: what is Wine's own cost and what is the updater's.
#
# The downtime lines run the updater beside a stand-in main program (a window on an Xvfb display and an
# "Ondaleo.exe" that writes the time of each start): how long it stays stopped, beside the whole run.
#
# An nginx (Debian's nginx-light, installed here when missing) serves the trees on 127.0.0.1; the trees and
# software folders go under /var/tmp (a disk, not a tmpfs), removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
build=${BUILD_DIR:-build-release}
port=${PORT:-18473}

# --- set-up ---------------------------------------------------------------------------------------------
missing=()
needed=(nginx-light curl time bc)
if [ -z "${ONLY:-}" ] || [[ " $ONLY " == *" downtime "* ]]; then needed+=(xvfb); fi
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ovlupdate ovlupdate-server read_loop main_window >/dev/null
updater=$PWD/$build/ovlupdate
server_tool=$PWD/$build/ovlupdate-server
read_loop=$PWD/$build/bench/read_loop
main_window=$PWD/$build/bench/main_window

work=$(mktemp -d /var/tmp/ovl-speed.XXXXXX)
chmod 755 "$work"  # nginx workers read the trees under another user
nginx_pid=
xvfb_pid=
window_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$work/nginx" "$work/www"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done

# --- helpers ----------------------------------------------------------------------------------------------
crlf() { printf '%s\r\n' "$@"; }
manifest() {  # software date, radio list date
  crlf "[Version Soft]" "Version=2.2" "Date=$1" "Comment=banc" "[Version Liste Radio]" "Version=45" "Date=$2" "Comment=banc"
}
old_versions() { manifest 01/01/10 01/01/30; }  # the software is older, the radio list is not
# A tree named $1 served at /$1, and a software folder $work/$1-soft that points to it.
make_case() {
  local name=$1
  mkdir -p "$work/www/$name/soft" "$work/www/$name/liste_radio/logo" "$work/$1-soft/html"
  manifest 25/03/25 01/01/30 >"$work/www/$name/versions.txt"
  crlf "[Liste des URLs d'update]" "URL0=http://127.0.0.1:$port/$name" >"$work/$1-soft/URLs_update.txt"
  old_versions >"$work/$1-soft/versions.txt"
}
publish() { "$server_tool" publish "$work/www/$1" >/dev/null; }
# Microseconds taken by a command (its output dropped).
micros() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/last.err" || { echo "échec : $*" >&2; cat "$work/last.err" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
rows=()
# label, goal, anchor command (a function), program command, reset before each program run (a function)
measure() {
  local label=$1 goal=$2 anchor=$3 program=$4 reset=$5 a=() p=()
  "$reset"
  micros "$program" >/dev/null  # warms the cache and checks that the case runs
  for _ in $(seq "$rounds"); do
    a+=("$(micros "$anchor")")
    "$reset"
    p+=("$(micros "$program")")
  done
  local am pm
  am=$(printf '%s\n' "${a[@]}" | median)
  pm=$(printf '%s\n' "${p[@]}" | median)
  rows+=("$(printf '| %s | %.1f ms | %.1f ms | %.2f | %s |' "$label" "$(echo "$am / 1000" | bc -l)" \
    "$(echo "$pm / 1000" | bc -l)" "$(echo "$pm / $am" | bc -l)" "$goal")")
  echo "${rows[-1]}" >&2
}
# Whether a line is to be measured in this run.
wanted() { [ -z "${ONLY:-}" ] || [[ " $ONLY " == *" $1 "* ]]; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# --- 1,000 files of 4 KiB ---------------------------------------------------------------------------------
if wanted small || wanted memory || wanted windows; then
make_case small
for i in $(seq -w 0 999); do head -c 4096 /dev/urandom >"$work/www/small/soft/f$i.bin"; done
publish small
: >"$work/small.curl"
for i in $(seq -w 0 999); do
  printf 'url = "http://127.0.0.1:%s/small/soft/f%s.bin"\noutput = "%s/small-curl/f%s.bin"\n' "$port" "$i" "$work" "$i" >>"$work/small.curl"
done
small_anchor() { rm -rf "$work/small-curl" && mkdir -p "$work/small-curl" && curl -s -K "$work/small.curl" && sync; }
small_program() { "$updater" --console --yes --dir "$work/small-soft"; }
small_reset() { rm -f "$work/small-soft/"f*.bin && old_versions >"$work/small-soft/versions.txt"; }
wanted small && measure "1 000 fichiers de 4 Kio (curl -K + sync)" "≤ 1.5" small_anchor small_program small_reset
fi

# --- one 512 MiB file ---------------------------------------------------------------------------------------
if wanted large || wanted windows; then
make_case large
head -c $((512 << 20)) /dev/urandom >"$work/www/large/soft/gros.bin"
publish large
large_anchor() { curl -s -o "$work/large-curl.bin" "http://127.0.0.1:$port/large/soft/gros.bin" && sync; }
large_program() { "$updater" --console --yes --dir "$work/large-soft"; }
large_reset() { rm -f "$work/large-soft/gros.bin" "$work/large-curl.bin" && old_versions >"$work/large-soft/versions.txt"; }
wanted large && measure "un fichier de 512 Mio (curl -o + sync)" "≤ 1.11 (débit ≥ 0.9×)" large_anchor large_program large_reset
fi

# --- the Windows program under Wine beside the Linux program, the same cases -----------------------------------
if wanted windows; then
  windows_build=${BUILD_DIR_WINDOWS:-build-windows}
  scripts/build-windows.sh "$windows_build" ovlupdate >/dev/null
  exe=$PWD/$windows_build/ovlupdate.exe
  export WINEPREFIX=${WINEPREFIX:-$PWD/$windows_build/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i </dev/null >/dev/null 2>&1 && wineserver -w; }
  # Wine's server and services started once, as a user's Windows has them running.
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  # Each run starts from the same older installation: the reset is inside both commands.
  small_linux() { small_reset && small_program; }
  small_wine() { small_reset && wine "$exe" --console --yes --dir "$work/small-soft" </dev/null; }
  large_linux() { large_reset && large_program; }
  large_wine() { large_reset && wine "$exe" --console --yes --dir "$work/large-soft" </dev/null; }
  measure "1 000 fichiers : wine ovlupdate.exe (programme Linux)" "≤ 1.5" small_linux small_wine true
  measure "512 Mio : wine ovlupdate.exe (programme Linux)" "≤ 1.5" large_linux large_wine true
  # What Wine's own costs leave: the least a Windows program does for the same cases (bench/tools/wine_floor.cpp,
  # WinHTTP, one flush per file, nothing of the updater), beside the Linux program and beside ovlupdate.exe.
  floor=$work/wine_floor.exe
  x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -static -o "$floor" bench/tools/wine_floor.cpp -lwinhttp
  floor_small_dir=$(winepath -w "$work/floor-small")
  floor_large_file=$(winepath -w "$work/floor-large.bin")
  floor_small() {
    rm -rf "$work/floor-small" && mkdir "$work/floor-small" &&
      wine "$floor" files "http://127.0.0.1:$port/small/soft" 1000 "$floor_small_dir" </dev/null
  }
  floor_large() {
    rm -f "$work/floor-large.bin" &&
      wine "$floor" large "http://127.0.0.1:$port/large/soft/gros.bin" "$floor_large_file" </dev/null
  }
  measure "1 000 fichiers : minimum Win32 sous Wine (programme Linux)" "—" small_linux floor_small true
  measure "1 000 fichiers : wine ovlupdate.exe (minimum Win32 sous Wine)" "—" floor_small small_wine true
  measure "512 Mio : minimum Win32 sous Wine (programme Linux)" "—" large_linux floor_large true
  measure "512 Mio : wine ovlupdate.exe (minimum Win32 sous Wine)" "—" floor_large large_wine true
  wineserver -k
fi

# --- the same 512 MiB file, signed: each byte also goes through SHA-256 as it arrives -----------------------
if wanted signed; then
  make_case unsigned
  head -c $((512 << 20)) /dev/urandom >"$work/www/unsigned/soft/gros.bin"
  publish unsigned
  make_case signed
  cp "$work/www/unsigned/soft/gros.bin" "$work/www/signed/soft/"
  key_line=$("$server_tool" keygen "$work/signing.key" | grep '^Cle0=')
  "$server_tool" publish "$work/www/signed" --sign "$work/signing.key" >/dev/null
  crlf "[Cles publiques]" "$key_line" >>"$work/signed-soft/URLs_update.txt"
  unsigned_run() { "$updater" --console --yes --dir "$work/unsigned-soft"; }
  signed_run() { "$updater" --console --yes --dir "$work/signed-soft"; }
  signed_reset() {
    rm -f "$work/unsigned-soft/gros.bin" "$work/signed-soft/gros.bin"
    old_versions >"$work/unsigned-soft/versions.txt"
    old_versions >"$work/signed-soft/versions.txt"
  }
  signed_reset
  measure "512 Mio signés (le même non signé)" "≤ 1.1" unsigned_run signed_run signed_reset
fi

# --- scans: nothing to fetch ---------------------------------------------------------------------------------
scan_case() {  # name, file count, file size
  make_case "$1"
  local i
  for i in $(seq -w 0 $(($2 - 1))); do head -c "$3" /dev/urandom >"$work/www/$1/soft/s$i.bin"; done
  publish "$1"
  cp "$work/www/$1/soft/"*.bin "$work/$1-soft/" 2>/dev/null || find "$work/www/$1/soft" -name '*.bin' -exec cp -t "$work/$1-soft/" {} +
}
if wanted scan10k || wanted memory; then
scan_case scan10k 10000 10240
scan10k_anchor() { "$read_loop" "$work/scan10k-soft"; }
scan10k_program() { "$updater" --console --yes --dir "$work/scan10k-soft"; }
scan10k_reset() { old_versions >"$work/scan10k-soft/versions.txt"; }
wanted scan10k && measure "examen de 10 000 fichiers de 10 Kio (lecture nue)" "≤ 1.11 (≥ 0.9×)" scan10k_anchor scan10k_program scan10k_reset
fi

if [ "${FULL:-0}" = 1 ] || { [ -n "${ONLY:-}" ] && wanted scan100k; }; then
  scan_case scan100k 100000 10240
  scan100k_anchor() { "$read_loop" "$work/scan100k-soft"; }
  scan100k_program() { "$updater" --console --yes --dir "$work/scan100k-soft"; }
  scan100k_reset() { old_versions >"$work/scan100k-soft/versions.txt"; }
  measure "examen de 100 000 fichiers de 10 Kio (lecture nue)" "≤ 1.11 (≥ 0.9×)" scan100k_anchor scan100k_program scan100k_reset
fi

if wanted huge; then
make_case huge
head -c $((1 << 30)) /dev/urandom >"$work/www/huge/soft/enorme.bin"
publish huge
cp "$work/www/huge/soft/enorme.bin" "$work/huge-soft/"
huge_anchor() { "$read_loop" "$work/huge-soft/enorme.bin"; }
huge_program() { "$updater" --console --yes --dir "$work/huge-soft"; }
huge_reset() { old_versions >"$work/huge-soft/versions.txt"; }
measure "examen d'un fichier de 1 Gio (lecture nue)" "≤ 1.11 (≥ 0.9×)" huge_anchor huge_program huge_reset
fi

# --- start-up when nothing is new -----------------------------------------------------------------------------
if wanted idle || wanted memory; then
make_case idle
manifest 25/03/25 01/01/30 >"$work/idle-soft/versions.txt"
idle_anchor() { curl -s -o /dev/null "http://127.0.0.1:$port/idle/versions.txt"; }
idle_program() { "$updater" --console --dir "$work/idle-soft"; }
idle_reset() { :; }
wanted idle && measure "démarrage sans nouveauté (curl -s de versions.txt)" "≤ 1.5" idle_anchor idle_program idle_reset
fi

# --- the main program's down time: from its stop to its start again, beside the whole run ---------------------
downrows=()
if wanted downtime; then
  display=:$((port % 1000 + 100))
  Xvfb "$display" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  exec {window_in}> >(exec "$main_window" >"$work/window.out")
  window_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/window.out" 2>/dev/null && break; sleep 0.1; done
  grep -q ready "$work/window.out" || { echo "no window on the Xvfb display $display" >&2; exit 1; }
  # The stand-in main program of a case: each start adds "nanoseconds argument" to $work/NAME-main.log.
  stand_in() {
    printf '#!/bin/sh\necho "$(date +%%s%%N) $1" >>"%s"\n' "$work/$1-main.log" >"$work/$1-soft/Ondaleo.exe"
    chmod 755 "$work/$1-soft/Ondaleo.exe"
  }
  # label, case name, reset: medians of the run's time and of the time from "-stop" to the next start.
  measure_down() {
    local label=$1 name=$2 reset=$3 runs=() downs=() log="$work/$2-main.log"
    for _ in $(seq "$rounds"); do
      "$reset"
      rm -f "$log"
      runs+=("$(micros "$updater" --console --yes --dir "$work/$name-soft")")
      for _ in $(seq 50); do [ "$(wc -l <"$log" 2>/dev/null || echo 0)" -ge 2 ] && break; sleep 0.1; done
      local stop start
      stop=$(awk '$2 == "-stop" { print $1; exit }' "$log")
      start=$(awk 'NF == 1 { print $1; exit }' "$log")
      [ -n "$stop" ] && [ -n "$start" ] || { echo "no stop and start in $log" >&2; cat "$log" >&2; exit 1; }
      downs+=($(((start - stop) / 1000)))
    done
    local rm dm
    rm=$(printf '%s\n' "${runs[@]}" | median)
    dm=$(printf '%s\n' "${downs[@]}" | median)
    downrows+=("$(printf '| %s | %.1f ms | %.1f ms | %.4f | ≤ 1 s |' "$label" "$(echo "$rm / 1000" | bc -l)" \
      "$(echo "$dm / 1000" | bc -l)" "$(echo "$dm / $rm" | bc -l)")")
    echo "${downrows[-1]}" >&2
  }

  make_case downlarge
  head -c $((512 << 20)) /dev/urandom >"$work/www/downlarge/soft/gros.bin"
  publish downlarge
  stand_in downlarge
  downlarge_reset() { rm -rf "$work/downlarge-soft/gros.bin" "$work/downlarge-soft/telechargement.tmp" && old_versions >"$work/downlarge-soft/versions.txt"; }
  measure_down "un fichier de 512 Mio" downlarge downlarge_reset

  make_case downsmall
  for i in $(seq -w 0 999); do head -c 4096 /dev/urandom >"$work/www/downsmall/soft/f$i.bin"; done
  publish downsmall
  stand_in downsmall
  downsmall_reset() { rm -rf "$work/downsmall-soft/"f*.bin "$work/downsmall-soft/telechargement.tmp" && old_versions >"$work/downsmall-soft/versions.txt"; }
  measure_down "1 000 fichiers de 4 Kio" downsmall downsmall_reset
  exec {window_in}>&-
  unset DISPLAY
fi

# --- peak memory ----------------------------------------------------------------------------------------------
if wanted memory; then
  small_reset
  mem_small=$(peak_kib "$updater" --console --yes --dir "$work/small-soft")
  scan10k_reset
  mem_scan=$(peak_kib "$updater" --console --yes --dir "$work/scan10k-soft")
  mem_idle=$(peak_kib "$updater" --console --dir "$work/idle-soft")
fi

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cœurs, $(uname -sr), $rounds tours, médianes"
echo
echo "| Mesure | Référence | Programme | Rapport | Objectif |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ ${#downrows[@]} -gt 0 ]; then
  echo
  echo "| Programme principal arrêté | Mise à jour entière | Arrêt (de -stop au redémarrage) | Rapport | Objectif |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${downrows[@]}"
fi
wanted memory || exit 0
echo
echo "| Mémoire de pointe | Programme | Objectif |"
echo "|---|---|---|"
echo "| 1 000 fichiers | $((mem_small / 1024)) Mio | ≤ 64 Mio |"
echo "| examen de 10 000 fichiers | $((mem_scan / 1024)) Mio | ≤ 64 Mio |"
echo "| démarrage sans nouveauté | $((mem_idle / 1024)) Mio | |"
