#!/usr/bin/env bash
# Runs the benchmarks that carry a speed target and prints one line per target:
#   operation  measured  bare  ratio  target  met
# and last "targets: N of M met". The bare figure of each comes from the same program run.
# Usage: bench/targets.sh [build dir [benchmark options...]], e.g. build --benchmark_repetitions=3
# (then each figure is the median of the runs). TMPDIR decides where the large databases are kept.
# A benchmark named with ":counter" gives that counter of it instead of its time (peak_MB: the
# memory it added at its peak, in MB), and the line's limit is in the counter's unit.
# Exits with 2 when a figure is missing (a benchmark failed or was not found), not for a missed target.
set -euo pipefail
BUILD=${1:-build}
shift || true
BIN="$BUILD/bin"
OUT=$(mktemp -d "${TMPDIR:-/tmp}/targets.XXXXXX")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# operation | program | benchmark | bare benchmark (same program) | limit ms (or the counter's unit) | max ratio to bare
TARGETS=$(cat <<'T'
open an order (14+15 lines)|editor_bench|BM_OpenOrder29Lines|BM_OpenOrder29Lines_Bare|50|-
save an order (14+15 lines)|editor_bench|BM_Save29Lines|BM_Save29Lines_Bare|50|3
close an order (10+5 lines)|editor_bench|BM_CloseOrder15Lines|BM_CloseOrder15Lines_Bare|100|-
first item_in_use after opening|stock_bench|BM_item_in_use_first_call|BM_item_in_use_Bare|50|-
stock_table|stock_bench|BM_stock_table|BM_bare_grouped_sum|50|-
archive reload|main_window_bench|BM_ReloadArchive|BM_ListArchive_Bare|100|-
archive search keystroke|main_window_bench|BM_ArchiveSearchKeystroke|BM_ListArchive_Bare|50|-
archive reload, the list's read|storage_bench|BM_ListOrderSlots/1/0|BM_ListOrders_Bare/1|100|-
archive keystroke, the list's read|storage_bench|BM_ListOrderSlots/1/1|BM_ListOrders_Bare/1|50|-
open an older database (50,000 orders)|crm_bench|BM_open_older_database|BM_open_older_database_Bare|6000|2
reports, ten years, first time|reports_bench|BM_PageFirstTime/2|BM_DecodeOrders_Bare/2|1500|-
reports, ten years, first time, memory|reports_bench|BM_PageFirstTime/2:peak_MB|BM_DecodeOrders_Bare/2:peak_MB|150|-
reports, ten years, coming back|reports_bench|BM_PageReturnTenYears|BM_PageReturn_Bare|50|-
reports, ten years, one mechanic|reports_bench|BM_ClickOneMechanicTenYears|BM_OneMechanic_Bare|100|-
reports, ten years, В EXCEL|reports_bench|BM_ExportTenYears|BM_ExportTenYears_Bare|3000|-
reports, ten years, В EXCEL, memory|reports_bench|BM_ExportTenYears:peak_MB|BM_ExportTenYears_Bare:peak_MB|150|-
reports, one year|reports_bench|BM_PageFirstTime/1|BM_DecodeOrders_Bare/1|300|-
reports, this month|reports_bench|BM_PageFirstTime/0|BM_DecodeOrders_Bare/0|50|-
reports, a key step in a date|reports_bench|BM_DateKeyStep|BM_DateKeyStep_Bare|50|-
start-up, warm, to the first paint|main_window_bench|BM_StartupToFirstPaint|BM_StartupToFirstPaint_Bare|250|-
start-up from outside, to the first paint|startup_bench|BM_StartupFromOutside|BM_StartupFromOutside:bare_ms|500|1.5
stock page on switching to it|main_window_bench|BM_SwitchToStock|BM_SwitchToStock_Bare|50|-
clients page on switching to it|main_window_bench|BM_SwitchToClients|BM_SwitchToClients_Bare|50|-
first switch to СКЛАД, to its rows painted|freeze_bench|BM_FirstSwitchToStock|BM_FirstSwitch_Bare|100|-
first switch to КЛИЕНТЫ, to its rows painted|freeze_bench|BM_FirstSwitchToClients|BM_FirstSwitch_Bare|100|-
first switch to СКЛАД, longest stall|freeze_bench|BM_FirstSwitchToStock:stall_ms|BM_Idle:stall_ms|100|-
first switch to КЛИЕНТЫ, longest stall|freeze_bench|BM_FirstSwitchToClients:stall_ms|BM_Idle:stall_ms|100|-
back to ЗАКАЗ-НАРЯДЫ, longest stall|freeze_bench|BM_BackToOrders:stall_ms|BM_Idle:stall_ms|100|-
reports, ten years, longest stall|freeze_bench|BM_ReportsTenYears:stall_ms|BM_Idle:stall_ms|100|-
reports, ten years, В EXCEL, longest stall|freeze_bench|BM_ExportTenYears:stall_ms|BM_Idle:stall_ms|100|-
closing: the window gone (copy after it)|closing_bench|BM_CloseWindow|BM_CopyDatabase_Bare|100|-
a 5,000-line XLSX to the review|import_dialog_bench|BM_ReviewXlsx5000|BM_ReviewXlsx5000_Bare|400|1.5
a 63-page PDF to the review|import_dialog_bench|BM_ReviewPdf63|BM_ReviewPdf63_Bare|700|-
first switch to ОТЧЁТЫ, to its figures painted|freeze_bench|BM_FirstSwitchToReports|BM_FirstSwitch_Bare|100|-
first switch to ОТЧЁТЫ, longest stall|freeze_bench|BM_FirstSwitchToReports:stall_ms|BM_Idle:stall_ms|100|-
restore of a ten-year copy, longest stall|restore_bench|BM_RestoreTenYears:stall_ms|BM_Idle:stall_ms|100|-
recognition of 5,000 rows|importer_parse_bench|BM_RecognizeContent/5000|BM_RecognizeContent_Bare/5000|200|-
recognition, names with a «1,» run, 50 KB|importer_shapes_bench|BM_NameRuns/10|BM_Plain_Bare/10|2000|-
recognition, names with a «1,» run, 1 MB|importer_shapes_bench|BM_NameRuns/200|BM_Plain_Bare/200|2000|-
recognition, «Итого:» rows, 50 KB|importer_shapes_bench|BM_TotalsRun/10|BM_Plain_Bare/10|2000|-
recognition, «Итого:» rows, 1 MB|importer_shapes_bench|BM_TotalsRun/200|BM_Plain_Bare/200|2000|-
recognition, a line of «ООО», 50 KB|importer_shapes_bench|BM_Organisations/10|BM_Plain_Bare/10|2000|-
recognition, a line of «ООО», 1 MB|importer_shapes_bench|BM_Organisations/200|BM_Plain_Bare/200|2000|-
recognition, «Основание:» titles, 50 KB|importer_shapes_bench|BM_BasisTitles/10|BM_Plain_Bare/10|2000|-
recognition, «Основание:» titles, 1 MB|importer_shapes_bench|BM_BasisTitles/200|BM_Plain_Bare/200|2000|-
recognition, a heading over every row, 1 MB|importer_shapes_bench|BM_SectionsRun/200|BM_Plain_Bare/200|2000|-
recognition, a kit of many parts, 1 MB|importer_shapes_bench|BM_PartsRun/200|BM_Plain_Bare/200|2000|-
recognition, header cells of many « / », 1 MB|importer_shapes_bench|BM_HeaderSlashes/200|BM_Plain_Bare/200|2000|-
recognition, many figure columns under no header, 1 MB|importer_shapes_bench|BM_FigureColumns/200|BM_Plain_Bare/200|2000|-
recognition, a deposit under every row, 1 MB|importer_shapes_bench|BM_DepositsRun/200|BM_Plain_Bare/200|2000|-
recognition, every other row «усл», 1 MB|importer_shapes_bench|BM_ServicesRun/200|BM_Plain_Bare/200|2000|-
recognition, 64 page totals, 4 charges, 1 MB|importer_shapes_bench|BM_PageTotals/200|BM_Plain_Bare/200|2000|-
recognition, one total of 25,000 lines, 1 MB|importer_shapes_bench|BM_OneTotal/200|BM_Plain_Bare/200|2000|-
recognition, pages' totals in the text, 1 MB|importer_shapes_bench|BM_TotalsInText/200|BM_Plain_Bare/200|2000|-
recognition, sheets alike but the last line, 1 MB|importer_shapes_bench|BM_SheetsAlike/200|BM_Plain_Bare/200|2000|-
DOCX of joined paragraphs read, recognised, 1 MB|importer_shapes_bench|BM_TrackedJoins/200|BM_Plain_Bare/200|2000|-
recognition, rows of many cells beyond the header, 1 MB|importer_shapes_bench|BM_UnreadWords/200|BM_Plain_Bare/200|2000|-
recognition, an article's header of many words, 1 MB|importer_shapes_bench|BM_LongArticleHeader/200|BM_Plain_Bare/200|2000|-
recognition traced, 1 MB|importer_shapes_bench|BM_Traced/200|BM_Untraced_Bare/200|2000|-
recognition traced, 1 MB, memory|importer_shapes_bench|BM_Traced/200:peak_MB|BM_Untraced_Bare/200:peak_MB|150|-
PDF of cells wrapped in ruled rows read, recognised, 1 MB|importer_shapes_bench|BM_WrappedRuled/200|BM_Plain_Bare/200|2000|-
PDF of cells wrapped in rows without lines read, recognised, 0.7 MB|importer_shapes_bench|BM_WrappedUnruled/200|BM_Plain_Bare/200|2000|-
review, a deposit under every row, 1 MB|importer_shapes_bench|BM_ReviewDeposits/200|BM_ReviewGoods_Bare/200|2000|1.5
review, every other row «усл», 1 MB|importer_shapes_bench|BM_ReviewServices/200|BM_ReviewGoods_Bare/200|2000|1.5
review, 64 page totals, 4 charges, 1 MB|importer_shapes_bench|BM_ReviewPageTotals/200|BM_ReviewGoods_Bare/200|2000|1.5
a crafted line of «ООО» imported, stall|importer_shapes_bench|BM_ImportOrganisations:stall_ms|BM_Idle:stall_ms|100|-
crafted «1,» names imported, stall|importer_shapes_bench|BM_ImportNameRuns:stall_ms|BM_Idle:stall_ms|100|-
generated documents not read exactly, %|importer_corpus_bench|BM_Corpus:inexact_pct|BM_CorpusPlain:inexact_pct|5.01|-
generated documents wrong silently|importer_corpus_bench|BM_Corpus:silent_docs|BM_CorpusPlain:silent_docs|1|-
reference documents not read exactly|importer_reference_bench|BM_Reference:inexact_docs|BM_ReferenceStrictSets:inexact_docs|10.01|-
reference documents wrong silently|importer_reference_bench|BM_Reference:silent_docs|BM_ReferenceStrictSets:silent_docs|1|-
T
)

