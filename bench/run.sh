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
# on all of them alike; the order turns by one from round to round. Prints the medians and the ratios Seekpad/tool, then
# Seekpad's peak memory for a small and the chosen tree, each in a fresh process.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-large}
runs=${BENCH_RUNS:-7}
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

# The program's own Windows directory: a few associations, drive D: is the tree.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Extensions]\ntxt=true ^.txt\nc=true ^.c\nh=true ^.h\nmd=true ^.md\n' >"$work/WIN.INI"

name_needle=needle
hit_needle=quartzneedle
miss_needle=zebramissing

seekpad() {  # root mode text runs [--wait] -> the program's Find, run by the benchmark driver
  SEEKPAD_WINDIR="$work" SEEKPAD_DRIVES="C=$HOME;D=$1;Z=/" QT_QPA_PLATFORM=offscreen \
    ./build-bench/seekpad_bench --mode "$2" --text "$3" --dir 'D:\' --tick TXT --runs "$4" \
    "${@:5}" 2>>"$work/stderr.log"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now() { date +%s%N; }
relative() { sed "s|^$root/||" | sort; }  # host paths -> paths inside the tree, sorted

results=()
run_case() {  # title mode text expected-kind tool-command...  (each tool command one string)
  local title=$1 mode=$2 text=$3 kind=$4; shift 4
  local -a tools=("$@")
  local n=${#tools[@]} i

  # The bytes of every candidate, then the listings, into the cache.
  find "$root" -type f -name '*.txt' -exec cat {} + >/dev/null
  find "$root" >/dev/null

  # Seekpad runs alongside, one Find for every line it is sent.
  rm -f "$work/to" "$work/from"
  mkfifo "$work/to" "$work/from"
  seekpad "$root" "$mode" "$text" $((runs + 1)) --wait <"$work/to" >"$work/from" &
  local driver=$! to from secs t0 t1
  exec {to}>"$work/to" {from}<"$work/from"
  local -a times=()
  find_once() {  # Seekpad's next Find -> its time in $secs
    echo run >&"$to"
    local word
    if ! read -r word secs <&"$from" || [ "$word" != time ]; then
      echo "bench: the benchmark driver failed:" >&2
      cat "$work/stderr.log" >&2
      exit 1
    fi
  }

  # The untimed round: every tool's files, kept to compare with Seekpad's.
  find_once
  for ((i = 0; i < n; i++)); do
    { eval "${tools[i]}" 2>/dev/null || true; } | relative >"$work/tool-$i"
  done
  # Each round starts one further along the list (Seekpad is entry 0), so
  # that no one always runs right after the same other.
  local k
  for ((r = 0; r < runs; r++)); do
    for ((k = 0; k <= n; k++)); do
      i=$(((r + k) % (n + 1)))
      if ((i == 0)); then
        find_once
      else
        t0=$(now)
        eval "${tools[i - 1]}" >/dev/null 2>&1 || true
        t1=$(now)
        secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a) / 1e9}')
      fi
      times[i]+="$secs "
    done
  done
  exec {to}>&-
  sed -n 's/^path //p' <&"$from" | relative >"$work/seekpad"
  exec {from}<&-
  wait "$driver" || true

  local base found made
  base=$(printf '%s\n' ${times[0]} | median)
  found=$(wc -l <"$work/seekpad")
  # The list names the tree where it was written, which may have moved since.
  sed -n "s|^$kind .*/${root##*/}/||p" "$root.expected" | sort >"$work/made"
  [ "$kind" = none ] && : >"$work/made"
  if cmp -s "$work/seekpad" "$work/made"; then
    made="as the tree was made"
  else
    made="BUT the tree was made with $(wc -l <"$work/made") other files"
  fi
  results+=("" "$title: Seekpad found $found files, $made")
  results+=("$(printf '  %-52s %7.3f s' seekpad "$base")")
  for ((i = 0; i < n; i++)); do
    local label secs_i
    label=$(echo "${tools[i]}" | sed 's|"$root"|ROOT|')
    secs_i=$(printf '%s\n' ${times[i + 1]} | median)
    if cmp -s "$work/tool-$i" "$work/seekpad"; then
      results+=("$(printf '  %-52s %7.3f s   Seekpad/tool %.2fx' "$label" "$secs_i" \
        "$(awk -v a="$base" -v b="$secs_i" 'BEGIN {print a / b}')")")
    else
      results+=("$(printf '  %-52s %7.3f s   found other files than Seekpad: no ratio' "$label" "$secs_i")")
    fi
  done
}

have() { command -v "$1" >/dev/null; }

name_tools=("find \"\$root\" -type f -name '*.txt' -iname '*$name_needle*'")
have bfs && name_tools+=("bfs \"\$root\" -type f -name '*.txt' -iname '*$name_needle*'")
have fdfind && name_tools+=("fdfind -j1 -u -t f -e txt -i -F $name_needle \"\$root\"")
run_case "Name search '$name_needle', .txt ticked" name "$name_needle" name "${name_tools[@]}"

contents_tools() {  # needle -> tool commands
  echo "grep -rlFi --include='*.txt' $1 \"\$root\""
  have rg && echo "rg -j1 -l -i -F -uu -g '*.txt' $1 \"\$root\""
  return 0
}
mapfile -t miss_tools < <(contents_tools "$miss_needle")
mapfile -t hit_tools < <(contents_tools "$hit_needle")
run_case "Contents search '$miss_needle', no hits (every candidate read to its end)" \
  contents "$miss_needle" none "${miss_tools[@]}"
run_case "Contents search '$hit_needle', fewer than 256 hits" contents "$hit_needle" contents \
  "${hit_tools[@]}"

peak() {  # root -> peak resident memory in KiB of a fresh process doing one contents search
  seekpad "$1" contents "$miss_needle" 1 | awk '/^peak_kib /{print $2}'
}
small_peak=$(peak "$small_root")
large_peak=$(peak "$root")

echo "Seekpad benchmark: $preset tree ($files files, $dirs directories, $(du -sh "$root" | cut -f1))," \
  "median of $runs rounds, LC_ALL=C, hot cache"
echo "Machine: $(nproc) cores, $(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo)," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)," \
  "tree on $(findmnt -no FSTYPE -T "$root" 2>/dev/null || stat -f -c %T "$root"), load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${results[@]}"
echo
echo "Peak memory (fresh process, one contents search): 2000 files $small_peak KiB," \
  "$files files $large_peak KiB, growth $((large_peak - small_peak)) KiB"
