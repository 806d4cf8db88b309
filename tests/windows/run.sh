#!/usr/bin/env bash
# The cases a Windows user meets that the test suite's plain ASCII names in
# a fresh folder do not: names in any script, long names and paths, device
# names, characters Windows refuses, files another program holds open,
# links, read-only targets, a full disk and a closed pipe, and names shown
# in a console (a terminal that `script` gives, where Wine makes one). Each
# row runs vold_krt.exe under Wine in a fresh folder. Where Linux has the same case,
# the row runs the Linux build in a fresh folder of its own and compares
# the exit status, standard output (where the names in it are the same
# bytes) and every file after the run; elsewhere it states the status, the
# lines and the files it expects.
#
#   tests/windows/run.sh LINUX_VOLD_KRT VOLD_KRT_EXE HOLD_OPEN_EXE MAKE_BENCH_IMAGE START_WIDE_EXE
#
# Wine runs with the ANSI code page 1252, as Windows does in western
# Europe and America; WINE may name the wine command. Every row runs even
# after one failed; the status is 1 when any failed.
set -uo pipefail
linux=$(realpath "$1") windows=$(realpath "$2") hold_open=$(realpath "$3") make_image=$(realpath "$4")
start_wide=$(realpath "$5")
wine=${WINE:-$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)}
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
export WINEDEBUG=-all
# Names reach Wine as UTF-8 and leave it as UTF-8; Windows sees UTF-16.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=0 failures=0

# begin_row TITLE: fresh folders $L (Linux) and $W (Windows), each with the
# example's parameter file and image.
begin_row() {
  title=$1 row_ok=1 rows=$((rows + 1))
  L=$work/$rows-linux W=$work/$rows-windows
  mkdir -p "$L" "$W"
  cp "$examples/Options.txt" "$examples/VoldPack.hex" "$L/"
  cp "$examples/Options.txt" "$examples/VoldPack.hex" "$W/"
}

# in_both COMMAND...: prepares both folders alike.
in_both() {
  (cd "$L" && "$@") && (cd "$W" && "$@")
}

# Every entry of a folder: its kind, name, and bytes or where it leads.
snapshot() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r entry; do
     if [ -L "$entry" ]; then
       echo "link $entry -> $(readlink "$entry")"
     elif [ -d "$entry" ]; then
       echo "folder $entry"
     elif [ -p "$entry" ]; then
       echo "fifo $entry"
     else
       echo "file $entry $(sha256sum < "$entry" | cut -c1-16)$([ -w "$entry" ] || echo ' read-only')"
     fi
   done) 2> /dev/null  # a path over 4,096 bytes cannot be looked into, but is listed
}

# run_linux ARGS... / run_windows ARGS...: one run in $L or $W, its status,
# output and errors kept beside the folder. The Windows run's folder is
# kept as it was before, to tell what changed. With wide=1 the tool is
# started by a Windows program, whose \uXXXX in ARGS are UTF-16 units.
run_linux() {
  (cd "$L" && timeout 60 "$linux" "$@" > "$L.out" 2> "$L.err"; echo $? > "$L.status")
}
run_windows() {
  before=$(snapshot "$W")
  local starter=()
  [ "${wide:-0}" = 1 ] && starter=("$start_wide")
  (cd "$W" && timeout "${row_timeout:-60}" "$wine" "${starter[@]}" "$windows" "$@" < /dev/null \
     > "$W.out" 2> "$W.err"
   echo $? > "$W.status")
}

fail() {
  row_ok=0
  printf '  %s\n' "$@"
}

# Comparisons of the Windows run with the Linux run.
same_status() {
  [ "$(cat "$L.status")" = "$(cat "$W.status")" ] ||
    fail "status: Linux $(cat "$L.status"), Windows $(cat "$W.status")"
}
same_output() {
  cmp -s "$L.out" "$W.out" || fail "standard output differs:" "$(diff "$L.out" "$W.out" | cat -A)"
}
same_errors() {
  cmp -s "$L.err" "$W.err" || fail "standard error differs:" "$(diff "$L.err" "$W.err" | cat -A)"
}
same_files() {
  local linux_files windows_files
  linux_files=$(snapshot "$L") windows_files=$(snapshot "$W")
  [ "$linux_files" = "$windows_files" ] ||
    fail "files differ:" "$(diff <(echo "$linux_files") <(echo "$windows_files"))"
}

