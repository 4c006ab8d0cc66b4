#!/usr/bin/env bash
# Times Seekpad's Find command against the standard tools on the same tree.
#
#   ./bench/run.sh [small|medium|large]     (default: large, 200,000 files)
#
# Builds the benchmark, writes a deterministic tree under bench/out/ (kept for
# later runs), warms the cache, then times each tool several times and prints
# medians and ratios. Every tool must find the same files as Seekpad before a
# ratio is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-large}
runs=${BENCH_RUNS:-5}
export LC_ALL=C

case "$preset" in
  small) files=2000 dirs=100 ;;
  medium) files=20000 dirs=1000 ;;
  large) files=200000 dirs=10000 ;;
  *) echo "usage: $0 [small|medium|large]" >&2; exit 2 ;;
esac

./scripts/setup.sh
for p in bfs ripgrep fd-find; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    { apt-get install -y -qq "$p" >/dev/null 2>&1 || echo "bench: $p not installed, skipped" >&2; }
done

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEEKPAD_TESTS=OFF -DSEEKPAD_BENCH=ON >/dev/null
cmake --build build-bench --target seekpad_bench make_tree >/dev/null

out=bench/out
mkdir -p "$out"
tree_for() {  # files dirs -> root
  local root="$PWD/$out/tree-$1"
  [ -d "$root" ] || ./build-bench/make_tree "$root" "$1" "$2" >&2
  echo "$root"
}
root=$(tree_for "$files" "$dirs")
small_root=$(tree_for 2000 100)

# The program's own Windows directory: one association, drive D: is the tree.
windir=$(mktemp -d)
trap 'rm -rf "$windir"' EXIT
printf '[Extensions]\ntxt=true ^.txt\nc=true ^.c\nh=true ^.h\nmd=true ^.md\n' >"$windir/WIN.INI"

name_needle=needle
hit_needle=quartzneedle
miss_needle=zebramissing

seekpad() {  # root mode text -> runs the program's Find; prints times then paths
  SEEKPAD_WINDIR="$windir" SEEKPAD_DRIVES="C=$HOME;D=$1;Z=/" QT_QPA_PLATFORM=offscreen \
    ./build-bench/seekpad_bench --mode "$2" --text "$3" --dir 'D:\' --tick TXT --runs "$runs" \
    2>>"$windir/stderr.log"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

time_tool() {  # command... -> median seconds over $runs runs (after one warm-up run)
  "$@" >/dev/null 2>&1 || true
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
  done | median | awk '{printf "%.3f", $1 / 1e6}'
}

results=()
compare_and_row() {  # label expected-file seconds seekpad-seconds command...
  local label=$1 expected=$2 secs=$3 base=$4; shift 4
  local got; got=$({ "$@" 2>/dev/null || true; } | sort)
  if [ "$got" != "$(cat "$expected")" ]; then
    results+=("$(printf '%-44s %8ss   (found other files than Seekpad: no ratio)' "$label" "$secs")")
  else
    results+=("$(printf '%-44s %8ss   Seekpad/tool %.2fx' "$label" "$secs" "$(echo "$base $secs" | awk '{print $1/$2}')")")
  fi
}

run_case() {  # title mode text find-args grep-needle
  local title=$1 mode=$2 text=$3
  local log="$windir/$mode-$text.log"
  cat "$root".expected >/dev/null
  # Warm the cache right before timing.
  find "$root" -type f >/dev/null
  seekpad "$root" "$mode" "$text" >"$log"
  local secs; secs=$(grep '^time ' "$log" | awk '{print $2}' | median | awk '{printf "%.3f", $1}')
  { grep '^path ' "$log" || true; } | cut -c6- | sort >"$windir/expected"
  results+=("" "$title ($(wc -l <"$windir/expected") files)")
  results+=("$(printf '%-44s %8ss' "seekpad" "$secs")")
  if [ "$mode" = name ]; then
    local pat="*$text*"
    compare_and_row "find -type f -name '*.txt' -iname '$pat'" "$windir/expected" \
      "$(time_tool find "$root" -type f -name '*.txt' -iname "$pat")" "$secs" \
      find "$root" -type f -name '*.txt' -iname "$pat"
    if command -v bfs >/dev/null; then
      compare_and_row "bfs -type f -name '*.txt' -iname '$pat'" "$windir/expected" \
        "$(time_tool bfs "$root" -type f -name '*.txt' -iname "$pat")" "$secs" \
        bfs "$root" -type f -name '*.txt' -iname "$pat"
    fi
    if command -v fdfind >/dev/null; then
      compare_and_row "fdfind -j1 -u -t f -e txt -i -F $text" "$windir/expected" \
        "$(time_tool fdfind -j1 -u -t f -e txt -i -F "$text" "$root")" "$secs" \
        fdfind -j1 -u -t f -e txt -i -F "$text" "$root"
    fi
  else
    compare_and_row "grep -rlFi --include='*.txt'" "$windir/expected" \
      "$(time_tool grep -rlFi --include='*.txt' "$text" "$root")" "$secs" \
      grep -rlFi --include='*.txt' "$text" "$root"
    if command -v rg >/dev/null; then
      compare_and_row "rg -j1 -l -i -F -uu -g '*.txt'" "$windir/expected" \
        "$(time_tool rg -j1 -l -i -F -uu -g '*.txt' "$text" "$root")" "$secs" \
        rg -j1 -l -i -F -uu -g '*.txt' "$text" "$root"
    fi
  fi
}

run_case "Name search '$name_needle', .txt ticked" name "$name_needle"
run_case "Contents search, no hits (every candidate read to the end)" contents "$miss_needle"
run_case "Contents search, fewer than 256 hits" contents "$hit_needle"

peak() {  # root -> peak resident memory in KiB of a fresh process doing one contents search
  SEEKPAD_WINDIR="$windir" SEEKPAD_DRIVES="C=$HOME;D=$1;Z=/" QT_QPA_PLATFORM=offscreen \
    ./build-bench/seekpad_bench --mode contents --text "$miss_needle" --dir 'D:\' --tick TXT --runs 1 2>/dev/null |
    awk '/^peak_kib /{print $2}'
}
small_peak=$(peak "$small_root")
large_peak=$(peak "$root")

echo "Seekpad benchmark: $preset tree ($files files, $dirs directories), median of $runs runs, LC_ALL=C, hot cache"
echo "Machine: $(nproc) cores, $(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%s\n' "${results[@]}"
echo
echo "Peak memory (fresh process, one contents search): 2000 files $small_peak KiB, $files files $large_peak KiB, growth $((large_peak - small_peak)) KiB"
