#!/usr/bin/env bash
# Times Seekpad's Find command against the standard tools on the same tree.
#
#   ./bench/run.sh [small|medium|large]     (default: large, 200,000 files)
#
# Builds the benchmark, writes a deterministic tree under bench/out/ (kept for
# later runs), then for each search: reads every candidate file once so the
# cache is hot, runs every tool once untimed (checking that each finds the same
# files as Seekpad, and Seekpad the files the tree was made with), then times
# BENCH_RUNS rounds (default 7). A round times Seekpad's Find once and every
# tool once, one after the other, so that a change in the machine's load falls
# on all of them alike; the order turns by one from round to round. Prints the
# medians and, on each further row, the ratio "Seekpad/this" (the first
# Seekpad variant's median over the row's), then Seekpad's peak memory for a
# small and the chosen tree, each in a fresh process.
#
# Seekpad runs with its default threads, and with one (the sequential scan)
# in the same rounds. Further rounds: a cold cache (the page cache dropped
# before every timed command; only as root, BENCH_COLD_RUNS rounds, default
# 3), and a run on two cores (taskset -c 0,1) against rg -j2. With
# BENCH_BASELINE=REV the benchmark of that revision is built too, and its
# one-thread scan timed in the same rounds ("today's scan").
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-large}
runs=${BENCH_RUNS:-7}
cold_runs=${BENCH_COLD_RUNS:-3}
baseline=${BENCH_BASELINE:-}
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
base_bench=
if [ -n "$baseline" ]; then
  # The other revision's sources, unpacked beside the trees (kept while the
  # revision is the same); no checkout changes.
  base_src="$PWD/bench/out/baseline-src"
  base_commit=$(git rev-parse "$baseline^{commit}")
  if [ "$(cat "$base_src/.commit" 2>/dev/null)" != "$base_commit" ]; then
    rm -rf "$base_src" && mkdir -p "$base_src"
    git archive "$base_commit" | tar -x -C "$base_src"
    echo "$base_commit" >"$base_src/.commit"
  fi
  cmake -S "$base_src" -B "$base_src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEEKPAD_TESTS=OFF \
    -DSEEKPAD_BENCH=ON >/dev/null
  cmake --build "$base_src/build" --target seekpad_bench >/dev/null
  base_bench="$base_src/build/seekpad_bench"
fi

out=bench/out
mkdir -p "$out"
tree_for() {  # files dirs -> root
  local root="$PWD/$out/tree-$1"
  [ -d "$root" ] || ./build-bench/make_tree "$root" "$1" "$2" >&2
  echo "$root"
}
root=$(tree_for "$files" "$dirs")
small_root=$(tree_for 2000 100)

# The program's own Windows directory: a few associations, drive D: is the tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Extensions]\ntxt=true ^.txt\nc=true ^.c\nh=true ^.h\nmd=true ^.md\n' >"$work/WIN.INI"

name_needle=needle
hit_needle=quartzneedle
miss_needle=zebramissing

seekpad() {  # root mode text runs [--wait] -> the program's Find, run by the benchmark driver
  SEEKPAD_WINDIR="$work" SEEKPAD_DRIVES="C=$HOME;D=$1;Z=/" QT_QPA_PLATFORM=offscreen \
    ${bench_prefix:-} "${bench_binary:-./build-bench/seekpad_bench}" --mode "$2" --text "$3" \
    --dir 'D:\' --tick TXT --runs "$4" "${@:5}" 2>>"$work/stderr.log"
}

