#!/usr/bin/env bash
# The manual pages as man shows them at 80 columns: no formatter warnings, filled paragraphs
# (Japanese text too: a Japanese character takes two columns), and what they must tell.
#   manpages_test.sh EN_PAGE JA_PAGE
set -euo pipefail
en=$1
ja=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

# PAGE: the page at 80 columns, as man-db formats it for a UTF-8 terminal (groff measures
# Japanese characters by the locale, whatever the caller's). Every warning but those of the
# "break" kind, which groff 1.23 gives for Japanese lines it fills without spaces to stretch: the
# filling is checked below instead.
render() {
    preconv -e UTF-8 "$1" | LC_ALL=C.UTF-8 groff -ww -Wbreak -mandoc -Tutf8 -rLL=80n -rLT=80n \
        -P-c -P-b -P-u
}

for page in "$en" "$ja"; do
    name=$(basename "$page")
    warnings=$(render "$page" 2>&1 >/dev/null) || fail "$name: groff failed"
    [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
    # Within a paragraph, a line other than its last reaches near the right margin.
    render "$page" 2>/dev/null | python3 -c '
import sys, unicodedata
def width(s):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in s)
lines = [l.rstrip("\n") for l in sys.stdin][1:-1]  # no header or footer line
widths = [width(l) for l in lines]
if max(widths) > 80:
    sys.exit("%s: a line is %d columns wide" % (sys.argv[1], max(widths)))
def indent(l):
    return len(l) - len(l.lstrip(" "))
# A line followed, at the same indent, by more of its paragraph (not a tag line, not a last line).
inner = [width(l) for l, nxt in zip(lines, lines[1:])
         if l.strip() and nxt.strip() and indent(nxt) == indent(l) and indent(l) > 0]
short = [w for w in inner if w < 66]
if len(short) > len(inner) // 10:
    sys.exit("%s: %d of %d paragraph lines end before column 66 (e.g. %s)"
             % (sys.argv[1], len(short), len(inner), short[:5]))
' "$name" || status=1
done

# What both manuals tell: the history's keys, the date dialog's keys, the paste rules, the
# input method, and how to bind a key to kalnor --toggle on each desktop and on Windows.
for want in "F4" "Alt+" "19890107" "1,234,567.25" "×" "÷" "１＋２" '\-\-toggle' GNOME \
    "KDE Plasma" Xfce Windows "Ctrl+Alt+K"; do
    grep -qF -- "$want" "$en" || fail "$(basename "$en") does not mention $want"
    grep -qF -- "$want" "$ja" || fail "$(basename "$ja") does not mention $want"
done
# A copied result pastes back to the number shown, the grouped form rounded to six decimals.
grep -q "always pastes back to the same" "$en" && fail "$(basename "$en") says a copy pastes back the same"
grep -q "区切ってあってもなくても" "$ja" && fail "$(basename "$ja") says a copy pastes back the same"
grep -q "rounded to six" "$en" || fail "$(basename "$en") does not say the grouped form is rounded"
grep -q "小数第６位" "$ja" || fail "$(basename "$ja") does not say the grouped form is rounded"
grep -qi "input method" "$en" || fail "$(basename "$en") says nothing of input methods"
grep -q "インプットメソッド" "$ja" || fail "$(basename "$ja") says nothing of input methods"
# The Japanese page words things as the help does.
! grep -n "窓" "$ja" || fail "$(basename "$ja") says 窓 where the help says ウィンドウ"
! grep -n "（$" "$ja" || fail "$(basename "$ja") has a line ending in （ (a blank follows it)"
exit $status
