#!/usr/bin/env bash
# The longest the program's window stops answering for each action on the ten-year database,
# seen from outside the program: the real build/bin/malvek on a bare X display at the users' size
# (1480x940), driven by xdotool, with ping_probe in the window manager's place pinging the window
# every 5 ms. Prints each action's stall for each run and their medians, beside the machine's load.
#
#   bench/outside_freeze.sh [RUNS]     (RUNS defaults to 3)
#
# Needs: Xvfb, xdotool, build/bin/{malvek,ping_probe,freeze_bench} built. The databases are the
# benchmarks' own (TMPDIR/malvek-bench), made by the freeze benchmark when missing. Environment:
# OUTSIDE_DISPLAY (default :14), BIN (default build/bin), TMPDIR, LATE_MS (answers later than this
# are listed in the probe's trace, kept as TMPDIR/outside-freeze-probe.txt; default 50).
# Rows: launch is the window's start from its mapping to the end of its first answers; start and
# older_open are times from the start to the window's first answer, not stalls.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
RUNS=${1:-3}
BIN=$(cd "${BIN:-build/bin}" && pwd)
DISP=${OUTSIDE_DISPLAY:-:14}
CACHE="${TMPDIR:-/tmp}/malvek-bench"
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done

# The benchmarks' databases: ten years of a workshop with its stock, and the same orders as an
# older version left them (no clients linked yet).
[ -f "$CACHE/full-v3.db" ] || "$BIN/freeze_bench" --benchmark_filter=BM_Idle >/dev/null
TEN="$CACHE/full-v3.db"
OLDER=$(ls "$CACHE"/big-v1-50000-500-20000-30-*-y10-older-v*.db | sort | tail -1)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/outside-freeze.XXXXXX")
XVFB_PID=
PROBE_PID=
PROG_PID=
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $PROG_PID $PROBE_PID $XVFB_PID; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb "$DISP" -screen 0 1480x940x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=$DISP
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The probe reads its marks from a pipe kept open for the whole run and writes its lines to a file.
mkfifo "$WORK/ctl"
"$BIN/ping_probe" "${LATE_MS:-50}" <"$WORK/ctl" >"$WORK/probe.txt" &
PROBE_PID=$!
exec 3>"$WORK/ctl"
mark() { echo "mark $1" >&3; }
# Waits for a probe line matching the pattern, written after line number $2; its line number.
wait_line() {
    local pattern=$1 after=$2 limit=${3:-120} n
    for _ in $(seq $((limit * 20))); do
        n=$(awk -v a="$after" -v p="$pattern" 'NR > a && $0 ~ p { print NR; exit }' "$WORK/probe.txt")
        [ -n "$n" ] && { echo "$n"; return 0; }
        sleep 0.05
    done
    echo "no '$pattern' from the probe" >&2
    return 1
}
lines() { wc -l <"$WORK/probe.txt"; }
# Waits for the main window (shown with the program's name and version while its database opens,
# then titled with the order) to be mapped after line $1 and to answer its first ping; that
# answer's time.
main_answer() {
    local n id
    n=$(wait_line '^window [0-9.]+ [0-9]+ (Malvek [0-9]|Заказ-наряд)' "$1" "$2")
    id=$(sed -n "${n}p" "$WORK/probe.txt" | cut -d' ' -f3)
    n=$(wait_line "^answer [0-9.]+ $id\$" "$n" "$2")
    sed -n "${n}p" "$WORK/probe.txt" | cut -d' ' -f2
}
mark_time() { awk -v n="$1" '$1 == "stall" && $2 == n { print $3 }' "$WORK/probe.txt"; }
# The longest stall of the interval NAME (waits for the probe to report it), or with "server" the
# longest the X server took to answer the probe itself meanwhile.
stall_of() {
    wait_line "^stall $1 " 0 10 >/dev/null
    awk -v n="$1" -v f="${2:-4}" '$1 == "stall" && $2 == n { v = $f } END { print v }' "$WORK/probe.txt"
}
wait_line '^ready' 0 10 >/dev/null

