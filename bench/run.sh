#!/usr/bin/env bash
# Times Seekpad's Find command against the standard tools on the same tree.
#
#   ./bench/run.sh [small|medium|large]     (default: large, 200,000 files)
#
# Builds the benchmark, writes deterministic trees under bench/out/ (kept for
# later runs), then for each search: reads every candidate file once so the
# cache is hot, runs every tool once untimed (checking that each finds the same
# files as Seekpad, and Seekpad the files the tree was made with, and taking
# each one's peak memory), then times BENCH_RUNS rounds (default 7). A round
# times Seekpad's Find once and every tool once, one after the other, so that
# a change in the machine's load falls on all of them alike; the order turns
# by one from round to round. Prints the medians, the peak resident memory of
# each row (Seekpad's over the whole case, in the process that ran it) and,
# on each further row, the ratio "Seekpad/this" (the first Seekpad variant's
# median over the row's), then Seekpad's peak memory for a small and the
# chosen tree, each in a fresh process.
#
# The cases, all by default, or those named in BENCH_CASES (e.g. share,busy):
#   hot     the chosen tree, cache hot: name, contents without and with hits,
#           Seekpad with its default threads and with one, against find, bfs,
#           fd, grep and ripgrep single-threaded and on all cores;
#   cold    the page cache dropped before every timed command (only as root,
#           BENCH_COLD_RUNS rounds, default 3), against ripgrep;
#   two     everything on two cores (taskset -c 0,1): name against bfs,
#           contents against rg -j2;
#   medium  the 20,000-file tree, name against bfs and fd, contents (with
#           hits, so the results window is part of every Find) against
#           ripgrep; skipped when the chosen tree is that one;
#   share   a tree (BENCH_SHARE_TREE, default medium) over sshfs from an sshd
#           of the benchmark's own on 127.0.0.1, through a relay that delays
#           each direction by 1 ms: first how many look-ups a second the
#           share answers with 1, 10 and 64 threads asking (bench/lookup_rate),
#           then name against fd, contents against ripgrep, all cores, and
#           contents again as the first search after mounting, each timed
#           command on a new mount (only as root, with sshd, sshfs and FUSE);
#   busy    every core kept busy by a spinning process: Seekpad with its
#           default threads and with SEEKPAD_THREADS=64, each as a ratio
#           "this/one thread" over SEEKPAD_THREADS=1.
# With BENCH_BASELINE=REV the benchmark of that revision is built too, and its
# one-thread scan timed in the hot rounds ("today's scan").
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-large}
runs=${BENCH_RUNS:-7}
cold_runs=${BENCH_COLD_RUNS:-3}
baseline=${BENCH_BASELINE:-}
all_cases=hot,cold,two,medium,share,busy
cases=${BENCH_CASES:-$all_cases}
share_preset=${BENCH_SHARE_TREE:-medium}
export LC_ALL=C

tree_size() {  # preset -> "files dirs"
  case "$1" in
    small) echo "2000 100" ;;
    medium) echo "20000 1000" ;;
    large) echo "200000 10000" ;;
    *) return 1 ;;
  esac
}
if ! size=$(tree_size "$preset") || ! share_size=$(tree_size "$share_preset"); then
  echo "usage: $0 [small|medium|large]   (BENCH_SHARE_TREE: small|medium|large)" >&2
  exit 2
