#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need (clang and its runtime for
# the fuzz targets, whose libFuzzer is in libclang-rt-14-dev). Given package names, installs those instead
# (the Windows scripts' toolchain and Wine), in the same way.
set -euo pipefail
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(
  build-essential cmake pkg-config git clang-format
  libcurl4-openssl-dev libssl-dev libisal-dev libdeflate-dev zlib1g-dev libx11-dev
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth x11-utils php-cli python3 ca-certificates
  ninja-build clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installation des paquets : ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
