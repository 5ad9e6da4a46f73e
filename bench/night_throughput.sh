#!/usr/bin/env bash
# Whole-night throughput of kv2cli analyze: synthesises a night of demo clips
# (12 per seed, 640 x 480), then analyses it with one job and with two, and
# prints the wall time, the CPU time (user + sys of the whole process tree),
# wall / CPU of one job (1.00: never idle) and the speed-up of two jobs.
#
#   bench/night_throughput.sh [BUILD_DIR] [SEEDS] [REPEATS]
#
# BUILD_DIR holds kv2cli (default build), SEEDS is the number of demo nights
# written into the one directory (default 3, 36 clips), REPEATS the runs of
# each job count (default 3; every run is printed, then the median). The
# load average is printed before and after: other work on the machine shows
# directly in wall / CPU.
set -euo pipefail
build=${1:-build}
seeds=${2:-3}
repeats=${3:-3}
cli="$(cd "$build" && pwd)/kv2cli"
src="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/home" "$work/night"
cp "$src"/data/* "$work/home/"
for seed in $(seq 1 "$seeds"); do
  "$cli" synth "$work/night" --preset demo --seed "$seed" >/dev/null 2>&1
done
clips=$(find "$work/night" -name '*.avi' | wc -l)
frames=$(cat "$work"/night/*.truth.json | grep -o '"frames": [0-9]*' | awk '{s += $2} END {print s}')
echo "night: $clips clips, $frames frames ($(nproc) cores)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# One run: prints "wall cpu".
run() {
  find "$work/night" -name '*A.XML' -delete
  sync
  /usr/bin/time -f "%e %U %S" -o "$work/time" \
    "$cli" analyze --quiet --home "$work/home" --jobs "$1" "$work/night" >/dev/null 2>&1
  awk '{printf "%.2f %.2f\n", $1, $2 + $3}' "$work/time"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A wall cpu
for jobs in 1 2; do
  : >"$work/runs$jobs"
  for _ in $(seq 1 "$repeats"); do
    read -r w c < <(run "$jobs")
    echo "$w $c" >>"$work/runs$jobs"
    printf 'jobs %d: wall %6.2f s  cpu %6.2f s  wall/cpu %.2f\n' "$jobs" "$w" "$c" \
      "$(echo "$w / $c" | bc -l)"
  done
  wall[$jobs]=$(cut -d' ' -f1 "$work/runs$jobs" | median)
  cpu[$jobs]=$(cut -d' ' -f2 "$work/runs$jobs" | median)
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median, 1 job : wall %.2f s  cpu %.2f s  wall/cpu %.2f\n' "${wall[1]}" "${cpu[1]}" \
  "$(echo "${wall[1]} / ${cpu[1]}" | bc -l)"
printf 'median, 2 jobs: wall %.2f s  cpu %.2f s  speed-up over 1 job %.2f\n' "${wall[2]}" \
  "${cpu[2]}" "$(echo "${wall[1]} / ${wall[2]}" | bc -l)"
