#!/usr/bin/env bash
# Measures vold_krt against the least any such tool must do with the same
# source: `cat SRC > DST` (one read and one write), `cp SRC DST && sync DST`
# (the same, flushed to the disk as vold_krt's write-back is) and, when
# srecord is installed, `srec_cat`. Prints a Markdown table of medians, then
# the budget for a 64 MiB image and whether it is met: CPU at most 2.5 x
# cat, wall at most 1.5 x cp && sync, peak memory at most 8 MiB on every
# image, and an image with LF or CR line ends at most 1.3 x the CPU of the
# same image with CR LF.
#
#   bench/run.sh [BUILD_DIR] [RUNS] [BATCH]   (after building; defaults: build 5 5)
#
# Each run executes a command BATCH times in a row and counts a BATCH-th of
# the time, since the system accounts CPU time in ticks of several
# milliseconds; the table shows the median of RUNS such runs.
#
# Needs bash 5, GNU time (/usr/bin/time) and coreutils; srecord optional.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
batch=${3:-5}
tool="$build/vold_krt"
make_image="$build/bench/make_bench_image"
work=$(mktemp -d "${TMPDIR:-/tmp}/vold_krt_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time (Debian package time) is needed" >&2; exit 1; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of a shell command: prints its wall time, then the user and
# system time of everything it started, in seconds per execution.
one_run() {
  local start=$EPOCHREALTIME
  for _ in $(seq "$batch"); do
    rm -f "$work/out.hex"
    bash -c "$1" > /dev/null 2>&1
  done
  local stop=$EPOCHREALTIME
  times > "$work/times"  # a builtin, so it runs here and counts this shell's children
  tail -n 1 "$work/times" | awk -v start="$start" -v stop="$stop" -v n="$batch" '
    function seconds(t) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
    { printf "%.6f %.6f\n", (stop - start) / n, (seconds($1) + seconds($2)) / n }'
}

# Runs a shell command $runs times; sets wall and cpu (user + system,
# seconds) to their medians, and rss to the peak memory (KiB) of one run.
measure() {
  local walls=() cpus=() w c
  for _ in $(seq "$runs"); do
    read -r w c < <(one_run "$1")
    walls+=("$w")
    cpus+=("$c")
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  cpu=$(printf '%s\n' "${cpus[@]}" | median)
  rm -f "$work/out.hex"
  /usr/bin/time -f '%M' -o "$work/rss" bash -c "$1" > /dev/null 2>&1
  rss=$(cat "$work/rss")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

cp "$root/examples/Options.txt" "$work/Options.txt"
"$make_image" "$work/1MiB.hex" $((1 << 20))
"$make_image" "$work/64MiB.hex" $((64 << 20))
"$make_image" "$work/64MiB-long-lines.hex" $((64 << 20)) $((3 << 20))
tr -d '\r' < "$work/64MiB.hex" > "$work/64MiB-LF.hex"
tr -d '\n' < "$work/64MiB.hex" > "$work/64MiB-CR.hex"
cp "$root/examples/VoldPack.hex" "$work/example.hex"

echo "vold_krt benchmark, $(date -u '+%Y-%m-%d'), $(uname -m), $(nproc) cores," \
     "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), medians of $runs runs of $batch executions"
echo
echo "| image | command | wall ms | CPU ms | peak KiB | wall / cp+sync | CPU / cat |"
echo "|---|---|---|---|---|---|---|"
declare -A tool_cpus tool_walls cat_cpus cp_walls tool_rsses
for image in example 1MiB 64MiB 64MiB-LF 64MiB-CR 64MiB-long-lines; do
  src="$work/$image.hex"
  cd "$work"
  measure "cat '$src' > out.hex"; cat_wall=$wall cat_cpu=$cpu cat_rss=$rss
  measure "cp '$src' out.hex && sync out.hex"; cp_wall=$wall cp_cpu=$cpu cp_rss=$rss
  measure "'$tool' '' '$src' out.hex"; tool_wall=$wall tool_cpu=$cpu tool_rss=$rss
  tool_cpus[$image]=$tool_cpu tool_walls[$image]=$tool_wall tool_rsses[$image]=$tool_rss
  cat_cpus[$image]=$cat_cpu cp_walls[$image]=$cp_wall
  row() {
    echo "| $image | $1 | $(ms "$2") | $(ms "$3") | $4 | $(ratio "$2" "$cp_wall") |" \
         "$(ratio "$3" "$cat_cpu") |"
  }
  row "vold_krt" "$tool_wall" "$tool_cpu" "$tool_rss"
  [ "$image" = 64MiB ] && crlf_wall=$tool_wall crlf_cpu=$tool_cpu
  if [ "$image" = 64MiB-LF ]; then
    echo "| $image | vold_krt LF / CR LF | $(ratio "$tool_wall" "$crlf_wall") |" \
         "$(ratio "$tool_cpu" "$crlf_cpu") | | | |"
  fi
  row "cat" "$cat_wall" "$cat_cpu" "$cat_rss"
  row "cp && sync" "$cp_wall" "$cp_cpu" "$cp_rss"
  if command -v srec_cat > /dev/null && [ "$image" != 64MiB-long-lines ] &&
     [ "$image" != 64MiB-LF ] && [ "$image" != 64MiB-CR ]; then
    measure "srec_cat '$src' -intel -o out.hex -intel"
    row "srec_cat" "$wall" "$cpu" "$rss"
    echo "| $image | srec_cat wall / vold_krt wall | $(ratio "$wall" "$tool_wall") | | | | |"
  fi
done

# The budget, on the 64 MiB image.
within() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "NOT MET" }'; }
cpu_ratio=$(ratio "${tool_cpus[64MiB]}" "${cat_cpus[64MiB]}")
wall_ratio=$(ratio "${tool_walls[64MiB]}" "${cp_walls[64MiB]}")
lf_ratio=$(ratio "${tool_cpus[64MiB-LF]}" "${tool_cpus[64MiB]}")
cr_ratio=$(ratio "${tool_cpus[64MiB-CR]}" "${tool_cpus[64MiB]}")
peak=0
for image in "${!tool_rsses[@]}"; do
  [ "${tool_rsses[$image]}" -gt "$peak" ] && peak=${tool_rsses[$image]}
done
echo
echo "| budget (64 MiB) | limit | measured | |"
echo "|---|---|---|---|"
echo "| CPU / cat | 2.5 | $cpu_ratio | $(within "$cpu_ratio" 2.5) |"
echo "| wall / cp && sync | 1.5 | $wall_ratio | $(within "$wall_ratio" 1.5) |"
echo "| peak KiB, any image | 8192 | $peak | $(within "$peak" 8192) |"
echo "| CPU LF / CR LF | 1.3 | $lf_ratio | $(within "$lf_ratio" 1.3) |"
echo "| CPU CR / CR LF | 1.3 | $cr_ratio | $(within "$cr_ratio" 1.3) |"
