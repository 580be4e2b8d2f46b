#!/usr/bin/env bash
# The whole update, shown: installs what is missing, builds, lays out a demonstration update tree and an
# older installation of Ondaleo, serves the tree with ovlupdate-server on a free port of 127.0.0.1, runs
# ovlupdate in the installation's folder, then shows what changed and stops the server.
#
# Usage: scripts/demo.sh [--console] [--yes]
#   --console  the terminal front end even when a display is available (otherwise the dialog is shown)
#   --yes      unattended (also chosen when standard input is not a terminal)
# Environment: BUILD_DIR (default build), DEMO_DIR (default: a new folder under /tmp; a folder of an
# earlier demo is laid out afresh).
set -euo pipefail
cd "$(dirname "$0")/.."

client_args=()
for arg in "$@"; do
  case $arg in
    --console | --yes) client_args+=("$arg") ;;
    -h | --help)
      sed -n '2,11s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    *)
      echo "demo.sh : argument inattendu : $arg" >&2
      exit 2
      ;;
  esac
done
# Without a terminal to answer from, nobody can choose: the run goes unattended.
if [ ! -t 0 ] && [[ " ${client_args[*]-} " != *" --yes "* ]]; then
  client_args+=(--yes)
fi

title() { printf '\n== %s ==\n' "$1"; }
# Windows-1252 texts (names and pages) shown on a UTF-8 terminal.
show() { iconv -f WINDOWS-1252 -t UTF-8; }
# "checksum path" of every file of a folder, for the before/after comparison.
snapshot() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r cksum); }

title "Paquets et compilation"
scripts/install-deps.sh
build=${BUILD_DIR:-build}
# The same build type as scripts/test.sh: the two share the build folder without rebuilding it all.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ovlupdate ovlupdate-server -j"$(nproc)"

demo=${DEMO_DIR:-$(mktemp -d /tmp/ovlupdate-demo.XXXXXX)}
tree=$demo/serveur
soft=$demo/ondaleo
# A folder this script laid out before is laid out afresh, so the demo runs again in the same DEMO_DIR; a
# folder without the mark is someone else's and is left alone.
mark=$demo/.demo-ovlupdate
if [ -e "$mark" ]; then
  rm -rf -- "$tree" "$soft" "$demo/serveur.log"
elif [ -e "$tree" ] || [ -e "$soft" ]; then
  echo "demo.sh : $demo contient déjà serveur/ ou ondaleo/ sans venir de cette démonstration : choisissez un autre DEMO_DIR" >&2
  exit 1
fi
mkdir -p "$demo"
: >"$mark"
title "Arborescence de démonstration"
scripts/make-demo-tree.sh "$demo"

title "Publication : ovlupdate-server publish"
"$build/ovlupdate-server" publish "$tree"

title "Serveur : ovlupdate-server serve --port 0"
server_log=$demo/serveur.log
. scripts/serve-tree.sh
trap stop_tree_server EXIT
start_tree_server "$build/ovlupdate-server" "$tree" "$server_log"
port=$server_port
head -n 1 "$server_log"
printf "[Liste des URLs d'update]\r\nURL0=http://127.0.0.1:%s\r\n" "$port" >"$soft/URLs_update.txt"

before=$(snapshot "$soft")
title "Avant : $soft"
echo "versions.txt :"
show <"$soft/versions.txt" | tr -d '\r' | sed 's/^/  /'
echo "Radios de haut.htm : $(grep -a '<option value=' "$soft/html/haut.htm" | grep -vc bienvenue) (dont une retirée de la liste perso)"

# Qt wants a private runtime folder; a session without one (ssh, su, a container) gets one for the demo.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR=$demo/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

title "Mise à jour : ovlupdate ${client_args[*]-} --dir $soft"
status=0
"$build/ovlupdate" ${client_args[@]+"${client_args[@]}"} --dir "$soft" || status=$?
echo "(code de sortie : $status)"

title "Après : fichiers installés ou remplacés"
after=$(snapshot "$soft")
{ diff <(echo "$before") <(echo "$after") || true; } | sed -n 's/^> [0-9]* [0-9]* \.\///p' | show | sed 's/^/  /'
echo
echo "versions.txt :"
show <"$soft/versions.txt" | tr -d '\r' | sed 's/^/  /'
echo
echo "Nouveau haut.htm (les radios en commentaire restent hors de la liste perso) :"
grep -a '<option value=' "$soft/html/haut.htm" | show | tr -d '\r' | sed 's/^/  /'
if [ -f "$soft/html/fichier_tmp.tmp" ]; then
  echo
  echo "Le nouveau programme de mise à jour attend dans html/fichier_tmp.tmp (Ondaleo.exe -self_update l'installe)."
fi

stop_tree_server
trap - EXIT
title "Journal du serveur"
sed 's/^/  /' "$server_log"
echo
echo "Dossiers de la démonstration : $demo"
exit "$status"
