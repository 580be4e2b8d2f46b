#!/usr/bin/env bash
# Checks that every #include goes down the layers, and that Qt and libcurl stay in the one layer that may know
# them. Prints each wrong include as "file:line: reason"; exits 1 when there is one, 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each layer with the layers it may include, itself among them; "*" for any.
rules="base=base
platform=base platform
net=base platform net
records=base platform records
engine=base platform net records engine
ui=base platform net records engine ui
server=base platform net records server
app=*"

folders=()
for layer in base platform net records engine ui server app; do
  [[ -d $layer ]] && folders+=("$layer")
done

violations=$(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) |
  LC_ALL=C sort | xargs awk -v rules="$rules" '
    BEGIN {
      count = split(rules, lines, "\n")
      for (i = 1; i <= count; ++i) {
        split(lines[i], pair, "=")
        allowed[pair[1]] = " " pair[2] " "
      }
    }
    FNR == 1 {
      split(FILENAME, parts, "/")
      layer = parts[1]
    }
    /^[ \t]*#[ \t]*include/ {
      if (match($0, /"[^"]*"/)) {
        target = substr($0, RSTART + 1, RLENGTH - 2)
        # A name without a folder is beside the includer; a folder that is no layer is not ours.
        if (index(target, "/") > 0) {
          own = substr(target, 1, index(target, "/") - 1)
          if ((own in allowed) && allowed[layer] != " * " && index(allowed[layer], " " own " ") == 0) {
            print FILENAME ":" FNR ": " layer " includes " own ": \"" target "\""
          }
        }
      }
      if (layer != "ui" && match($0, /[<"]Q[A-Za-z]/)) {
        print FILENAME ":" FNR ": Qt outside ui: " $0
      }
      if (layer != "net" && match($0, /[<"]curl\//)) {
        print FILENAME ":" FNR ": libcurl outside net: " $0
      }
    }')

if [[ -n $violations ]]; then
  printf '%s\n' "$violations"
  echo "$(printf '%s\n' "$violations" | wc -l) include(s) across the layers the wrong way" >&2
  exit 1
fi
echo "Layers OK: every include goes down, Qt stays in ui/, libcurl in net/"
