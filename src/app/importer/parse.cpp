#include "app/importer/parse.h"

#include <algorithm>
#include <iterator>

#include "app/base/money.h"
#include "app/importer/parse_internals.h"

namespace malvek {

namespace {

const QString NO_GOODS = QStringLiteral(
    "Не нашёл в документе таблицу товаров (с колонками «Наименование», «Количество», «Цена»). Если это скан — "
    "попросите у поставщика PDF из учётной программы или Excel.");
const QString NO_SUPPLIER = QStringLiteral("Поставщик не найден — впишите вручную.");
const QString NO_TITLE = QStringLiteral("Номер документа не найден — впишите вручную.");
const QString NO_QTY = QStringLiteral("Строк без количества: %1 — впишите количество в таблице или снимите галочку.");
const QString HIDDEN = QStringLiteral("Скрытых строк в файле не загружено: %1");
const QString DOUBTS = QStringLiteral("Строк с сомнительными числами: %1 — они выделены оранжевым, проверьте их.");
const QString ENGLISH = QStringLiteral("Числа в документе записаны по-английски (1,234.50) и прочитаны так.");
const QString DOTTED = QStringLiteral("Разряды чисел в документе разделены точками (1.234,50) и прочитаны так.");
const QString UNREADABLE_VALUE = QStringLiteral(
    "Документ не разобран: в нём есть значение, которое программа не может прочитать. Сохраните файл заново "
    "из учётной программы или попросите у поставщика другой файл.");

// The roles of the last table with a header, for its continuation on the next page.
struct LastHeader {
    Roles roles;
    std::vector<QString> texts;
    std::size_t cells = 0;
};

// One goods table as it will be read.
struct Planned {
    const Table* table;
    std::size_t index;  // in the content's tables
    Roles roles;
    std::vector<QString> texts;
    int start = 0;
};

std::vector<Planned> plan_tables(const DocContent& content) {
    std::vector<Planned> out;
    std::optional<LastHeader> last;
    static const std::vector<CellSpan> no_spans;
    for (std::size_t k = 0; k < content.tables.size(); ++k) {
        const Table& table = content.tables[k];
        if (table.empty()) continue;
        if (const auto header = _find_header(table)) {
            const auto& spans = k < content.table_info.size() ? content.table_info[k].spans : no_spans;
            MergedHeader merged = _merge_header(table, header->index, spans);
            last = LastHeader{merged.roles, merged.texts, table[header->index].size()};
            out.push_back({&table, k, std::move(merged.roles), std::move(merged.texts), merged.start});
        } else if (last && table.front().size() == last->cells) {
            out.push_back({&table, k, last->roles, last->texts, 0});
        }
    }
    return out;
}

// How the document writes its numbers, from the cells of its goods columns: «2,408.33» throughout
// is the English form; a decimal comma anywhere is the usual one; with neither, «1,500» could be
// either.
TableContext number_context(const std::vector<Planned>& plan) {
    NumberVote vote;
    for (const Planned& p : plan) {
        std::vector<int> columns;
        for (const auto& [c, r] : p.roles)
            if (r == Role::qty || r == Role::price || r == Role::price_gross || r == Role::sum || r == Role::sum_net ||
                r == Role::sum_gross || r == Role::vat_sum)
                columns.push_back(c);
        for (std::size_t i = static_cast<std::size_t>(p.start); i < p.table->size(); ++i) {
            const Row& row = (*p.table)[i];
            for (int c : columns)
                if (c < static_cast<int>(row.size()) && !row[c].isEmpty()) vote.add(row[c]);
        }
    }
    TableContext ctx;
    ctx.form = vote.form();
    ctx.unsure_commas = vote.unsure_commas();
    return ctx;
}

// The document's totals as its text states them, line by line: «Итого: 7 775,00», «В т.ч. НДС
// (20%): 1 295,83», «Всего к оплате: …»; the last amount of a line is its figure.
const QRegularExpression TEXT_TOTAL = rx(QStringLiteral("итог|всего|к оплате|в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|сумма ндс"));
const QRegularExpression TEXT_VAT = rx(QStringLiteral("в том числе ндс|в т\\.\\s?ч\\.?\\s*ндс|сумма ндс|итого ндс|^ндс"));
const QRegularExpression TEXT_NET = rx(QStringLiteral("без ндс|без налога|без учета ндс"));
const QRegularExpression TEXT_GROSS = rx(QStringLiteral("к оплате|с ндс|с учетом ндс"));
// Lines of the text looked at: a totals line is short.
constexpr qsizetype TOTAL_LINE_MAX = 200;

std::vector<TotalFigure> text_totals(const QString& text, NumberForm form) {
    std::vector<TotalFigure> out;
    const QString t = lowered(text);
    for (QStringView line_view : QStringView(t).split(u'\n')) {
        if (line_view.size() > TOTAL_LINE_MAX) continue;
        // every word looked for holds one of these: most lines are goods and pass no pattern
        if (!line_view.contains(u"итог") && !line_view.contains(u"всего") && !line_view.contains(u"оплат") &&
            !line_view.contains(u"ндс"))
            continue;
        const QString line = line_view.toString();
        const auto word = TEXT_TOTAL.match(line);
        if (!word.hasMatch()) continue;
        const QRegularExpression& amount = amount_pattern(form);
        std::optional<Decimal> value;
        auto it = amount.globalMatch(line, word.capturedEnd());
        while (it.hasNext()) {
            const auto m = it.next();
            // a percentage is the rate, not an amount
            if (m.capturedEnd() < line.size() && (line[m.capturedEnd()] == u'%' ||
                                                  (m.capturedEnd() + 1 < line.size() && line[m.capturedEnd() + 1] == u'%')))
                continue;
            value = _num(m.captured(), form);
        }
        if (!value || value->is_zero() || !is_amount(*value)) continue;
        TotalKind kind = TotalKind::plain;
        if (found(TEXT_VAT, line)) kind = TotalKind::vat;
        else if (found(TEXT_NET, line)) kind = TotalKind::net;
        else if (found(TEXT_GROSS, line)) kind = TotalKind::gross;
        out.push_back({*value, kind});
    }
    return out;
}

// The document's total of each kind that its lines are held against: of the figures it states (its
// totals rows first, then its text), and those made of a total and the VAT, the first that the
// lines' sum agrees with, else the one that says most plainly what it is.
std::optional<Decimal> settle_total(const std::vector<ParsedLine>& lines, const std::vector<TotalFigure>& figures,
                                    bool with_vat) {
    Decimal sum, slack;
    for (const ParsedLine& l : lines) {
        sum += money(l.qty * l.price(with_vat));
        slack += line_slack(l.qty, l.price_rounded(with_vat));
    }
    const TotalKind own = with_vat ? TotalKind::gross : TotalKind::net;
    const TotalKind other = with_vat ? TotalKind::net : TotalKind::gross;
    std::vector<Decimal> stated, plain, made;
    for (const TotalFigure& f : figures) {
        if (f.kind == own) stated.push_back(f.value);
        else if (f.kind == TotalKind::plain) plain.push_back(f.value);
    }
    for (const TotalFigure& v : figures) {
        if (v.kind != TotalKind::vat) continue;
        for (const TotalFigure& f : figures) {
            if (f.kind != other && f.kind != TotalKind::plain) continue;
            const Decimal m = with_vat ? f.value + v.value : f.value - v.value;
            if (m > Decimal(0)) made.push_back(m);
        }
    }
    for (const auto* list : {&stated, &plain, &made})
        for (const Decimal& v : *list)
            if ((v - sum).copy_abs() <= slack) return v;
    for (const auto* list : {&stated, &plain, &made})
        if (!list->empty()) return list->front();
    return std::nullopt;
}

ParsedDoc parse_checked(const DocContent& content, const QString& path) {
    ParsedDoc doc{path};
    doc.supplier = find_supplier(content.text);
    const std::optional<bool> vat = _prices_include_vat(content.text);

    const std::vector<Planned> plan = plan_tables(content);
    TableContext ctx = number_context(plan);
    std::vector<TotalFigure> figures;
    std::optional<std::size_t> goods_table;  // the first that gave lines
    for (const Planned& p : plan) {
        ctx.header_texts = p.texts;
        ctx.uncomputed = p.index < content.table_info.size() ? &content.table_info[p.index].uncomputed : nullptr;
        TableRead got = read_goods_table(*p.table, p.roles, p.start, vat, ctx);
        if (!got.lines.empty() && !goods_table) goods_table = p.index;
        figures.insert(figures.end(), got.totals.begin(), got.totals.end());
        if (doc.lines.empty()) doc.lines = std::move(got.lines);
        else
            doc.lines.insert(doc.lines.end(), std::make_move_iterator(got.lines.begin()),
                             std::make_move_iterator(got.lines.end()));
    }
    // lines whose quantity could not be read are shown, but they alone are no goods table
    const auto unread = std::count_if(doc.lines.begin(), doc.lines.end(),
                                      [](const ParsedLine& l) { return !l.unread_qty.isEmpty(); });
    if (unread == static_cast<qsizetype>(doc.lines.size())) throw ImportError_(NO_GOODS);
    doc.doc_title = find_doc_title(content, goods_table);

    if (const auto rate = _doc_vat_rate(content.text); rate && !rate->is_zero()) {
        const Decimal divisor = Decimal(1) + *rate / Decimal(100);
        for (ParsedLine& l : doc.lines)
            if (!l.price_net && l.price_gross) {
                l.price_net = money(*l.price_gross / divisor);
                l.net_rounded = true;
            }
    }
    for (const ParsedLine& l : doc.lines) {
        doc.has_net = doc.has_net || l.price_net.has_value();
        doc.has_gross = doc.has_gross || l.price_gross.has_value();
    }
    const std::vector<TotalFigure> stated = text_totals(content.text, ctx.form);
    figures.insert(figures.end(), stated.begin(), stated.end());
    doc.total_gross = settle_total(doc.lines, figures, true);
    doc.total_net = settle_total(doc.lines, figures, false);

    if (doc.supplier.isEmpty()) doc.warnings << NO_SUPPLIER;
    if (doc.doc_title.isEmpty()) doc.warnings << NO_TITLE;
    if (unread > 0) doc.warnings << NO_QTY.arg(unread);
    const auto doubtful = std::count_if(doc.lines.begin(), doc.lines.end(), [](const ParsedLine& l) {
        return !l.doubts.isEmpty() && l.unread_qty.isEmpty();
    });
    if (doubtful > 0) doc.warnings << DOUBTS.arg(doubtful);
    if (ctx.form == NumberForm::english) doc.warnings << ENGLISH;
    if (ctx.form == NumberForm::dotted) doc.warnings << DOTTED;
    if (content.hidden_rows > 0) doc.warnings << HIDDEN.arg(content.hidden_rows);
    return doc;
}

}  // namespace

ParsedDoc parse_document(const QString& path) { return parse_content(read_document(path), path); }

ParsedDoc parse_content(const DocContent& content, const QString& path) {
    // No value of a file may end the import with a fault of its own: the document is refused.
    try {
        return parse_checked(content, path);
    } catch (const ImportError_&) {
        throw;
    } catch (const Error&) {
        throw ImportError_(UNREADABLE_VALUE);
    }
}

}  // namespace malvek