# What the Windows run must give where Linux has no such case.
expect_status() {
  [ "$(cat "$W.status")" = "$1" ] || fail "status $(cat "$W.status"), expected $1"
}
# expect_output LINE...: standard output, each line ending in CR LF.
expect_output() {
  local expected
  expected=$(printf '%s\r\n' "$@"; echo .)
  [ "$(cat "$W.out"; echo .)" = "$expected" ] ||
    fail "standard output:" "$(cat -A "$W.out")" "expected:" "$(printf '%s\r\n' "$@" | cat -A)"
}
expect_errors() {
  local expected
  expected=$(printf '%s\r\n' "$@"; echo .)
  [ "$(cat "$W.err"; echo .)" = "$expected" ] ||
    fail "standard error:" "$(cat -A "$W.err")" "expected:" "$(printf '%s\r\n' "$@" | cat -A)"
}
expect_unchanged() {
  local after
  after=$(snapshot "$W")
  [ "$before" = "$after" ] || fail "the folder changed:" "$(diff <(echo "$before") <(echo "$after"))"
}

end_row() {
  if [ "$row_ok" = 1 ]; then
    echo "ok     $title"
  else
    echo "FAILED $title"
    failures=$((failures + 1))
  fi
}

# The lines of a run that reads both files and cannot write TARGET.
not_written() {
  expect_output "Reading configuration file Options.txt..." "Reading source hex file VoldPack.hex..." \
    "** ERROR: Not able to write Hex file \"$1\"" "Vold_KRT v2.2 end."
}

# A run compared with Linux in all but the names on standard output, which
# go out in the ANSI code page there: OUTPUT is what Windows must print.
compare_but_names() {
  local output=$1
  shift
  run_linux "$@"
  run_windows "$@"
  same_status
  same_files
  [ "$(cat "$W.out")" = "$(printf '%b' "$output")" ] ||
    fail "standard output:" "$(cat -A "$W.out")" "expected:" "$(printf '%b' "$output" | cat -A)"
}

old_target() { echo "old target" > "$1"; }
# A name as Windows writes it to a file or a pipe: in the ANSI code page.
ansi() { printf '%s' "$1" | iconv -f UTF-8 -t CP1252; }
successful() {
  printf 'Reading configuration file %s...\\r\\nReading source hex file %s...\\r\\n' "$1" "$2"
  printf 'Successful: new parameters stored in %s\\r\\nVold_KRT v2.2 end.\\r\\n' "$3"
}

# source_refused_row DEVICE: a source image that is no regular file.
source_refused_row() {
  local device=$1
  begin_row "source image $device"
  row_timeout=20 run_windows Options.txt "$device" out.hex
  expect_status 1
  expect_output "Reading configuration file Options.txt..." "** ERROR: No .Hex file \"$device\" found" \
    '** ERROR: Not able to write Hex file "out.hex"' "Vold_KRT v2.2 end."
  expect_errors "vold_krt: $device: not a regular file" \
    "vold_krt: out.hex: not written, since the source image was not accepted"
  expect_unchanged
  end_row
}

echo "--- names in any script: the file named is the file written, and no other"
for name in 'ｏut.hex:out.hex:?ut.hex' 'ā.hex:a.hex:?.hex' 'Выход.hex:vyhod.hex:?????.hex' \
            '📡.hex:.hex:??.hex'; do
  IFS=: read -r target near shown <<< "$name"
  begin_row "target $target beside an existing $near"
  in_both old_target "$near"
  compare_but_names "$(successful Options.txt VoldPack.hex "$shown")" Options.txt VoldPack.hex "$target"
  end_row
