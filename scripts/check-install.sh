#!/usr/bin/env bash
# Installs Seekpad the two ways a user does and checks what lands:
#   1. `cmake --install` of a Release build into a temporary prefix: the file
#      list, the icons, the menu entry and AppStream data through their
#      validators, the manual page rendered without warnings;
#   2. the Debian package from `cpack -G DEB`, installed with apt-get, its
#      /usr/bin/seekpad started on an X server of its own and ended with its
#      Cancel button (exit status 0, settings saved), then removed again with
#      whatever it pulled in, so the machine is left as it was.
# The package steps need root (or sudo). Every step is time-bound.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build="build-install"
work=$(mktemp -d /tmp/seekpad-install.XXXXXX)
# apt-get reads the package as its own unprivileged user.
chmod 755 "$work"
app_id=org.seekpad.Seekpad
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -qq --no-install-recommends -o DPkg::Lock::Timeout=300)

xvfb_pid=
program_pid=
package_may_be_installed=false

fail() {
  echo "check-install: FAILED: $*" >&2
  exit 1
}

installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | LC_ALL=C sort
}

# Purges the package and every package that its installation brought in.
remove_package() {
  timeout 600 "${sudo_cmd[@]}" apt-get purge "${apt_options[@]}" seekpad >/dev/null || return 1
  local pulled_in
  pulled_in=$(LC_ALL=C comm -13 "$work/packages-before" <(installed_packages))
  if [ -n "$pulled_in" ]; then
    # shellcheck disable=SC2086 # one package name a word
    timeout 600 "${sudo_cmd[@]}" apt-get purge "${apt_options[@]}" $pulled_in >/dev/null || return 1
  fi
  package_may_be_installed=false
}

cleanup() {
  local status=$?
  trap - EXIT
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if $package_may_be_installed; then
    echo "check-install: removing the package after a failure" >&2
    remove_package || echo "check-install: could not remove the seekpad package" >&2
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "-- building ($build, Release)"
timeout 1800 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEEKPAD_TESTS=OFF >/dev/null
timeout 1800 cmake --build "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

echo "-- cmake --install into a temporary prefix"
prefix=$work/prefix
timeout 300 cmake --install "$build" --prefix "$prefix" >/dev/null
expected_files="bin/seekpad
share/applications/$app_id.desktop
share/icons/hicolor/128x128/apps/$app_id.png
share/icons/hicolor/16x16/apps/$app_id.png
share/icons/hicolor/256x256/apps/$app_id.png
share/icons/hicolor/32x32/apps/$app_id.png
share/icons/hicolor/48x48/apps/$app_id.png
share/icons/hicolor/64x64/apps/$app_id.png
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/man1/seekpad.1
share/metainfo/$app_id.metainfo.xml"
actual_files=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] ||
  fail "installed files differ from the expected list:
$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"
[ -x "$prefix/bin/seekpad" ] || fail "bin/seekpad is not executable"
if grep -rlI '@[A-Z_][A-Z_]*@' "$prefix/share"; then fail "a placeholder was left in the files above"; fi
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream release is not version $version"

echo "-- icons"
for size in 16 32 48 64 128 256; do
  description=$(file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  case $description in
    "PNG image data, $size x $size, 8-bit/color RGBA"*) ;;
    *) fail "the ${size}x$size icon is: $description" ;;
  esac
done
description=$(file -b "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg")
case $description in
  "SVG Scalable Vector Graphics image"*) ;;
  *) fail "the scalable icon is: $description" ;;
esac
# The checked-in .ico is still what the script draws, so the theme's icons
# show the same picture as the windows.
timeout 60 python3 scripts/make_icon.py "$work/seekpad.ico"
cmp -s "$work/seekpad.ico" resources/seekpad.ico ||
  fail "resources/seekpad.ico is not what scripts/make_icon.py draws"

echo "-- desktop-file-validate"
report=$(timeout 60 desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) ||
  fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate reported: $report"

echo "-- appstreamcli validate"
# --strict fails on warnings and infos too; validate-tree also checks that the
# metainfo's launchable names the installed menu entry.
report=$(timeout 60 appstreamcli validate --no-net --strict \
  "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) || fail "appstreamcli validate: $report"
report=$(timeout 60 appstreamcli validate-tree --no-net --strict "$prefix" 2>&1) ||
  fail "appstreamcli validate-tree: $report"

echo "-- manual page"
page=$prefix/share/man/man1/seekpad.1
report=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 60 man --warnings=w -l "$page" 2>&1 >/dev/null) ||
  fail "man -l: $report"
