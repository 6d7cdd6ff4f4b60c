#include "app/importer/recognise/parse.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <new>

#include "app/base/money.h"
#include "app/importer/recognise/column_search.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/trace.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

const QString NO_GOODS = QStringLiteral(
    "Не нашёл в документе таблицу товаров (с колонками «Наименование», «Количество», «Цена»). Если это скан — "
    "попросите у поставщика PDF из учётной программы или Excel.");
const QString NO_SUPPLIER = QStringLiteral("Поставщик не найден — впишите вручную.");
const QString NO_TITLE = QStringLiteral("Номер документа не найден — впишите вручную.");
const QString NO_QTY = QStringLiteral("Строк без количества: %1 — впишите количество в таблице или снимите галочку.");
const QString HIDDEN = QStringLiteral("Скрытых строк в файле не загружено: %1");
const QString DOUBTS = QStringLiteral("Строк с сомнениями: %1 — они выделены оранжевым, проверьте их.");
const QString ENGLISH = QStringLiteral("Числа в документе записаны по-английски (1,234.50) и прочитаны так.");
const QString NOT_GOODS = QStringLiteral("Строк групп и итогов не загружено: %1");
const QString ZERO_QTY = QStringLiteral("Строк с количеством 0 (не отгружено) не загружено: %1");
const QString RETURNS = QStringLiteral(
    "Строк возврата или с минусом в количестве: %1 — они не отмечены и в приход не войдут, пока вы их не отметите.");
const QString ONLY_RETURNS = QStringLiteral(
    "Это возврат товара — в документе нет ни одной строки прихода, загружать на склад нечего.");
const QString CORRECTION_TEXT = QStringLiteral(
    "Это корректировочный документ — он исправляет уже полученную поставку и приходом не загружается: "
    "исправьте остатки на складе вручную.");
const QString SAME_GOODS = QStringLiteral("Те же товары в файле есть ещё раз на %1 — загружены один раз.");
const QString SECOND_COPY = QStringLiteral(
    "В файле тот же документ ещё раз (второй экземпляр или тот же товар в другом документе) — товары загружены один раз.");
const QString COMPONENTS = QStringLiteral("Строк состава комплекта (частей строки выше, без цены) не загружено: %1");
const QString TAKEN_BACK = QStringLiteral(
    "Строк, которые документ вычитает из суммы к оплате (возврат, зачёт), не загружено: %1 — это не приход.");
const QString OTHER_SECTIONS = QStringLiteral(
    "Строк из других разделов документа (не поставка): %1 — они не отмечены и в приход не войдут, пока вы их не отметите.");
const QString SERVICES = QStringLiteral(
    "Строк услуг (доставка, упаковка и другие — не товар): %1 — они не отмечены и в приход не войдут, пока вы их не отметите.");
const QString DEPOSITS = QStringLiteral(
    "Строк залога за возвратную тару: %1 — они не отмечены и в приход не войдут, пока вы их не отметите.");
const QString NOTHING_TO_RECEIVE = QStringLiteral(
    "В документе нет ни одной строки прихода — загружать на склад нечего.");
const QString TRACKED_CHANGES = QStringLiteral(
    "В файле есть исправления, которые не приняты (режим рецензирования): он прочитан так, как выглядит после их "
    "принятия — сверьте с поставщиком.");
const QString EMPTIED_ROWS = QStringLiteral(
    "Строк таблицы, текст которых удалён исправлениями: %1 — они не загружены.");
const QString PRICE_LIST = QStringLiteral("Прайс-лист на %1 не загружен — это не поставка.");
const QString DOTTED = QStringLiteral("Разряды чисел в документе разделены точками (1.234,50) и прочитаны так.");
const QString UNREADABLE_VALUE = QStringLiteral(
    "Документ не разобран: в нём есть значение, которое программа не может прочитать. Сохраните файл заново "
    "из учётной программы или попросите у поставщика другой файл.");

// Sections beside the delivery whose sums may be charges the totals count: a document has a few.
constexpr std::size_t SECTIONS_CHARGED = 4;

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

