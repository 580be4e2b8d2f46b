#!/usr/bin/env bash
# Lays out the demonstration: an update tree ("serveur/") with a dozen station pages, their logos, new
# software files and a newer versions.txt, and a software folder ("ondaleo/") holding an older installation.
# Usage: scripts/make-demo-tree.sh DEST [SERVER_URL]
# With SERVER_URL, ondaleo/URLs_update.txt points to it (otherwise the caller writes it once the server runs).
# Every text is written as the product stores it: Windows-1252 bytes, CR LF line ends.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "Utilisation : $0 DESTINATION [URL_DU_SERVEUR]" >&2
  exit 2
fi
dest=$1
server_url=${2:-}
tree=$dest/serveur
soft=$dest/ondaleo
if [ -e "$tree" ] || [ -e "$soft" ]; then
  echo "$0 : $tree ou $soft existe déjà" >&2
  exit 1
fi
mkdir -p "$tree/liste_radio/logo" "$tree/soft" "$soft/html/logo"

# Writes its arguments as lines ending with CR LF into the file named first.
crlf() {
  local file=$1
  shift
  : >"$file"
  local line
  for line in "$@"; do printf '%s\r\n' "$line" >>"$file"; done
}

# file name | title | logo type. Titles and one file name carry Windows-1252 accented bytes.
stations=(
  $'radio_azur.htm|Radio C\xf4te d\'Azur|gif'
  $'jazz_equinoxe.htm|Jazz \xc9quinoxe|png'
  $'breizh_fm.htm|Breizh FM|gif'
  $'classique.htm|Classique M\xe9lodie|png'
  $'rock_alpes.htm|Rock des Alpes|gif'
  $'info_continue.htm|Info Continue|png'
  $'radio_soleil.htm|Radio Soleil|gif'
  $'electro_nuit.htm|\xc9lectro Nuit|png'
  $'chanson.htm|Chanson Fran\xe7aise|gif'
  $'montagne.htm|Radio Montagne|png'
  $'reggae_sud.htm|Reggae du Sud|gif'
  $'Fr\xe9quence \xc9toile.htm|Fr\xe9quence \xc9toile|png'
)

e_acute=$'\xe9'
e_grave=$'\xe8'
station_page() {  # file title logo edition destination
  local base=${1%.htm}
  # A day's programme, so that a page weighs a few ko as real ones do.
  local programme=() hour
  for hour in $(seq 0 23); do
    programme+=("<p>${hour}h00 : $2, ${e_acute}mission de d${e_acute}monstration num${e_grave}ro $hour, musique et informations.</p>")
  done
  crlf "$5" \
    "<HTML>" \
    "<HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\"><TITLE>$2</TITLE></HEAD>" \
    "<BODY>" \
    "<img src=\"logo/$base.$3\"> <font name=\"titre\">$2</font>" \
    "<p>Flux de d${e_acute}monstration ($4).</p>" \
    "${programme[@]}" \
    "</BODY>" \
    "</HTML>"
}

# Logos, one colour per station: GIF 1x1 and PNG 96x96 with a grain that does not compress (some ten ko,
# as real logos weigh; python3 computes the PNG checksums).
make_logo() {  # path type index
  python3 - "$1" "$2" "$3" <<'PY'
import random, struct, sys, zlib
path, kind, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
rgb = bytes(((index * 67) % 256, (index * 151) % 256, (200 - index * 13) % 256))
if kind == "gif":
    data = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00" + rgb + b"\x00\x00\x00"
            + b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
else:
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    grain = random.Random(index)
    rows = b"".join(b"\x00" + bytes((c + grain.randrange(48)) % 256 for _ in range(96) for c in rgb)
                    for _ in range(96))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 96, 96, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
open(path, "wb").write(data)
PY
}

# The update tree.
crlf "$tree/versions.txt" \
  "[Version Soft]" \
  "Version=2.2" \
  "Date=15/03/24" \
  $'Comment="Ondaleo 2.2 : lecture plus rapide\\nNouveau programme de mise \xe0 jour"' \
  "[Version Liste Radio]" \
  "Version=2024.03" \
  "Date=16/03/24" \
  $'Comment=Douze radios, dont quatre nouvelles'

