#!/usr/bin/env bash
# Peoplex side by side with what a user would pick instead, on this machine, in one run:
#   - headless sessions with 300 contacts against `abook --mutt-query` on the same 300 contacts
#     (in abook's own file format, in a scratch HOME) and an empty C++ process: medians, ratios;
#   - peak memory (VmHWM) of each;
#   - the instruction count of a scripted session under callgrind, the figure that stays put on
#     a noisy machine;
#   - the window under a private Xvfb against a bare SDL2 program: start to first frame, wake-ups
#     while waiting for a key, program and X server CPU per typed key, peak memory.
# It measures and prints; it asserts nothing. Build first (cmake --build build).
#   bench/compare.sh                 everything
#   RUNS=50 bench/compare.sh         fewer runs per command (default 200)
#   ROUNDS=5 bench/compare.sh        the headless runs in fewer rounds (default 10)
#   BUILD_DIR=other/build            another build folder
#   BASELINE_DIST=old/build/dist     also measure an older build's program, for before/after
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
build=$(cd "$build" && pwd)
dist=$build/dist
runs=${RUNS:-200}
baseline_dist=${BASELINE_DIST:-}
python=/usr/bin/python3
idle_seconds=10

for tool in hyperfine abook valgrind "$python"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run ./dev.sh setup)" >&2; exit 1; }
done
for file in "$dist/peoplex" "$build/bench/empty_process"; do
  [ -x "$file" ] || { echo "missing: $file (build first)" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# ---- The same 300 contacts in both formats ----

export HOME=$scratch/home
mkdir -p "$HOME/.abook" "$scratch/session"
"$python" - "$scratch/session/peoplex.dat" "$HOME/.abook/addressbook" <<'EOF'
import random, sys
random.seed(11)
# 300 different names, as in a real directory. Equal names would make every quit a real save: the
# load reverses the file and the sort is not stable, so contacts of equal names change places in
# the file at each run.
surnames = ["Novak", "Svoboda", "Dvorak", "Cerny", "Prochazka", "Kucera", "Vesely", "Horak", "Nemec",
            "Marek", "Pokorny", "Hajek", "Kral", "Jelinek", "Ruzicka", "Benes", "Fiala", "Sedlacek",
            "Dolezal", "Zeman"]
first = ["Jan", "Petr", "Eva", "Anna", "Karel", "Marie", "Tomas", "Lucie", "Pavel", "Jana", "Martin",
         "Hana", "Jiri", "Lenka", "Josef"]
cities = ["Praha", "Brno", "Ostrava", "Plzen", "Liberec", "Olomouc"]
streets = ["Dlouha", "Kratka", "Hlavni", "Nadrazni", "Skolni"]
names = [f"{surname} {name}" for surname in surnames for name in first]
random.shuffle(names)
people = [(name, random.choice(cities), f"{random.choice(streets)} {random.randint(1, 200)}",
           f"{random.randint(100, 999)} {random.randint(100000, 999999)}") for name in names]

def field(text, size):
    data = text.encode("ascii")[:size]
    return bytes([len(data)]) + data + bytes(size - len(data))

with open(sys.argv[1], "wb") as out:
    for name, city, address, tel in people:
        out.write(field(name, 28) + field(city, 22) + field(address, 35) + field(tel, 15))

# abook prints only entries with an e-mail address in a query, so each one gets one.
with open(sys.argv[2], "w") as out:
    out.write("[format]\nprogram=abook\nversion=0.6.1\n\n")
    for number, (name, city, address, tel) in enumerate(people):
        email = name.lower().replace(" ", ".") + f"{number}@example.org"
        out.write(f"[{number}]\nname={name}\nemail={email}\naddress={address}\ncity={city}\nphone={tel}\n\n")
EOF
# shellcheck source=/dev/null
. "$build/generated/shared_constants.sh"
for name in $PEOPLEX_RUN_TIME_FILE_NAMES; do cp "$dist/$name" "$scratch/session/"; done
cd "$scratch/session"
export PEOPLEX_LPT1=/dev/null

printf '9y' >"$scratch/keys-quit"
printf '2Novak Jan\r9y' >"$scratch/keys-search"
# 300 contacts are 12 pages of 26 rows: an Enter after each, then quit.
printf '6\r\r\r\r\r\r\r\r\r\r\r\r9y' >"$scratch/keys-list"

# ---- Helpers ----

# hyperfine gives each command all its runs before the next command starts; on a machine whose
# load changes from second to second that meets the commands unequally (an abook run a minute
# after Peoplex's may be timed under another load). So the runs are taken in rounds: each round
# gives every command its share of the runs, one command after the other, and the medians are over
# the times of all rounds. timed_rounds NAME COMMAND... leaves NAME-1.json ... NAME-R.json.
rounds=${ROUNDS:-10}
timed_rounds() {
  local name=$1
  shift
  local per_round=$(((runs + rounds - 1) / rounds)) warmup=20
  [ "$per_round" -ge 2 ] || per_round=2
  for round in $(seq "$rounds"); do
    if ! hyperfine -N --style none --warmup "$warmup" --runs "$per_round" \
        --export-json "$name-$round.json" "$@" >/dev/null 2>"$name.err"; then
      cat "$name.err" >&2
      exit 1
    fi
    warmup=3
  done
}

# The medians, in milliseconds, one per command, over all rounds of timed_rounds NAME.
medians_ms() {
  "$python" -c 'import glob, json, statistics, sys
times = {}
for path in glob.glob(sys.argv[1] + "-*.json"):
    for index, result in enumerate(json.load(open(path))["results"]):
        times.setdefault(index, []).extend(result["times"])
for index in sorted(times):
    print("%.3f" % (statistics.median(times[index]) * 1000))' "$1"
}

ratio() { "$python" -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }

# Peak resident memory in MB of a command (median of five runs), from the kernel's account of the
# process's largest resident set (GNU time's maximum resident set size, VmHWM).
peak_mb() {
  local values=()
  for _ in 1 2 3 4 5; do
    values+=("$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)")
  done
  "$python" -c 'import statistics, sys; print("%.1f" % (statistics.median(map(int, sys.argv[1:])) / 1024))' "${values[@]}"
}

# ---- Headless sessions ----

# Every command runs through the launcher that gives it its standard input, without a shell; the
# launcher's own cost, timed alone, is taken off each median.
peoplex=$dist/peoplex
with_input=$build/bench/with_input
export PEOPLEX_VIDEO=headless
session_commands=(
  "$with_input $scratch/keys-quit $peoplex"
  "$with_input $scratch/keys-search $peoplex"
  "$with_input $scratch/keys-list $peoplex"
  "$with_input /dev/null abook --mutt-query 'Novak Jan'"
  "$with_input /dev/null $build/bench/empty_process"
  "$with_input /dev/null"
)
session_names=("start, main menu, quit (300 contacts)" "search by name among 300, quit" "list all 300 (12 pages), quit"
               "abook --mutt-query (300 contacts)" "empty C++ process")

# The first run sorts the file and saves it; the warm-up runs bring every session to that state.
timed_rounds "$scratch/sessions" "${session_commands[@]}"
mapfile -t raw_ms < <(medians_ms "$scratch/sessions")
launcher_ms=${raw_ms[5]}
session_ms=()
for i in 0 1 2 3 4; do
  session_ms+=("$("$python" -c 'import sys; print("%.3f" % (float(sys.argv[1]) - float(sys.argv[2])))' "${raw_ms[$i]}" "$launcher_ms")")
done
abook_ms=${session_ms[3]}
empty_ms=${session_ms[4]}

echo "Headless sessions, median of $runs runs in $rounds rounds (ms, less the launcher's $launcher_ms ms), ratios to abook and to the empty process"
for i in "${!session_names[@]}"; do
  printf '  %-42s %8s ms  %5sx abook  %5sx empty\n' "${session_names[$i]}" "${session_ms[$i]}" \
    "$(ratio "${session_ms[$i]}" "$abook_ms")" "$(ratio "${session_ms[$i]}" "$empty_ms")"
done

echo "Peak memory (MB, median of 5)"
peak_lines=(
  "$(peak_mb "$with_input" "$scratch/keys-quit" "$peoplex")"
  "$(peak_mb "$with_input" "$scratch/keys-search" "$peoplex")"
  "$(peak_mb "$with_input" "$scratch/keys-list" "$peoplex")"
  "$(peak_mb abook --mutt-query 'Novak Jan')"
  "$(peak_mb "$build/bench/empty_process")"
)
for i in "${!session_names[@]}"; do
  printf '  %-42s %6s MB\n' "${session_names[$i]}" "${peak_lines[$i]}"
done

# ---- The regression figure ----

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$2" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
echo "Instructions under callgrind (exact, stable across runs)"
printf '  %-42s %12s\n' "search by name among 300, quit" "$(instructions "$peoplex" "$scratch/keys-search")"
printf '  %-42s %12s\n' "start, main menu, quit (300 contacts)" "$(instructions "$peoplex" "$scratch/keys-quit")"

if [ -n "$baseline_dist" ]; then
  timed_rounds "$scratch/baseline" \
    "$with_input $scratch/keys-search $baseline_dist/peoplex" "$with_input $scratch/keys-search $peoplex"
  mapfile -t compared_ms < <(medians_ms "$scratch/baseline")
  echo "Search session, baseline build against this one (launcher included): ${compared_ms[0]} ms, ${compared_ms[1]} ms"
  echo "  instructions of the baseline build's search session: $(instructions "$baseline_dist/peoplex" "$scratch/keys-search")"
fi

# ---- The window ----

if [ ! -f "$dist/peoplex-window.so" ] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Window figures skipped: no window module, Xvfb or xdotool"
  exit 0
fi

display_number=90
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
  display_number=$((display_number + 1))
done
export DISPLAY=:$display_number
unset PEOPLEX_VIDEO
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start: $(cat "$scratch/xvfb.log")" >&2; exit 1; }

bare=$build/bench/bare_sdl_window
probe=$build/bench/exit_at_first_frame.so

# Start to first frame: each program ends as its first frame reaches the server (the probe), so
# its run time is that span. The programs take turns run by run, so that a change in the machine's
# load meets them alike; the medians are over all runs, after five rounds of warming up.
first_frame_programs=("$bare" "$peoplex")
[ -n "$baseline_dist" ] && first_frame_programs+=("$baseline_dist/peoplex")
mapfile -t first_frame_ms < <("$python" - "$probe" "$runs" "${first_frame_programs[@]}" <<'EOF'
import os, statistics, subprocess, sys, time
environment = dict(os.environ, LD_PRELOAD=sys.argv[1])
rounds, programs = int(sys.argv[2]), sys.argv[3:]
times = [[] for _ in programs]
for round in range(rounds + 5):
    for index, program in enumerate(programs):
        start = time.perf_counter()
        subprocess.run([program], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        if round >= 5:
            times[index].append(time.perf_counter() - start)
for program_times in times:
    print("%.2f" % (statistics.median(program_times) * 1000))
EOF
)

# Context switches of all the process's threads: each wake-up from a sleep is one.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { total += $2 } END { print total }'; }
# CPU time of a process and its threads so far, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'; }
peak_of() { awk '/VmHWM/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"; }

wait_for_trace() {
  for _ in $(seq 200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "the program never reached: $2" >&2
  return 1
}

# The bare window: wake-ups while it waits, and its memory.
"$bare" &
bare_pid=$!
xdotool search --sync --pid "$bare_pid" >/dev/null
sleep 1
before=$(switches "$bare_pid")
sleep "$idle_seconds"
bare_wakeups=$(($(switches "$bare_pid") - before))
bare_peak=$(peak_of "$bare_pid")
kill "$bare_pid"
wait "$bare_pid" 2>/dev/null || true

# One program's window figures: wake-ups at the main menu, then CPU per typed key in the name
# field of "Search name": four times 35 characters and Esc, which erases them again.
window_figures() {
  local program=$1 trace=$scratch/trace-$2
  rm -f "$trace"
  PEOPLEX_TRACE=$trace "$program" >/dev/null 2>&1 &
  local pid=$!
  wait_for_trace "$trace" '9.....Quit'
  local window
  window=$(xdotool search --sync --pid "$pid" | head -1)
  xdotool windowfocus --sync "$window"
  sleep 1
  local before_switches
  before_switches=$(switches "$pid")
  sleep "$idle_seconds"
  local wakeups=$(($(switches "$pid") - before_switches))
  xdotool type 2
  wait_for_trace "$trace" 'cursor 34 14'
  sleep 0.5
  local program_before server_before keys=0
  program_before=$(cpu_ns "$pid")
  server_before=$(cpu_ns "$xvfb_pid")
  for _ in 1 2 3 4; do
    xdotool type --delay 15 "Dlouha trida 1234, druhe patro vlev"
    xdotool key --delay 15 Escape
    keys=$((keys + 36))
  done
  sleep 0.5
  local program_used=$(($(cpu_ns "$pid") - program_before))
  local server_used=$(($(cpu_ns "$xvfb_pid") - server_before))
  local peak
  peak=$(peak_of "$pid")
  kill -INT "$pid"
  wait "$pid" 2>/dev/null || true
  "$python" -c 'import sys; k = int(sys.argv[3])
print("%d %.3f %.3f %s" % (int(sys.argv[4]), int(sys.argv[1]) / k / 1e6, int(sys.argv[2]) / k / 1e6, sys.argv[5]))' \
    "$program_used" "$server_used" "$keys" "$wakeups" "$peak"
}

read -r wakeups key_ms server_ms window_peak < <(window_figures "$peoplex" now)
echo "Window under Xvfb 1920x1080, scale 2 (start to first frame: medians of $runs runs, taking turns)"
printf '  %-42s %8s ms  bare SDL2 %s ms  %sx\n' "start to first frame" "${first_frame_ms[1]}" \
  "${first_frame_ms[0]}" "$(ratio "${first_frame_ms[1]}" "${first_frame_ms[0]}")"
printf '  %-42s %8s      bare SDL2 %s\n' "wake-ups in ${idle_seconds} s waiting for a key" "$wakeups" "$bare_wakeups"
printf '  %-42s %8s ms\n' "program CPU per typed key, present included" "$key_ms"
printf '  %-42s %8s ms\n' "X server CPU per typed key" "$server_ms"
printf '  %-42s %8s MB  bare SDL2 %s MB\n' "peak memory" "$window_peak" "$bare_peak"
if [ -n "$baseline_dist" ]; then
  read -r wakeups key_ms server_ms window_peak < <(window_figures "$baseline_dist/peoplex" baseline)
  echo "Baseline build's window"
  printf '  %-42s %8s ms\n' "start to first frame" "${first_frame_ms[2]}"
  printf '  %-42s %8s\n' "wake-ups in ${idle_seconds} s waiting for a key" "$wakeups"
  printf '  %-42s %8s ms\n' "program CPU per typed key, present included" "$key_ms"
  printf '  %-42s %8s ms\n' "X server CPU per typed key" "$server_ms"
  printf '  %-42s %8s MB\n' "peak memory" "$window_peak"
fi

# ---- The browser version, in the same run ----
# In a headless chromium on the site the test suite built from this build (or ./dev.sh web build's).
web_site=""
for folder in "$build/web/site" "$build/../build-web/site"; do
  [ -f "$folder/peoplex.wasm" ] && web_site=$folder && break
done
if [ -n "$web_site" ] && command -v dbus-run-session >/dev/null; then
  dbus-run-session -- "$python" "$here/web_bench.py" "$web_site" 2> >(grep -v dbus-daemon >&2)
else
  echo "The page: no site built (./dev.sh web build), not measured"
fi
