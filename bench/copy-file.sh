#!/usr/bin/env bash
# Copy File of a 200 MB file beside cp, with hyperfine: to a new name, and over an existing file
# (where Brivel writes a temporary file and renames it into place, and cp writes into the old file;
# cp followed by mv does what Brivel does).
# The files live in a fresh folder of the temporary folder (or of $1). Prints the medians.
#
#   bench/copy-file.sh [FOLDER]     (needs build-bench/bench/bench_copy_file)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
copy="${BRIVEL_BENCH_BIN:-$here/build-bench/bench}/bench_copy_file"
work=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/brivel-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c 200M /dev/urandom > "$work/source.bin"
cat "$work/source.bin" > /dev/null   # in the page cache for both

hyperfine --style basic --warmup 2 --runs 21 --export-json "$work/new.json" \
  --prepare "rm -f '$work/copy.bin'" \
  -n "cp, new name" "cp '$work/source.bin' '$work/copy.bin'" \
  -n "brivel, new name" "'$copy' '$work/source.bin' '$work/copy.bin'" > /dev/null
# cp writes into the old file; "cp + mv" is the same safe pattern as Brivel's, done by the tools.
hyperfine --style basic --warmup 2 --runs 21 --export-json "$work/replace.json" \
  --prepare "head -c 1M /dev/zero > '$work/copy.bin'; rm -f '$work/temp.bin'" \
  -n "cp, over a file" "cp '$work/source.bin' '$work/copy.bin'" \
  -n "cp + mv, over a file" "cp '$work/source.bin' '$work/temp.bin' && mv '$work/temp.bin' '$work/copy.bin'" \
  -n "brivel, over a file" "'$copy' '$work/source.bin' '$work/copy.bin'" > /dev/null
python3 - "$work/new.json" "$work/replace.json" <<'PY'
import json, sys
for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    peer = results[0]["median"]
    for r in results:
        print(f"| {r['command']} | {r['median'] * 1000:.0f} ms | {r['median'] / peer:.2f} |")
PY