index=0
for entry in "${stations[@]}"; do
  IFS='|' read -r file title logo <<<"$entry"
  index=$((index + 1))
  station_page "$file" "$title" "$logo" "mars 2024" "$tree/liste_radio/$file"
  make_logo "$tree/liste_radio/logo/${file%.htm}.$logo" "$logo" "$index"
done

cat >"$tree/soft/OVLUpdate.exe" <<'EOF'
#!/bin/sh
# Stand-in for the new update manager of the demonstration.
echo "OVLUpdate 2.2 (programme de démonstration)"
EOF
cat >"$tree/soft/Ondaleo.exe" <<'EOF'
#!/bin/sh
# Stand-in for Ondaleo 2.2, the radio player.
echo "Ondaleo 2.2 (programme de démonstration) $*"
EOF
# Real programs weigh megabytes: each stand-in carries data after its last command (the shell never reads
# that far), so that the progress has something to count.
pad() {  # file kibibytes
  { printf 'exit 0\n'; head -c "$(($2 * 1024))" /dev/urandom; } >>"$1"
}
pad "$tree/soft/Ondaleo.exe" 2600
pad "$tree/soft/OVLUpdate.exe" 700
head -c $((1400 * 1024)) /dev/urandom >"$tree/soft/lecteur_audio.dll"
chmod +x "$tree/soft/OVLUpdate.exe" "$tree/soft/Ondaleo.exe"
crlf "$tree/soft/Lisez-moi.txt" "Ondaleo 2.2" "" $'- lecture plus rapide' $'- nouveau programme de mise \xe0 jour'

# The software folder: Ondaleo 2.1 with the radio list of September 2023 (eight stations, two of them
# already as the server has them), and a personal list from which "Info Continue" was taken out.
crlf "$soft/versions.txt" \
  "[Version Soft]" "Version=2.1" "Date=01/09/23" "Comment=Ondaleo 2.1" \
  "[Version Liste Radio]" "Version=2023.09" "Date=01/09/23" "Comment=Huit radios"
crlf "$soft/Ondaleo.ini" \
  "[Ondaleo]" "Skin=true" "Couleur du skin=96" "Bouton Ecouter=true" "Derniere Update=01/09/23"
cat >"$soft/Ondaleo.exe" <<'EOF'
#!/bin/sh
# Stand-in for Ondaleo 2.1, the radio player.
echo "Ondaleo 2.1 (programme de démonstration) $*"
EOF
cp "$soft/Ondaleo.exe" "$soft/OVLUpdate.exe"
chmod +x "$soft/Ondaleo.exe" "$soft/OVLUpdate.exe"
crlf "$soft/Lisez-moi.txt" "Ondaleo 2.1"

options=()
index=0
for entry in "${stations[@]:0:8}"; do
  IFS='|' read -r file title logo <<<"$entry"
  index=$((index + 1))
  if [ "$index" -le 2 ]; then
    cp "$tree/liste_radio/$file" "$soft/html/$file"
    cp "$tree/liste_radio/logo/${file%.htm}.$logo" "$soft/html/logo/"
  else
    station_page "$file" "$title" "$logo" "septembre 2023" "$soft/html/$file"
  fi
  if [ "$file" = info_continue.htm ]; then
    options+=("<!--<option value=\"$file\">$title</option>-->")
  else
    options+=("<option value=\"$file\">$title</option>")
  fi
done
crlf "$soft/html/haut.htm" \
  "<HTML>" "<BODY>" "<form name=\"loc\">" "<select name=\"select\" size=\"1\">" \
  $'<option value="bienvenue.htm">--S\xe9lectionnez une radio--</option>' \
  "${options[@]}" \
  "</select><BR>" "</form>" "</BODY>" "</HTML>"

if [ -n "$server_url" ]; then
  crlf "$soft/URLs_update.txt" "[Liste des URLs d'update]" "URL0=$server_url"
fi
echo "Arborescence de mise à jour : $tree"
echo "Dossier du logiciel         : $soft"