done
begin_row "source Источник.hex beside an existing istochnik.hex"
in_both cp VoldPack.hex Источник.hex
in_both cp VoldPack.hex istochnik.hex
compare_but_names "$(successful Options.txt '????????.hex' out.hex)" Options.txt Источник.hex out.hex
end_row
begin_row "missing parameter file Ｏptions.txt beside Options.txt"
compare_but_names '** ERROR: No Input file "?ptions.txt" found\r\nVold_KRT v2.2 end.\r\n' \
  Ｏptions.txt VoldPack.hex out.hex
end_row

# in_console ARGS...: a run in $W in a console (a terminal that `script`
# gives), its screen without the terminal's control sequences in $W.out.
in_console() {
  before=$(snapshot "$W")
  (cd "$W" && timeout 60 script -qec "stty cols 250; $wine $windows $*" /dev/null < /dev/null > "$W.screen" 2>&1
   echo $? > "$W.status")
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$W.screen" | tr -d '\r' > "$W.out"
}
# on_screen TEXT...: each TEXT is on the screen (blanks aside: the console
# may move the cursor over a blank instead of writing it).
on_screen() {
  local screen
  screen=$(tr -d ' ' < "$W.out")
  for text in "$@"; do
    [[ "$screen" == *"${text// /}"* ]] || fail "the console does not show $text:" "$(cat "$W.out")"
  done
}
begin_row "in a console, the names of a run show as they were typed"
in_console Options.txt VoldPack.hex Выход.hex
expect_status 0 && on_screen "Successful: new parameters stored in Выход.hex"
[ -f "$W/Выход.hex" ] || fail "Выход.hex was not written"
end_row
begin_row "in a console, the names of an error line and its reason show as they were typed"
in_console Options.txt VoldPack.hex 'Выход*.hex'
expect_status 1 && on_screen 'Not able to write Hex file "Выход*.hex"' \
  "vold_krt: Выход*.hex: the name holds a character that Windows does not allow in file names"
expect_unchanged
end_row

echo "--- names that UTF-16 holds and UTF-8 cannot: refused where they would be opened"
# An existing file named with U+FFFD, the character a lossy conversion puts
# in place of the unpaired surrogate, must stay untouched.
surrogate_reason="the name holds an unpaired UTF-16 surrogate, which no text can carry"
replacement=$'\xef\xbf\xbd'
for unit in D800 DC00; do
  begin_row "target \\u$unit.hex beside an existing $replacement.hex"
  printf '%026d' 0 > "$W/$replacement.hex"
  wide=1 run_windows Options.txt VoldPack.hex "\\u$unit.hex"
  expect_status 1 && not_written "?.hex"
  expect_errors "vold_krt: ?.hex: $surrogate_reason"
  expect_unchanged
  end_row
done
begin_row "target \\uDC00x.hex: nothing is created"
wide=1 run_windows Options.txt VoldPack.hex '\uDC00x.hex'
expect_status 1 && not_written "?x.hex" && expect_errors "vold_krt: ?x.hex: $surrogate_reason"
expect_unchanged
end_row
begin_row "parameter file \\uD800.txt beside an existing $replacement.txt"
cp "$W/Options.txt" "$W/$replacement.txt"
wide=1 run_windows '\uD800.txt' VoldPack.hex out.hex
expect_status 1 && expect_output '** ERROR: No Input file "?.txt" found' "Vold_KRT v2.2 end."
expect_errors "vold_krt: ?.txt: $surrogate_reason"
expect_unchanged
end_row
begin_row "source image \\uDBFF.hex beside an existing $replacement.hex"
cp "$W/VoldPack.hex" "$W/$replacement.hex"
wide=1 run_windows Options.txt '\uDBFF.hex' out.hex
expect_status 1
expect_output "Reading configuration file Options.txt..." '** ERROR: No .Hex file "?.hex" found' \
  '** ERROR: Not able to write Hex file "out.hex"' "Vold_KRT v2.2 end."
expect_errors "vold_krt: ?.hex: $surrogate_reason" \
  "vold_krt: out.hex: not written, since the source image was not accepted"
