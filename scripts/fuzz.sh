#!/usr/bin/env bash
# Fuzzes the BMP and JPEG readers with libFuzzer for SECONDS each (default
# 60), both at once, seeded from the conformance corpus. Builds with clang in
# build-fuzz/; findings (crash-*, leak-*, timeout-*, oom-*) are written to
# build-fuzz/findings/, the grown corpora kept in build-fuzz/corpus-*/.
# Exit status non-zero when a fuzzer found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh --fuzz
if [ ! -f build-fuzz/build.ninja ]; then
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELUMIO_FUZZ=ON -DVELUMIO_GUI=OFF -DVELUMIO_TESTS=OFF -DVELUMIO_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_Bmp fuzz_Jpeg
corpus=$(sed -n 's/^VELUMIO_CORPUS_DIR:PATH=//p' build-fuzz/CMakeCache.txt)
mkdir -p build-fuzz/findings
pids=()
for reader in Bmp Jpeg; do
  lower=$(echo "$reader" | tr 'A-Z' 'a-z')
  work=build-fuzz/corpus-$lower
  mkdir -p "$work"
  find "$corpus/$lower" -type f -exec cp -n {} "$work/" \;
  build-fuzz/fuzz/fuzz_$reader "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/$lower- \
    >"build-fuzz/fuzz-$lower.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1; do wait "${pids[$i]}" || status=1; done
for reader in bmp jpeg; do
  echo "== $reader: $(grep -E '^#[0-9]+.*DONE' build-fuzz/fuzz-$reader.log | tail -1)"
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY' build-fuzz/fuzz-$reader.log || true
done
exit $status
