#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# This is the one place that lists them. Quiet and quick when all are present.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache
  # libraries the program links
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libpcre2-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev libblkid-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxtst-dev
  fontconfig fonts-dejavu-core
  # Chinese and Japanese names in results and language files
  fonts-wqy-zenhei
  # the desktop's default handler for addresses, folders and mail (xdg-open)
  xdg-utils
  # asking for root at start (pkexec), or running the installer's task without a prompt (sudo)
  pkexec sudo
  # content types of uploaded files (/etc/mime.types)
  media-types
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  ntfs-3g ntfs-3g-dev dosfstools mtools fdisk sleuthkit xvfb xauth x11-apps time bc
  # mounting a FAT image where the kernel has no vfat driver (end-to-end test of loop devices)
  fusefat
  # profiling the index build and the search (perf record)
  linux-perf
  # a window manager for the end-to-end tests of the window layer
  openbox
  # a compositing manager for the end-to-end test of soft shadows
  xcompmgr
  # shell actions: GDBus's and GIO's command-line clients (bus calls, trash), a private session
  # bus for their end-to-end test, and another client reading the copied file list
  libglib2.0-bin dbus xclip
  # the skin generator (tools/skins)
  python3 python3-cairo
  # the symbol-data tool (tools/symdata) reads the program's ELF symbols and DWARF lines
  libdw-dev libelf-dev
  # fuzz targets (clang 14 crashes on the engine's vector code)
  clang-16 libclang-rt-16-dev
)

# One query for all: a package that is absent or not fully installed has no "installed" line.
installed=" $( (dpkg-query -W -f='${Package}=${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true) |
  sed -n 's/=install ok installed$//p' | tr '\n' ' ')"
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
