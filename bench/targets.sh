#!/usr/bin/env bash
# Runs the benchmarks that carry a speed target and prints one line per target:
#   operation  measured  bare  ratio  target  met
# and last "targets: N of M met". Usage: bench/targets.sh [build dir]
set -euo pipefail
BUILD=${1:-build}
BIN="$BUILD/bin"
OUT=$(mktemp -d "${TMPDIR:-/tmp}/targets.XXXXXX")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# operation | program | benchmark | bare program | bare benchmark | limit ms | max ratio to bare
TARGETS=$(cat <<'T'
open an order (15+15 lines)|editor_bench|BM_OpenOrder30Lines|storage_bench|BM_LoadOrder_Bare|50|-
save an order|editor_bench|BM_Save30Lines|storage_bench|BM_SaveOrder30_Bare|50|3
close an order|editor_bench|BM_CloseOrder|-|-|100|-
first item_in_use after opening|stock_bench|BM_item_in_use_first_call|-|-|50|-
stock_table|stock_bench|BM_stock_table|stock_bench|BM_bare_grouped_sum|50|-
archive reload|storage_bench|BM_ListOrders/1/0|storage_bench|BM_ListOrders_Bare/1|100|-
archive search keystroke|storage_bench|BM_ListOrders/1/1|storage_bench|BM_ListOrders_Bare/1|50|-
archive reload, the list's read|storage_bench|BM_ListOrderSlots/1/0|storage_bench|BM_ListOrders_Bare/1|100|-
archive keystroke, the list's read|storage_bench|BM_ListOrderSlots/1/1|storage_bench|BM_ListOrders_Bare/1|50|-
open the database|storage_bench|BM_Open|storage_bench|BM_Open_Bare|1000|2
T
)

# Each program runs once, with only the benchmarks named above (a name may be followed by the
# run's own suffixes such as /real_time).
for prog in $(printf '%s\n' "$TARGETS" | awk -F'|' '{print $2; if ($4 != "-") print $4}' | sort -u); do
    names=$(printf '%s\n' "$TARGETS" | awk -F'|' -v p="$prog" '$2==p{print $3} $4==p{print $5}' | sort -u |
            sed 's/[].^$*+?(){}|[]/\\&/g; s/^/^/; s:$:(/|$):' | paste -sd'|')
    "$BIN/$prog" --benchmark_filter="$names" --benchmark_out="$OUT/$prog.json" \
        --benchmark_out_format=json >"$OUT/$prog.txt" 2>&1 || { echo "$prog failed, see $OUT/$prog.txt" >&2; exit 1; }
done

TARGETS="$TARGETS" python3 - "$OUT" <<'PY'
import json, os, sys
out = sys.argv[1]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
cache = {}

def ms(prog, name):
    if prog == "-":
        return None
    if prog not in cache:
        runs = json.load(open(f"{out}/{prog}.json"))["benchmarks"]
        cache[prog] = {b["run_name"]: b["real_time"] * scale[b["time_unit"]] for b in runs}
    for key, v in cache[prog].items():
        if key.split("/real_time")[0].split("/iterations:")[0] == name:
            return v
    return None

def fmt(v):
    return "-" if v is None else f"{v:.2f} ms"

met = total = 0
print(f"{'operation':34} {'measured':>10} {'bare':>10} {'ratio':>6}  {'target':17} met")
for line in os.environ["TARGETS"].splitlines():
    op, prog, name, bprog, bname, limit, ratio_max = line.split("|")
    m, b = ms(prog, name), ms(bprog, bname)
    ratio = m / b if m is not None and b else None
    ok = m is not None and m < float(limit) and (ratio_max == "-" or (ratio is not None and ratio <= float(ratio_max)))
    total += 1
    met += ok
    target = f"< {limit} ms" + ("" if ratio_max == "-" else f", <= {ratio_max}x")
    r = "-" if ratio is None else f"{ratio:.1f}x"
    print(f"{op:34} {fmt(m):>10} {fmt(b):>10} {r:>6}  {target:17} {'yes' if ok else 'no'}")
print(f"targets: {met} of {total} met")
PY
