#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core
  openbox  # a window manager on the tests' X servers
  imagemagick  # screenshots of the virtual display (import -window root)
  libxcb1-dev libx11-dev libxfixes-dev
  libwayland-dev  # asks the Wayland compositor whether it draws frames
  weston xwayland qt6-wayland  # the tests' Wayland compositor, its X server, Qt on Wayland
  util-linux procps
  clang clang-format clang-format-15 libclang-rt-14-dev llvm  # 15: the first to insert braces
  binutils-mingw-w64-x86-64  # a resource compiler, to check resources/seekpad.rc against
  python3                    # draws the theme's icons at build time; checks the include graph
  xdg-utils                  # xdg-open, which the default WIN.INI opens files with
  desktop-file-utils appstream man-db groff-base dpkg-dev file  # scripts/check-install.sh
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi  # the accessibility bus test
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
