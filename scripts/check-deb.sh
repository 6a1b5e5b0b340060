#!/usr/bin/env bash
# Checks the built packages as a Debian user gets them: tvkview and, beside it, tvkview-window
# (the window display). Their files and dependencies (dpkg-deb -c, -I), lintian where it is
# there, apt's view of installing them, then tvkview installed alone into a throwaway root
# (dpkg --root), where the installed tvkview lists the installed pack and says the window
# display is not installed, and where, in a chroot when we are root, tvkapp reads
# /etc/tvkapp.ini; then tvkview-window installed beside it.
# Usage: scripts/check-deb.sh build-deb/tvkview_*.deb
set -euo pipefail
deb=$(realpath "$1")
window_deb=$(dirname "$deb")/$(basename "$deb" | sed 's/^tvkview_/tvkview-window_/')
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tvk-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

[ -f "$window_deb" ] || fail "no window package beside $deb: $window_deb"
module="usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tvkview/tvk-window.so"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb" | tee "$scratch/files"
for f in usr/bin/tvkview usr/bin/tvkapp etc/tvkapp.ini usr/share/tvkview/art/TAVOLK.TVK \
         usr/share/tvkapp/door usr/share/tvkapp/tvkapp-telnet.socket \
         usr/share/man/man1/tvkview.1.gz usr/share/man/man1/tvkapp.1.gz \
         usr/share/doc/tvkview/copyright usr/share/doc/tvkview/README.md; do
  grep -q " \./$f\$" "$scratch/files" || fail "$f is not in the package"
done
grep -q "tvk-window" "$scratch/files" && fail "the window module is in tvkview"
depends=$(dpkg-deb -f "$deb" Depends)
for d in vgabios libc6 libstdc++6 libtinfo6 libpng16-16; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
[[ $depends == *libsdl2* ]] && fail "tvkview depends on SDL2: $depends"
[[ $(dpkg-deb -f "$deb" Recommends) == *tvkview-window* ]] || fail "tvkview does not recommend tvkview-window"

dpkg-deb -I "$window_deb"
dpkg-deb -c "$window_deb" | tee "$scratch/window-files"
for f in "$module" usr/share/doc/tvkview-window/copyright; do
  grep -q " \./$f\$" "$scratch/window-files" || fail "$f is not in the window package"
done
window_depends=$(dpkg-deb -f "$window_deb" Depends)
for d in libsdl2-2.0-0 "tvkview (= $(dpkg-deb -f "$deb" Version))"; do
  [[ $window_depends == *"$d"* ]] || fail "the window package's Depends lacks $d: $window_depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/tvkapp.ini ||
  fail "/etc/tvkapp.ini is not a conffile"
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" "$window_deb" >"$scratch/lintian" 2>&1 || lintian_failed=1
  grep -v "root privileges" "$scratch/lintian" || true
  [ -z "${lintian_failed:-}" ] || fail "lintian"
fi
if command -v apt-get >/dev/null; then
  apt-get install -s "$deb" | grep -q "^Inst tvkview " || fail "apt cannot install it"
  apt-get install -s "$deb" "$window_deb" | grep -q "^Inst tvkview-window " ||
    fail "apt cannot install the window package"
fi

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The empty root has none of the libraries: they are the host's while the programs run here.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; fail "dpkg --root"; }
dpkg --root="$root" -s tvkview | grep -qx "Status: install ok installed" || fail "not installed"
printf 'wait:3000 snap:%s Esc\n' "$scratch/list.txt" >"$scratch/view.keys"
"$root/usr/bin/tvkview" --display=none --keys="$scratch/view.keys" "$root/usr/share/tvkview/art"
grep -q "INFO.TVK .*First Light" "$scratch/list.txt" || fail "the installed pack is not listed"
status=0
"$root/usr/bin/tvkview" --display=window "$root/usr/share/tvkview/art" 2>"$scratch/no-window" ||
  status=$?
[ "$status" = 2 ] && grep -q "the window display is not installed" "$scratch/no-window" ||
  fail "--display=window without tvkview-window: status $status, $(cat "$scratch/no-window")"

if [ "$(id -u)" = 0 ]; then
  # A chroot with the libraries tvkapp links, so /etc/tvkapp.ini is the package's.
  for lib in $(ldd "$root/usr/bin/tvkapp" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
  sed -i 's/^board *=.*/board = Packaged Board BBS/' "$root/etc/tvkapp.ini"
  mkdir -p "$root/home/applicant"
  cp "$here/tests/whole_application.keys" "$root/home/applicant/"
  env -u XDG_CONFIG_HOME HOME=/home/applicant chroot "$root" /usr/bin/tvkapp --display=none \
    --keys=/home/applicant/whole_application.keys || fail "tvkapp in the chroot ended with $?"
  grep -q "Packaged Board BBS" "$root/sendto.txt" || fail "tvkapp did not read /etc/tvkapp.ini"
  grep -qa "Best Accomplishment : a fader" "$root/jd-code.app" || fail "no application file"
  echo "tvkapp in a chroot of the installed package read /etc/tvkapp.ini"
fi

dpkg --root="$root" --force-depends --force-script-chrootless -i "$window_deb" \
  >"$scratch/dpkg-window.log" 2>&1 || { cat "$scratch/dpkg-window.log"; fail "dpkg --root (window)"; }
dpkg --root="$root" -s tvkview-window | grep -qx "Status: install ok installed" ||
  fail "the window package is not installed"
[ -f "$root/$module" ] || fail "no $module in the root"
echo "packages checked: $deb $window_deb"
