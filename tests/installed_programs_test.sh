#!/usr/bin/env bash
# Installs a build into a scratch prefix and runs the installed programs as a user would:
# tvkview on the installed art pack, tvkapp from another directory with a whole application;
# checks the application file and that tvkapp read the installed settings file.
# Usage: installed_programs_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tvk-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tvkview bin/tvkapp etc/tvkapp.ini share/tvkview/art/TAVOLK.TVK share/tvkapp/door \
         share/man/man1/tvkview.1.gz share/man/man1/tvkapp.1.gz \
         share/doc/tvkview/README.md share/doc/tvkview/LICENSE lib*/tvkview/tvk-window.so; do
  compgen -G "$prefix/$f" >/dev/null || fail "not installed: $f"
done
[ ! -e "$prefix/bin/tvkapp.ini" ] || fail "a settings file in bin/"

# Nothing of the user's or of the build may stand in for the installed files.
mkdir "$scratch/home" "$scratch/elsewhere"
export HOME=$scratch/home
unset XDG_CONFIG_HOME TVK_VGA_BIOS

# tvkview, found through PATH, on the installed pack.
printf 'wait:3000 snap:%s Esc\n' "$scratch/list.txt" >"$scratch/view.keys"
(cd "$scratch/elsewhere" && PATH=$prefix/bin:$PATH tvkview --display=none \
  --keys="$scratch/view.keys" "$prefix/share/tvkview/art") || fail "tvkview ended with $?"
grep -q "INFO.TVK .*First Light" "$scratch/list.txt" || fail "the installed pack is not listed"
pack_dos=$(printf '%s' "$prefix/share/tvkview/art/" | tr / '\\')
# A directory longer than the field's 42 columns shows as "..." and its last 39 characters.
[ ${#pack_dos} -le 42 ] || pack_dos="...${pack_dos: -39}"
grep -qF "Directory [$pack_dos" "$scratch/list.txt" ||
  fail "the status bar does not name the pack's directory"

# tvkapp from another directory, whose own tvkapp.ini must not be read.
sed -i 's/^board *=.*/board = Installed Board BBS/' "$prefix/etc/tvkapp.ini"
printf 'board = Current Directory BBS\n' >"$scratch/elsewhere/tvkapp.ini"
(cd "$scratch/elsewhere" && "$prefix/bin/tvkapp" --display=none \
  --keys="$here/whole_application.keys") || fail "tvkapp ended with $?"
grep -q "Installed Board BBS" "$scratch/elsewhere/sendto.txt" ||
  fail "the send-to screen does not show the installed settings"
app=$scratch/elsewhere/jd-code.app
[ -f "$app" ] || fail "no application file jd-code.app"
grep -qa "Real Name           : Jo Doe" "$app" || fail "the answers are not in $app"
grep -qa "Best Accomplishment : a fader" "$app" || fail "the last answer is not in $app"
grep -qa "Let me in, " "$app" || fail "the essay is not in $app"
[ "$(tr -d '\n' <"$app" | tr -cd '\r' | wc -c)" = "$(grep -c '' "$app")" ] ||
  fail "$app has a line end other than CR LF"
echo "installed programs work"