[ -z "$report" ] || fail "man -l warned: $report"
report=$(timeout 60 groff -man -ww -z "$page" 2>&1) || fail "groff: $report"
[ -z "$report" ] || fail "groff warned: $report"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 60 man -l "$page" 2>/dev/null)
for word in SEEKPAD_DRIVES SEEKPAD_WINDIR SEEKPAD_THREADS WIN.INI SEEKPAD.INI "EXIT STATUS" "Seekpad $version"; do
  grep -qF "$word" <<<"$rendered" || fail "the rendered manual page lacks \"$word\""
done

echo "-- cpack -G DEB"
rm -f "$build"/seekpad_*.deb
(cd "$build" && timeout 600 cpack -G DEB >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$build/seekpad_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in xdg-utils libqt6widgets6 libc6; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./usr/||p' | grep -v -e '/$' -e '^$' | LC_ALL=C sort)
[ "$packaged" = "$expected_files" ] ||
  fail "the package's files differ from the install rule's:
$(diff <(echo "$expected_files") <(echo "$packaged") || true)"
cp "$deb" "$work/"
deb=$work/$(basename "$deb")
chmod 644 "$deb"

echo "-- apt-get install $(basename "$deb")"
if dpkg-query -W -f='${db:Status-Abbrev}' seekpad 2>/dev/null | grep -q '^i'; then
  fail "a seekpad package is installed already; remove it first (apt-get purge seekpad)"
fi
installed_packages >"$work/packages-before"
package_may_be_installed=true
timeout 600 "${sudo_cmd[@]}" apt-get install "${apt_options[@]}" "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(cat "$work/apt.log")"
[ -x /usr/bin/seekpad ] || fail "the package installed no /usr/bin/seekpad"
dpkg -L seekpad | grep -qx "/usr/share/applications/$app_id.desktop" ||
  fail "the installed package lists no menu entry"

echo "-- /usr/bin/seekpad under Xvfb, ended by its Cancel button"
# The caption of the main window and the place of its Cancel button come from
# the MAIN template; one dialog unit is 2.5 pixels, rounded to the nearest.
main_template=$(sed -n '/^MAIN DIALOG/,/^END/p' resources/seekpad.rc)
caption=$(sed -n 's/^CAPTION "\(.*\)"$/\1/p' <<<"$main_template")
read -r click_x click_y < <(awk -F', *' '/PUSHBUTTON "Cancel"/ {
  px = int((5 * $3 + 1) / 2); py = int((5 * $4 + 1) / 2)
  w = int((5 * $5 + 1) / 2); h = int((5 * $6 + 1) / 2)
  print px + int(w / 2), py + int(h / 2) }' <<<"$main_template") || true
if [ -z "$caption" ] || [ -z "${click_y:-}" ]; then
  fail "no caption or Cancel button in the MAIN template"
fi

# The server picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/display")" -ge 1 ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
display=:$(head -n 1 "$work/display")
[ "$display" != : ] || fail "Xvfb reported no display"

mkdir -p "$work/home" "$work/windows" "$work/runtime"
chmod 700 "$work/runtime"
timeout -k 5 60 env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" SEEKPAD_WINDIR="$work/windows" \
  SEEKPAD_DRIVES="C=$work/home;Z=/" /usr/bin/seekpad >"$work/seekpad.log" 2>&1 &
program_pid=$!
window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name "^$caption\$" | head -n 1) ||
  true
[ -n "$window" ] || fail "no window \"$caption\" appeared: $(cat "$work/seekpad.log")"
# A window may be shown a moment before it takes input: click again while the
# program still runs.
for _ in 1 2 3 4 5; do
  sleep 0.3
  DISPLAY=$display timeout 10 xdotool mousemove --window "$window" "$click_x" "$click_y" click 1 ||
    true
  for _ in $(seq 20); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null || break
done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "/usr/bin/seekpad still runs after five clicks on Cancel at $click_x,$click_y"
fi
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "/usr/bin/seekpad ended with status $status: $(cat "$work/seekpad.log")"
[ -f "$work/windows/WIN.INI" ] || fail "no default WIN.INI was written"
grep -qx 'SearchText=Target String' "$work/windows/SEEKPAD.INI" 2>/dev/null ||
  fail "Cancel saved no settings in SEEKPAD.INI"
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

echo "-- apt-get purge seekpad"
remove_package || fail "apt-get purge seekpad failed"
[ ! -e /usr/bin/seekpad ] || fail "/usr/bin/seekpad is still there"
diff "$work/packages-before" <(installed_packages) >/dev/null ||
  fail "the installed packages differ from those before the check"

echo "check-install: all checks passed (seekpad $version)"