expect_unchanged
end_row
begin_row "target x\\uD83D\\uDCE1.hex, a pair of surrogates, is x📡.hex"
wide=1 run_windows Options.txt VoldPack.hex 'x\uD83D\uDCE1.hex'
expect_status 0 && expect_output "Reading configuration file Options.txt..." \
  "Reading source hex file VoldPack.hex..." "Successful: new parameters stored in x??.hex" \
  "Vold_KRT v2.2 end."
[ -f "$W/x📡.hex" ] || fail "x📡.hex was not written"
end_row

echo "--- streams: a name with \":\" other than a drive's"
stream_reason='Windows keeps a name with ":" as a stream of another file'
for target in out.hex:stream 'out.hex::$DATA'; do
  begin_row "target $target beside an existing out.hex"
  old_target "$W/out.hex"
  run_windows Options.txt VoldPack.hex "$target"
  expect_status 1 && not_written "$target" && expect_errors "vold_krt: $target: $stream_reason"
  expect_unchanged
  end_row
done
for parameters in Options.txt:x 'Options.txt::$DATA'; do
  begin_row "parameter file $parameters"
  run_windows "$parameters" VoldPack.hex out.hex
  expect_status 1 && expect_output "** ERROR: No Input file \"$parameters\" found" "Vold_KRT v2.2 end."
  expect_errors "vold_krt: $parameters: $stream_reason"
  expect_unchanged
  end_row
done
begin_row "source image VoldPack.hex:x"
run_windows Options.txt VoldPack.hex:x out.hex
expect_status 1
expect_output "Reading configuration file Options.txt..." '** ERROR: No .Hex file "VoldPack.hex:x" found' \
  '** ERROR: Not able to write Hex file "out.hex"' "Vold_KRT v2.2 end."
expect_errors "vold_krt: VoldPack.hex:x: $stream_reason" \
  "vold_krt: out.hex: not written, since the source image was not accepted"
expect_unchanged
end_row
begin_row "target C:x.hex, a name in the current folder of drive C, is written there"
drive_c=${WINEPREFIX:-$HOME/.wine}/drive_c
rm -f "$drive_c/vold_krt_row_$$.hex"
run_windows Options.txt VoldPack.hex "C:vold_krt_row_$$.hex"
expect_status 0 && expect_unchanged
[ -f "$drive_c/vold_krt_row_$$.hex" ] || fail "C:vold_krt_row_$$.hex is not in $drive_c"
rm -f "$drive_c/vold_krt_row_$$.hex"
end_row

echo "--- long names and paths"
for length in 243 249 250 255; do
  begin_row "existing target of $length characters"
  target=$(printf 'n%.0s' $(seq $((length - 4)))).hex
  in_both old_target "$target"
  run_linux Options.txt VoldPack.hex "$target"
  run_windows Options.txt VoldPack.hex "$target"
  same_status && same_output && same_files
  end_row
done
begin_row "target of 256 characters: File name too long"
target=$(printf 'n%.0s' $(seq 252)).hex
run_linux Options.txt VoldPack.hex "$target"
run_windows Options.txt VoldPack.hex "$target"
same_status && same_output && same_errors && same_files
end_row
begin_row "all three files in a folder whose path is over 260 characters"
deep=$(printf 'd%.0s' $(seq 60))/$(printf 'e%.0s' $(seq 60))/$(printf 'f%.0s' $(seq 60))
deep=$deep/$(printf 'g%.0s' $(seq 60))/$(printf 'h%.0s' $(seq 30))
in_both mkdir -p "$deep"
in_both cp Options.txt VoldPack.hex "$deep/"
in_both old_target "$deep/out.hex"
run_linux "$deep/Options.txt" "$deep/VoldPack.hex" "$deep/out.hex"
run_windows "$deep/Options.txt" "$deep/VoldPack.hex" "$deep/out.hex"
same_status && same_output && same_files
end_row
begin_row "a target and a parameter file in a folder whose path is over 4,096 bytes: File name too long"
deep=$(printf 'd%.0s' $(seq 200))
for _ in $(seq 20); do deep=$deep/$(printf 'd%.0s' $(seq 200)); done
in_both mkdir -p "$deep"
run_linux Options.txt VoldPack.hex "$deep/out.hex"
run_windows Options.txt VoldPack.hex "$deep/out.hex"
same_status && same_output && same_errors && same_files
run_linux "$deep/Options.txt" VoldPack.hex out.hex
run_windows "$deep/Options.txt" VoldPack.hex out.hex
same_status && same_output && same_errors && same_files
end_row
# Windows counts a name in UTF-16 units and Linux, under Wine, in bytes:
# the temporary name must fit both.
cyrillic=$(printf 'Ж%.0s' $(seq 120))
begin_row "target of 120 Cyrillic letters and .hex (244 bytes)"
compare_but_names "$(successful Options.txt VoldPack.hex "$(printf '?%.0s' $(seq 120)).hex")" \
  Options.txt VoldPack.hex "$cyrillic.hex"