# A folder of the program of its own, whose data folder (data beside the executable) holds db.
program_folder() {
    local dir=$1 db=$2
    rm -rf "$dir"
    mkdir -p "$dir/data"
    cp "$BIN/malvek" "$dir/"
    [ -f "$BIN/malvek_reader" ] && cp "$BIN/malvek_reader" "$dir/"
    cp -r "$BIN/assets" "$BIN/translations" "$dir/" 2>/dev/null || true
    cp "$db" "$dir/data/data.db"
    chmod u+w "$dir/data/data.db"
}
start() {
    "$1/malvek" >"$WORK/malvek.log" 2>&1 &
    PROG_PID=$!
}
# Closes the window as its close button does and waits for the program to end.
finish() {
    echo close >&3
    for _ in $(seq 600); do kill -0 "$PROG_PID" 2>/dev/null || break; sleep 0.1; done
    kill "$PROG_PID" 2>/dev/null || true
    wait "$PROG_PID" 2>/dev/null || true
    PROG_PID=
}
# Where the top bar's buttons and the reports page's fields are in a 1480x940 window at 0,0.
click_at() { xdotool mousemove "$1" "$2" click 1; }
NAV_ORDERS="453 41"
NAV_STOCK="721 41"
NAV_CLIENTS="844 41"
NAV_REPORTS="972 41"
REPORT_KIND="94 117"
REPORT_EXCEL="1410 117"
# A click in a date field opens its calendar: the fields are reached with Tab from the report's
# kind, the first section (the day) selected, and take the date typed as its digits.
ten_years() {
    # shellcheck disable=SC2086
    click_at $REPORT_KIND
    xdotool key Tab Tab Tab
    xdotool type --delay 30 01012019
    xdotool key Tab
    xdotool type --delay 30 31122029
    xdotool key Tab
}

ACTIONS=(launch daycopy stock clients orders reports tenyears excel older)
declare -A RESULT SERVER
load() { cut -d' ' -f1-3 /proc/loadavg; }

for run in $(seq "$RUNS"); do
    echo "run $run: load $(load)" >&2
    # The first start of a day: no copy of today in the data folder's backup folder yet.
    program_folder "$WORK/ten" "$TEN"
    after=$(lines)
    mark "launch$run"
    start "$WORK/ten"
    answered=$(main_answer "$after" 120)
    wait_line "^stall " "$after" 10 >/dev/null
    RESULT[start$run]=$(awk -v a="$answered" -v b="$(mark_time "${run_before:-start}")" 'BEGIN { printf "%.0f", a - b }')
    # From the window's first answer: the day's copy and whatever the start left for later.
    mark "daycopy$run"
    for _ in $(seq 1200); do
        [ -n "$(ls "$WORK/ten/data/backup" 2>/dev/null | grep -v -e '\.tmp' -e '^\.' || true)" ] && break
        sleep 0.05
    done
    sleep 2
    mark "stock$run"
    # shellcheck disable=SC2086
    click_at $NAV_STOCK
    sleep 3
    mark "clients$run"
    # shellcheck disable=SC2086
    click_at $NAV_CLIENTS
    sleep 3
    mark "orders$run"
    # shellcheck disable=SC2086
    click_at $NAV_ORDERS
    sleep 2
    mark "reports$run"
    # shellcheck disable=SC2086
    click_at $NAV_REPORTS
    sleep 3
    mark "tenyears$run"
    ten_years
    sleep 12
    mark "excel$run"
    after=$(lines)
    # shellcheck disable=SC2086
    click_at $REPORT_EXCEL
    wait_line '^window .*Отчёт сохранён' "$after" 120 >/dev/null
    sleep 1
    xdotool key Escape
    sleep 1
    mark "closing$run"
    finish
    # An older database of 50,000 orders opened for the first time: from the start to its
    # window's first answer, and the longest stall of whatever window it shows meanwhile.
    program_folder "$WORK/older" "$OLDER"
    after=$(lines)
    mark "older$run"
    start "$WORK/older"
    answered=$(main_answer "$after" 300)
    sleep 2
    mark "end$run"
    RESULT[older_open$run]=$(awk -v a="$answered" -v b="$(mark_time "closing$run")" 'BEGIN { printf "%.0f", a - b }')
    finish
    run_before="end$run"
    for a in "${ACTIONS[@]}"; do
        RESULT[$a$run]=$(stall_of "$a$run")
        SERVER[$a$run]=$(stall_of "$a$run" 7)
    done
    echo "run $run:$(for a in "${ACTIONS[@]}" start older_open; do printf ' %s=%s' "$a" "${RESULT[$a$run]}"; done) load $(load)" >&2
done

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "action | outside longest stall, ms (median of $RUNS) | runs | X server's own longest answer, ms (median)"
for a in "${ACTIONS[@]}" start older_open; do
    vals=$(for run in $(seq "$RUNS"); do echo "${RESULT[$a$run]}"; done)
    server=$(for run in $(seq "$RUNS"); do echo "${SERVER[$a$run]:-0}"; done | median)
    echo "$a | $(echo "$vals" | median) | $(echo "$vals" | tr '\n' ' ')| $server"
done
echo "load after: $(load)"
cp "$WORK/probe.txt" "${TMPDIR:-/tmp}/outside-freeze-probe.txt"
