#!/usr/bin/env bash
# Installs the Debian packages that building and testing Sparvelune needs.
# Usage: scripts/install-deps.sh [main|test|soak|qtractor]   (run as root; idempotent)
#   main  the toolchain, the renderer's libraries and a font for its pictures
#   test  everything above plus the 32-bit, fuzzing, LV2, CLAP and Windows/Wine tool chains,
#         man-db and file (the package step opens the installed manual page; CPack reads the
#         programs' types with file to find their libraries), qtractor, whose
#         plug-in scanner a CLAP test runs, Ardour, which a VST3 step runs, and for the plug-ins'
#         editor the X11 and OpenGL headers, Xvfb with Mesa, xdotool, jalv and x42-plugins (a
#         yardstick)
#   soak  main plus a real LV2 host and JACK for scripts/jalv-soak.sh (not needed by CI)
#   qtractor  test plus JACK, Xvfb and xdotool for scripts/qtractor-clap-smoke.sh (not in CI)
set -euo pipefail

what=${1:-test}

main_packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libsndfile1-dev libsoxr-dev libcli11-dev libcairo2-dev fonts-dejavu-core
)
test_packages=(
  g++-multilib clang-14 libclang-rt-14-dev libfuzzer-14-dev valgrind clang-format
  lv2-dev lilv-utils sordi liblilv-dev ecasound ffmpeg dpf-source man-db file
  g++-mingw-w64-i686 g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  wine wine32:i386
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64
  qtractor ardour
  libx11-dev libgl-dev libxext-dev libxrandr-dev libxcursor-dev
  xvfb xauth xdotool libgl1-mesa-dri jalv jackd2 x42-plugins
)

soak_packages=(jalv jackd2 lilv-utils python3-jack-client python3-numpy lv2-examples)
qtractor_packages=(jackd2 xvfb xdotool)

packages=("${main_packages[@]}")
with_test=false
case "$what" in
  test) with_test=true; packages+=("${test_packages[@]}") ;;
  qtractor) with_test=true; packages+=("${test_packages[@]}" "${qtractor_packages[@]}") ;;
  soak) packages+=("${soak_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

if $with_test && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt_options=(-o DPkg::Lock::Timeout=600)  # wait for another apt instead of failing
apt-get "${apt_options[@]}" update -qq
apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
