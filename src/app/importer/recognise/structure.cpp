// What a goods table's structure says is no delivery of its own: the rows that make up the line
// above them (a kit's parts), the sections under headings of their own (goods taken back,
// containers returned, services) beside the delivery, and the columns or rows of a correction.

#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

#include <algorithm>

#include "app/base/money.h"
#include "app/importer/recognise/figures.h"

namespace malvek {

namespace {

const QString SECTION_DOUBT = QStringLiteral(
    "Раздел документа «%1» — не поставка: строка не отмечена. Отметьте её, только если этот товар пришёл.");
const QString OUTSIDE_DOUBT = QStringLiteral(
    "Строка вне раздела поставки — она не отмечена. Отметьте её, только если этот товар пришёл.");

QString section_doubt(const QString& heading) { return heading.isEmpty() ? OUTSIDE_DOUBT : SECTION_DOUBT.arg(heading); }

constexpr std::size_t MOST_VAT_FIGURES = 8;  // a document states its VAT once or twice
constexpr qsizetype LABEL_MOST = 40;
constexpr std::size_t LABEL_ROWS = 60;  // rows under the header looked at for them  // a row's label is short; a name may say «до» or «после»

bool is_figure_role(std::optional<Role> r) {
    return r == Role::qty || r == Role::price || r == Role::price_gross || r == Role::sum || r == Role::sum_net ||
           r == Role::sum_gross || r == Role::vat_sum;
}

}  // namespace

int leave_out_components(std::vector<ParsedLine>& lines, std::vector<RowFacts>& facts, TableEnd before, TableEnd* end) {
    const std::size_t n = std::min(lines.size(), facts.size());
    const auto goods = [&](std::size_t k) { return facts[k].qty && !facts[k].bare; };
    bool priced = before != TableEnd::other;
    for (std::size_t k = 0; k < n && !priced; ++k) priced = goods(k);
    if (end) *end = n > 0 && goods(n - 1) ? TableEnd::goods : TableEnd::other;
    if (!priced) return 0;
    const auto bare = [&](std::size_t k) { return k < n && facts[k].qty && facts[k].bare; };
    const auto item = [&](std::size_t k) {
        const QString& raw = lines[k].raw_name;
        return !raw.isEmpty() && QStringView(u"-–—•·*").contains(raw.front());
    };
    std::vector<bool> part(n, false);
    // the page before ends in a line or its parts: the rows this one begins with follow them
    for (std::size_t k = before == TableEnd::other ? 1 : 0; k < n;) {
        if (!bare(k) || (k > 0 && !goods(k - 1))) {
            ++k;
            continue;
        }
        std::size_t last = k;
        bool told = facts[k].under_heading || (k == 0 && before == TableEnd::parts);
        for (; bare(last); ++last) told = told || item(last);
        // one row without a price alone may be a line whose price the document left out
        if (told || last - k >= 2) {
            for (std::size_t j = k; j < last; ++j) part[j] = true;
            if (end && last == n) *end = TableEnd::parts;
        }
        k = last;
    }
    // a heading over a kit's parts («в том числе:», «состав:») opens no section: the rows after
    // the parts go on in the section of the kit
    for (std::size_t k = 1; k < n; ++k) {
        if (!part[k] || facts[k].section == facts[k - 1].section) continue;
        const int label = facts[k].section, into = facts[k - 1].section;
        for (std::size_t j = k; j < facts.size() && facts[j].section == label; ++j) facts[j].section = into;
    }
    return drop_rows(lines, facts, part);
}

int mark_sections(std::vector<ParsedLine>& lines, const std::vector<RowFacts>& facts,
                  const std::vector<QString>& headings, const std::vector<TotalFigure>& figures, bool subtotals) {
    const std::size_t n = std::min(lines.size(), facts.size());
    std::vector<int> order;  // the sections holding lines, in their order
    for (std::size_t k = 0; k < n; ++k)
        if (order.empty() || order.back() != facts[k].section) order.push_back(facts[k].section);
    if (order.size() < 2) return 0;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    const std::size_t m = order.size();
    const auto at = [&](int section) {
        return std::size_t(std::lower_bound(order.begin(), order.end(), section) - order.begin());
    };
    // each section's sum and slack, with and without VAT
    std::vector<Decimal> sums[2], slacks[2];
    for (int v = 0; v < 2; ++v) sums[v].assign(m, Decimal(0)), slacks[v].assign(m, Decimal(0));
    for (std::size_t k = 0; k < n; ++k) {
        const ParsedLine& l = lines[k];
        if (l.left_out || !l.unread_qty.isEmpty()) continue;
        const std::size_t s = at(facts[k].section);
        for (int v = 0; v < 2; ++v) {
            sums[v][s] += money(l.qty * l.price(v == 1));
            slacks[v][s] += line_slack(l.qty, l.price_rounded(v == 1));
        }
    }
    // the totals stated, and those less the VAT stated beside them (net prices, VAT added below),
    // sorted so that each sum is looked up, not held against every total
    std::vector<Decimal> vats, totals;
    for (const TotalFigure& f : figures)
        if (f.kind == TotalKind::vat && vats.size() < MOST_VAT_FIGURES) vats.push_back(f.value);
    for (const TotalFigure& f : figures) {
        if (f.kind == TotalKind::vat) continue;
        totals.push_back(f.value);
        if (f.kind != TotalKind::net)
            for (const Decimal& v : vats) totals.push_back(f.value - v);
    }
    std::sort(totals.begin(), totals.end());
    const auto confirmed = [&](const Decimal& sum, const Decimal& slack) {
        const auto it = std::lower_bound(totals.begin(), totals.end(), sum - slack);
        return it != totals.end() && *it <= sum + slack;
    };
    std::optional<std::size_t> delivery;
    Decimal all[2], slack[2];
    // a section without a priced line adds nothing to the delivery: it is no part of it
    const bool all_priced = std::all_of(sums[1].begin(), sums[1].end(), [](const Decimal& s) { return !s.is_zero(); });
    for (int v = 0; v < 2; ++v) {
        for (std::size_t s = 0; s < m; ++s) all[v] += sums[v][s], slack[v] += slacks[v][s];
        if (subtotals && all_priced && confirmed(all[v], slack[v])) return 0;
    }
    for (std::size_t s = 0; s < m && !delivery; ++s)
        for (int v = 0; v < 2 && !delivery; ++v) {
            const Decimal others = all[v] - sums[v][s];
            // the section alone, or less what the others give back
            if (confirmed(sums[v][s], slacks[v][s]) || confirmed(sums[v][s] - others, slack[v])) delivery = s;
        }
    // Else the goods right under the table's header, with no heading of their own, are the
    // document's own; where every section has a heading, the one that carries most of its sum
    // (containers, services charged beside a delivery are its small part).
    for (std::size_t s = 0; s < m && !delivery; ++s)
        if (std::size_t(order[s]) >= headings.size() || headings[std::size_t(order[s])].isEmpty()) delivery = s;
    if (!delivery) {
        std::size_t most = 0;
        for (std::size_t s = 1; s < m; ++s)
            if (sums[1][s].copy_abs() > sums[1][most].copy_abs()) most = s;
        delivery = most;
    }
    const std::size_t kept = *delivery;
    int marked = 0;
    for (std::size_t k = 0; k < n; ++k) {
        ParsedLine& l = lines[k];
        const int section = facts[k].section;
        if (at(section) == kept || l.left_out) continue;
        l.left_out = true;
        l.aside = ParsedLine::Aside::other_section;
        l.section = section >= 0 && std::size_t(section) < headings.size() ? headings[std::size_t(section)] : QString();
        l.doubts << section_doubt(l.section);
        ++marked;
    }
    return marked;
}

bool corrects_by_structure(const Table& rows, const std::vector<QString>& header_texts, int start) {
    bool before = false, after = false;
    for (const QString& text : header_texts) {
        if (text.isEmpty()) continue;
        const QString h = header_words(text);
        const bool b = found(words::BEFORE_CHANGE_HEADER, h), a = found(words::AFTER_CHANGE_HEADER, h);
        if (b == a || !is_figure_role(role_of_cell(text))) continue;  // both in one column say nothing
        before = before || b;
        after = after || a;
    }
    if (before && after) return true;
    bool rise = false, fall = false, before_row = false, after_row = false;
    // every changed line has its rows of before and after: the first lines show them
    const std::size_t from = static_cast<std::size_t>(std::max(start, 0));
    for (std::size_t i = from; i < rows.size() && i < from + LABEL_ROWS; ++i)
        for (const QString& c : rows[i]) {
            if (c.isEmpty() || c.size() > LABEL_MOST) continue;
            // most cells hold none of the labels' words: looked at without a pattern
            const QStringView v(c);
            if (!v.contains(u"величен", Qt::CaseInsensitive) && !v.contains(u"меньшен", Qt::CaseInsensitive) &&
                !v.contains(u"до", Qt::CaseInsensitive) && !v.contains(u"было", Qt::CaseInsensitive) &&
                !v.contains(u"после", Qt::CaseInsensitive) && !v.contains(u"стало", Qt::CaseInsensitive))
                continue;
            const QString t = lowered(c);
            rise = rise || found(words::RISE_ROW, t);
            fall = fall || found(words::FALL_ROW, t);
            before_row = before_row || found(words::BEFORE_CHANGE_ROW, t);
            after_row = after_row || found(words::AFTER_CHANGE_ROW, t);
        }
    return (rise && fall) || (before_row && after_row);
}

std::optional<QString> other_section_of(const ParsedLine& line) {
    if (line.aside != ParsedLine::Aside::other_section) return std::nullopt;
    return section_doubt(line.section);
}

const QString SERVICE_DOUBT = QStringLiteral("Услуга, не товар — в приход не войдёт, пока вы её не отметите");

// Whether the name's first letter is one a charge's name starts with («доставка», «сервисный
// сбор», «комиссия», «услуга»): most names are passed over without the pattern.
bool may_name_charge(const QString& name) {
    for (const QChar ch : name) {
        if (ch.isSpace() || ch.isDigit() || ch == u'.' || ch == u')' || ch == u'№' || ch == u'-') continue;
        const char16_t c = lower_letter(ch.unicode());
        return c == u'д' || c == u'с' || c == u'к' || c == u'у';
    }
    return false;
}

bool is_service(const ParsedLine& line) {
    if (line.unit.startsWith(QStringLiteral("усл"))) return true;
    const QString& name = line.raw_name.isEmpty() ? line.name : line.raw_name;
    return may_name_charge(name) && found(words::SERVICE_CHARGE_NAME, name);
}

int leave_out_services(std::vector<ParsedLine>& lines) {
    const bool goods = std::any_of(lines.begin(), lines.end(), [](const ParsedLine& l) { return !l.left_out && !is_service(l); });
    if (!goods) return 0;
    int n = 0;
    for (ParsedLine& l : lines) {
        if (l.left_out || !is_service(l)) continue;
        l.left_out = true;
        l.aside = ParsedLine::Aside::service;
        l.doubts << SERVICE_DOUBT;
        ++n;
    }
    return n;
}

const QString DEPOSIT_DOUBT = QStringLiteral(
    "Залог за возвратную тару — не приход товара: строка не отмечена. Отметьте её, только если этот товар пришёл.");

// Whether the text holds «тар» or «лог» in any letter case, as the words of a deposit do: most
// names do not, and are passed over without the pattern.
bool may_say_deposit(const QString& text) {
    for (qsizetype i = 2; i < text.size(); ++i) {
        const char16_t c = lower_letter(text[i].unicode());
        if (c != u'р' && c != u'г') continue;
        const char16_t b = lower_letter(text[i - 1].unicode()), a = lower_letter(text[i - 2].unicode());
        if ((c == u'р' && b == u'а' && a == u'т') || (c == u'г' && b == u'о' && a == u'л')) return true;
    }
    return false;
}

bool is_deposit(const ParsedLine& line) { return line.left_out && line.aside == ParsedLine::Aside::deposit; }

int leave_out_deposits(std::vector<ParsedLine>& lines) {
    std::vector<std::size_t> found_at;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const ParsedLine& l = lines[k];
        if (l.left_out) continue;
        const QString& name = l.raw_name.isEmpty() ? l.name : l.raw_name;
        if (may_say_deposit(name) && found(words::DEPOSIT_WORDS, lowered(name))) found_at.push_back(k);
    }
    if (found_at.size() == lines.size()) return 0;  // nothing else to receive: the lines say what they are
    for (const std::size_t k : found_at) {
        lines[k].left_out = true;
        lines[k].aside = ParsedLine::Aside::deposit;
        lines[k].doubts << DEPOSIT_DOUBT;
    }
    return int(found_at.size());
}

