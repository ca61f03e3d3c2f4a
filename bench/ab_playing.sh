#!/usr/bin/env bash
# Two or more builds of TAKTOLA side by side while playing 4/4 at 240 BPM, in turns on one
# private Xvfb and PulseAudio null sink (the order alternates by round): the program's CPU,
# its window thread's and the X server's, in seconds a minute, and the X server's wake-ups.
# For a change that moves cost between the program and the X server. Run by hand:
#
#   bench/ab_playing.sh ROUNDS PATH/TO/taktola PATH/TO/other-taktola...
set -uo pipefail
ROUNDS=${1:?usage: ab_playing.sh ROUNDS BINARY...}
shift
(($# >= 1)) || { sed -n '2,7p' "$0"; exit 64; }
source "$(dirname "$0")/audio_bench_env.sh"
bench_begin
wakes() { awk '/voluntary_ctxt/{s += $2} END{print s}' "/proc/$1/status"; }
for ((round = 1; round <= ROUNDS; round++)); do
  mapfile -t bins < <(bench_round_order "$round" "$@")
  for bin in "${bins[@]}"; do
    home=$BENCH_WORK/home-$round-$(basename "$bin")
    mkdir -p "$home"
    HOME=$home "$bin" >/dev/null 2>&1 &
    pid=$!
    BENCH_PIDS+=("$pid")
    win=
    for _ in $(seq 100); do
      win=$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -1)
      [[ -n $win ]] && break
      sleep 0.1
    done
    [[ -n $win ]] || { bench_log "$bin: no window"; bench_end "$pid"; continue; }
    sleep 1
    bench_taktola_tempo "$win" 240
    xdotool mousemove --window "$win" 45 296 click 1  # Start
    sleep 3
    w0=$(wakes "$XVFB_PID"); c0=$(bench_cpu "$pid"); m0=$(bench_cpu "$pid" "$pid"); x0=$(bench_cpu "$XVFB_PID"); t0=$(bench_now)
    sleep 20
    w1=$(wakes "$XVFB_PID"); c1=$(bench_cpu "$pid"); m1=$(bench_cpu "$pid" "$pid"); x1=$(bench_cpu "$XVFB_PID"); t1=$(bench_now)
    s=$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b - a}')
    printf '%s\t%s\tprogram %s\twindow thread %s\tXvfb %s\tXvfb wake-ups %s/s\n' "$round" "$bin" \
      "$(bench_per_minute "$c0" "$c1" "$s")" "$(bench_per_minute "$m0" "$m1" "$s")" \
      "$(bench_per_minute "$x0" "$x1" "$s")" "$(awk -v a="$w0" -v b="$w1" -v s="$s" 'BEGIN{printf "%.0f", (b - a) / s}')"
    bench_end "$pid"
  done
done