# A benchmark's full name adds these to its own: "BM_X/iterations:20/real_time".
SUFFIXES='(/(iterations:[0-9]+|repeats:[0-9]+|threads:[0-9]+|min_time:[^/]+|min_warmup_time:[^/]+|real_time|manual_time|process_time))*'

# Each program runs once, with only the benchmarks named above.
for prog in $(printf '%s\n' "$TARGETS" | cut -d'|' -f2 | sort -u); do
    names=$(printf '%s\n' "$TARGETS" | awk -F'|' -v p="$prog" '$2==p{print $3; print $4}' | sed 's/:.*//' | sort -u |
            sed 's#[].^$*+?(){}|[]#\\&#g' | paste -sd'|')
    echo "running $prog" >&2
    "$BIN/$prog" --benchmark_filter="^($names)$SUFFIXES\$" --benchmark_out="$OUT/$prog.json" \
        --benchmark_out_format=json "$@" >"$OUT/$prog.txt" 2>&1 || { echo "$prog failed, see $OUT/$prog.txt" >&2; exit 1; }
done

echo "raw output: $OUT" >&2
TARGETS="$TARGETS" SUFFIXES="$SUFFIXES" python3 - "$OUT" <<'PY'
import json, os, re, statistics, sys
out = sys.argv[1]
suffixes = re.compile(os.environ["SUFFIXES"] + "$")
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
runs = {}
missing = False

