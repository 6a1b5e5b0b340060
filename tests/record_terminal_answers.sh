#!/usr/bin/env bash
# Records what real terminals answer to the displays' start-up questions, for the answers
# in tests/display_terminal_query_test.cpp. Each terminal runs under a private X server;
# inside it a small script puts the tty in raw mode, asks, and keeps every byte that comes
# back within a time-out. Then it shows a blinking word and a block in 24-bit VGA brown
# (170,85,0): the screenshots tell whether the word blinks and whether the block is drawn
# in exactly that colour or in a near palette one.
#   tests/record_terminal_answers.sh [OUT_DIR]      (needs Xvfb, python3, x11-apps/imagemagick
#   and the terminals: xterm mlterm rxvt-unicode stterm alacritty kitty)
set -u
out=${1:-$PWD/terminal-answers}
mkdir -p "$out"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display

recorder=$(mktemp)
cat >"$recorder" <<'PY'
import os, select, sys, termios, time, tty
out = sys.argv[1]
# The colour and sync questions, then the cursor-position probe of --charset=auto.
questions = [
    ("query", b"\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[>0q\x1b]4;1;?\x1b\\"
              b"\x1b[?2026$p\x1b[c"),
    ("charset", b"\r\xc3\xa9\x1b[6n"),
]
with open(os.path.join(out, "term"), "w") as f:
    f.write(os.environ.get("TERM", "") + " COLORTERM=" + os.environ.get("COLORTERM", ""))
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
time.sleep(0.5)
try:
    for name, question in questions:
        os.write(sys.stdout.fileno(), question)
        got, end = b"", time.time() + 2.0
        while time.time() < end:
            if select.select([fd], [], [], 0.1)[0]:
                got += os.read(fd, 4096)
        with open(os.path.join(out, name), "wb") as f:
            f.write(got)
    os.write(sys.stdout.fileno(), b"\x1b[2J\x1b[H\x1b[5;41mBLINK\x1b[0m plain\r\n"
             b"\x1b[48;2;170;85;0m          \x1b[0m\x1b[6;1H")
    time.sleep(0.8)
    open(os.path.join(out, "ready"), "w").close()
    time.sleep(3.5)
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, saved)
PY

record() {  # name, command line before the recorder
  local name=$1 dir=$out/$1
  shift
  mkdir -p "$dir"
  rm -f "$dir/ready"
  "$@" python3 "$recorder" "$dir" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 100); do [ -e "$dir/ready" ] && break; sleep 0.1; done
  local blinks=no exact=no
  if [ -e "$dir/ready" ]; then
    # The top 40 pixel rows hold the word and the block but not the (blinking) cursor.
    for i in 1 2 3 4 5 6; do
      import -window root -crop 400x40+0+0 "$dir/shot$i.png" 2>/dev/null
      sleep 0.3
    done
    for i in 2 3 4 5 6; do
      [ "$(compare -metric AE "$dir/shot1.png" "$dir/shot$i.png" null: 2>&1)" != 0 ] && blinks=yes
    done
    convert "$dir/shot1.png" txt:- | grep -q '(170,85,0)' && exact=yes
  fi
  wait $pid
  printf '%-10s TERM=%s blinks=%-3s exact24=%-3s\n  query   %s\n  charset %s\n' "$name" "$(cat "$dir/term")" $blinks $exact \
    "$(python3 -c 'import sys; print(repr(open(sys.argv[1],"rb").read()))' "$dir/query")" \
    "$(python3 -c 'import sys; print(repr(open(sys.argv[1],"rb").read()))' "$dir/charset")"
}

record xterm xterm -geometry 80x25+0+0 -e
record mlterm mlterm -g 80x25+0+0 -e
record urxvt urxvt -geometry 80x25+0+0 -e
record st stterm -g 80x25+0+0 -e
record alacritty alacritty -e
record kitty kitty
