#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the program need
# and this Debian 12 machine lacks. Quiet when everything is there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  googletest libgtest-dev libbenchmark-dev libhwy-dev
  libexiv2-dev qt6-translations-l10n desktop-file-utils
  fonts-wqy-zenhei
)
if [ "${1:-}" = "--gui" ]; then
  # Seeing the program without a desktop: a virtual display, a window
  # manager (stacking, focus, the close box) and screenshots.
  packages+=(xvfb xauth imagemagick xdotool openbox)
fi
if [ "${1:-}" = "--fuzz" ]; then
  # scripts/fuzz.sh: libFuzzer comes with clang's runtime libraries.
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
