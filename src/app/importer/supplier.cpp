#include "app/importer/parse_internals.h"

#include <algorithm>

#include "app/base/text.h"

namespace malvek {

namespace {

// An organisation: a legal form and a quoted name, or a sole trader with initials.
const QRegularExpression _ORG = rx(QStringLiteral(
    "(?:Общество с ограниченной ответственностью|Акционерное общество|Публичное акционерное общество|ООО|ОАО|ЗАО|ПАО|АО)"
    "\\s*[«\"“][^»\"”]{2,80}[»\"”]|ИП\\s+[А-ЯЁ][а-яё\\-]+(?:\\s+[А-ЯЁ][а-яё.\\-]*){0,2}"));
const QRegularExpression ROLE_WORD = rx(
    QStringLiteral("продавец|поставщик|исполнитель|получатель|покупатель|плательщик|грузополучатель|заказчик"), true);
const QString SELLER_WORDS = QStringLiteral("продавец|поставщик|исполнитель|получатель");
const QString BUYER_WORDS = QStringLiteral("покупатель|плательщик|грузополучатель|заказчик");
// On a neighbouring line: «получатель» only as a word of its own, not inside «Грузополучатель».
const QRegularExpression SELLER_NEAR = rx(QStringLiteral("продавец|поставщик|исполнитель|(?<![а-яё])получатель"), true);
const QRegularExpression RECIPIENT_WHOLE = rx_whole(QStringLiteral("получатель"), true);
// «Получатель» names the seller only in a bill's bank box: near «Банк получателя», or beside the
// tax numbers and accounts on a document that is no waybill (there the recipient is the buyer).
const QRegularExpression BANK_OF_RECIPIENT = rx(QStringLiteral("банк\\s+получателя"), true);
const QRegularExpression BANK_DETAILS = rx(QStringLiteral("\\bинн\\b|\\bкпп\\b|\\bсч[её]т\\b|\\bсч\\.|р/с|расч[её]тный"), true);
const QRegularExpression WAYBILL_WORDS = rx(
    QStringLiteral("накладн|торг-12|передаточн|\\bупд\\b|сч[её]т-фактур|грузоотправител|грузополучател"), true);
// Lines around an organisation in which its bank box's «Банк получателя» may stand.
constexpr qsizetype BANK_BOX_LINES = 4;
const QRegularExpression _BUYER = rx(BUYER_WORDS, true);
const QRegularExpression SELLER_WHOLE = rx_whole(SELLER_WORDS, true);
const QRegularExpression BUYER_WHOLE = rx_whole(BUYER_WORDS, true);

const std::map<QString, int> _MONTHS = {
    {QStringLiteral("января"), 1},   {QStringLiteral("февраля"), 2}, {QStringLiteral("марта"), 3},
    {QStringLiteral("апреля"), 4},   {QStringLiteral("мая"), 5},     {QStringLiteral("июня"), 6},
    {QStringLiteral("июля"), 7},     {QStringLiteral("августа"), 8}, {QStringLiteral("сентября"), 9},
    {QStringLiteral("октября"), 10}, {QStringLiteral("ноября"), 11}, {QStringLiteral("декабря"), 12}};

// _norm_date, each matched at the start
const QRegularExpression DATE_DMY = rx(QStringLiteral("(\\d{1,2})[.\\-/](\\d{1,2})[.\\-/](\\d{2,4})"));
const QRegularExpression DATE_YMD = rx(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
const QRegularExpression DATE_WORDS = rx(QStringLiteral("[\"«]?(\\d{1,2})[\"»]?\\s+([а-я]+)\\s+(\\d{4})"));

// find_doc_title
const QString DATE = QStringLiteral(
    "(\\d{1,2}[.\\-/]\\d{1,2}[.\\-/]\\d{2,4}|\\d{4}-\\d{2}-\\d{2}|[\"«]?\\d{1,2}[\"»]?\\s+[а-яё]+\\s+\\d{4})");
const QRegularExpression TITLE = rx(QStringLiteral(
    "(УПД|Универсальный передаточный документ|Сч[её]т-фактура|Товарная накладная|Расходная накладная|Накладная|"
    "ТОРГ-12|Сч[её]т на оплату|Сч[её]т-договор|Сч[её]т-оферта|Товарный чек|Заказ покупателя|Сч[её]т)"
    "[\\s,]*№\\s*([^\\s,]+)\\s*от\\s*") + DATE,
                                  true);
// A waybill's own number box: «Номер документа», «Дата составления», and below them the number and
// the date, which may follow the title on their line («ТОВАРНАЯ НАКЛАДНАЯ 15 03.04.2024»).
// Printed in narrow cells, the box's two words may each break over two lines («Номер Дата»,
// «документа составления»).
const QRegularExpression NUMBER_BOX = rx(QStringLiteral("номер\\s+(?:документа\\s+дата|дата\\s+документа)\\s+составления"
                                                        "(?:[^\\d\\n]*\\n){0,2}"
                                                        "[^\\d\\n]*?([^\\s,]*\\d[^\\s,]*)\\s+") + DATE,
                                         true);
const QRegularExpression WAYBILL = rx(QStringLiteral("товарная\\s+накладная"), true);
const QRegularExpression BASIS = rx(QStringLiteral("основание"), true);
const QRegularExpression BASIS_LABEL = rx(QStringLiteral("основание\\s*:?\\s*$"), true);
const QRegularExpression INVOICE_KIND = rx(QStringLiteral("сч[её]т-фактура|универсальный"), true);
const QRegularExpression MENTIONS_UPD = rx(QStringLiteral("\\bУПД\\b|передаточный"), true);

// A day or month as two digits; digits of any script read as their value.
QString two_digits(const QString& digits) {
    return QStringLiteral("%1").arg(int_of_text(digits).value_or(0), 2, 10, QLatin1Char('0'));
}

// The role word nearest in front of the organisation on its line, else one on a neighbouring line.
QString label_of(const QStringList& lines, qsizetype i, qsizetype org_start) {
    QString label;
    auto words = ROLE_WORD.globalMatch(lines[i].left(org_start));
    while (words.hasNext()) label = words.next().captured(0);
    if (!label.isEmpty()) return label;
    const QString next = i + 1 < lines.size() ? lines[i + 1] : QString();
    const QString prev = i > 0 ? lines[i - 1] : QString();
    for (const QString* l : {&next, &prev})
        for (const QRegularExpression* re : {&SELLER_NEAR, &_BUYER}) {
            const auto m = re->match(*l);
            if (m.hasMatch()) return m.captured(0);
        }
    return {};
}

bool in_bank_box(const QStringList& lines, qsizetype i, bool waybill) {
    for (qsizetype j = std::max<qsizetype>(0, i - BANK_BOX_LINES); j <= i + BANK_BOX_LINES && j < lines.size(); ++j)
        if (found(BANK_OF_RECIPIENT, lines[j])) return true;
    if (waybill) return false;
    for (qsizetype j = std::max<qsizetype>(0, i - 1); j <= i + 1 && j < lines.size(); ++j)
        if (found(BANK_DETAILS, lines[j])) return true;
    return false;
}

// Whether the organisation on line i, labelled so, is the seller.
bool names_seller(const QString& label, const QStringList& lines, qsizetype i, bool waybill) {
    if (!found(SELLER_WHOLE, label) || found(BUYER_WHOLE, label)) return false;
    return !found(RECIPIENT_WHOLE, label) || in_bank_box(lines, i, waybill);
}

// Every run of spaces and tabs as one space; line breaks stay.
QString spaces_squeezed(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    bool in_run = false;
    for (const QChar c : text) {
        const bool blank = c == u' ' || c == u'\t';
        if (!blank || !in_run) out[n++] = blank ? QChar(u' ') : c;
        in_run = blank;
    }
    out.truncate(n);
    return out;
}

qsizetype line_start(const QString& t, qsizetype at) { return at == 0 ? 0 : t.lastIndexOf(u'\n', at - 1) + 1; }

// Whether the title at `at` stands as the reason for the delivery: after «Основание» on its line, or
// on the line after that word.
bool on_basis_line(const QString& t, qsizetype at) {
    const qsizetype begin = line_start(t, at);
    if (found(BASIS, t.mid(begin, at - begin))) return true;
    if (begin == 0) return false;
    const qsizetype prev = line_start(t, begin - 1);
    return found(BASIS_LABEL, t.mid(prev, begin - 1 - prev));
}

}  // namespace

QString _short_org(const QString& name) {
    QString t = name;
    t.replace(QStringLiteral("Общество с ограниченной ответственностью"), QStringLiteral("ООО"));
    t.replace(QStringLiteral("Публичное акционерное общество"), QStringLiteral("ПАО"));
    t.replace(QStringLiteral("Акционерное общество"), QStringLiteral("АО"));
    return trim(squeeze_ws(t));
}

QString find_supplier(const QString& text) {
    const QStringList lines = text.split(u'\n');
    std::optional<bool> waybill;  // looked for once, when a recipient is met
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto orgs = _ORG.globalMatch(lines[i]);
        while (orgs.hasNext()) {
            const auto m = orgs.next();
            const QString label = label_of(lines, i, m.capturedStart(0));
            if (found(RECIPIENT_WHOLE, label) && !waybill) waybill = found(WAYBILL_WORDS, text);
            if (names_seller(label, lines, i, waybill.value_or(false))) return _short_org(m.captured(0));
        }
    }
    const auto any = _ORG.match(text);
    return any.hasMatch() ? _short_org(any.captured(0)) : QString();
}

QString _norm_date(const QString& text) {
    const QString t = trim(text).replace(QChar(0x00A0), u' ');
    if (const auto m = match_at_start(DATE_DMY, t); m.hasMatch()) {
        const QString year = m.captured(3).size() == 2 ? QStringLiteral("20") + m.captured(3) : m.captured(3);
        return two_digits(m.captured(1)) + u'.' + two_digits(m.captured(2)) + u'.' + year;
    }
    if (const auto m = match_at_start(DATE_YMD, t); m.hasMatch())
        return m.captured(3) + u'.' + m.captured(2) + u'.' + m.captured(1);
    if (const auto m = match_at_start(DATE_WORDS, t.toLower()); m.hasMatch()) {
        const auto month = _MONTHS.find(m.captured(2));
        if (month != _MONTHS.end())
            return two_digits(m.captured(1)) + u'.' + QStringLiteral("%1").arg(month->second, 2, 10, QLatin1Char('0')) +
                   u'.' + m.captured(3);
    }
    return t;
}

QString find_doc_title(const QString& text) {
    const QString t = spaces_squeezed(text);
    // the document's own number box first
    if (const auto box = NUMBER_BOX.match(t); box.hasMatch()) {
        // the title written beside the box, else the first one of the text
        auto w = WAYBILL.match(t, box.capturedStart(0));
        if (!w.hasMatch() || w.capturedEnd(0) > box.capturedEnd(0)) w = WAYBILL.match(t);
        const QString kind = w.hasMatch() ? squeeze_ws(w.captured(0)) : QStringLiteral("Товарная накладная");
        return kind + QStringLiteral(" № ") + box.captured(1) + QStringLiteral(" от ") + _norm_date(box.captured(2));
    }
    // the first title not named as the reason for the delivery, else that one
    QRegularExpressionMatch m;
    for (auto all = TITLE.globalMatch(t); all.hasNext();) {
        const auto next = all.next();
        if (!m.hasMatch()) m = next;
        if (!on_basis_line(t, next.capturedStart(0))) {
            m = next;
            break;
        }
    }
    if (!m.hasMatch()) return {};
    QString kind = m.captured(1);
    if (match_at_start(INVOICE_KIND, kind).hasMatch() && found(MENTIONS_UPD, t)) kind = QStringLiteral("УПД");
    return kind + QStringLiteral(" № ") + m.captured(2) + QStringLiteral(" от ") + _norm_date(m.captured(3));
}

QString find_doc_title(const DocContent& content, std::optional<std::size_t> goods_table) {
    if (goods_table && *goods_table < content.table_info.size()) {
        const TableInfo& info = content.table_info[*goods_table];
        const qsizetype from = std::clamp<qsizetype>(info.text_from, 0, content.text.size());
        const qsizetype size = std::min(info.text_size, content.text.size() - from);
        if (size >= 0 && size < content.text.size())
            if (QString own = find_doc_title(content.text.mid(from, size)); !own.isEmpty()) return own;
    }
    return find_doc_title(content.text);
}

}  // namespace malvek
