#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a temporary DESTDIR: exactly the expected files under the prefix, the
# programs start from there, the desktop entry opens map files in the window, every icon is a
# PNG of its size, and the manual pages render without warnings and name every command and
# option the programs' --help texts list.
#
#   install_test.sh BUILD_DIR VERSION gui|nogui
source "$(dirname "$0")/common.sh"
build=$1 version=$2 gui=$3

DESTDIR="$out/dest" cmake --install "$build" --prefix /usr > "$out/install.log" 2>&1 || {
    cat "$out/install.log"
    exit 1
}
usr=$out/dest/usr

expected_files "$gui" > "$out/expected"
(cd "$out/dest" && find . ! -type d | sed 's|^\./usr/||' | sort) > "$out/installed"
diff -u "$out/expected" "$out/installed" || fail "installed files (+) differ from expected (-)"

programs="tcu-cli tcu-sim"
[ "$gui" = gui ] && programs="$programs tcu-tuner"
for program in $programs; do
    got=$("$usr/bin/$program" --version 2>&1) || true
    [ "$got" = "$program $version" ] || fail "$program --version: expected '$program $version', got '$got'"
done

if [ "$gui" = gui ]; then
    desktop=$usr/share/applications/tcu-tuner.desktop
    for line in 'Exec=tcu-tuner %f' 'Icon=tcu-tuner' 'Type=Application'; do
        grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
    done
    grep -qE '^MimeType=(.*;)?text/plain;' "$desktop" || fail "desktop entry does not take text/plain"
    if command -v desktop-file-validate > /dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
    fi
    for png in "$usr"/share/icons/hicolor/*/apps/tcu-tuner.png; do
        size=$(basename "$(dirname "$(dirname "$png")")")
        signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
        read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
        got="$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
        { [ "$signature" = 89504e470d0a1a0a ] && [ "$got" = "$size" ]; } ||
            fail "icon $size: expected a PNG of $size, got signature $signature, size $got"
    done
fi

if ! command -v groff > /dev/null; then
    echo "groff missing: manual pages not checked"
    exit "$status"
fi
# Each option in a program's --help texts, as a word: --port, -o, --load-memory ...
options_of() { grep -oE '(^|[][ (,`])--?[a-z][a-z-]*' | sed 's/^[][ (,`]//' | sort -u; }
for program in $programs; do
    page=$usr/share/man/man1/$program.1.gz
    # One line per paragraph: nothing is hyphenated or broken across lines.
    gzip -dc "$page" | groff -man -Tascii -rLL=2000n -P-cbou -ww > "$out/$program.txt" 2> "$out/warnings" ||
        fail "$program.1 does not render"
    [ ! -s "$out/warnings" ] || { cat "$out/warnings"; fail "$program.1 renders with warnings"; }
    grep -q "^NAME" "$out/$program.txt" || fail "$program.1 has no NAME section"

    help="$("$usr/bin/$program" --help)"
    if [ "$program" = tcu-cli ]; then
        commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z]*\)[ ,].*/\1/p' <<< "$help")
        [ -n "$commands" ] || fail "no commands found in tcu-cli --help"
        for command in $commands; do
            grep -qE "^ +$command( |,|$)" "$out/$program.txt" ||
                fail "tcu-cli.1 does not describe the command '$command'"
            [ "$command" = help ] || help+=$'\n'"$("$usr/bin/$program" "$command" --help)"
        done
    fi
    for option in $(options_of <<< "$help"); do
        grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" "$out/$program.txt" ||
            fail "$program.1 does not mention $option"
    done
    grep -q "EXIT STATUS" "$out/$program.txt" || [ "$program" = tcu-tuner ] ||
        fail "$program.1 has no EXIT STATUS section"
done
exit "$status"