end_row

echo "--- \\\\?\\ paths, which Windows takes as they stand"
begin_row "target \\\\?\\Z:\\...\\out.hex, a full path: written"
in_both old_target out.hex
run_linux Options.txt VoldPack.hex out.hex
run_windows Options.txt VoldPack.hex "\\\\?\\Z:${W//\//\\}\\out.hex"
same_status && same_files
end_row
dots_reason='a \\?\ path is given to Windows as it stands, where "." and ".." name no folder'
for rest in '\.\out.hex' '\sub\..\out.hex'; do
  begin_row "target \\\\?\\Z:\\...$rest"
  old_target "$W/out.hex"
  mkdir "$W/sub"
  target="\\\\?\\Z:${W//\//\\}$rest"
  run_windows Options.txt VoldPack.hex "$target"
  expect_status 1 && not_written "$target" && expect_errors "vold_krt: $target: $dots_reason"
  expect_unchanged
  end_row
done
for device in NUL com1.hex; do
  begin_row "target \\\\?\\Z:\\...\\$device, a file only such a path can name"
  target="\\\\?\\Z:${W//\//\\}\\$device"
  run_windows Options.txt VoldPack.hex "$target"
  expect_status 1 && not_written "$target"
  expect_errors "vold_krt: $target: a name Windows keeps for a device; other programs could not open the file"
  expect_unchanged
  end_row
done

echo "--- devices: refused by their names, before anything is created"
for device in NUL nul.hex COM1 AUX CON con.txt PRN LPT1.hex Nul.tar.gz Com0 'COM¹.hex' lpt².txt \
              CONOUT\$ 'conin$.hex' 'NUL.' '\\.\COM1' '\\.\pipe\vold_krt'; do
  begin_row "target $device"
  run_windows Options.txt VoldPack.hex "$device"
  shown=$(ansi "$device")
  expect_status 1 && not_written "$shown" && expect_errors "vold_krt: $shown: not a regular file"
  expect_unchanged
  end_row
done
for device in AUX COM1 LPT1.txt PRN.hex '\\.\COM2'; do
  begin_row "parameter file $device"
  row_timeout=20 run_windows "$device" VoldPack.hex out.hex
  expect_status 1 && expect_output "** ERROR: No Input file \"$device\" found" "Vold_KRT v2.2 end."
  expect_errors "vold_krt: $device: not a regular file"
  expect_unchanged
  end_row
done
for device in '\\.\pipe\vold_krt'; do
  source_refused_row "$device"
done

echo "--- characters that Windows does not allow in file names"
for target in 'out*.hex' 'out?.hex' 'out<1>.hex' 'out|x.hex'; do
  begin_row "target $target"
  run_windows Options.txt VoldPack.hex "$target"
  expect_status 1 && not_written "$target"
  expect_errors "vold_krt: $target: the name holds a character that Windows does not allow in file names"
  expect_unchanged
  end_row
done

