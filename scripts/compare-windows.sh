#!/usr/bin/env bash
# The Windows program against the Linux program, from outside: for each case below, two copies of one
# software folder, one given to `ovlupdate --console` and one to `wine ovlupdate.exe --console` with the same
# arguments, against one tree served by the Linux ovlupdate-server. Their exit statuses (and the one the case
# expects), their messages, the requests each sent and the files each left must be the same.
# Called by scripts/test-windows.sh inside its display, with its Wine prefix and server running.
# Usage: scripts/compare-windows.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=$1
windows_build=$2

work=$(mktemp -d /tmp/ovlupdate-windows.XXXXXX)
scripts/make-demo-tree.sh "$work" >/dev/null
"$linux_build/ovlupdate-server" publish "$work/serveur" >/dev/null
# A second publication beside it whose software folder went missing after it was published: its listing
# answers 404, so a run that takes the software item fails.
cp -a "$work/serveur" "$work/sans-logiciel"
rm -r "$work/sans-logiciel/soft"
mv "$work/sans-logiciel" "$work/serveur/"
. scripts/serve-tree.sh
trap 'stop_tree_server' EXIT
start_tree_server "$linux_build/ovlupdate-server" "$work/serveur" "$work/serveur.log"
url=http://127.0.0.1:$server_port

# A port nobody listens on: one bound and closed at once is the surest way to get one.
closed_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

servers() {  # folder url...
  local folder=$1 line index=0
  shift
  line="[Liste des URLs d'update]\r\n"
  for u in "$@"; do
    line+="URL$index=$u\r\n"
    index=$((index + 1))
  done
  printf "$line" >"$folder/URLs_update.txt"
}

# The folders, each laid out by a function from the demo's older installation.
folder_update() { servers "$1" "$url"; }
folder_nothing_new() {
  servers "$1" "$url"
  cp "$work/serveur/versions.txt" "$1/versions.txt"
}
folder_no_server_list() { rm -f "$1/URLs_update.txt"; }
folder_unreachable() { servers "$1" "http://127.0.0.1:$closed_port"; }
folder_listing_missing() { servers "$1" "$url/sans-logiciel"; }

# The messages name the software folder, in each system's spelling; Wine ends lines with CR LF.
normalise() {  # linux_folder windows_folder
  sed -e "s#$(winepath -w "$2" | sed 's#\\#[/\\\\]#g')#DOSSIER#g" -e "s#$1#DOSSIER#g" | tr -d '\r'
}

# The Linux program names files in Windows-1252 bytes; under Wine the same names reach the wide calls and
# land as UTF-8. The Linux folder is compared through a copy with its names converted.
utf8_names() {  # folder copy
  cp -a "$1" "$2"
  find "$2" -depth -mindepth 1 -print0 | while IFS= read -r -d '' path; do
    local name=${path##*/} converted
    converted=$(printf '%s' "$name" | iconv -f WINDOWS-1252 -t UTF-8)
    [ "$name" = "$converted" ] || mv -- "$path" "${path%/*}/$converted"
  done
}

failed=0
index=0
differ() {  # file file what
  if ! diff -u "$1" "$2"; then
    echo "Différence ($case) : $3" >&2
    failed=1
  fi
}
# What a run asked the server for, in order: method, path, status and size of each answer.
# The server writes a request's line once its answer is sent, so the last line of a run may come just after
# the run ends: the log is read once it has stopped growing.
requests_since() {
  local lines=-1
  for _ in $(seq 20); do
    [ "$(wc -l <"$work/serveur.log")" -eq "$lines" ] && break
    lines=$(wc -l <"$work/serveur.log")
    sleep 0.1
  done
  sed -n "$(($1 + 1)),\$p" "$work/serveur.log"
}

# case name | expected exit status | folder function | arguments
cases=(
  "mise à jour|0|folder_update|--yes"
  "rien de nouveau|0|folder_nothing_new|--yes"
  "sans liste de serveurs|3|folder_no_server_list|--yes"
  "aucun serveur ne répond|4|folder_unreachable|--yes"
  "liste introuvable sur le serveur|1|folder_listing_missing|--yes"
  "sans --yes ni terminal|5|folder_update|"
  "option inconnue|2|folder_update|--inconnue"
)
start=$SECONDS
for entry in "${cases[@]}"; do
  IFS='|' read -r case expected prepare arguments <<<"$entry"
  read -r -a args <<<"$arguments"
  dir=$work/cas-$((++index))
  mkdir "$dir"
  cp -a "$work/ondaleo" "$dir/modele"
  "$prepare" "$dir/modele"
  cp -a "$dir/modele" "$dir/linux"
  cp -a "$dir/modele" "$dir/windows"

  before=$(wc -l <"$work/serveur.log")
  linux_status=0
  "$linux_build/ovlupdate" --console "${args[@]}" --dir "$dir/linux" \
    >"$dir/linux.out" 2>"$dir/linux.err" </dev/null || linux_status=$?
  requests_since "$before" >"$dir/linux.requests"
  before=$(($(wc -l <"$dir/linux.requests") + before))
  windows_status=0
  wine "$windows_build/ovlupdate.exe" --console "${args[@]}" --dir "$(winepath -w "$dir/windows")" \
    >"$dir/windows.out" 2>"$dir/windows.err" </dev/null || windows_status=$?
  requests_since "$before" >"$dir/windows.requests"

  differ <(echo "$expected") <(echo "$linux_status") "code de sortie attendu"
  differ <(echo "$linux_status") <(echo "$windows_status") "code de sortie"
  differ <(normalise "$dir/linux" "$dir/windows" <"$dir/linux.out") \
    <(normalise "$dir/linux" "$dir/windows" <"$dir/windows.out") "messages"
  differ <(normalise "$dir/linux" "$dir/windows" <"$dir/linux.err") \
    <(normalise "$dir/linux" "$dir/windows" <"$dir/windows.err") "erreurs"
  differ "$dir/linux.requests" "$dir/windows.requests" "requêtes"
  utf8_names "$dir/linux" "$dir/linux-noms"
  if ! diff -r "$dir/linux-noms" "$dir/windows"; then
    echo "Différence ($case) : fichiers laissés" >&2
    failed=1
  fi
  echo "$case : code $linux_status, $(wc -l <"$dir/linux.requests") requêtes, $(find "$dir/linux" -type f | wc -l) fichiers"
done
echo "== comparaison de bout en bout (${#cases[@]} cas) : $((SECONDS - start)) s"
if [ "$failed" -ne 0 ]; then
  echo "Dossiers : $work" >&2
  exit 1
fi
[ -n "${KEEP:-}" ] || rm -rf "$work"
