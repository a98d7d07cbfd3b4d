#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need, the volume
# helper of this checkout's build (see install_volume_helper below) and the polkit action that
# lets pkexec run it. This is the one place that lists them. Quiet and quick when all are present.
# `scripts/setup.sh --helper` installs the helper only, after a build.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache lld
  # libraries the program links
  zlib1g-dev libpng-dev libjpeg62-turbo-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev libblkid-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxtst-dev
  # the crash reporter's screenshot draws the X pointer in
  libxfixes-dev
  fontconfig fonts-dejavu-core
  # Chinese and Japanese names in results and language files
  fonts-wqy-zenhei
  # the desktop's default handler for addresses, folders and mail (xdg-open)
  xdg-utils
  # starting the volume helper as root: with a prompt (pkexec), or through the installer's task
  # without one (sudo)
  pkexec sudo
  # content types of uploaded files (/etc/mime.types)
  media-types
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev x11-utils
  ntfs-3g ntfs-3g-dev dosfstools mtools fdisk sleuthkit xvfb xauth x11-apps time bc
  # mounting a FAT image where the kernel has no vfat driver (end-to-end test of loop devices)
  fusefat
  # profiling the index build and the search (perf record)
  linux-perf
  # a window manager for the end-to-end tests of the window layer
  openbox
  # a Wayland session with Xwayland for the end-to-end test of a start on Wayland
  weston xwayland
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
  # the crash reporter's mail: a real SMTP server for its tests, and the test's certificates
  python3-aiosmtpd openssl
)

# One query for all: a package that is absent or not fully installed has no "installed" line.
installed=" $( (dpkg-query -W -f='${Package}=${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true) |
  sed -n 's/=install ok installed$//p' | tr '\n' ' ')"
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The volume helper runs as root by path (sudo's rule, pkexec's action, the task file), so it is
# installed root-owned where no user can replace it: the file and every folder above it root's
# and writable only by root. The program starts no other. A checkout's build installs its helper
# when it differs from the installed one; ./run.sh and ./test.sh call this after their build
# (with --helper, which does only this), so a fresh clone's first run installs it too.
HELPER_DIR=/usr/local/libexec/velltarvik
HELPER="$HELPER_DIR/velltarvik-volumes"

install_volume_helper() {
  local built
  built="$(realpath -m "$(dirname "$0")/../build/release/velltarvik-volumes")"
  [ -f "$built" ] || return 0
  if cmp -s "$built" "$HELPER" && [ "$(stat -c '%u:%g %a' "$HELPER")" = "0:0 755" ]; then
    return 0
  fi
  echo "setup: installing the volume helper $built as $HELPER"
  $SUDO install -d -o root -g root -m 0755 "$HELPER_DIR"
  # Copied beside it and renamed over it: a running helper keeps its old file.
  $SUDO install -o root -g root -m 0755 "$built" "$HELPER.new"
  $SUDO mv -f "$HELPER.new" "$HELPER"
  local folder="$HELPER_DIR"
  while [ "$folder" != / ]; do
    folder="$(dirname "$folder")"
    if [ "$(stat -c '%u' "$folder")" != 0 ] || [ -n "$(find "$folder" -maxdepth 0 -perm /022)" ]; then
      echo "setup: $folder is not root's alone; the program refuses the helper below it" \
        "until only root may write $folder"
    fi
  done
}

# The polkit action for the installed helper, in
# /usr/share/polkit-1/actions/org.velltarvik.volumes.policy: pkexec then names the helper and
# says what it grants. The helper has no window, so the action keeps no display variable. The
# old action, which ran a checkout's whole program as root with the user's display, is taken
# away.
install_polkit_action() {
  local file wanted
  file=/usr/share/polkit-1/actions/org.velltarvik.volumes.policy
  wanted="$(cat <<POLICY
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE policyconfig PUBLIC "-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd">
<policyconfig>
  <vendor>Vell Tarvik</vendor>
  <action id="org.velltarvik.volumes">
    <description>Let Vell Tarvik read NTFS and FAT volumes</description>
    <message>Vell Tarvik reads NTFS and FAT volumes raw, and so their file names, to find files by name.</message>
    <defaults>
      <allow_any>auth_admin</allow_any>
      <allow_inactive>auth_admin</allow_inactive>
      <allow_active>auth_admin_keep</allow_active>
    </defaults>
    <annotate key="org.freedesktop.policykit.exec.path">$HELPER</annotate>
  </action>
</policyconfig>
POLICY
)"
  [ -d /usr/share/polkit-1/actions ] || return 0
  local old=/usr/share/polkit-1/actions/org.velltarvik.run.policy
  if grep -qF '/build/release/velltarvik<' "$old" 2>/dev/null; then
    $SUDO rm -f "$old"
  fi
  [ "$(cat "$file" 2>/dev/null || true)" != "$wanted" ] || return 0
  echo "setup: installing the polkit action for $HELPER"
  printf '%s\n' "$wanted" | $SUDO tee "$file" >/dev/null
}

if [ "${1:-}" = --helper ]; then
  install_volume_helper
  exit 0
fi
install_polkit_action
install_volume_helper