echo "--- files another program holds open"
# hold FILE SHARING [MILLISECONDS]: another program holds FILE open in $W
# until released, or for MILLISECONDS.
hold() {
  (cd "$W" && exec "$wine" "$hold_open" "$1" "$2" release ${3:+"$3"} > "$W.held" 2>&1) &
  holder=$!
  for _ in $(seq 400); do
    grep -q held "$W.held" 2> /dev/null && return 0
    sleep 0.05
  done
  fail "the file was not held: $(cat "$W.held")"
}
release() {
  touch "$W/release"
  wait "$holder"
  held=$(cat "$W.held")
  rm -f "$W/release" "$W.held"
}
for sharing in 0 1 3; do
  begin_row "target held open with sharing $sharing (no deletion shared)"
  old_target "$W/out.hex"
  hold out.hex "$sharing"
  run_windows Options.txt VoldPack.hex out.hex
  release
  expect_status 1 && not_written out.hex
  expect_errors "vold_krt: out.hex: the file is in use by another program"
  expect_unchanged
  end_row
done
begin_row "target held open with sharing 7 (deletion shared): the rename is refused"
old_target "$W/out.hex"
hold out.hex 7
run_windows Options.txt VoldPack.hex out.hex
release
expect_status 1 && not_written out.hex
expect_errors "vold_krt: out.hex: Permission denied, or the file is in use by another program"
expect_unchanged
end_row
# As a virus scanner or a sync client holds a new file for a moment: the
# run waits for up to a second for the target to be free.
begin_row "target held for 300 ms from before the run, without sharing deletion: replaced"
in_both old_target out.hex
run_linux Options.txt VoldPack.hex out.hex
hold out.hex 3 300
run_windows Options.txt VoldPack.hex out.hex
release
same_status && same_output && same_errors && same_files
end_row
begin_row "target held for 3 s from before the run, without sharing deletion: refused"
old_target "$W/out.hex"
hold out.hex 3 3000
run_windows Options.txt VoldPack.hex out.hex
release
if [ "$(cat "$W.status")" = 0 ] && [[ "$held" == *"timed out"* ]]; then
  # The run reached the target only after the hold had ended.
  echo "skipped: Wine took longer than 2 s to start the run on this loaded machine"
else
  expect_status 1 && not_written out.hex
  expect_errors "vold_krt: out.hex: the file is in use by another program"
  expect_unchanged
fi
end_row
begin_row "ten runs at once on one target: each replaces it whole"
in_both old_target out.hex
run_linux Options.txt VoldPack.hex out.hex
for run in $(seq 10); do
  (cd "$W" && timeout 60 "$wine" "$windows" Options.txt VoldPack.hex out.hex < /dev/null \
     > "$W.out$run" 2>&1; echo $? > "$W.status$run") &
done
wait
for run in $(seq 10); do
  [ "$(cat "$W.status$run")" = 0 ] || fail "run $run: status $(cat "$W.status$run")" "$(cat "$W.out$run")"
done
same_files
end_row
begin_row "parameter file held open without sharing"
hold Options.txt 0
run_windows Options.txt VoldPack.hex out.hex
release
expect_status 1 && expect_output '** ERROR: No Input file "Options.txt" found' "Vold_KRT v2.2 end."
expect_errors "vold_krt: Options.txt: the file is in use by another program"
expect_unchanged
end_row

echo "--- links and read-only targets"
begin_row "target that is a symbolic link: the file it leads to is replaced"
in_both mkdir real
in_both old_target real/t.hex
in_both ln -s real/t.hex link.hex
run_linux Options.txt VoldPack.hex link.hex
run_windows Options.txt VoldPack.hex link.hex
same_status && same_output && same_files
end_row
begin_row "read-only target (mode 0444, Windows's read-only attribute)"
old_target "$W/out.hex"
chmod 0444 "$W/out.hex"
run_windows Options.txt VoldPack.hex out.hex
expect_status 1 && not_written out.hex && expect_errors "vold_krt: out.hex: Permission denied"
expect_unchanged
end_row

begin_row "target that root owns, in a folder of the user's: refused as on Linux"
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
  echo "skipped: needs root, to run as another user with setpriv"
