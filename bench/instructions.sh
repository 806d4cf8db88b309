#!/usr/bin/env bash
# Counts the instructions vold_krt runs in user space, with valgrind's
# callgrind, on the images of bench/run.sh: in all, and in each of its two
# passes over the source (capture, which reads and checks it, and
# write-back, which reads it again and writes the target). Prints a
# Markdown table, then the instruction budget and whether it is met: at
# most 200 M for the 64 MiB image with CR LF line ends, at most 1.3 x that
# with LF or CR line ends, and for the 100 KB image no more than the count
# of the release before this budget (kept below).
#
#   bench/instructions.sh [BUILD_DIR]   (after building; default: build)
#
# A count is the same for the same binary and images whatever else the
# machine does, unlike a time, so one run of each image is enough. CI does
# not run this: it takes about a minute. Needs valgrind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
tool=${VOLD_KRT_TOOL:-$build/vold_krt}
make_image="$build/bench/make_bench_image"
work=$(mktemp -d "${TMPDIR:-/tmp}/vold_krt_instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v valgrind > /dev/null || { echo "instructions: valgrind is needed" >&2; exit 1; }

# The 100 KB image's count before this budget (x86-64, GCC 12, Debian 12):
# most of it is the start of the process, the dynamic linker above all.
small_before=2583250

cp "$root/examples/Options.txt" "$work/Options.txt"
"$make_image" "$work/100KB.hex" 100000
"$make_image" "$work/64MiB.hex" $((64 << 20))
tr -d '\r' < "$work/64MiB.hex" > "$work/64MiB-LF.hex"
tr -d '\n' < "$work/64MiB.hex" > "$work/64MiB-CR.hex"

# Sets total, capture and write_back to the instructions of one run on
# image $1 (the functions' counts include what they call).
count() {
  local out="$work/callgrind.out"
  rm -f "$work/out.hex" "$out"
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$out" \
     "$tool" '' "$1.hex" out.hex > /dev/null 2>&1)
  local report
  report=$(callgrind_annotate --inclusive=yes --threshold=100 "$out")
  pick() { awk -v f="$1" 'index($0, f) { gsub(",", "", $1); print $1; exit }' <<< "$report"; }
  total=$(pick "PROGRAM TOTALS")
  capture=$(pick "vold::CaptureImageLines(")
  write_back=$(pick "vold::WriteTargetImage(")
}

millions() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
per_byte() { awk -v n="$1" -v b="$2" 'BEGIN { printf "%.2f", n / b }'; }

echo "vold_krt instructions (callgrind), $(date -u '+%Y-%m-%d'), $(uname -m)," \
     "$("${CXX:-c++}" --version 2>/dev/null | head -n 1)"
echo
echo "| image | in all, M | capture, M | write-back, M | per byte |"
echo "|---|---|---|---|---|"
declare -A totals
for image in 100KB 64MiB 64MiB-LF 64MiB-CR; do
  count "$work/$image"
  totals[$image]=$total
  bytes=$(stat -c %s "$work/$image.hex")
  echo "| $image | $(millions "$total") | $(millions "$capture") | $(millions "$write_back") |" \
       "$(per_byte "$total" "$bytes") |"
done

within() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "NOT MET" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
crlf=${totals[64MiB]}
echo
echo "| budget | limit | measured | |"
echo "|---|---|---|---|"
echo "| 64 MiB CR LF, M | 200 | $(millions "$crlf") | $(within "$crlf" 200000000) |"
for ends in LF CR; do
  r=$(ratio "${totals[64MiB-$ends]}" "$crlf")
  echo "| 64 MiB $ends / CR LF | 1.3 | $r | $(within "$r" 1.3) |"
done
echo "| 100 KB, M | $(millions "$small_before") | $(millions "${totals[100KB]}") |" \
     "$(within "${totals[100KB]}" "$small_before") |"