TakenBack take_out_credits(std::vector<ParsedLine>& lines, std::vector<StatedFigure>& stated) {
    TakenBack out;
    const auto is_credit = [](const ParsedLine& l) { return l.left_out && (is_return(l) || other_section_of(l).has_value()); };
    const auto credits = std::count_if(lines.begin(), lines.end(), is_credit);
    if (credits == 0) return out;
    const LinesSums with = sums_of(lines);
    // a credit whose sum is not known stays a line for the user to see
    if (with.credits.size() != std::size_t(credits)) return out;
    // what is taken back is the smaller part: a reading that gives more back than it delivers has
    // the sections the wrong way round
    Decimal delivered, back;
    for (const LineSums& s : with.lines) delivered += s.gross;
    for (const LineSums& s : with.credits) back += s.gross.copy_abs();
    if (back >= delivered) return out;
    LinesSums without = with;
    without.credits.clear();
    if (unexplained(stated, with).size() >= unexplained(stated, without).size()) return out;
    std::vector<StatedFigure> taken;
    std::size_t c = 0, w = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ParsedLine& l = lines[k];
        if (!is_credit(l)) {
            if (w != k) lines[w] = std::move(l);
            ++w;
            continue;
        }
        const LineSums& s = with.credits[c++];
        taken.push_back({StatedFigure::Kind::credit, s.gross, l.name, s.net});
        if (const std::optional<QString> section = other_section_of(l)) {
            // its section's sum is no charge beside the goods either
            const QString heading = *section;
            stated.erase(std::remove_if(stated.begin(), stated.end(),
                                        [&](const StatedFigure& f) { return f.kind == StatedFigure::Kind::charge && f.label == heading; }),
                         stated.end());
            ++out.sections;
        } else {
            ++out.returns;
        }
    }
    lines.resize(w);
    stated.insert(stated.begin(), taken.begin(), taken.end());
    return out;
}

}  // namespace malvek
