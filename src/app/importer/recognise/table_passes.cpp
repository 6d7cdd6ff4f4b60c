/*
 * Passes over one recognised table that correct the lines read from it, leave out rows that are
 * not goods, and find the totals. They share a TablePassing, which carries the lines, the per-row
 * facts and the result, while the reader itself holds the rows, the table's bounds and the totals
 * stated in the text. The passes that search rows align the reader to a row first and then ask for
 * cells by role. Totals gathered below the table feed the later decisions: which figures belong to
 * the sections, and which of several count columns holds the quantity.
 */
#include <algorithm>
#include <utility>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/importer/recognise/table_reader.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

const QString PRICE_UNREAD = QStringLiteral("Цена в документе пуста или не читается — впишите цену");

// Rows after a table's end looked at for its further totals («В том числе НДС», «Всего к оплате»).
constexpr int TOTALS_AFTER_END = 6;

}  // namespace

// The result stays in the reader rather than in the passing, so it describes only the table whose
// start and header are currently set.
void TableReader::spills(TablePassing&) { spills_ = spill_columns(*rows_, start_, header_, header_texts_); }
// Adds to the count already in not_goods, where the neighbouring passes assign theirs.
void TableReader::groups(TablePassing& t) { t.read.not_goods += leave_out_groups(t.read.lines, t.facts); }
void TableReader::components(TablePassing& t) { t.read.components = leave_out_components(t.read.lines, t.facts, before_, &t.read.end); }
void TableReader::services(TablePassing& t) { t.read.services = leave_out_services(t.read.lines); }
void TableReader::row_numbers(TablePassing& t) { drop_row_numbers(t.read.lines); }
void TableReader::articles_cut(TablePassing& t) { doubt_articles_cut(t.read.lines, t.facts); }
void TableReader::deposits(TablePassing& t) { t.read.deposits = leave_out_deposits(t.read.lines); }

void TableReader::prices_unread(TablePassing& t) {
    // Both flags speak for the table as a whole, so the doubt goes on every line; the contains
    // check keeps it from appearing twice on one.
    if (t.prices_written && !t.prices_read)
        for (ParsedLine& l : t.read.lines)
            if (!l.doubts.contains(PRICE_UNREAD)) l.doubts << PRICE_UNREAD;
}

void TableReader::totals_below(TablePassing& t) {
    TableRead& out = t.read;
    const Table& rows = *rows_;
    int looked = 0;
    // Blank rows do not use up the limit, but a written row does even if it turns out not to be a
    // total.
    for (std::size_t i = end_ + 1; i < rows.size() && looked < TOTALS_AFTER_END; ++i) {
        const Row& row = rows[i];
        if (is_empty(row)) continue;
        ++looked;
        // get() takes no row: it answers for the row aligned last, so this has to come before the
        // cells are asked for.
        align_current(row);
        // A filled name cell must itself hold a total's words; otherwise the row is passed over
        // even if such words stand in another cell.
        if (!get(Role::name).isEmpty() && !found(words::TOTALS_NAME, lowered(trim(get(Role::name))))) continue;
        if (!names_total_row(row_text(row))) continue;
        figures_of(row, out.totals);
    }
}

// Recognises unlabelled figures under the goods by arithmetic, comparing them with the sum of the
// lines. It changes nothing if a VAT figure is already known or if a line that counts has no sum,
// since a partial sum would match the wrong figures.
void TableReader::figures_below(TablePassing& t) {
    TableRead& out = t.read;
    if (out.lines.empty() || !t.last_line_row) return;
    // where the words state the VAT, they name the figures about it
    const auto vat = [](const TotalFigure& f) { return f.kind == TotalKind::vat; };
    if (std::any_of(out.totals.begin(), out.totals.end(), vat) || std::any_of(stated_.begin(), stated_.end(), vat)) return;
    Decimal sum, slack;
    for (const ParsedLine& l : out.lines) {
        if (l.left_out) continue;
        const auto own = l.sum_net ? l.sum_net : l.sum_gross;
        if (!own) return;
        sum += *own;
        // The tolerance grows with the lines, as each may bring its own rounding difference into
        // the sum.
        slack += line_slack(l.qty, false);
    }
    if (sum <= Decimal(0)) return;
    const Table& rows = *rows_;
    // The search starts right after the last goods row, which may lie before the table's end, and
    // here blank rows do count towards the limit.
    const std::size_t to = std::min(rows.size(), end_ + 1 + TOTALS_AFTER_END);
    for (std::size_t i = *t.last_line_row + 1; i < to; ++i) {
        const Row& row = rows[i];
        if (is_empty(row)) continue;
        align_current(row);
        if (!get(Role::name).isEmpty() || is_written(get(Role::qty))) continue;
        // a discount or a charge may be a rate of the goods' sum too: its words say which it is
        const QString text = row_text(row);
        if (found(words::DISCOUNT_WORDS, text) || found(words::CHARGE_WORDS, text)) continue;
        std::optional<Decimal> figure;
        int figures = 0;
        for (Role r : {Role::sum_gross, Role::sum_net, Role::sum, Role::vat_sum})
            if (const auto v = number(r).value; v && *v > Decimal(0)) figure = v, ++figures;
        // Two positive figures in a row leave it open which is meant, and a value already among
        // the totals must not be entered again.
        if (figures != 1 || std::any_of(out.totals.begin(), out.totals.end(), [&](const TotalFigure& f) { return f.value == *figure; }))
            continue;
        std::optional<TotalKind> kind;
        // The plain sum is tried before the rates and wins. With goods of 1000 and a rate of 20, a
        // figure of 1000 is plain, 200 is VAT and 1200 is gross; a figure that fits none is
        // dropped.
        if ((*figure - sum).copy_abs() <= slack) kind = TotalKind::plain;
        for (int rate : VAT_RATES) {
            if (kind) break;
            const Decimal k = Decimal(rate) * PER_CENT;
            if ((money(sum * k) - *figure).copy_abs() <= slack) kind = TotalKind::vat;
            else if ((money(sum * (Decimal(1) + k)) - *figure).copy_abs() <= slack) kind = TotalKind::gross;
        }
        if (kind) out.totals.push_back({*figure, *kind});
    }
}

