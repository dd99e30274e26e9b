#!/usr/bin/env bash
# The window's command-line modes, run as a user would: --demo starts the simulated controller
# and puts its port in the port field; --screenshot renders every page; --dump-widgets lists
# every window. Run under Xvfb by ctest.
set -euo pipefail
tuner="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"

"$tuner" --demo --dump-widgets widgets.jsonl --screenshot shots > demo.log 2>&1 || {
    cat demo.log; echo "tcu-tuner failed"; exit 1; }

grep -q '^Simulated controller on /dev/pts/' demo.log || { cat demo.log; echo "no simulator line"; exit 1; }
grep -q '"name":"ID_TEXTCTRL4","class":"wxTextCtrl","label":"[^"]*","value":"/dev/pts/' widgets.jsonl \
    || { echo "port field does not hold the simulator's port"; exit 1; }
grep -q '"name":"ID_NOTEBOOK1"' widgets.jsonl || { echo "no main notebook in the dump"; exit 1; }

pages=$(ls shots/*.png | wc -l)
[ "$pages" -eq 15 ] || { ls shots; echo "expected 11 pages and 4 channel pages, got $pages"; exit 1; }
for png in shots/*.png; do
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "$png is not a PNG"; exit 1; }
done
[ ! -e COMPORT.txt ] || { echo "review modes must not connect"; exit 1; }
echo "review modes ok"
