#!/usr/bin/env bash
# TTagInfo against python3-mutagen: title, artist and length of 10,000 generated MP3, Ogg
# Vorbis and WMA files (warm cache), files per second of each and the ratio.
#
#   bench/taglib/bench.sh BUILD_DIR [COUNT]
set -euo pipefail
build=${1:?usage: bench.sh BUILD_DIR [COUNT]}
count=${2:-10000}
bench="$build/bench/taglib_bench"
[ -x "$bench" ] || { echo "bench.sh: $bench is not built" >&2; exit 1; }
# Debian's python3 carries python3-mutagen; another python3 earlier on PATH may not.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

# ORVEL_BENCH_DIR keeps the generated files for a closer look; by default they go away.
if [ -n "${ORVEL_BENCH_DIR:-}" ]; then
    work=$ORVEL_BENCH_DIR
    rm -rf "$work" && mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# Three short encoded files, then $count tagged copies of them.
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 \
    -c:a libmp3lame -q:a 5 "$work/base.mp3"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 \
    -c:a libvorbis -q:a 2 "$work/base.ogg"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 \
    -c:a wmav2 -b:a 64k "$work/base.wma"
"$python" - "$work" "$count" <<'PY'
import os, shutil, sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB
from mutagen.oggvorbis import OggVorbis
from mutagen.asf import ASF
work, count = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(work, 'files'))
names = []
for i in range(count):
    ext = ('mp3', 'ogg', 'wma')[i % 3]
    path = os.path.join(work, 'files', '%05d.%s' % (i, ext))
    shutil.copyfile(os.path.join(work, 'base.' + ext), path)
    title, artist = 'Title %d' % i, 'Artist %d' % (i % 97)
    if ext == 'mp3':
        t = ID3()
        t.add(TIT2(encoding=3, text=title)); t.add(TPE1(encoding=3, text=artist))
        t.add(TALB(encoding=3, text='Album'))
        t.save(path, v2_version=3)
    elif ext == 'ogg':
        f = OggVorbis(path); f['title'] = title; f['artist'] = artist; f.save()
    else:
        f = ASF(path); f['Title'] = title; f['Author'] = artist; f.save()
    names.append(path)
with open(os.path.join(work, 'list.txt'), 'w') as out:
    out.write('\n'.join(names) + '\n')
PY

# Warm the cache, then measure both on the same list.
cat "$work"/files/* > /dev/null
ours=$("$bench" 3 < "$work/list.txt")
theirs=$("$python" - "$work/list.txt" <<'PY'
import sys, time, mutagen
files = open(sys.argv[1]).read().split()
def read_all():
    tagged = 0
    for path in files:
        f = mutagen.File(path, easy=True)
        if path.endswith('.wma'):  # ASF has no "easy" names
            title, artist = str(f['Title'][0]), str(f['Author'][0])
        else:
            title, artist = f['title'][0], f['artist'][0]
        length = round(f.info.length)
        tagged += bool(title and artist)
    return tagged
best = 0
for _ in range(2):
    start = time.perf_counter()
    tagged = read_all()
    best = max(best, len(files) / (time.perf_counter() - start))
print('files=%d tagged=%d files_per_second=%.0f' % (len(files), tagged, best))
PY
)
echo "taglib (TTagInfo):  $ours"
echo "python3-mutagen:    $theirs"
a=${ours##*files_per_second=}
b=${theirs##*files_per_second=}
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio: %.1fx (goal: at least 10x mutagen and 20000 files/s)\n", a / b }'