can_drop=false
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then can_drop=true; fi
drop_cache() { sync; echo 3 >/proc/sys/vm/drop_caches; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now() { date +%s%N; }
relative() { sed "s|^$root/||" | sort; }  # host paths -> paths inside the tree, sorted

results=()
cold=false
run_case() {  # title mode text expected-kind tool-command...  (each tool command one string)
  local title=$1 mode=$2 text=$3 kind=$4; shift 4
  local -a tools=("$@")
  local v=${#variants[@]} n=${#tools[@]} i j
  local rounds=$runs
  $cold && rounds=$cold_runs

  # The bytes of every candidate, then the listings, into the cache; a cold
  # case drops it before every timed command anyway.
  if ! $cold; then
    find "$root" -type f -name '*.txt' -exec cat {} + >/dev/null
    find "$root" >/dev/null
  fi

  # Each Seekpad variant runs alongside, one Find for every line it is sent.
  local -a to=() from=() drivers=() labels=()
  for ((j = 0; j < v; j++)); do
    local label prefix binary
    IFS='|' read -r label prefix binary <<<"${variants[j]}"
    labels[j]=$label
    rm -f "$work/to$j" "$work/from$j"
    mkfifo "$work/to$j" "$work/from$j"
    bench_prefix=$prefix bench_binary=$binary seekpad "$root" "$mode" "$text" $((rounds + 1)) \
      --wait <"$work/to$j" >"$work/from$j" &
    drivers[j]=$!
    local fd_to fd_from
    exec {fd_to}>"$work/to$j" {fd_from}<"$work/from$j"
    to[j]=$fd_to
    from[j]=$fd_from
  done
  local -a times=()
  local secs t0 t1
  find_once() {  # variant -> the time of its next Find in $secs
    echo run >&"${to[$1]}"
    local word
    if ! read -r word secs <&"${from[$1]}" || [ "$word" != time ]; then
      echo "bench: the benchmark driver failed:" >&2
      cat "$work/stderr.log" >&2
      exit 1
    fi
  }

  # The untimed round: every variant's and tool's files, kept to compare.
  for ((j = 0; j < v; j++)); do find_once "$j"; done
  for ((i = 0; i < n; i++)); do
    { eval "${tools[i]}" 2>/dev/null || true; } | relative >"$work/tool-$i"
  done
  # Each round starts one further along the list, so that no one always
  # runs right after the same other.
  local k total=$((v + n))
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < total; k++)); do
      i=$(((r + k) % total))
      $cold && drop_cache
      if ((i < v)); then
        find_once "$i"
      else
        t0=$(now)
        eval "${tools[i - v]}" >/dev/null 2>&1 || true
        t1=$(now)
        secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a) / 1e9}')
      fi
      times[i]+="$secs "
    done
  done
  for ((j = 0; j < v; j++)); do
    local close_to=${to[j]} close_from=${from[j]}
    exec {close_to}>&-
    sed -n 's/^path //p' <&"$close_from" | relative >"$work/seekpad-$j"
    exec {close_from}<&-
    wait "${drivers[j]}" || true
  done

  local base found made
  base=$(printf '%s\n' ${times[0]} | median)
  found=$(wc -l <"$work/seekpad-0")
  # The list names the tree where it was written, which may have moved since.
  sed -n "s|^$kind .*/${root##*/}/||p" "$root.expected" | sort >"$work/made"
  [ "$kind" = none ] && : >"$work/made"
  if cmp -s "$work/seekpad-0" "$work/made"; then
    made="as the tree was made"
  else
    made="BUT the tree was made with $(wc -l <"$work/made") other files"
  fi
  local heat="hot cache"
  $cold && heat="cold cache, median of $rounds"
  results+=("" "$title ($heat): Seekpad found $found files, $made")
  row() {  # label seconds list-file
    if cmp -s "$3" "$work/seekpad-0"; then
      results+=("$(printf '  %-56s %7.3f s   Seekpad/this %.2fx' "$1" "$2" \
        "$(awk -v a="$base" -v b="$2" 'BEGIN {print a / b}')")")
    else
      results+=("$(printf '  %-56s %7.3f s   found other files than Seekpad: no ratio' "$1" "$2")")
    fi
  }
  results+=("$(printf '  %-56s %7.3f s' "${labels[0]}" "$base")")
  for ((j = 1; j < v; j++)); do
    row "${labels[j]}" "$(printf '%s\n' ${times[j]} | median)" "$work/seekpad-$j"
  done
  for ((i = 0; i < n; i++)); do
    row "$(echo "${tools[i]}" | sed 's|"$root"|ROOT|')" "$(printf '%s\n' ${times[v + i]} | median)" \
      "$work/tool-$i"
  done
}

