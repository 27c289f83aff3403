#!/usr/bin/env bash
# Installs what is missing (Xvfb too), builds everything under the
# sanitizers and runs every test suite, builds every target again as a user
# builds it (RelWithDebInfo, no sanitizers, tests and benchmarks built, not
# run), then runs each fuzz target for a short fixed time. The real-display
# window test starts its own Xvfb server and stops it; here it must run, not
# skip. Compiles go through ccache when it is there, keyed on paths relative
# to the checkout, so that a fresh clone reuses the objects of another.
set -euo pipefail
cd "$(dirname "$0")/.."
HV_WITH_XVFB=1 scripts/deps.sh
export HV_REQUIRE_XVFB=1

jobs=$(nproc)
launch=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD"
  launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHV_SANITIZE=ON -DHV_TESTS=ON "${launch[@]}"
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_TESTS=ON -DHV_BENCH=ON "${launch[@]}"
cmake --build build/plain -j "$jobs"

if [ "${HV_FUZZ_SECONDS:-15}" != 0 ] && [ -n "$(ls -d tests/fuzz/*/ 2>/dev/null)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHV_TESTS=OFF -DHV_FUZZ=ON "${launch[@]}"
  cmake --build build/fuzz -j "$jobs" --target hv_fuzz_all
  for dir in tests/fuzz/*/; do
    name=$(basename "$dir")
    bin=build/fuzz/bin/fuzz_$name
    [ -x "$bin" ] || continue
    work=build/fuzz/corpus/$name
    mkdir -p "$work"
    echo "fuzz: $name for ${HV_FUZZ_SECONDS:-15} s"
    "$bin" -max_total_time="${HV_FUZZ_SECONDS:-15}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$work" "$dir/corpus" 2>&1 | tail -n 3
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz: $name found a fault" >&2; exit 1; }
  done
fi
echo "all tests passed"
