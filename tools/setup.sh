#!/usr/bin/env bash
# Installs the Debian packages the build needs, where they are missing.
# usage: tools/setup.sh [LOG]   (apt's own output goes to LOG when given)
set -euo pipefail
log=${1:-/dev/stdout}
# One package a line.
pkgs=(
  build-essential
  cmake
  pkg-config
  clang-format
  libsdl2-dev
  libsdl2-image-dev
  libsdl2-ttf-dev
  libsdl2-mixer-dev
  fonts-dejavu-core
  libbox2d-dev
  nlohmann-json3-dev
  libcurl4-openssl-dev
  libzip-dev
  libsqlite3-dev
  libmd-dev
  librsvg2-dev
  fonts-comfortaa
  fonts-wqy-microhei
  libgtest-dev
  googletest
  libbenchmark-dev
  libcpp-httplib-dev
  libpq-dev
  postgresql
  zipcmp
  zipmerge
  ziptool
  openssl
  time
  xvfb
  xdotool
  clang-16
  libclang-rt-16-dev
  sox
  libsox-fmt-all
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "    installing ${#missing[@]} Debian package(s): ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! { "${sudo_cmd[@]}" apt-get update -qq &&
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } >>"$log" 2>&1; then
  echo "setup: installing the packages failed${1:+; the log: $log}" >&2
  exit 1
fi
