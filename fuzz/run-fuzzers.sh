#!/usr/bin/env bash
# Builds the fuzz targets with clang in BUILD_DIR and runs every one of them
# for SECONDS seconds, all at once. Prints the executions of each target and
# exits non-zero when any of them found a crash, a hang, a leak or an
# out-of-memory input; the input is kept under BUILD_DIR/fuzz-artifacts.
#
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS
#
# The corpus of each target grows in BUILD_DIR/fuzz-corpus/TARGET and is
# reused by the next run; the seeds are made afresh each time from the shared
# fixtures (when present) and from small inputs written here.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${VORN_FIXTURES_DIR:-$source_dir/../shared/fixtures}

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_FUZZ=ON -DVORN_BENCH=OFF -DVORN_TESTS=OFF >"$build/fuzz-cmake.log" 2>&1 ||
  { cat "$build/fuzz-cmake.log" >&2; echo "fuzz: configure failed" >&2; exit 1; }

targets=()
for source in "$source_dir"/fuzz/*_fuzzer.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
ninja -C "$build" "${targets[@]}" >"$build/fuzz-build.log" 2>&1 ||
  { tail -50 "$build/fuzz-build.log" >&2; echo "fuzz: build failed" >&2; exit 1; }

seeds=$build/fuzz-seeds
rm -rf "$seeds" "$build/fuzz-artifacts"
for t in "${targets[@]}"; do mkdir -p "$seeds/$t" "$build/fuzz-corpus/$t" "$build/fuzz-artifacts/$t"; done

# Little-endian bytes of a number: le VALUE BYTES.
le() {
  local v=$1 n=$2 i out=""
  for ((i = 0; i < n; i++)); do
    out+=$(printf '\\x%02x' $(((v >> (8 * i)) & 255)))
  done
  printf "$out"
}
zeros() { head -c "$1" /dev/zero; }

# Archives: the shared collection and packet, a cut-off archive, and small
# files that stop at each early check.
if [ -d "$fixtures" ]; then
  for f in "$fixtures"/collection/*.VRN "$fixtures"/packet/*.VRN; do
    [ -f "$f" ] || continue
    cp "$f" "$seeds/archive_fuzzer/"
    cp "$f" "$seeds/extraction_fuzzer/"
  done
  if [ -f "$fixtures/collection/CMDLINE.VRN" ]; then
    head -c 700 "$fixtures/collection/CMDLINE.VRN" >"$seeds/archive_fuzzer/cut_700"
    head -c 700 "$fixtures/collection/CMDLINE.VRN" >"$seeds/extraction_fuzzer/cut_700"
  fi
fi
: >"$seeds/archive_fuzzer/empty"
printf 'xx-vn1-' >"$seeds/archive_fuzzer/method_only"
printf '\x00\x00-vn0-\x00' >"$seeds/archive_fuzzer/method_at_0"

# Codec: each vector's body behind its size and a block size byte (0: 4096
# bytes at a time), once more cut in half and fed one byte at a time.
if [ -d "$fixtures/codec" ]; then
  for f in "$fixtures"/codec/*.vn1; do
    name=$(basename "$f" .vn1)
    size=$(stat -c %s "$fixtures/codec/$name.in")
    { le "$size" 4; printf '\x00'; cat "$f"; } >"$seeds/lzhuf_fuzzer/$name"
    body=$(stat -c %s "$f")
    { le "$size" 4; printf '\x01'; head -c $((body / 2)) "$f"; } >"$seeds/lzhuf_fuzzer/${name}_half"
  done
fi
{ le 0 4; printf '\x00'; } >"$seeds/lzhuf_fuzzer/size0_empty"
{ le 5000 4; printf '\x07'; zeros 40; } >"$seeds/lzhuf_fuzzer/zero_bits"

# Settings text.
printf 'COLOR=BLUE\r\n43/50=YES\r\nVORNADDS=NO\r\nSHOWSTATS=TRUE\r\nSORT=Date\r\nTEXTEXT=.pas\r\nPRINTER=LPT2\r\nVORNDIR=C:\\VORN\r\nEXTRACTDIR=C:\\TMP\r\n\x1a' \
  >"$seeds/config_fuzzer/reader_ini"
printf '[Reader] ; comment\nKEY = {note} value ] }\n;only a comment\n' >"$seeds/config_fuzzer/brackets"

# Executables: a DOS header of 1.5 pages, a small ELF64 and ELF32 image
# (one segment, one section table), each with a packet behind it, and the
# start of the real installer program.
{ printf 'MZ'; le 256 2; le 2 2; zeros 762; printf 'PACKET-vn1-'; } >"$seeds/packet_fuzzer/mz_tail"
{
  printf '\x7fELF\x02\x01\x01'; zeros 9
  le 2 2; le 62 2; le 1 4; le 0 8; le 64 8; le 120 8; le 0 4
  le 64 2; le 56 2; le 1 2; le 64 2; le 1 2; le 0 2
  le 1 4; le 5 4; le 0 8; le 0 8; le 0 8; le 120 8; le 120 8; le 4096 8
  le 0 4; le 1 4; le 0 8; le 0 8; le 0 8; le 0 8; le 0 4; le 0 4; le 0 8; le 0 8
  printf 'PACKET'
} >"$seeds/packet_fuzzer/elf64_tail"
{
  printf '\x7fELF\x01\x01\x01'; zeros 9
  le 2 2; le 3 2; le 1 4; le 0 4; le 52 4; le 84 4; le 0 4
  le 52 2; le 32 2; le 1 2; le 40 2; le 1 2; le 0 2
  le 1 4; le 0 4; le 0 4; le 0 4; le 84 4; le 84 4; le 5 4; le 4096 4
  le 0 4; le 1 4; le 0 4; le 0 4; le 0 4; le 0 4; le 0 4; le 0 4; le 0 4; le 0 4
  printf 'PACKET'
} >"$seeds/packet_fuzzer/elf32_tail"
if ninja -C "$build" vorn-update >>"$build/fuzz-build.log" 2>&1; then
  head -c 4096 "$build/vorn-update" >"$seeds/packet_fuzzer/installer_4k"
else
  echo "fuzz: vorn-update did not build; its header is left out of the seeds" >&2
fi
printf 'plain file' >"$seeds/packet_fuzzer/plain"

# Line editor: field, separators, entry length, columns + 16, class,
# allowed set, then keys.
printf '\x2b\x00\x07\x3b\x02\x00C:\\VORN\r' >"$seeds/line_editor_fuzzer/replace"
printf '\x2b\x00\x07\x3b\x02\x00\xcfab\xcb\xcb\x08\xd3\x19\x12x\x1b' >"$seeds/line_editor_fuzzer/edit_keys"
printf '\x05\x03\x30\x12\x06\x01\xc7xyzxyzxyz\xcf\x01\x04\x04\x04\x13q\xd0' >"$seeds/line_editor_fuzzer/long_entry"

# Run every target at once.
pids=()
for t in "${targets[@]}"; do
  max_len=65536
  [ "$t" = config_fuzzer ] && max_len=4096
  [ "$t" = line_editor_fuzzer ] && max_len=1024
  "$build/fuzz/$t" "$build/fuzz-corpus/$t" "$seeds/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$t/" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    printf '%-22s %12s executions  ok\n' "$t" "${execs:-?}"
  else
    failed=1
    printf '%-22s %12s executions  FAILED (exit %d)\n' "$t" "${execs:-?}" "$rc"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz:|.*runtime error)' "$build/fuzz-$t.log" | head -5 | sed 's/^/    /'
    ls "$build/fuzz-artifacts/$t/" 2>/dev/null | sed "s|^|    reproducer: $build/fuzz-artifacts/$t/|"
  fi
done
exit $failed
