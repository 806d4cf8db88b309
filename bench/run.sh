#!/usr/bin/env bash
# Measures vold_krt against the least any such tool must do with the same
# source: `cat SRC > DST` (one read and one write), `cp SRC DST && sync DST`
# (the same, flushed to the disk as vold_krt's write-back is) and, when
# srecord is installed, `srec_cat`. Prints a Markdown table of medians, then
# the budget for a 64 MiB image and whether it is met: CPU at most 1.7 x
# cat, wall at most 1.25 x cp && sync, peak memory at most 8 MiB on every
# image, and an image with LF or CR line ends at most 1.3 x the CPU of the
# same image with CR LF. Instructions, which load does not change, are
# counted by bench/instructions.sh.
#
#   bench/run.sh [BUILD_DIR] [RUNS] [BATCH]   (after building; defaults: build 5 5)
#
# Each run executes a command BATCH times in a row and counts a BATCH-th of
# the time, since the system accounts CPU time in ticks of several
# milliseconds. The commands of an image take turns, one run each, RUNS
# times, so that a change in the machine's load falls on all of them
# alike; a ratio is the median of the ratios of the runs made side by
# side. With VOLD_KRT_BENCH_CPUS (a list for taskset, say 0-3) every
# command runs on those cores alone. With VOLD_KRT_BENCH_BEFORE (the path
# of another vold_krt, an older build say) that one takes its turns too,
# and each image gets its ratios to it; VOLD_KRT_BENCH_SREC=no leaves
# srec_cat out. The load average is printed before and after: on a shared
# machine, read the ratios with it.
#
# Needs bash 5, GNU time (/usr/bin/time) and coreutils; srecord and
# taskset (util-linux) optional.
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

pin=()
[ -n "${VOLD_KRT_BENCH_CPUS:-}" ] && pin=(taskset -c "$VOLD_KRT_BENCH_CPUS")
before_tool=${VOLD_KRT_BENCH_BEFORE:-}
with_srec=no
command -v srec_cat > /dev/null && [ "${VOLD_KRT_BENCH_SREC:-yes}" != no ] && with_srec=yes

# One run of a shell command: prints its wall time, then the user and
# system time of everything it started, in seconds per execution.
one_run() {
  local start=$EPOCHREALTIME
  for _ in $(seq "$batch"); do
    rm -f "$work/out.hex"
    "${pin[@]}" bash -c "$1" > /dev/null 2>&1
  done
  local stop=$EPOCHREALTIME
  times > "$work/times"  # a builtin, so it runs here and counts this shell's children
  tail -n 1 "$work/times" | awk -v start="$start" -v stop="$stop" -v n="$batch" '
    function seconds(t) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
    { printf "%.6f %.6f\n", (stop - start) / n, (seconds($1) + seconds($2)) / n }'
}