def ms(prog, name):
    """The benchmark's real time per iteration in ms, or the counter after its ":" (the median of
    its repetitions); None when it did not run or failed."""
    if prog not in runs:
        found = {}
        for b in json.load(open(f"{out}/{prog}.json"))["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration":
                continue
            v = None if b.get("error_occurred") else b["real_time"] * scale[b["time_unit"]]
            found.setdefault(suffixes.sub("", b["run_name"]), []).append((v, b))
        runs[prog] = found
    global missing
    bench, _, counter = name.partition(":")
    got = runs[prog].get(bench)
    times = None if got is None else [
        None if v is None else (b.get(counter) if counter else v) for v, b in got]
    if times is None or None in times:
        print(f"{prog}: {name} " + ("did not run" if times is None else "failed"), file=sys.stderr)
        missing = True
        return None
    return statistics.median(times)

def fmt(v, unit):
    return "-" if v is None else f"{v:.2f} {unit}"

met = total = 0
print(f"{'operation':40} {'measured':>11} {'bare':>11} {'ratio':>6}  {'target':17} met")
for line in os.environ["TARGETS"].splitlines():
    op, prog, name, bname, limit, ratio_max = line.split("|")
    unit = name.partition(":")[2].rpartition("_")[2] or "ms"
    m, b = ms(prog, name), ms(prog, bname)
    ratio = m / b if m is not None and b else None
    ok = m is not None and m < float(limit) and (ratio_max == "-" or (ratio is not None and ratio <= float(ratio_max)))
    total += 1
    met += ok
    target = f"< {limit} {unit}" + ("" if ratio_max == "-" else f", <= {ratio_max}x")
    r = "-" if ratio is None else f"{ratio:.1f}x"
    print(f"{op:40} {fmt(m, unit):>11} {fmt(b, unit):>11} {r:>6}  {target:17} {'yes' if ok else 'no'}")
print(f"targets: {met} of {total} met")
sys.exit(2 if missing else 0)
PY