have() { command -v "$1" >/dev/null; }

threads=$(./build-bench/seekpad_bench --threads 2>/dev/null || nproc)
# The Seekpad variants timed in a case, each "label|prefix|binary": a label
# for its row, a command prefix (environment, taskset), the driver binary.
# The first is the one every ratio is taken against.
variants=("seekpad, $threads threads|env|./build-bench/seekpad_bench"
  "seekpad, SEEKPAD_THREADS=1|env SEEKPAD_THREADS=1|./build-bench/seekpad_bench")
[ -n "$base_bench" ] && variants+=("seekpad at $baseline (today's scan)|env|$base_bench")

name_tools=("find \"\$root\" -type f -name '*.txt' -iname '*$name_needle*'")
have bfs && name_tools+=("bfs \"\$root\" -type f -name '*.txt' -iname '*$name_needle*'")
have fdfind && name_tools+=("fdfind -j1 -u -t f -e txt -i -F $name_needle \"\$root\""
  "fdfind -u -t f -e txt -i -F $name_needle \"\$root\"")
run_case "Name search '$name_needle', .txt ticked" name "$name_needle" name "${name_tools[@]}"

contents_tools() {  # needle -> tool commands
  echo "grep -rlFi --include='*.txt' $1 \"\$root\""
  if have rg; then
    echo "rg -j1 -l -i -F -uu -g '*.txt' $1 \"\$root\""
    echo "rg -l -i -F -uu -g '*.txt' $1 \"\$root\""
  fi
  return 0
}
mapfile -t miss_tools < <(contents_tools "$miss_needle")
mapfile -t hit_tools < <(contents_tools "$hit_needle")
run_case "Contents search '$miss_needle', no hits (every candidate read to its end)" \
  contents "$miss_needle" none "${miss_tools[@]}"
run_case "Contents search '$hit_needle', fewer than 256 hits" contents "$hit_needle" contents \
  "${hit_tools[@]}"

if $can_drop; then
  cold=true
  cold_tools=()
  have rg && cold_tools+=("rg -l -i -F -uu -g '*.txt' $miss_needle \"\$root\"")
  run_case "Contents search '$miss_needle', no hits" contents "$miss_needle" none "${cold_tools[@]}"
  cold=false
else
  results+=("" "Cold cache: skipped (dropping the page cache needs root)")
fi

if have taskset && [ "$(nproc)" -ge 2 ]; then
  variants=("seekpad, 2 threads, taskset -c 0,1|taskset -c 0,1 env SEEKPAD_THREADS=2|./build-bench/seekpad_bench")
  two_tools=()
  have rg && two_tools+=("taskset -c 0,1 rg -j2 -l -i -F -uu -g '*.txt' $miss_needle \"\$root\"")
  run_case "Contents search '$miss_needle' on two cores" contents "$miss_needle" none "${two_tools[@]}"
fi

peak() {  # root -> peak resident memory in KiB of a fresh process doing one contents search
  seekpad "$1" contents "$miss_needle" 1 | awk '/^peak_kib /{print $2}'
}
small_peak=$(peak "$small_root")
large_peak=$(peak "$root")

echo "Seekpad benchmark: $preset tree ($files files, $dirs directories, $(du -sh "$root" | cut -f1))," \
  "median of $runs rounds, LC_ALL=C"
echo "Machine: $(nproc) cores, $(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo)," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)," \
  "tree on $(findmnt -no FSTYPE -T "$root" 2>/dev/null || stat -f -c %T "$root"), load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${results[@]}"
echo
echo "Peak memory (fresh process, one contents search): 2000 files $small_peak KiB," \
  "$files files $large_peak KiB, growth $((large_peak - small_peak)) KiB"
