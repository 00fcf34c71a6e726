#!/usr/bin/env bash
# Checks orvel-playlist end to end: showing each format, converting between them, and its errors.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '#EXTM3U\r\n#EXTINF:215,Artist - Song, Live\r\n/music/a.mp3\r\nrel.ogg\r\n' >"$dir/in.m3u"
out=$("$tool" show "$dir/in.m3u")
expected=$(printf '/music/a.mp3\tArtist - Song, Live\t03:35\t215\n%s/rel.ogg\trel.ogg\t\t0' "$dir")
[ "$out" = "$expected" ] || fail "show m3u: $out"

"$tool" convert "$dir/in.m3u" "$dir/out.pls"
grep -q '^NumberOfEntries=2' "$dir/out.pls" || fail "pls count"
out=$("$tool" show "$dir/out.pls" | head -n1)
[ "$out" = "$(printf '/music/a.mp3\tArtist - Song, Live\t03:35\t215')" ] || fail "show pls: $out"

"$tool" convert "$dir/out.pls" "$dir/out.spl"
"$tool" show "$dir/out.spl" | head -n1 | grep -qx '== out' || fail "spl name"
printf '#EXTM3U\nNewPL\nOne\n#EXTINF:1,A\n/a\nNewPL\nTwo\n#EXTINF:2,B\n/b\n' >"$dir/two.spl"
"$tool" convert --list 1 "$dir/two.spl" "$dir/second.m3u"
[ "$(cat "$dir/second.m3u")" = "$(printf '#EXTM3U\r\n#EXTINF:2,B\r\n/b\r')" ] || fail "list 1"

# A malformed length: the rows before it are shown, the status says the read failed.
printf '#EXTINF:1,Good\n/good\n#EXTINF:x,Bad\n/bad\n' >"$dir/bad.m3u"
set +e
out=$("$tool" show "$dir/bad.m3u" 2>/dev/null); status=$?
"$tool" show "$dir/none.m3u" >/dev/null 2>&1; missing=$?
"$tool" convert "$dir/in.m3u" "$dir/out.txt" >/dev/null 2>&1; usage=$?
"$tool" convert --list 5 "$dir/two.spl" "$dir/x.m3u" >/dev/null 2>&1; nolist=$?
set -e
[ $status -eq 1 ] && [ "$out" = "$(printf '/good\tGood\t00:01\t1')" ] || fail "malformed: $status $out"
[ $missing -eq 1 ] || fail "missing file: $missing"
[ $usage -eq 2 ] || fail "usage: $usage"
[ $nolist -eq 1 ] || fail "no such list: $nolist"
echo "orvel-playlist: all checks passed"