else
  # Wine takes a prefix only from its owner: the user gets one of its own.
  user=65534
  as_user() {
    setpriv --reuid=$user --regid=$user --clear-groups \
      env HOME="$work/user" WINEPREFIX="$work/user/prefix" "$@"
  }
  chmod 755 "$work"
  mkdir -p "$work/user"
  chown $user:$user "$work/user" "$L" "$W"
  as_user timeout 180 "$wine" cmd /c exit 0 > /dev/null 2>&1
  in_both old_target out.hex
  (cd "$L" && as_user "$linux" Options.txt VoldPack.hex out.hex > "$L.out" 2> "$L.err"
   echo $? > "$L.status")
  before=$(snapshot "$W")
  (cd "$W" && as_user timeout 180 "$wine" "$windows" Options.txt VoldPack.hex out.hex < /dev/null \
     > "$W.out" 2> "$W.err"
   echo $? > "$W.status")
  same_status && same_output && same_errors && same_files
  as_user wineserver -k 2> /dev/null
fi
end_row
begin_row "target that is a link to /dev/null: not a regular file"
in_both ln -s /dev/null null.hex
run_linux Options.txt VoldPack.hex null.hex
run_windows Options.txt VoldPack.hex null.hex
same_status && same_output && same_errors && same_files
end_row
begin_row "target that is a FIFO: not a regular file"
in_both mkfifo fifo.hex
run_linux Options.txt VoldPack.hex fifo.hex
row_timeout=20 run_windows Options.txt VoldPack.hex fifo.hex
same_status && same_output && same_errors && same_files
end_row
# Wine follows a link everywhere and shows none that leads nowhere, not
# even to FILE_FLAG_OPEN_REPARSE_POINT, so the tool cannot see it there;
# Windows shows the link, and the tool refuses it as Linux does.
begin_row "target that is a dangling link: under Wine, replaced by a file (Windows refuses it)"
ln -s nowhere.hex "$W/dangling.hex"
run_windows Options.txt VoldPack.hex dangling.hex
expect_status 0
[ -f "$W/dangling.hex" ] && [ ! -L "$W/dangling.hex" ] || fail "dangling.hex is not a file now"
end_row

echo "--- reasons as Linux gives them"
for target in out.hex/ out.hex/x.hex; do
  begin_row "target $target, where out.hex is a file: Not a directory"
  in_both old_target out.hex
  run_linux Options.txt VoldPack.hex "$target"
  run_windows Options.txt VoldPack.hex "$target"
  same_status && same_output && same_errors && same_files
  end_row
done
begin_row "parameter file Options.txt/x: Not a directory"
run_linux Options.txt/x VoldPack.hex out.hex
run_windows Options.txt/x VoldPack.hex out.hex
same_status && same_output && same_errors && same_files
end_row
begin_row "-? in the place of the parameter file: the hint of an unknown option"
run_linux -? VoldPack.hex out.hex
run_windows -? VoldPack.hex out.hex
same_status && same_output && same_files
[ "$(head -n 1 "$W.err")" = "$(head -n 1 "$L.err")" ] ||
  fail "standard error:" "$(cat -A "$W.err")" "its first line as on Linux:" "$(head -n 1 "$L.err")"
end_row

echo "--- statuses of a full disk and a closed pipe, as on Linux"
begin_row "a 64 MiB image written to a 4 MiB disk: Runtime error 101"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a small disk (tmpfs) can be mounted by root only"
else
  "$make_image" "$work/big.hex" $((64 << 20)) > /dev/null
  in_both mkdir disk
  mounted=1
  for folder in "$L" "$W"; do
    mount -t tmpfs -o size=4m tmpfs "$folder/disk" || mounted=0
  done
  if [ "$mounted" = 1 ]; then
    run_linux Options.txt "$work/big.hex" disk/out.hex
    run_windows Options.txt "$work/big.hex" disk/out.hex
    same_status && same_output && same_files
    expect_status 101
  else
    echo "skipped: tmpfs cannot be mounted here"
  fi
  umount "$L/disk" "$W/disk" 2> /dev/null