void TableReader::sections(TablePassing& t) {
    TableRead& out = t.read;
    if (t.headings.size() <= 1) return;
    // the payable total is the last one the table or, without one there, the text states
    std::vector<TotalFigure> figures;
    // The table's totals come first; the text's are used only if the table has no figure other
    // than VAT. The two sources are never mixed, and the VAT figures come from the same one as the
    // payable total.
    for (const std::vector<TotalFigure>* from : {&std::as_const(out.totals), &stated_}) {
        const auto last = std::find_if(from->rbegin(), from->rend(),
                                       [](const TotalFigure& f) { return f.kind != TotalKind::vat; });
        if (last == from->rend()) continue;
        figures.push_back(*last);
        for (const TotalFigure& f : *from)
            if (f.kind == TotalKind::vat) figures.push_back(f);
        break;
    }
    out.other_sections = mark_sections(out.lines, t.facts, t.headings, figures, t.subtotals);
}

// Settles which count column is the quantity by finding the one whose counts times prices give a
// known total. At a price of 10 with counts 5 and 4, a total of 40 picks the second column.
void TableReader::counts_by_total(TablePassing& t) {
    TableRead& out = t.read;
    const std::vector<RowFacts>& facts = t.facts;
    // Lines and facts are paired by index; lines beyond the shorter length keep their quantity.
    const std::size_t n = std::min(out.lines.size(), facts.size());
    if (real_counts() < 2 || std::none_of(facts.begin(), facts.begin() + static_cast<std::ptrdiff_t>(n),
                                          [](const RowFacts& f) { return !f.counts.empty(); }))
        return;
    std::vector<TotalFigure> totals = out.totals;
    totals.insert(totals.end(), stated_.begin(), stated_.end());
    const auto count_of = [&](std::size_t i, int k) {
        // A line without counts takes part with its own quantity, and a count that could not be
        // read weighs as zero.
        return facts[i].counts.empty() ? out.lines[i].qty : facts[i].counts[std::size_t(k)].value_or(Decimal(0));
    };
    const Decimal slack = line_slack(Decimal(static_cast<long long>(n)), true);
    const auto gives_total = [&](int k) {
        // Sums with VAT are held against gross totals and sums without it against net ones; a
        // plain total may match either.
        for (bool with_vat : {true, false}) {
            Decimal s;
            for (std::size_t i = 0; i < n; ++i) {
                const ParsedLine& l = out.lines[i];
                if (l.unread_qty.isEmpty() && !l.left_out) s += money(count_of(i, k) * l.price(with_vat));
            }
            for (const TotalFigure& f : totals)
                if ((f.kind == TotalKind::plain || f.kind == (with_vat ? TotalKind::gross : TotalKind::net)) &&
                    (f.value - s).copy_abs() <= slack)
                    return true;
        }
        return false;
    };
    int chosen = -1;  // none: the document's total does not tell
    for (int k = 0; k < real_counts() && !totals.empty(); ++k) {
        if (!gives_total(k)) continue;
        if (chosen >= 0) {
            chosen = -1;  // two columns give it
            break;
        }
        chosen = k;
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        ParsedLine& l = out.lines[i];
        if (i < n && !facts[i].counts.empty()) {
            // When no single column fits, the first one is used and the doubt about differing
            // counts stays on the line.
            const Decimal q = count_of(i, std::max(chosen, 0));
            if (q <= Decimal(0)) {
                ++out.zero_qty;
                continue;
            }
            l.qty = q;
            if (chosen >= 0) l.doubts.removeIf([](const QString& d) { return d.startsWith(COUNTS_DIFFER.left(12)); });
        }
        // Kept lines move down over the dropped ones, and the check avoids moving a line onto
        // itself. The facts are not compacted along with them, so after a drop the indexes no
        // longer pair up.
        if (w != i) out.lines[w] = std::move(out.lines[i]);
        ++w;
    }
    out.lines.resize(w);
}

}  // namespace malvek