fi
read -r files dirs <<<"$size"
for c in ${cases//,/ }; do
  if [[ ",$all_cases," != *",$c,"* ]]; then
    echo "bench: no case '$c' (the cases: $all_cases)" >&2
    exit 2
  fi
done
wanted() { [[ ",$cases," == *",$1,"* ]]; }

./scripts/setup.sh
tools_wanted=(bfs ripgrep fd-find time)
wanted share && tools_wanted+=(openssh-server openssh-client sshfs fuse3)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
updated=false
for p in "${tools_wanted[@]}"; do
  installed "$p" && continue
  if ! $updated; then
    apt-get update -qq >/dev/null 2>&1 || true
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null 2>&1 ||
    echo "bench: $p not installed, skipped" >&2
done

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEEKPAD_TESTS=OFF -DSEEKPAD_BENCH=ON >/dev/null
cmake --build build-bench --target seekpad_bench make_tree delay_relay lookup_rate >/dev/null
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
main_root=$(tree_for "$files" "$dirs")
small_root=$(tree_for 2000 100)
medium_root=$(tree_for 20000 1000)
root=$main_root
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# Whatever a case started is stopped on every way out: the spinning
# processes, the share's mount, its sshd and its relay.
work=$(mktemp -d)
spinners=()
share_mount='' sshd_pid='' relay_pid='' relay_hold='' made_privsep=false
stop_spinners() {
  local pid
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
  spinners=()
}
stop_share() {
  if [ -n "$share_mount" ] && mountpoint -q "$share_mount"; then
    fusermount3 -u "$share_mount" 2>/dev/null || umount -l "$share_mount" 2>/dev/null || true
  fi
  share_mount=
  if [ -n "$relay_hold" ]; then
    exec {relay_hold}>&-
    relay_hold=
  fi
  local pid
  for pid in $relay_pid $sshd_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  relay_pid='' sshd_pid=''
  if $made_privsep; then
    rmdir /run/sshd 2>/dev/null || true
    made_privsep=false
  fi
}
cleanup() {
  stop_spinners
  stop_share
  # Never through a mount that failed to come off: the tree behind it is the
  # benchmark's own.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The program's own Windows directory: a few associations, drive D: is the tree.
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

have() { command -v "$1" >/dev/null; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now() { date +%s%N; }
relative() { sed "s|^$root/||" | sort; }  # host paths -> paths inside the tree, sorted
grouped() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'; }  # 20000 -> 20,000
mib() { awk -v k="$1" 'BEGIN {if (k == "") print "?"; else printf "%.1f", k / 1024}'; }

# What a case may change before run_case: the tree ($root), the one whose
# files are read to warm the cache ($warm_root: the share's own tree on the
# server's side), what the title says of the cache and a note for it, and
# the ratio: empty for "Seekpad/this", or a name such as "this/one thread"
# to take each row's median over the first variant's.
warm_root=
heat=
note=
ratio=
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
    find "${warm_root:-$root}" -type f -name '*.txt' -exec cat {} + >/dev/null
    find "${warm_root:-$root}" >/dev/null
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
  local -a times=() peaks=()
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

  # The untimed round: every variant's and tool's files, kept to compare,
  # and each tool's peak memory.
  for ((j = 0; j < v; j++)); do find_once "$j"; done
  for ((i = 0; i < n; i++)); do
    local measure=
    have /usr/bin/time && measure="/usr/bin/time -f %M -o \"\$work/peak\""
    rm -f "$work/peak"
    { eval "$measure ${tools[i]}" 2>/dev/null || true; } | relative >"$work/tool-$i"
    peaks[v + i]=$(tail -n1 "$work/peak" 2>/dev/null || true)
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
    cat <&"$close_from" >"$work/driver-$j"
    exec {close_from}<&-
    wait "${drivers[j]}" || true
    sed -n 's/^path //p' "$work/driver-$j" | relative >"$work/seekpad-$j"
    peaks[j]=$(awk '/^peak_kib /{print $2}' "$work/driver-$j")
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
  local heat=${heat:-hot cache}
  $cold && heat="cold cache, median of $rounds"
  results+=("" "$title ($heat$note): Seekpad found $found files, $made")
  row() {  # label seconds list-file peak-kib
    local head
    head=$(printf '  %-56s %7.3f s  peak %6s MiB' "$1" "$2" "$(mib "$4")")
    if ! cmp -s "$3" "$work/seekpad-0"; then
      results+=("$head   found other files than ${labels[0]}: no ratio")
    elif [ -z "$ratio" ]; then
      results+=("$head   Seekpad/this $(awk -v a="$base" -v b="$2" 'BEGIN {printf "%.2f", a / b}')x")
    else
      results+=("$head   $ratio $(awk -v a="$base" -v b="$2" 'BEGIN {printf "%.2f", b / a}')x")
    fi
  }
  results+=("$(printf '  %-56s %7.3f s  peak %6s MiB' "${labels[0]}" "$base" "$(mib "${peaks[0]}")")")
  for ((j = 1; j < v; j++)); do
    row "${labels[j]}" "$(printf '%s\n' ${times[j]} | median)" "$work/seekpad-$j" "${peaks[j]}"
  done
  for ((i = 0; i < n; i++)); do
    row "$(echo "${tools[i]}" | sed 's|"$root"|ROOT|')" "$(printf '%s\n' ${times[v + i]} | median)" \
      "$work/tool-$i" "${peaks[v + i]}"
  done
}

contents_tools() {  # needle -> tool commands
  echo "grep -rlFi --include='*.txt' $1 \"\$root\""
  if have rg; then
    echo "rg -j1 -l -i -F -uu -g '*.txt' $1 \"\$root\""
    echo "rg -l -i -F -uu -g '*.txt' $1 \"\$root\""
  fi
  return 0
}
rg_all() { echo "rg -l -i -F -uu -g '*.txt' $1 \"\$root\""; }  # needle -> ripgrep on all cores
bfs_name="bfs \"\$root\" -type f -name '*.txt' -iname '*$name_needle*'"
fd_name="fdfind -u -t f -e txt -i -F $name_needle \"\$root\""

threads=$(./build-bench/seekpad_bench --threads 2>/dev/null || nproc)
# The Seekpad variants timed in a case, each "label|prefix|binary": a label
# for its row, a command prefix (environment, taskset), the driver binary.
# The first is the one every ratio is taken against.
default_variants=("seekpad, $threads threads|env|./build-bench/seekpad_bench"
  "seekpad, SEEKPAD_THREADS=1|env SEEKPAD_THREADS=1|./build-bench/seekpad_bench")

if wanted hot; then
  variants=("${default_variants[@]}")
  [ -n "$base_bench" ] && variants+=("seekpad at $baseline (today's scan)|env|$base_bench")
  name_tools=("find \"\$root\" -type f -name '*.txt' -iname '*$name_needle*'")
  have bfs && name_tools+=("$bfs_name")
  have fdfind && name_tools+=("fdfind -j1 -u -t f -e txt -i -F $name_needle \"\$root\"" "$fd_name")
  run_case "Name search '$name_needle', .txt ticked" name "$name_needle" name "${name_tools[@]}"

  mapfile -t miss_tools < <(contents_tools "$miss_needle")
  mapfile -t hit_tools < <(contents_tools "$hit_needle")
  run_case "Contents search '$miss_needle', no hits (every candidate read to its end)" \
    contents "$miss_needle" none "${miss_tools[@]}"
  run_case "Contents search '$hit_needle', fewer than 256 hits" contents "$hit_needle" contents \
    "${hit_tools[@]}"
fi

if wanted cold; then
  if $can_drop; then
    cold=true
    variants=("${default_variants[@]}")
    [ -n "$base_bench" ] && variants+=("seekpad at $baseline (today's scan)|env|$base_bench")
    cold_tools=()
    have rg && cold_tools+=("$(rg_all "$miss_needle")")
    run_case "Contents search '$miss_needle', no hits" contents "$miss_needle" none "${cold_tools[@]}"
    cold=false
  else
    results+=("" "Cold cache: skipped (dropping the page cache needs root)")
  fi
fi

if wanted two; then
  if have taskset && [ "$(nproc)" -ge 2 ]; then
    # The default threads, which follow the cores taskset leaves.
    two_threads=$(taskset -c 0,1 ./build-bench/seekpad_bench --threads 2>/dev/null || echo 2)
    variants=("seekpad, $two_threads threads, taskset -c 0,1|taskset -c 0,1 env|./build-bench/seekpad_bench")
    note=", two cores"
    two_tools=()
    have bfs && two_tools+=("taskset -c 0,1 $bfs_name")
    run_case "Name search '$name_needle'" name "$name_needle" name "${two_tools[@]}"
    two_tools=()
    have rg && two_tools+=("taskset -c 0,1 rg -j2 -l -i -F -uu -g '*.txt' $miss_needle \"\$root\"")
    run_case "Contents search '$miss_needle'" contents "$miss_needle" none "${two_tools[@]}"
    note=
  else
    results+=("" "Two cores: skipped (needs taskset and two cores)")
  fi
fi

if wanted medium; then
  if [ "$root" = "$medium_root" ]; then
    results+=("" "The 20,000-file tree: the cases above ran on it")
  else
    root=$medium_root
    variants=("${default_variants[@]}")
    note=", 20,000 files"
    medium_tools=()
    have bfs && medium_tools+=("$bfs_name")
    have fdfind && medium_tools+=("$fd_name")
    run_case "Name search '$name_needle'" name "$name_needle" name "${medium_tools[@]}"
    medium_tools=()
    have rg && medium_tools+=("$(rg_all "$hit_needle")")
    run_case "Contents search '$hit_needle'" contents "$hit_needle" contents "${medium_tools[@]}"
    note=
    root=$main_root
  fi
fi

said() { tail -n1 "$1" 2>/dev/null | grep . || echo "no message"; }  # log -> its last line
share_source=''
mount_share() {  # -> the share's tree mounted at $share_mount
  sshfs -F "$work/ssh/ssh_config" "$share_source" "$share_mount" -o ro,dir_cache=no \
    {relay_hold}>&- 2>>"$work/ssh/sshfs.log"
}
remount_share() {  # -> a mount of the share's tree that nothing has looked at yet
  fusermount3 -u "$share_mount" 2>>"$work/ssh/sshfs.log" && mount_share
}

# The first contents search after mounting: each timed command on a mount
# of its own, made just before it, and Seekpad in a process of its own (a
# running one keeps its drive's root open, and with it the old mount). One
# name seen for the first time in a directory waits there for any other
# seen for the first time, so this tells how the workers share directories
# out, which later searches, on names seen before, no longer show.
fresh_mount_case() {  # needle
  local needle=$1 r k i secs t0 t1
  local -a labels=("seekpad, $threads threads" "seekpad, SEEKPAD_THREADS=$share_threads"
    "$(rg_all "$needle" | sed 's|"$root"|ROOT|')")
  local -a times=()
  for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < 3; k++)); do
      i=$(((r + k) % 3))
      if ! remount_share; then
        results+=("" "Contents search '$needle', first search after mounting: stopped, the share could not be mounted again: $(said "$work/ssh/sshfs.log")")
        return
      fi
      case $i in
        0 | 1)
          [ "$i" -eq 1 ] && bench_prefix="env SEEKPAD_THREADS=$share_threads"
          seekpad "$root" contents "$needle" 1 >"$work/fresh-$i"
          bench_prefix=
          secs=$(awk '/^time /{print $2}' "$work/fresh-$i")
          sed -n 's/^path //p' "$work/fresh-$i" | relative >"$work/fresh-found-$i"
          ;;
        2)
          t0=$(now)
          eval "$(rg_all "$needle")" 2>/dev/null | relative >"$work/fresh-found-$i" || true
          t1=$(now)
          secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a) / 1e9}')
          ;;
      esac
      if [ -z "$secs" ]; then
        echo "bench: the benchmark driver failed:" >&2
        cat "$work/stderr.log" >&2
        exit 1
      fi
      times[i]+="$secs "
    done
  done
  local base
  base=$(printf '%s\n' ${times[0]} | median)
  results+=("" "Contents search '$needle', first search after mounting$note: Seekpad found $(wc -l <"$work/fresh-found-0") files")
  results+=("$(printf '  %-56s %7.3f s' "${labels[0]}" "$base")")
  for ((i = 1; i < 3; i++)); do
    local median_i head
    median_i=$(printf '%s\n' ${times[i]} | median)
    head=$(printf '  %-56s %7.3f s' "${labels[i]}" "$median_i")
    if cmp -s "$work/fresh-found-$i" "$work/fresh-found-0"; then
      results+=("$head   Seekpad/this $(awk -v a="$base" -v b="$median_i" 'BEGIN {printf "%.2f", a / b}')x")
    else
      results+=("$head   found other files than ${labels[0]}: no ratio")
    fi
  done
}
start_share() {  # local-tree -> the tree mounted at $share_mount, or 1 and the reason in $share_skip
  local tree=$1 dir=$work/ssh tool port=
  share_skip=
  if [ "$(id -u)" -ne 0 ]; then
    share_skip="it needs root to run an sshd of its own and mount with FUSE"
    return 1
  fi
  for tool in /usr/sbin/sshd ssh ssh-keygen sshfs fusermount3 mountpoint; do
    if ! have "$tool"; then
      share_skip="$tool is missing (from Debian's openssh-server, openssh-client, sshfs or fuse3)"
      return 1
    fi
  done
  if [ ! -c /dev/fuse ]; then
    share_skip="/dev/fuse is missing: no FUSE in this kernel or container"
    return 1
  fi

  # Keys of its own: a host key that the client's known hosts name, and a
  # user key that only this sshd accepts.
  mkdir -m 700 "$dir"
  ssh-keygen -q -t ed25519 -N '' -C seekpad-bench-host -f "$dir/host_key" &&
    ssh-keygen -q -t ed25519 -N '' -C seekpad-bench-user -f "$dir/user_key" &&
    cp "$dir/user_key.pub" "$dir/authorized_keys" || {
    share_skip="ssh-keygen failed"
    return 1
  }
  if [ ! -d /run/sshd ]; then
    mkdir -m 755 /run/sshd && made_privsep=true
  fi
  # A free port now may be taken before sshd binds it: a few tries.
  local attempt
  for attempt in 1 2 3; do
    [ "$attempt" -gt 1 ] && sleep 0.2
    port=$(./build-bench/delay_relay --free-port) || break
    cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AllowUsers $(id -un)
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
X11Forwarding no
AllowTcpForwarding no
Subsystem sftp internal-sftp -R
LogLevel ERROR
EOF
    /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>>"$dir/sshd.log" &
    sshd_pid=$!
    local wait_steps
    for ((wait_steps = 0; wait_steps < 50; wait_steps++)); do
      kill -0 "$sshd_pid" 2>/dev/null || break
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break 2; fi
      sleep 0.1
    done
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    sshd_pid='' port=''
  done
  if [ -z "$sshd_pid" ]; then
    share_skip="sshd did not start: $(said "$dir/sshd.log")"
    return 1
  fi

  # The relay ends when the benchmark's end of its input closes; no other
  # process holds that end (the mount's is closed for it).
  mkfifo "$dir/relay.in"
  ./build-bench/delay_relay "$port" 1 <"$dir/relay.in" >"$dir/relay.out" 2>>"$dir/relay.log" &
  relay_pid=$!
  exec {relay_hold}>"$dir/relay.in"
  local relay_port='' steps=0
  while [ -z "$relay_port" ] && ((steps++ < 50)); do
    relay_port=$(awk '/^port /{print $2}' "$dir/relay.out" 2>/dev/null)
    [ -n "$relay_port" ] || sleep 0.1
  done
  if [ -z "$relay_port" ]; then
    share_skip="the relay did not start: $(said "$dir/relay.log")"
    return 1
  fi

  echo "[127.0.0.1]:$relay_port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"
  cat >"$dir/ssh_config" <<EOF
Host seekpad-share
  HostName 127.0.0.1
  Port $relay_port
  User $(id -un)
  IdentityFile $dir/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  Compression no
EOF
  # Read-only, and sshfs's own directory cache off, so that every run lists
  # over the link; the mount is named as the tree, for its list of hits.
  share_mount=$work/share/${tree##*/}
  share_source=seekpad-share:$tree
  mkdir -p "$share_mount"
  if ! mount_share; then
    share_skip="sshfs could not mount: $(said "$dir/sshfs.log")"
    return 1
  fi
  cp "$tree.expected" "$share_mount.expected"
}

if wanted share; then
  read -r share_files share_dirs <<<"$share_size"
  share_tree=$(tree_for "$share_files" "$share_dirs")
  if start_share "$share_tree"; then
    root=$share_mount
    warm_root=$share_tree
    share_threads=64
    variants=("${default_variants[0]}"
      "seekpad, SEEKPAD_THREADS=$share_threads|env SEEKPAD_THREADS=$share_threads|./build-bench/seekpad_bench")
    heat="cache hot on the server's side"
    note=", $(grouped "$share_files") files over sshfs, 1 ms each way"
    # What the share answers at all, before any tool has looked a name up
    # there: whatever asks more at once than it serves only waits longer.
    share_rates=$(./build-bench/lookup_rate "$share_tree" "$share_mount" 1 10 64 2>>"$work/stderr.log" |
      awk '{printf "%s%s at %s", (NR > 1 ? ", " : ""), $4, $2} END {if (NR == 0) print "not measured"}')
    results+=("" "The share itself$note: look-ups per second by threads asking at once, each waiting for its answer: $share_rates")
    share_tools=()
    have fdfind && share_tools+=("$fd_name")
    run_case "Name search '$name_needle'" name "$name_needle" name "${share_tools[@]}"
    share_tools=()
    have rg && share_tools+=("$(rg_all "$miss_needle")")
    run_case "Contents search '$miss_needle'" contents "$miss_needle" none "${share_tools[@]}"
    have rg && fresh_mount_case "$miss_needle"
    heat='' note='' warm_root=''
    root=$main_root
  else
    results+=("" "Share over sshfs: skipped, $share_skip")
  fi
  stop_share
fi

if wanted busy; then
  # Plain spinning shells at the benchmark's own priority (nice 0 when it
  # is started as usual), one for every core, each bounded in time should
  # the benchmark be killed outright.
  for ((c = 0; c < $(nproc); c++)); do
    timeout 3600 sh -c 'while :; do :; done' &
    spinners+=($!)
  done
  variants=("seekpad, SEEKPAD_THREADS=1|env SEEKPAD_THREADS=1|./build-bench/seekpad_bench"
    "seekpad, $threads threads|env|./build-bench/seekpad_bench"
    "seekpad, SEEKPAD_THREADS=64|env SEEKPAD_THREADS=64|./build-bench/seekpad_bench")
  note=", $(nproc) spinning processes"
  ratio="this/one thread"
  run_case "Name search '$name_needle'" name "$name_needle" name
  run_case "Contents search '$miss_needle'" contents "$miss_needle" none
  note='' ratio=''
  stop_spinners
fi

peak() {  # root -> peak resident memory in KiB of a fresh process doing one contents search
  seekpad "$1" contents "$miss_needle" 1 | awk '/^peak_kib /{print $2}'
}
small_peak=$(peak "$small_root")
main_peak=$(peak "$main_root")

echo "Seekpad benchmark: $preset tree ($files files, $dirs directories, $(du -sh "$main_root" | cut -f1))," \
  "median of $runs rounds, LC_ALL=C, cases $cases"
echo "Machine: $(nproc) cores, $(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo)," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)," \
  "tree on $(findmnt -no FSTYPE -T "$main_root" 2>/dev/null || stat -f -c %T "$main_root"), load average $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
printf '%s\n' "${results[@]}"
echo
echo "Peak memory (fresh process, one contents search): 2000 files $small_peak KiB," \
  "$files files $main_peak KiB, growth $((main_peak - small_peak)) KiB"
