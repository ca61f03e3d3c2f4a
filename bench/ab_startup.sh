#!/usr/bin/env bash
# Start-up to a mapped window of two or more programs, in turns on one private Xvfb and
# PulseAudio null sink (the order alternates by round), each with a fresh home: medians,
# ranges and each one's ratio to the first. For a change to TAKTOLA's start-up, with gtick
# beside it as the peer to beat. Run by hand:
#
#   bench/ab_startup.sh ROUNDS PATH/TO/taktola [PATH/TO/other-taktola | gtick]...
set -uo pipefail
ROUNDS=${1:?usage: ab_startup.sh ROUNDS PROGRAM...}
shift
(($# >= 1)) || { sed -n '2,7p' "$0"; exit 64; }
source "$(dirname "$0")/audio_bench_env.sh"
bench_begin
RESULTS=$BENCH_WORK/startup.tsv
for ((round = 1; round <= ROUNDS; round++)); do
  mapfile -t progs < <(bench_round_order "$round" "$@")
  for prog in "${progs[@]}"; do
    home=$BENCH_WORK/home-$round-$(basename "$prog")
    mkdir -p "$home"
    pid= win= ms=
    read -r pid win ms < <(timeout 30 "$PROBE" launch 20000 "$BENCH_WORK/launch.log" "$BENCH_WORK/launch.pid" -- \
      env HOME="$home" "$prog")
    [[ -s $BENCH_WORK/launch.pid ]] && pid=$(<"$BENCH_WORK/launch.pid")
    if [[ -n ${win:-} && $win != 0 ]]; then printf '%s\t%s\n' "$prog" "$ms" >>"$RESULTS"; else bench_log "$prog: no window"; fi
    bench_end "${pid:-}"
    rm -f "$BENCH_WORK/launch.pid"
    # A program started while the X server still tears down the last one's connection
    # starts tens of milliseconds later.
    sleep 0.5
  done
done
awk -F'\t' -v first="$1" '
  { v[$1] = v[$1] " " $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  function median(s,   a, k, i, j, t) {
    k = split(s, a, " ")
    for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    lo = a[1]; hi = a[k]
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    base = median(v[first])
    for (i = 1; i <= n; i++) {
      m = median(v[order[i]])
      printf "%s\tstart-up %.1f ms [%.1f-%.1f]\tratio to the first %.2f\n", order[i], m, lo, hi, m / base
    }
  }' "$RESULTS"