fi
end_row
# Wine gives each tmpfs the volume serial 0, and the files on two of them
# their numbers there: the tool cannot tell two such files apart. The
# target is refused, and nothing is lost.
begin_row "parameter file and target on two tmpfs mounts, one file number: under Wine, taken for one"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: tmpfs can be mounted by root only"
else
  in_both mkdir a b
  mounted=1
  for folder in "$L/a" "$L/b" "$W/a" "$W/b"; do
    mount -t tmpfs -o size=1m tmpfs "$folder" || mounted=0
  done
  in_both cp Options.txt a/
  in_both old_target b/out.hex
  if [ "$mounted" = 0 ]; then
    echo "skipped: tmpfs cannot be mounted here"
  elif [ "$(stat -c %i "$W/a/Options.txt")" != "$(stat -c %i "$W/b/out.hex")" ]; then
    echo "skipped: the two files have different numbers here"
  else
    run_windows a/Options.txt VoldPack.hex b/out.hex
    expect_status 1 && expect_unchanged
  fi
  umount "$L/a" "$L/b" "$W/a" "$W/b" 2> /dev/null
fi
end_row
begin_row "standard output a pipe that nobody reads: status 32"
# The reader is gone before the tool starts, so every write fails.
(sleep 0.5; exec "$linux" /v) 2> /dev/null | (exec 0<&-; sleep 3)
echo "${PIPESTATUS[0]}" > "$L.status"
(cd "$W" && "$wine" "$windows" /v) 2> /dev/null | (exec 0<&-; sleep 3)
echo "${PIPESTATUS[0]}" > "$W.status"
same_status && expect_status 32
end_row

# Closing the terminal that Wine runs in sends SIGHUP, which ends the
# program at once, without any handler, as a forced end does (Wine gives no
# CTRL_CLOSE_EVENT for it): the temporary file may stay, and the target is
# still the old file or the whole new one.
begin_row "closing the terminal (SIGHUP) while the target is written: the target stays whole"
"$make_image" "$W/big.hex" $((64 << 20)) > /dev/null
old_target "$W/out.hex"
(cd "$W" && exec "$wine" "$windows" Options.txt big.hex out.hex < /dev/null > "$W.out" 2>&1) &
runner=$!
for _ in $(seq 3000); do
  compgen -G "$W/out.hex.tmp.*" > /dev/null && break
  sleep 0.01
done
kill -HUP "$runner"
wait "$runner"
echo $? > "$W.status"
expect_status 129
[ "$(cat "$W/out.hex")" = "old target" ] || [ "$(tail -c 13 "$W/out.hex" | tr -d '\r\n')" = :00000001FF ] ||
  fail "out.hex is neither the old target nor a whole new image"
rm -f "$W/big.hex" "$W"/out.hex.tmp.*
end_row

echo "--- kept as they were: names that cp1252 holds on redirected output, devices as sources, NUL"
begin_row "cp1252 names on redirected standard output"
in_both cp Options.txt Überträger.txt
in_both cp VoldPack.hex Quelle_ÄÖÜ.hex
compare_but_names "$(successful '\xdcbertr\xe4ger.txt' 'Quelle_\xc4\xd6\xdc.hex' 'Ziel_\xdf.hex')" \
  Überträger.txt Quelle_ÄÖÜ.hex Ziel_ß.hex
end_row
for device in COM1 aux.hex; do
  source_refused_row "$device"
done
begin_row "target Überträger.hex beside an existing Uebertraeger.hex"
in_both old_target Uebertraeger.hex
compare_but_names "$(successful Options.txt VoldPack.hex '\xdcbertr\xe4ger.hex')" \
  Options.txt VoldPack.hex Überträger.hex
end_row
begin_row "parameter file NUL: read as an empty text"
run_windows NUL VoldPack.hex out.hex
expect_status 1
expect_output "Reading configuration file NUL..." "** ERROR: Wrong parameters" "Vold_KRT v2.2 end."
expect_unchanged
end_row

echo "$rows rows, $failures failed"
[ "$failures" = 0 ]
