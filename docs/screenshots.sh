#!/bin/sh
# Makes the README's screenshots: both programs run without a display from key scripts that
# take PNG snapshots (the VGA font comes from the vgabios package).
#
#   docs/screenshots.sh [BUILD_DIR]      (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tvkview lists its own directory: a copy of it beside the art pack, started as ART/tvkview so
# the status bar shows a short path.
mkdir "$work/ART"
cp "$build"/art/* "$work/ART/"
cd "$work"
cat > view.keys <<'KEYS'
wait:3000 snap:tvkview-list.png
Down Down Down Enter wait:4000 snap:tvkview-art.png  # ORBIT.TVK
Esc wait:2500 F2 wait:1500 Down Enter wait:4000 snap:tvkview-art-50.png  # OWL.TVK in 80x50
Esc wait:2500 Esc wait:2500 Esc
KEYS
ART/tvkview --display=none --keys=view.keys

# tvkapp: the role menu (drawn without the cursor the program leaves in the top corner), then
# the question screen with an answer half typed. The script ends there (status 3); the
# application file it began is left in the scratch directory, which goes.
cat > app.keys <<'KEYS'
wait:1500 Right snap:tvkapp-menu.txt
Enter wait:2500 "vx" Enter wait:1200 "Jonas Bra" wait:800 snap:tvkapp-questions.png
KEYS
"$build/application/tvkapp" --display=none --keys=app.keys 2>/dev/null || [ $? -eq 3 ]
"$build/console/tvksnap2png" --no-cursor tvkapp-menu.txt tvkapp-menu.png

cp tvkview-list.png tvkview-art.png tvkview-art-50.png tvkapp-menu.png tvkapp-questions.png "$root/docs/"
echo "screenshots in $root/docs"
