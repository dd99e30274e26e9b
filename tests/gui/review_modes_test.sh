#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's command-line modes, run as a user would: --demo starts the simulated controller
# and puts its port in the port field; --screenshot renders every page; --dump-widgets lists
# every window; --help and --version need no display; an output that cannot be written ends
# the program with a message and status 1 instead of a box nobody can click. Run under Xvfb by
# ctest.
set -euo pipefail
tuner="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"
out=$(mktemp -d)
trap 'chmod -R u+w "$out"; rm -rf "$out"' EXIT
cd "$out"
fail() { echo "$*"; exit 1; }

"$tuner" --demo --dump-widgets widgets.jsonl --screenshot shots > demo.log 2>&1 || {
    cat demo.log; fail "tcu-tuner failed"; }

grep -q '^Simulated controller on /dev/pts/' demo.log || { cat demo.log; fail "no simulator line"; }
grep -q '"name":"ID_TEXTCTRL4","class":"wxTextCtrl","label":"[^"]*","value":"/dev/pts/' widgets.jsonl \
    || fail "port field does not hold the simulator's port"
grep -q '"name":"ID_NOTEBOOK1"' widgets.jsonl || fail "no main notebook in the dump"
grep -q '"name":"ID_STATUSBAR1","class":"wxStatusBar","label":"[^"]*","value":"Not connected[^"]*"' widgets.jsonl \
    || fail "no status bar saying \"Not connected\" in the dump"
if command -v python3 > /dev/null; then
    python3 "$tools/check_layout.py" widgets.jsonl || fail "controls overlap or clip their text"
else
    echo "python3 missing: layout check skipped"
fi

pages=$(ls shots/*.png | wc -l)
[ "$pages" -eq 16 ] || { ls shots; fail "expected 11 pages, 4 channel pages and channel 6 in the line-pressure layout, got $pages"; }
for png in shots/*.png; do
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
done
[ ! -e COMPORT.txt ] || fail "review modes must not connect"

# A map file named on the command line opens at start, as Open Map from PC opens it, and the
# widget dump shows it: gear count 5 and "Max RPM after gear down" 17 x 255 + 166 = 4501 in an
# otherwise empty map. "PC MAP.txt" lists its bytes. A file that is no map fails the run with a
# message naming it.
{ head -c 368 /dev/zero; printf '\005\021\246'; head -c 250 /dev/zero; } > "opened map.txt"
"$tuner" "opened map.txt" --dump-widgets opened.jsonl > opened.log 2>&1 || {
    cat opened.log; fail "tcu-tuner MAPFILE failed"; }
grep -q '"name":"ID_TEXTCTRL6","class":"wxTextCtrl","label":"","value":"4501"' opened.jsonl \
    || fail "the widget dump does not show the opened map's Max RPM after gear down"
grep -q '"name":"ID_RADIOBUTTON3","class":"wxRadioButton","label":"5 Speed","value":"1"' opened.jsonl \
    || fail "the widget dump does not show the opened map's gear count"
[ "$(wc -l < "PC MAP.txt")" -eq 621 ] || fail "PC MAP.txt does not list the 621 bytes"
head -c 300 /dev/zero > short.txt
status=0
timeout 120 "$tuner" short.txt --dump-widgets short.jsonl > short.log 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat short.log; fail "tcu-tuner short.txt: exit status $status, expected 1"; }
grep -q "short.txt" short.log || { cat short.log; fail "tcu-tuner short.txt: no message naming it"; }

# --help and --version answer without a display.
env -u DISPLAY -u WAYLAND_DISPLAY "$tuner" --help > help.txt 2>&1 || { cat help.txt; fail "--help failed"; }
for option in "--demo" "--screenshot DIR" "--dump-widgets FILE" "--version"; do
    grep -q -- "$option " help.txt || { cat help.txt; fail "--help does not list $option"; }
done
grep -q -- "tcu-tuner \[OPTION...\] MAPFILE" help.txt || { cat help.txt; fail "--help does not name MAPFILE"; }
env -u DISPLAY -u WAYLAND_DISPLAY "$tuner" --version > version.txt 2>&1 || { cat version.txt; fail "--version failed"; }
grep -q '^tcu-tuner [0-9]' version.txt || { cat version.txt; fail "--version printed: $(cat version.txt)"; }

# Outputs that cannot be written: status 1 and a message on standard error, never a wait for a
# click (timeout's 124 would mean it hung). Root writes anywhere, so the cases do not rely on
# permissions alone: a folder below a plain file, a folder where no file can be created, a
# file name that is a folder.
touch plain-file
mkdir -p a-folder
cases=("--screenshot plain-file/shots" "--screenshot /proc" "--dump-widgets a-folder")
if [ "$(id -u)" != 0 ]; then
    mkdir -p locked && chmod 555 locked
    cases+=("--screenshot locked" "--dump-widgets locked/widgets.jsonl")
fi
for args in "${cases[@]}"; do
    status=0
    # shellcheck disable=SC2086
    timeout 120 "$tuner" $args > unwritable.log 2>&1 || status=$?
    [ "$status" -eq 1 ] || { cat unwritable.log; fail "tcu-tuner $args: exit status $status, expected 1"; }
    grep -q '^tcu-tuner: cannot ' unwritable.log || { cat unwritable.log; fail "tcu-tuner $args: no message"; }
done
echo "review modes ok"