// The document's total of each kind that its lines are held against: of the figures it states (its
// totals rows first, then its text), and those made of a total and the VAT, the first that the
// lines' sum agrees with (or that sum less what the document takes back), else the one that says most
// plainly what it is.
std::optional<Decimal> settle_total(const std::vector<ParsedLine>& lines, const std::vector<TotalFigure>& figures,
                                    const std::vector<StatedFigure>& figures_stated, bool with_vat) {
    Decimal sum, slack, net_sum, net_slack, credits;
    for (const StatedFigure& f : figures_stated)
        if (f.kind == StatedFigure::Kind::credit) credits += (with_vat ? f.value : f.net.value_or(f.value)).copy_abs();
    for (const ParsedLine& l : lines) {
        if (const auto c = credit_sums(l)) credits += (with_vat ? c->gross : c->net).copy_abs();
        if (l.left_out) continue;  // not received unless ticked
        sum += money(l.qty * l.price(with_vat));
        slack += line_slack(l.qty, l.price_rounded(with_vat));
        net_sum += money(l.qty * l.price(false));
        net_slack += line_slack(l.qty, l.price_rounded(false));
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
    // the net total the lines make, with the VAT their prices carry: the VAT stated may hold more
    // (a delivery's charged below the goods)
    if (with_vat)
        for (const TotalFigure& f : figures)
            if ((f.kind == TotalKind::net || f.kind == TotalKind::plain) && (f.value - net_sum).copy_abs() <= net_slack)
                made.push_back(f.value + (sum - net_sum));
    // tables each of whose lines make its own total (a workbook's sheets, one for each store): the
    // document's is what they make together
    std::map<int, std::pair<Decimal, Decimal>> tables;  // each table's sum and slack
    for (const ParsedLine& l : lines) {
        if (l.left_out || l.table < 0) continue;
        auto& [s, k] = tables[l.table];
        s += money(l.qty * l.price(with_vat));
        k += line_slack(l.qty, l.price_rounded(with_vat));
    }
    if (tables.size() > 1) {
        Decimal together;
        std::size_t agreeing = 0;
        for (const auto& [table, sum_slack] : tables) {
            const auto& [s, k] = sum_slack;
            const auto held = std::find_if(figures.begin(), figures.end(), [&, t = table](const TotalFigure& f) {
                return f.table == t && (f.kind == own || f.kind == TotalKind::plain) && (f.value - s).copy_abs() <= k;
            });
            if (held == figures.end()) break;
            together += held->value;
            ++agreeing;
        }
        if (agreeing == tables.size()) made.push_back(together);
    }
    // a total is money: one a script wrote unrounded (1450.4999999999998) is its kopecks
    const auto kopecks = [](const Decimal& v) { return v.exponent() < -2 ? money(v) : v; };
    for (const auto* list : {&stated, &plain, &made})
        for (const Decimal& v : *list)
            if ((v - sum).copy_abs() <= slack || (!credits.is_zero() && (v - (sum - credits)).copy_abs() <= slack))
                return kopecks(v);
    // where the lines make none (a line lost, figures misread), the total whose VAT the document
    // states: a known rate's share held within it, or on top of it for the total without VAT
    for (const auto* list : {&stated, &plain, &made})
        for (const Decimal& v : *list)
            for (const TotalFigure& f : figures)
                if (f.kind == TotalKind::vat && f.value < v)
                    for (int r : VAT_RATES) {
                        const Decimal rate(r);
                        const Decimal share = with_vat ? v * rate / (Decimal(100) + rate) : v * rate / Decimal(100);
                        if ((money(share) - f.value).copy_abs() <= Decimal::from_parts(false, 1, -2)) return kopecks(v);
                    }
    for (const auto* list : {&stated, &plain, &made})
        if (!list->empty()) return kopecks(list->front());
    return std::nullopt;
}


bool is_correction(const QString& text) {
    const QString t = lowered(text);
    if (!t.contains(QStringLiteral("корректир")) && !t.contains(QStringLiteral("укд")) &&
        !t.contains(QStringLiteral("изменени")))
        return false;
    if (found(words::CORRECTION_TITLE, t)) return true;
    return t.contains(QStringLiteral("до изменения")) && t.contains(QStringLiteral("после изменения"));
}

// A table as read, and where it stands in the file.
struct ReadTable {
    const Planned* plan;
    TableRead read;
    bool kept = true;
};

// A workbook, whose tables are its sheets: each one a document of its own.
bool is_workbook(const QString& path) {
    const QString p = path.toLower();
    return p.endsWith(QStringLiteral(".xlsx")) || p.endsWith(QStringLiteral(".xlsm")) || p.endsWith(QStringLiteral(".xls"));
}

// A sheet as the user finds it in the workbook: by its own name, else by where it stands.
QString place_of(const DocContent& content, std::size_t index) {
    if (index < content.table_info.size() && !content.table_info[index].sheet_name.isEmpty())
        return u'«' + content.table_info[index].sheet_name + u'»';
    return QStringLiteral("листе %1").arg(index + 1);
}

// The lines' sum for the prices with or without VAT, and how far it may stand from a total.
std::pair<Decimal, Decimal> lines_sum(const std::vector<ParsedLine>& lines, bool with_vat) {
    Decimal sum, slack;
    for (const ParsedLine& l : lines) {
        sum += money(l.qty * l.price(with_vat));
        slack += line_slack(l.qty, l.price_rounded(with_vat));
    }
    return {sum, slack};
}

// Whether a table's lines give one of its own totals.
bool agrees_with_own_total(const TableRead& t) {
    for (bool with_vat : {true, false}) {
        const auto [sum, slack] = lines_sum(t.lines, with_vat);
        for (const TotalFigure& f : t.totals)
            if (f.kind != TotalKind::vat && (f.value - sum).copy_abs() <= slack) return true;
    }
    return false;
}

// The tables as their copies are looked for.
std::vector<CopyTable> copy_tables(const std::vector<ReadTable>& tables, const DocContent& content) {
    std::vector<CopyTable> out;
    out.reserve(tables.size());
    // the tables of one page share its text: its title is looked for once
    std::map<std::pair<qsizetype, qsizetype>, OwnDocument> titles;
    std::size_t after = 0;  // the first table past the goods table before
    for (const ReadTable& t : tables) {
        CopyTable c{&t.read.lines, {}, {}, false, t.kept};
        const std::size_t k = t.plan->index;
        if (t.kept && !t.read.lines.empty()) {
            c.agrees_with_own_total = agrees_with_own_total(t.read);
            const bool own_part = k < content.table_info.size() && content.table_info[k].text_size >= 0;
            const auto part = own_part ? std::pair{content.table_info[k].text_from, content.table_info[k].text_size}
                                       : std::pair{-1 - qsizetype(after), qsizetype(k)};
            auto it = titles.find(part);
            if (it == titles.end()) it = titles.emplace(part, own_document(content, k, after)).first;
            c.number_and_date = it->second.number_and_date;
            c.kind = it->second.kind;
        }
        if (!t.read.lines.empty()) after = std::max(after, k + 1);
        out.push_back(std::move(c));
    }
    return out;
}

// Copies of a printed document beside each other in the file (the supplier's and the buyer's, a
// bill and its waybill): the first is read, and the review says the file holds another.
void keep_one_copy(std::vector<ReadTable>& tables, const DocContent& content, QStringList& notes) {
    std::vector<CopyTable> copies = copy_tables(tables, content);
    if (!keep_one_printed_copy(copies)) return;
    for (std::size_t t = 0; t < tables.size(); ++t) tables[t].kept = copies[t].kept;
    notes << SECOND_COPY;
}


bool is_price_list(const ReadTable& t) {
    if (!t.read.totals.empty() || t.read.lines.empty()) return false;
    if (std::any_of(t.read.lines.begin(), t.read.lines.end(),
                    [](const ParsedLine& l) { return l.sum_net || l.sum_gross; }))
        return false;
    return std::any_of(t.plan->texts.begin(), t.plan->texts.end(),
                       [](const QString& h) { return !h.isEmpty() && found(words::PRICE_LIST_WORDS, header_words(h)); });
}

// Of sheets holding the same goods (a bill and its waybill), the one whose lines agree with its
// own total is read; a price list is no goods beside a delivery. What was left out is said. The
// pages and tables of one printed document are all read.
void keep_one_document(std::vector<ReadTable>& tables, const DocContent& content, const QString& path,
                       QStringList& notes) {
    if (!is_workbook(path)) {
        keep_one_copy(tables, content, notes);
        return;
    }
    std::vector<CopyTable> copies = copy_tables(tables, content);
    for (const std::size_t t : keep_one_sheet_copy(copies)) {
        tables[t].kept = false;
        notes << SAME_GOODS.arg(place_of(content, tables[t].plan->index));
    }
    const bool delivery = std::any_of(tables.begin(), tables.end(),
                                      [](const ReadTable& t) { return t.kept && !t.read.lines.empty() && !is_price_list(t); });
    if (!delivery) return;
    for (ReadTable& t : tables)
        if (t.kept && is_price_list(t)) {
            t.kept = false;
            notes << PRICE_LIST.arg(place_of(content, t.plan->index));
        }
}

// Net prices whose VAT the totals add below the table («Итого без НДС», «НДС 22 %», «Всего с
// НДС»): the lines' sum is the total without VAT and the VAT is the rate of it, so each price is
// net and its gross is net × (1 + rate).
void add_vat_below(std::vector<ParsedLine>& lines, const std::vector<TotalFigure>& figures, std::optional<bool> vat) {
    if (vat == true || lines.empty()) return;
    // a table that gives both prices of its own says which is which
    if (std::any_of(lines.begin(), lines.end(),
                    [](const ParsedLine& l) { return l.price_net && l.price_gross && *l.price_net != *l.price_gross; }))
        return;
    const auto [sum, slack] = lines_sum(lines, false);
    if (sum.is_zero()) return;
    std::optional<Decimal> rate;
    for (const TotalFigure& v : figures) {
        if (v.kind != TotalKind::vat || rate) continue;
        for (const TotalFigure& t : figures) {
            // the net total stated, or the payable less the VAT where no net one is («Сумма без НДС»
            // is no total's word)
            const bool net = t.kind == TotalKind::net || t.kind == TotalKind::plain;
            if (!net && t.kind != TotalKind::gross) continue;
            const Decimal n = net ? t.value : t.value - v.value;
            if (n.is_zero() || (n - sum).copy_abs() > slack) continue;
            const auto r = as_known_rate((v.value / n * Decimal(100)).to_integral(Rounding::HalfEven));
            // the VAT is the rate of the net total, to a kopeck a line
            if (r && (money(n * *r / Decimal(100)) - v.value).copy_abs() <=
                         line_slack(Decimal(static_cast<long long>(lines.size())), true)) {
                rate = r;
                break;
            }
        }
    }
    if (!rate) return;
    const Decimal factor = Decimal(1) + *rate / Decimal(100);
    for (ParsedLine& l : lines) {
        if (!l.price_net && !l.price_gross) continue;
        const bool from_gross = !l.price_net;
        if (from_gross) l.price_net = l.price_gross, l.net_rounded = l.gross_rounded;
        // a line's own rate decides its VAT
        l.price_gross = money(*l.price_net * (l.vat_rate ? Decimal(1) + *l.vat_rate / Decimal(100) : factor));
        l.gross_rounded = true;
        if (!l.sum_net) l.sum_net = l.sum_gross;
        l.sum_gross.reset();
    }
}

// The tables of the plan read as goods tables, in order; `ctx` is set for the document's numbers.
// The text's figures are read once, in the document's number form, and the tables take its totals.
std::vector<ReadTable> read_tables(const std::vector<Planned>& plan, const DocContent& content, std::optional<bool> vat,
                                   bool split_kopecks, TableContext& ctx, std::vector<TextFigure>& text) {
    PassTracer* tracer = ctx.tracer;
    ctx = number_context(plan);
    ctx.tracer = tracer;
    text = text_figures(content.text, ctx.form, split_kopecks);
    ctx.stated = totals_of(text);
    std::vector<ReadTable> tables;
    tables.reserve(plan.size());
    for (const Planned& p : plan) {
        ctx.header_texts = p.texts;
        ctx.spans = p.spans;
        ctx.uncomputed = p.index < content.table_info.size() ? &content.table_info[p.index].uncomputed : nullptr;
        ctx.before = p.continued && !tables.empty() ? tables.back().read.end : TableEnd::other;
        tables.push_back({&p, read_goods_table(*p.table, p.roles, p.start, vat, ctx)});
    }
    return tables;
}

// The recognition of one document as its passes leave it.
struct Recognition {
    Recognition(const DocContent& read, const QString& path, const QString& own, PassTracer& t)
        : content(&read), own_name(own), tracer(t), doc{path} {}

    const DocContent* content;
    const QString& own_name;
    PassTracer& tracer;
    ParsedDoc doc;
    std::optional<DocContent> joined{};  // the content with a table wider than its page joined
    std::optional<bool> vat{};           // the VAT in the prices, by the document's words
    std::vector<Planned> plan{};
    bool split_kopecks = false;  // a table writes its money in two columns, roubles and kopecks
    TableContext ctx{};
    std::vector<TextFigure> text{};  // the figures the text states, read once
    std::vector<ReadTable> tables{};
    QStringList notes{};
    // the totals rows of the tables kept, the last FIGURES_MOST of them, then the text's
    std::vector<TotalFigure> figures{};
    std::optional<std::size_t> goods_table{};  // the first that gave lines
    int not_goods = 0, zero_qty = 0, components = 0, other_sections = 0, services = 0, deposits = 0;
    std::vector<StatedFigure> charges{};  // rows of no quantity that bill a delivery or a service
    qsizetype unread = 0, returns = 0;
    TakenBack taken{};
};

// ---- read: the content as the table stage takes it ----

void join_wide_tables(Recognition& r) {
    r.joined = tables_joined_across_pages(*r.content);
    if (r.joined) r.content = &*r.joined;
}

// ---- table: headers, columns, roles ----

void tables_planned(Recognition& r) { r.plan = plan_tables(*r.content); }

void kopecks_joined_to_roubles(Recognition& r) {
    for (Planned& p : r.plan) r.split_kopecks = join_kopecks(p) || r.split_kopecks;
}

// ---- structure: a correction, which no receipt loads ----

void refuse_correction_by_title(Recognition& r) {
    if (is_correction(r.content->text)) throw ImportRefusal(CORRECTION_TEXT);
}

void columns_by_figures(Recognition& r) {
    // the header's words name the columns; the figures say which is which
    const std::vector<Decimal> stated = stated_amounts(r.content->text);
    std::optional<Roles> header;  // the roles the table before was given, for its continuation
    for (Planned& p : r.plan) {
        if (p.by_figures) {
            header.reset();
            continue;
        }
        if (p.continued) {
            if (header) p.roles = *header;
            continue;
        }
        header.reset();
        const ColumnChoice choice = choose_columns(*p.table, MergedHeader{p.roles, p.start, p.texts}, stated);
        p.readings = choice.trace();
        if (!choice.roles) continue;
        p.roles = *choice.roles;
        p.doubt = choice.doubt;
        name_unit_column(*p.table, p.roles, p.start, static_cast<int>(p.texts.size()));
        header = p.roles;
    }
    if (!r.tracer.on()) return;
    static const QString pass = QStringLiteral("table: the columns' roles by the figures");
    for (std::size_t k = 0; k < r.plan.size(); ++k) {
        const Planned& p = r.plan[k];
        QStringList roles;
        for (const auto& [c, role] : p.roles) roles << role_name(role) + u'@' + QString::number(c);
        const QString table = QStringLiteral("table %1 ").arg(p.index + 1);
        r.tracer.note(pass, table + QStringLiteral("roles"), roles.join(u' '));
        for (qsizetype i = 0; i < p.readings.size(); ++i)
            r.tracer.note(pass, table + QStringLiteral("reading %1").arg(i + 1), p.readings[i]);
    }
}

void refuse_correction_by_columns(Recognition& r) {
    if (std::any_of(r.plan.begin(), r.plan.end(),
                    [](const Planned& p) { return corrects_by_structure(*p.table, p.texts, p.start); }))
        throw ImportRefusal(CORRECTION_TEXT);
}

// ---- lines: the goods tables read, each by its own passes ----

void vat_by_words(Recognition& r) {
    r.vat = vat_in_prices_by_words(r.content->text);
    // a VAT the totals state as none («В том числе НДС: Без НДС») is absent, whatever words stand beside it
    if (r.vat != false && vat_stated_as_none(r.content->text)) r.vat = false;
}

void goods_tables(Recognition& r) {
    r.ctx.tracer = &r.tracer;
    r.tables = read_tables(r.plan, *r.content, r.vat, r.split_kopecks, r.ctx, r.text);
    for (ReadTable& t : r.tables)
        if (!t.plan->doubt.isEmpty())
            for (ParsedLine& l : t.read.lines)
                if (!l.left_out) l.doubts << t.plan->doubt;
    // goods written as item blocks, where no table holds any
    if (std::all_of(r.tables.begin(), r.tables.end(), [](const ReadTable& t) { return t.read.lines.empty(); }))
        if (std::optional<Planned> items = planned_item_blocks(*r.content)) {
            r.plan = {std::move(*items)};
            r.tables = read_tables(r.plan, *r.content, r.vat, r.split_kopecks, r.ctx, r.text);
        }
}

// ---- lines: those of one document of the file's tables ----

void one_document(Recognition& r) { keep_one_document(r.tables, *r.content, r.doc.path, r.notes); }

void lines_gathered(Recognition& r) {
    ParsedDoc& doc = r.doc;
    int table = -1;  // a table continued on the next page is the one it continues
    for (ReadTable& t : r.tables) {
        if (!t.plan->continued || table < 0) table = static_cast<int>(t.plan->index);
        if (!t.kept) continue;
        TableRead& got = t.read;
        for (ParsedLine& l : got.lines) l.table = table;
        for (TotalFigure& f : got.totals) f.table = table;
        r.not_goods += got.not_goods;
        r.zero_qty += got.zero_qty;
        r.components += got.components;
        r.other_sections += got.other_sections;
        r.services += got.services;
        r.deposits += got.deposits;
        if (!got.lines.empty() && !r.goods_table) r.goods_table = t.plan->index;
        r.figures.insert(r.figures.end(), got.totals.begin(), got.totals.end());
        r.charges.insert(r.charges.end(), got.charges.begin(), got.charges.end());
        if (doc.lines.empty()) doc.lines = std::move(got.lines);
        else
            doc.lines.insert(doc.lines.end(), std::make_move_iterator(got.lines.begin()),
                             std::make_move_iterator(got.lines.end()));
    }
    // lines whose quantity could not be read are shown, but they alone are no goods table
    r.unread = std::count_if(doc.lines.begin(), doc.lines.end(),
                             [](const ParsedLine& l) { return !l.unread_qty.isEmpty() && !l.left_out; });
    const auto left_out = std::count_if(doc.lines.begin(), doc.lines.end(), [](const ParsedLine& l) { return l.left_out; });
    r.returns = left_out - r.other_sections - r.services - r.deposits;
    if (r.unread + left_out == static_cast<qsizetype>(doc.lines.size()))
        throw ImportRefusal(left_out == 0 || r.unread > 0 ? NO_GOODS : r.returns > 0 ? ONLY_RETURNS : NOTHING_TO_RECEIVE);
}

// ---- parties and title, once the goods table is known ----

void supplier(Recognition& r) { r.doc.supplier = find_supplier(r.content->text, r.own_name); }

void title(Recognition& r) { r.doc.doc_title = find_doc_title(*r.content, r.goods_table); }

// ---- figures: every stated figure an equation of the lines ----

void stated(Recognition& r) {
    ParsedDoc& doc = r.doc;
    doc.stated = stated_figures(r.text, r.figures);
    // a charge the text states too is one figure
    for (const StatedFigure& c : r.charges)
        if (std::none_of(doc.stated.begin(), doc.stated.end(),
                         [&](const StatedFigure& f) { return f.kind == StatedFigure::Kind::charge && f.value == c.value; }))
            doc.stated.insert(doc.stated.begin(), c);
    // a service's row, or a deposit's, is a charge the totals count, as one stated below the
    // lines, and so is each of a few sections beside the delivery where they count it
    std::vector<StatedFigure> sections;
    std::optional<QString> section;
    for (const ParsedLine& l : doc.lines) {
        const std::optional<QString> beside = l.left_out ? other_section_of(l) : std::nullopt;
        const auto sum = l.sum_gross ? l.sum_gross : l.sum_net;
        // its sum without VAT too, where the line gives both
        const std::optional<Decimal> net = l.sum_net && l.sum_gross ? l.sum_net : std::nullopt;
        if (beside && sum && section && *section == *beside) {
            sections.back().value += *sum;
            sections.back().net = sections.back().net && net ? std::optional(*sections.back().net + *net) : std::nullopt;
        } else if (beside && sum) {
            sections.push_back({StatedFigure::Kind::charge, *sum, *beside, net});
        } else if (l.left_out && (is_service(l) || is_deposit(l)) && sum) {
            doc.stated.push_back({StatedFigure::Kind::charge, *sum, l.name, net});
        }
        section = beside && sum ? beside : std::nullopt;
    }
    // before the document's own figures, whose last ones are its totals
    if (sections.size() <= SECTIONS_CHARGED) doc.stated.insert(doc.stated.begin(), sections.begin(), sections.end());
    // the totals rows of the tables (a long run of subtotals), then the text's
    keep_last_figures(r.figures);
    r.figures.insert(r.figures.end(), r.ctx.stated.begin(), r.ctx.stated.end());
}

void vat_below(Recognition& r) { add_vat_below(r.doc.lines, r.figures, r.vat); }

void vat_on_top(Recognition& r) {
    // «в т.ч. НДС» under prices of a column without VAT speaks of the total, not of the prices
    const bool net_prices = std::all_of(r.doc.lines.begin(), r.doc.lines.end(), [](const ParsedLine& l) {
        return l.left_out || (l.price_net && !l.price_gross) || (!l.price_net && !l.price_gross);
    });
    // the figures decide where the VAT stands; the words only where both readings explain them
    vat_on_top_if_explained(r.doc.lines, r.doc.stated, r.vat == true && !net_prices);
}

void net_of_no_vat(Recognition& r) {
    // a line whose own rate is 0 («Без НДС») costs the same without VAT
    for (ParsedLine& l : r.doc.lines)
        if (!l.price_net && l.price_gross && l.vat_rate && l.vat_rate->is_zero())
            l.price_net = l.price_gross, l.net_rounded = l.gross_rounded;
}

void net_by_document_rate(Recognition& r) {
    // the rate whose share of the gross prices the stated VAT is, else the one the totals' words give
    std::optional<Decimal> rate = rate_held_within(r.doc.stated, sums_of(r.doc.lines));
    if (!rate) rate = vat_rate_by_words(r.content->text);
    if (!rate || rate->is_zero()) return;
    const Decimal divisor = Decimal(1) + *rate / Decimal(100);
    // a line that states its own rate is never given the document's
    for (ParsedLine& l : r.doc.lines)
        if (!l.price_net && l.price_gross && !l.vat_rate) {
            l.price_net = money(*l.price_gross / divisor);
            l.net_rounded = true;
        }
}

// ---- account: what the figures take back, and the totals the lines are held against ----

void credits(Recognition& r) { r.taken = take_out_credits(r.doc.lines, r.doc.stated); }

void totals(Recognition& r) {
    ParsedDoc& doc = r.doc;
    for (const ParsedLine& l : doc.lines) {
        doc.has_net = doc.has_net || l.price_net.has_value();
        doc.has_gross = doc.has_gross || l.price_gross.has_value();
    }
    doc.total_gross = settle_total(doc.lines, r.figures, doc.stated, true);
    doc.total_net = settle_total(doc.lines, r.figures, doc.stated, false);
}

// ---- doubts: what the review says above the table ----

void sums_doubted(Recognition& r) {
    // the review starts with the prices with VAT where the lines give them
    for (ParsedLine& l : r.doc.lines)
        if (QString d = sum_doubt_as_read(l, r.doc.has_gross); !d.isEmpty() && !l.doubts.contains(d)) l.doubts << d;
}

void warnings(Recognition& r) {
    ParsedDoc& doc = r.doc;
    const DocContent& content = *r.content;
    if (doc.supplier.isEmpty()) doc.warnings << NO_SUPPLIER;
    if (doc.doc_title.isEmpty()) doc.warnings << NO_TITLE;
    if (r.unread > 0) doc.warnings << NO_QTY.arg(r.unread);
    if (r.returns > r.taken.returns) doc.warnings << RETURNS.arg(r.returns - r.taken.returns);
    if (r.other_sections > r.taken.sections) doc.warnings << OTHER_SECTIONS.arg(r.other_sections - r.taken.sections);
    if (r.taken.returns + r.taken.sections > 0) doc.warnings << TAKEN_BACK.arg(r.taken.returns + r.taken.sections);
    if (r.not_goods > 0) doc.warnings << NOT_GOODS.arg(r.not_goods);
    if (r.components > 0) doc.warnings << COMPONENTS.arg(r.components);
    if (r.services > 0) doc.warnings << SERVICES.arg(r.services);
    if (r.deposits > 0) doc.warnings << DEPOSITS.arg(r.deposits);
    if (r.zero_qty > 0) doc.warnings << ZERO_QTY.arg(r.zero_qty);
    doc.warnings << r.notes;
    const auto doubtful = std::count_if(doc.lines.begin(), doc.lines.end(), [](const ParsedLine& l) {
        return !l.doubts.isEmpty() && l.unread_qty.isEmpty() && !l.left_out;
    });
    if (doubtful > 0) doc.warnings << DOUBTS.arg(doubtful);
    if (r.ctx.form == NumberForm::english) doc.warnings << ENGLISH;
    if (r.ctx.form == NumberForm::dotted) doc.warnings << DOTTED;
    if (content.hidden_rows > 0) doc.warnings << HIDDEN.arg(content.hidden_rows);
    if (content.tracked_changes > 0) doc.warnings << TRACKED_CHANGES;
    if (content.emptied_rows > 0) doc.warnings << EMPTIED_ROWS.arg(content.emptied_rows);
}

// The recognition's passes, in their order: read → table → structure → lines → figures → account →
// doubts; the parties and the title, which the text gives once the goods table is known, between
// the lines and the figures. A goods table is read by passes of its own (rows.cpp), within «lines:
// the goods tables».
using Pass = void (*)(Recognition&);
const std::pair<const char*, Pass> PASSES[] = {
    {"read: a table wider than its page joined", join_wide_tables},
    {"table: headers, columns and roles", tables_planned},
    {"table: roubles and kopecks in two columns", kopecks_joined_to_roubles},
    {"table: the columns' roles by the figures", columns_by_figures},
    {"structure: a correction, by its title", refuse_correction_by_title},
    {"structure: a correction, by its columns or rows", refuse_correction_by_columns},
    {"lines: the VAT in the prices, by the words", vat_by_words},
    {"lines: the goods tables", goods_tables},
    {"lines: one document of the file's copies and sheets", one_document},
    {"lines: the tables' lines gathered", lines_gathered},
    {"parties: the supplier", supplier},
    {"title: the document's own heading", title},
    {"figures: the figures the document states", stated},
    {"figures: the VAT added below the lines", vat_below},
    {"figures: the VAT on top where it alone explains the figures", vat_on_top},
    {"figures: net prices of lines without VAT", net_of_no_vat},
    {"figures: net prices by the document's rate", net_by_document_rate},
    {"account: returns and sections the figures take back", credits},
    {"account: the totals the lines are held against", totals},
    {"doubts: a line whose quantity times price is not its own sum", sums_doubted},
    {"doubts: the review's warnings", warnings},
};

ParsedDoc parse_checked(const DocContent& read, const QString& path, const QString& own_name, RecognitionTrace* trace) {
    PassTracer tracer(trace);
    Recognition r(read, path, own_name, tracer);
    // what no pass sets keeps no pass's name
    if (tracer.on()) tracer.document(QString(), r.doc);
    for (const auto& [name, pass] : PASSES) {
        pass(r);
        if (tracer.on()) tracer.document(QString::fromLatin1(name), r.doc);
    }
    tracer.finish(r.doc);
    return std::move(r.doc);
}

}  // namespace

ParsedDoc parse_document(const QString& path, RecognitionTrace* trace) {
    return parse_content(read_document(path), path, {}, trace);
}

ParsedDoc parse_content(const DocContent& content, const QString& path, const QString& own_name, RecognitionTrace* trace) {
    // No value of a file may end the import with a fault of its own, nor the program: the document
    // is refused, and what went wrong is kept beside the refusal for the log. The recognition runs
    // in the program's own process, so the memory it runs out of is the window's too.
    try {
        return parse_checked(content, path, own_name, trace);
    } catch (const ImportRefusal&) {
        throw;
    } catch (const Error&) {
        throw ImportRefusal(UNREADABLE_VALUE);
    } catch (const std::bad_alloc&) {
        refuse(unreadable_file_text(), QStringLiteral("out of memory while recognising the document"));
    } catch (const std::exception& e) {
        refuse(UNREADABLE_VALUE, QStringLiteral("recognising the document: ") + QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace malvek
