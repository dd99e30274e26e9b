#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs on this Linux machine, under Wine (`make test-windows`):
#   1. the wx-free unit tests (test_core.exe);
#   2. tcu-cli.exe against the Linux tcu-sim, linked into a private Wine prefix as COM5: write,
#      send of a map file, read back, verify; the bytes that reached the simulator, its memory
#      afterwards and the read file must equal what the Linux tcu-cli gives for the same steps;
#   3. tcu-tuner.exe --screenshot and --dump-widgets under Xvfb: every page rendered (not
#      blank), and no overlapping or clipped controls (tools/check_layout.py);
#   4. the installer (tools/windows/package.sh): a silent install into the Wine prefix, the
#      installed programs run (pages rendered, tcu-cli.exe against tcu-sim), a silent uninstall
#      that leaves no file and no uninstall entry behind.
# Expects `make windows` to have built build-windows/. Prints "N passed, N failed" at the end.
#
#   tools/windows/test-windows.sh [BUILD_DIR]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build-windows}" && pwd)
host=$build/host          # Linux tcu-sim and tcu-cli for the comparison
work=$build/test-windows  # outputs of this run, kept for a look afterwards
com=COM5
start=$(date +%s)
passed=0
failed=0

log() { echo "test-windows: $*"; }
pass() { passed=$((passed + 1)); echo "PASS $1 ($(($(date +%s) - step_start)) s)"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
step() { step_start=$(date +%s); log "$1"; }

for exe in test_core.exe tcu-cli.exe tcu-tuner.exe; do
    [ -f "$build/$exe" ] || { log "$build/$exe is missing; run 'make windows' first"; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"

# --- Linux tools and the Wine prefix -------------------------------------------------------
step "building the Linux tcu-sim and tcu-cli ($host)"
if ! { cmake -S "$repo" -B "$host" -DCMAKE_BUILD_TYPE=Release -DTCU_BUILD_GUI=OFF &&
    cmake --build "$host" --target tcu-sim tcu-cli -j"$(nproc)"; } >"$work/host-build.log" 2>&1; then
    cat "$work/host-build.log"
    exit 1
fi
sim=$host/tcu-sim
linux_cli=$host/tcu-cli

export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko installers; no desktop entries in the user's home for the installer's
# Start-menu link.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# One server for every run below, started first so that its messages go to its own log (it
# prints its object list when the simulator's pseudo-terminal hangs up).
wineserver -k >/dev/null 2>&1
mkdir -p "$WINEPREFIX"
wineserver -p >"$work/wineserver.log" 2>&1
trap 'wineserver -k >/dev/null 2>&1; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step "making the Wine prefix $WINEPREFIX"
    wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
fi

# --- 1. unit tests -----------------------------------------------------------------------------
step "test_core.exe"
if wine "$build/test_core.exe" --gtest_brief=1 >"$work/test_core.log" 2>&1; then
    pass "test_core.exe: $(grep -E '^\[  PASSED  \]' "$work/test_core.log" | tr -s ' ')"
else
    tail -40 "$work/test_core.log"
    fail "test_core.exe" "see $work/test_core.log"
fi

# --- 2. tcu-cli.exe against the simulator ------------------------------------------------------
# Starts tcu-sim in folder $1 (memory saved to memory.bin at exit, every received byte in
# rx.bin); sets sim_pid and sim_tty.
start_sim() {
    local dir=$1
    mkdir -p "$dir"
    "$sim" --save-memory "$dir/memory.bin" --rx-log "$dir/rx.bin" >"$dir/sim.log" 2>&1 &
    sim_pid=$!
    sim_tty=""
    for _ in $(seq 100); do
        sim_tty=$(sed -n 's/^tcu-sim listening on \(\/dev\/[^ ]*\).*/\1/p' "$dir/sim.log")
        [ -n "$sim_tty" ] && return 0
        sleep 0.05
    done
    cat "$dir/sim.log"
    return 1
}
stop_sim() {
    kill -TERM "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
}

# The same steps with either tool: $1 linux|windows.
run_cli_steps() {
    local kind=$1 dir=$work/cli-$1 port cli
    start_sim "$dir" || return 1
    if [ "$kind" = windows ]; then
        local device
        device="$WINEPREFIX/dosdevices/$(echo "$com" | tr '[:upper:]' '[:lower:]')"
        ln -sfn "$sim_tty" "$device"
        port=$com
        cli=(wine "$build/tcu-cli.exe")
    else
        port=$sim_tty
        cli=("$linux_cli")
    fi
    (
        cd "$dir" &&
            "${cli[@]}" write --port "$port" 900=7 901=8 902=9 &&
            "${cli[@]}" send ../map.txt --port "$port" &&
            "${cli[@]}" read --port "$port" -o read.txt &&
            "${cli[@]}" verify ../map.txt --port "$port"
    ) >"$dir/cli.log" 2>&1
    local status=$?
    stop_sim
    # The programs' messages, with the port's name taken out.
    tr -d '\r' <"$dir/cli.log" | sed -e "s#$port#PORT#g" >"$dir/messages.txt"
    return $status
}

step "preparing a map file with the Linux tcu-cli"
start_sim "$work/prepare" &&
    "$linux_cli" write --port "$sim_tty" 368=4 382=1 383=100 5=60 >"$work/prepare/cli.log" 2>&1 &&
    "$linux_cli" read --port "$sim_tty" -o "$work/map.txt" >>"$work/prepare/cli.log" 2>&1
prepared=$?
stop_sim
if [ $prepared -ne 0 ]; then
    cat "$work/prepare/cli.log"
    fail "preparing the map file"
else
    step "tcu-cli write, send, read, verify (Linux)"
    if run_cli_steps linux; then pass "Linux tcu-cli steps"; else
        cat "$work/cli-linux/cli.log"
        fail "Linux tcu-cli steps"
    fi
    step "tcu-cli.exe write, send, read, verify (Wine, $com)"
    if run_cli_steps windows; then pass "tcu-cli.exe steps"; else
        cat "$work/cli-windows/cli.log"
        fail "tcu-cli.exe steps"
    fi
    step "comparing what both tools did"
    for f in rx.bin memory.bin read.txt messages.txt; do
        if cmp -s "$work/cli-linux/$f" "$work/cli-windows/$f"; then
            pass "$f identical ($(stat -c %s "$work/cli-windows/$f") bytes)"
        else
            cmp "$work/cli-linux/$f" "$work/cli-windows/$f" | head -3
            fail "$f differs between Linux and Windows"
        fi
    done
fi

# --- 3. tcu-tuner.exe pages ---------------------------------------------------------------------
step "tcu-tuner.exe --screenshot --dump-widgets (Wine, Xvfb)"
display=""
for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
sleep 1
tuner_dir=$work/tuner
mkdir -p "$tuner_dir"
if (cd "$tuner_dir" && DISPLAY=$display timeout 300 wine "$build/tcu-tuner.exe" \
    --dump-widgets widgets.jsonl --screenshot shots >tuner.log 2>&1); then
    pass "tcu-tuner.exe review modes"
else
    cat "$tuner_dir/tuner.log"
    fail "tcu-tuner.exe review modes"
fi
# A page image of eight colours or fewer is blank.
is_blank() {
    local colours
    colours=$(convert "$1" -format %k info: 2>/dev/null || echo 0)
    [ "$colours" -le 8 ]
}
shots=0
blank=""
for png in "$tuner_dir"/shots/*.png; do
    [ -f "$png" ] || continue
    shots=$((shots + 1))
    is_blank "$png" && blank="$blank $(basename "$png")"
done
if [ "$shots" -eq 16 ] && [ -z "$blank" ]; then
    pass "16 page screenshots, none blank"
else
    fail "page screenshots" "$shots files, blank:${blank:- none}"
fi
if [ -s "$tuner_dir/widgets.jsonl" ] &&
    python3 "$repo/tools/check_layout.py" --button-width-slack 16 "$tuner_dir/widgets.jsonl" \
        >"$tuner_dir/layout.log" 2>&1; then
    pass "layout check of every page"
else
    head -60 "$tuner_dir/layout.log" 2>/dev/null
    fail "layout check" "see $tuner_dir/layout.log"
fi

# --- 4. the installer --------------------------------------------------------------------------
# Every program below on the Xvfb display: the first of them to run starts Wine's desktop
# process, which stays on its display, and without one the installed window cannot be made.
export DISPLAY=$display
app="TCU Tuner"
instdir="$WINEPREFIX/drive_c/Program Files/$app"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$app.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TCUTuner'
step "packaging (tools/windows/package.sh)"
"$here/package.sh" "$build" >"$work/package.log" 2>&1
setup=$(sed -n 's/^installer: \(.*\) ([0-9]* bytes)$/\1/p' "$work/package.log")
if [ -n "$setup" ] && [ -f "$setup" ]; then
    pass "installer $(basename "$setup") ($(stat -c %s "$setup") bytes)"
else
    cat "$work/package.log"
    fail "packaging"
fi
# A run that stopped half way may have left an installation behind.
rm -rf "$instdir" "$shortcut"

step "silent install"
if [ -f "$setup" ] && wine "$setup" /S >"$work/install.log" 2>&1; then
    missing=""
    for f in tcu-tuner.exe tcu-cli.exe README.md LICENSE uninstall.exe; do
        [ -f "$instdir/$f" ] || missing="$missing $f"
    done
    [ -f "$shortcut" ] || missing="$missing Start-menu link"
    if [ -z "$missing" ] && wine reg query "$uninstall_key" >/dev/null 2>&1; then
        pass "installed under Program Files with Start-menu link and uninstall entry"
    else
        fail "silent install" "missing:${missing:- uninstall entry}"
    fi
else
    cat "$work/install.log" 2>/dev/null
    fail "silent install"
fi

step "installed tcu-tuner.exe --screenshot (Wine, Xvfb)"
installed_dir=$work/installed-tuner
mkdir -p "$installed_dir"
if (cd "$installed_dir" && timeout 300 wine "$instdir/tcu-tuner.exe" --screenshot shots \
    >tuner.log 2>&1); then
    # The same program: the same pixels as the build folder's copy gave above.
    first=$(find "$installed_dir/shots" -name '*.png' 2>/dev/null | sort | head -1)
    differ=""
    for png in "$installed_dir"/shots/*.png; do
        [ -f "$png" ] || continue
        cmp -s "$png" "$tuner_dir/shots/$(basename "$png")" || differ="$differ $(basename "$png")"
    done
    if [ -n "$first" ] && ! is_blank "$first" && [ -z "$differ" ]; then
        pass "installed tcu-tuner.exe rendered the pages, not blank, as the build folder's copy"
    else
        fail "installed tcu-tuner.exe" "first page ${first:-missing}; differing:${differ:- none}"
    fi
else
    cat "$installed_dir/tuner.log"
    fail "installed tcu-tuner.exe"
fi

# The writes that made map.txt, read back by the installed tcu-cli.exe.
step "installed tcu-cli.exe write, read ($com)"
installed_cli=$work/installed-cli
if start_sim "$installed_cli"; then
    ln -sfn "$sim_tty" "$WINEPREFIX/dosdevices/$(echo "$com" | tr '[:upper:]' '[:lower:]')"
    (
        cd "$installed_cli" &&
            wine "$instdir/tcu-cli.exe" write --port "$com" 368=4 382=1 383=100 5=60 &&
            wine "$instdir/tcu-cli.exe" read --port "$com" -o read.txt
    ) >"$installed_cli/cli.log" 2>&1
    status=$?
    stop_sim
    if [ $status -eq 0 ] && cmp -s "$installed_cli/read.txt" "$work/map.txt"; then
        pass "installed tcu-cli.exe read back the map the Linux tcu-cli made"
    else
        cat "$installed_cli/cli.log"
        fail "installed tcu-cli.exe" "exit $status or read.txt differs from map.txt"
    fi
else
    fail "installed tcu-cli.exe" "the simulator did not start"
fi

# The uninstaller copies itself to a temporary folder, starts the copy and returns at once:
# the files go a moment later.
step "silent uninstall"
if [ -f "$instdir/uninstall.exe" ] && wine "$instdir/uninstall.exe" /S >"$work/uninstall.log" 2>&1; then
    for _ in $(seq 60); do
        [ -e "$instdir" ] || break
        sleep 0.5
    done
    left=""
    [ -e "$instdir" ] && left="$left folder"
    [ -e "$shortcut" ] && left="$left Start-menu link"
    wine reg query "$uninstall_key" >/dev/null 2>&1 && left="$left uninstall entry"
    if [ -z "$left" ]; then
        pass "uninstalled: no folder, Start-menu link or uninstall entry left"
    else
        fail "silent uninstall" "left:$left"
    fi
else
    cat "$work/uninstall.log" 2>/dev/null
    fail "silent uninstall"
fi

log "outputs in $work; $(($(date +%s) - start)) s in all"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