# Runs the shell commands "$@" in turn, one run each, $runs times; sets
# walls[i] and cpus[i] to the medians of command i (seconds), wall_of and
# cpu_of[i,r] to run r, and rss[i] to the peak memory (KiB) of one run.
declare -A wall_of cpu_of
measure() {
  local r i w c
  walls=() cpus=() rss=()
  for r in $(seq "$runs"); do
    for i in $(seq 0 $(($# - 1))); do
      read -r w c < <(one_run "${@:i+1:1}")
      wall_of[$i,$r]=$w cpu_of[$i,$r]=$c
    done
  done
  for i in $(seq 0 $(($# - 1))); do
    walls[i]=$(for r in $(seq "$runs"); do echo "${wall_of[$i,$r]}"; done | median)
    cpus[i]=$(for r in $(seq "$runs"); do echo "${cpu_of[$i,$r]}"; done | median)
    rm -f "$work/out.hex"
    /usr/bin/time -f '%M' -o "$work/rss" bash -c "${@:i+1:1}" > /dev/null 2>&1
    rss[i]=$(cat "$work/rss")
  done
}

# The median, over the runs, of run r's ratio of command $1 to command $2
# in the array named $3 (wall_of or cpu_of).
paired() {
  local -n of=$3
  for r in $(seq "$runs"); do
    awk -v a="${of[$1,$r]}" -v b="${of[$2,$r]}" 'BEGIN { if (b > 0) print a / b }'
  done | median | awk '{ printf "%.2f", $1 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

cp "$root/examples/Options.txt" "$work/Options.txt"
"$make_image" "$work/100KB.hex" 100000
"$make_image" "$work/1MiB.hex" $((1 << 20))
"$make_image" "$work/64MiB.hex" $((64 << 20))
"$make_image" "$work/64MiB-long-lines.hex" $((64 << 20)) $((3 << 20))
tr -d '\r' < "$work/64MiB.hex" > "$work/64MiB-LF.hex"
tr -d '\n' < "$work/64MiB.hex" > "$work/64MiB-CR.hex"
cp "$root/examples/VoldPack.hex" "$work/example.hex"
# Every image written again in pieces of 16 MiB, so that the system holds
# them all alike in its cache: the size of the pieces a file was written in
# changes the cost of reading it, by a third and more on Linux with ext4.
for image in "$work"/*.hex; do
  dd if="$image" of="$image.new" bs=16M status=none && mv "$image.new" "$image"
done

load() { cut -d ' ' -f 1-3 /proc/loadavg; }
echo "vold_krt benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -m), $(nproc) cores," \
     "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), medians of $runs runs of $batch executions" \
     "${pin:+on cores $VOLD_KRT_BENCH_CPUS}"
echo "load average before: $(load)"
echo
echo "| image | command | wall ms | CPU ms | peak KiB | wall / cp+sync | CPU / cat |"
echo "|---|---|---|---|---|---|---|"
declare -A cpu_ratios wall_ratios tool_rsses ends_ratios
for image in example 100KB 1MiB 64MiB 64MiB-LF 64MiB-CR 64MiB-long-lines; do
  src="$work/$image.hex"
  cd "$work"
  commands=("cat '$src' > out.hex" "cp '$src' out.hex && sync out.hex" "'$tool' '' '$src' out.hex")
  names=("cat" "cp && sync" "vold_krt")
  before=-1 srec=-1 crlf=-1
  # An image with LF or CR line ends, and the same image with CR LF, take
  # turns too, for their ratio.
  if [ "$image" = 64MiB-LF ] || [ "$image" = 64MiB-CR ]; then
    crlf=${#commands[@]}
    commands+=("'$tool' '' '$work/64MiB.hex' out.hex")
    names+=("vold_krt on CR LF")
  fi
  if [ -n "$before_tool" ]; then
    before=${#commands[@]}
    commands+=("'$before_tool' '' '$src' out.hex")
    names+=("vold_krt before")
  fi
  if [ "$with_srec" = yes ] && [ "$image" != 64MiB-long-lines ] &&
     [ "$image" != 64MiB-LF ] && [ "$image" != 64MiB-CR ]; then
    srec=${#commands[@]}
    commands+=("srec_cat '$src' -intel -o out.hex -intel")
    names+=("srec_cat")
  fi
  measure "${commands[@]}"
  tool_rsses[$image]=${rss[2]}
  cpu_ratios[$image]=$(paired 2 0 cpu_of) wall_ratios[$image]=$(paired 2 1 wall_of)
  for i in 2 0 1 $(seq 3 $((${#commands[@]} - 1))); do
    echo "| $image | ${names[i]} | $(ms "${walls[i]}") | $(ms "${cpus[i]}") | ${rss[i]} |" \
         "$(paired "$i" 1 wall_of) | $(paired "$i" 0 cpu_of) |"
  done
  if [ "$before" -ge 0 ]; then
    echo "| $image | vold_krt / before | $(paired 2 "$before" wall_of) |" \
         "$(paired 2 "$before" cpu_of) | | | |"
  fi
  if [ "$srec" -ge 0 ]; then
    echo "| $image | srec_cat wall / vold_krt wall | $(paired "$srec" 2 wall_of) | | | | |"
  fi
  if [ "$crlf" -ge 0 ]; then
    ends_ratios[$image]=$(paired 2 "$crlf" cpu_of)
    echo "| $image | vold_krt / on CR LF | $(paired 2 "$crlf" wall_of) |" \
         "${ends_ratios[$image]} | | | |"
  fi
done
echo
echo "load average after: $(load)"

# The budget, on the 64 MiB image.
within() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "NOT MET" }'; }
cpu_ratio=${cpu_ratios[64MiB]}
wall_ratio=${wall_ratios[64MiB]}
lf_ratio=${ends_ratios[64MiB-LF]}
cr_ratio=${ends_ratios[64MiB-CR]}
peak=0
for image in "${!tool_rsses[@]}"; do
  [ "${tool_rsses[$image]}" -gt "$peak" ] && peak=${tool_rsses[$image]}
done
echo
echo "| budget (64 MiB) | limit | measured | |"
echo "|---|---|---|---|"
echo "| CPU / cat | 1.7 | $cpu_ratio | $(within "$cpu_ratio" 1.7) |"
echo "| wall / cp && sync | 1.25 | $wall_ratio | $(within "$wall_ratio" 1.25) |"
echo "| peak KiB, any image | 8192 | $peak | $(within "$peak" 8192) |"
echo "| CPU LF / CR LF | 1.3 | $lf_ratio | $(within "$lf_ratio" 1.3) |"
echo "| CPU CR / CR LF | 1.3 | $cr_ratio | $(within "$cr_ratio" 1.3) |"
