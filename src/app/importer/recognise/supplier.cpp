#include "app/importer/recognise/parse_internals.h"

#include <algorithm>

#include "app/base/text.h"

namespace malvek {

namespace {

// An organisation: a legal form and a quoted name, or a sole trader with initials, also with the
// form written out.
const QRegularExpression ORG_NAME = rx(QStringLiteral(
    "(?:Общество с ограниченной ответственностью|Акционерное общество|Публичное акционерное общество|ООО|ОАО|ЗАО|ПАО|АО)"
    "\\s*[«\"“][^»\"”]{2,80}[»\"”]|"
    "(?:ИП|(?i:индивидуальный\\s+предприниматель))\\s+[А-ЯЁ][а-яё\\-]+(?:\\s+[А-ЯЁ][а-яё.\\-]*){0,2}"));
const QRegularExpression SOLE_TRADER_WRITTEN = rx(QStringLiteral("индивидуальный\\s+предприниматель"), true);
// The roles of a document's parties: the seller's and the buyer's words. «Кому» and «От кого» are
// words of their own, not parts of longer ones. The real forms name the seller's side in their
// signature lines too («Отпуск груза разрешил», «Руководитель организации», «Главный бухгалтер»,
// a shop's «Выдал» — the buyer signs only as the one who took the goods) and as the one who drew the document up.
// The roles are words because a form names them so: nothing else tells a buyer from a seller.
#define SIGNATURE_WORDS                                                                                            \
    "отпустил|отпуск\\s+груза\\s+(?:разрешил|произв[её]л)|руководитель\\s+организации|главный\\s+(?:\\(старший\\)\\s+)?" \
    "бухгалтер|(?<![а-яё])(?:передал|выдал|сдал)(?![а-яё])"
#define TAKER_WORDS "(?<![а-яё])клиент|(?<![а-яё])принял(?![а-яё])|(?<![а-яё])получил(?![а-яё])"
const QString SELLER_WORDS =
    QStringLiteral("продавец|поставщик|исполнитель|получатель|грузоотправитель|от\\s+кого|" SIGNATURE_WORDS);
const QString BUYER_WORDS = QStringLiteral("покупатель|плательщик|грузополучатель|заказчик|кому|клиент[а-яё]*|принял|получил");
const QRegularExpression ROLE_WORD = rx(
    QStringLiteral("продавец|поставщик|исполнитель|грузоотправитель|(?<![а-яё])от\\s+кого(?![а-яё])|" SIGNATURE_WORDS
                   "|получатель|покупатель|плательщик|грузополучатель|заказчик|(?<![а-яё])кому(?![а-яё])|" TAKER_WORDS
),
    true);
// On a neighbouring line: «получатель» only as a word of its own, not inside «Грузополучатель».
// A word bent to another case there is no label («Экземпляр поставщика», «Банк получателя»).
const QRegularExpression SELLER_NEAR = rx(QStringLiteral("(?:продавец|поставщик|исполнитель|грузоотправитель|"
                                                         "(?<![а-яё])от\\s+кого|(?<![а-яё])получатель)(?![а-яё])|"
                                                         SIGNATURE_WORDS),
                                          true);
const QRegularExpression RECIPIENT_WHOLE = rx_whole(QStringLiteral("получатель"), true);
// «Получатель» names the seller only in a bill's bank box: near «Банк получателя», or beside the
// tax numbers and accounts on a document that is no waybill (there the recipient is the buyer).
const QRegularExpression BANK_OF_RECIPIENT = rx(QStringLiteral("банк\\s+получателя"), true);
const QRegularExpression BANK_DETAILS = rx(QStringLiteral("\\bинн\\b|\\bкпп\\b|\\bсч[её]т\\b|\\bсч\\.|р/с|расч[её]тный"), true);
const QRegularExpression WAYBILL_WORDS = rx(
    QStringLiteral("накладн|торг-12|передаточн|\\bупд\\b|сч[её]т-фактур|грузоотправител|грузополучател"), true);
// Lines around an organisation in which its bank box's «Банк получателя» may stand.
constexpr qsizetype BANK_BOX_LINES = 4;
const QRegularExpression BUYER_WORD = rx(QStringLiteral("покупатель|плательщик|грузополучатель|заказчик|"
                                                    "(?<![а-яё])кому(?![а-яё])|" TAKER_WORDS),
                                     true);
#undef SIGNATURE_WORDS
#undef TAKER_WORDS
const QRegularExpression SELLER_WHOLE = rx_whole(SELLER_WORDS, true);
const QRegularExpression BUYER_WHOLE = rx_whole(BUYER_WORDS, true);
const QRegularExpression SENDER_WHOLE = rx_whole(QStringLiteral("грузоотправитель|от\\s+кого"), true);

const std::map<QString, int> _MONTHS = {
    {QStringLiteral("января"), 1},   {QStringLiteral("февраля"), 2}, {QStringLiteral("марта"), 3},
    {QStringLiteral("апреля"), 4},   {QStringLiteral("мая"), 5},     {QStringLiteral("июня"), 6},
    {QStringLiteral("июля"), 7},     {QStringLiteral("августа"), 8}, {QStringLiteral("сентября"), 9},
    {QStringLiteral("октября"), 10}, {QStringLiteral("ноября"), 11}, {QStringLiteral("декабря"), 12}};

// normal_date, each matched at the start
const QRegularExpression DATE_DMY = rx(QStringLiteral("(\\d{1,2})[.\\-/](\\d{1,2})[.\\-/](\\d{2,4})"));
const QRegularExpression DATE_YMD = rx(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
const QRegularExpression DATE_WORDS = rx(QStringLiteral("[\"«]?(\\d{1,2})[\"»]?\\s+([а-я]+)\\s+(\\d{4})"));

// find_doc_title
const QString DATE = QStringLiteral(
    "(\\d{1,2}[.\\-/]\\d{1,2}[.\\-/]\\d{2,4}|\\d{4}-\\d{2}-\\d{2}|[\"«]?\\d{1,2}[\"»]?\\s+[а-яё]+\\s+\\d{4})");
// The kinds of document a title names. A fiscal receipt is «Кассовый чек», its number «Чек № 45».
const QString KIND = QStringLiteral(
    "(УПД|Универсальный передаточный документ|Сч[её]т-фактура|Товарная накладная|Расходная накладная|Накладная|"
    "ТОРГ-12|Сч[её]т на оплату|Сч[её]т-договор|Сч[её]т-оферта|Товарный чек|Кассовый чек|Заказ покупателя|"
    "(?-i:Заказ|ЗАКАЗ|Чек|ЧЕК)|Сч[её]т)");
// A Latin N stands for «№» before a number («Накладная N 204»).
const QString TITLE_KINDS = KIND + QStringLiteral("[\\s,]*(?:№|(?-i:N)(?=\\s*\\d))\\s*([^\\s,]+)");
const QRegularExpression TITLE = rx(TITLE_KINDS + QStringLiteral("\\s*от\\s*") + DATE, true);
// A heading whose number and date stand in cells beside it, with no «от» between them («ТОВАРНАЯ
// НАКЛАДНАЯ № 5531 14.12.2026», «ТОВАРНАЯ НАКЛАДНАЯ 89 14.03.2024»): the kind begins its line, the
// number holds a digit.
const QRegularExpression HEADING_IN_CELLS =
    rx(QStringLiteral("(?:^|\\n)[ \\t]*") + KIND +
           QStringLiteral("[ \\t]*(?:(?:№|(?-i:N)(?=[ \\t]*\\d))[ \\t]*)?([^\\s,№]*\\d[^\\s,]*)[ \\t]+") + DATE,
       true);
// A heading and its number on one line, the date beginning the next (a receipt's «Чек № 45 Смена №
// 112» over «15.12.2026 14:22»).
const QRegularExpression DATE_BELOW =
    rx(QStringLiteral("(?:^|\\n)[ \\t]*") + TITLE_KINDS + QStringLiteral("[^\\n]*\\n[ \\t]*") + DATE, true);
// A heading line that is the title and its number alone, its date elsewhere or not printed («Н А К Л
// А Д Н А Я  № 2 0 4» as a PDF's spaced letters read).
const QRegularExpression TITLE_LINE = rx_whole(QStringLiteral("[ \\t]*") + TITLE_KINDS + QStringLiteral("[ \\t]*"), true);
constexpr qsizetype TITLE_LINE_MAX = 80;
// A waybill's own number box: «Номер документа», «Дата составления», and below them the number and
// the date, which may follow the title on their line («ТОВАРНАЯ НАКЛАДНАЯ 15 03.04.2024») or the
// reason of the delivery («Основание: Счет № 880 от 13.03.2024 15 03.04.2024»). Printed in narrow
// cells, the box's two words may each break over two lines («Номер Дата», «документа составления»).
const QRegularExpression BOX_HEAD =
    rx(QStringLiteral("номер\\s+(?:документа\\s+дата|дата\\s+документа)\\s+составления"), true);
const QRegularExpression DATE_AFTER = rx(QStringLiteral("\\s+") + DATE);
const QRegularExpression WHOLE_DATE = rx_whole(DATE);
// The box's number and date stand within three lines of its words.
constexpr int BOX_LINES = 3;
constexpr qsizetype BOX_CHARS = 600;
// The white space before a date and the date itself («12 сентября 2024») fit in this many characters.
constexpr qsizetype DATE_CHARS = 64;
const QRegularExpression WAYBILL = rx(QStringLiteral("товарная\\s+накладная"), true);
const QRegularExpression BASIS = rx(QStringLiteral("основание"), true);
const QRegularExpression BASIS_LABEL = rx(QStringLiteral("основание\\s*:?\\s*$"), true);
const QRegularExpression INVOICE_KIND = rx(QStringLiteral("сч[её]т-фактура|универсальный"), true);
const QRegularExpression MENTIONS_UPD = rx(QStringLiteral("\\bУПД\\b|передаточный"), true);

// A day or month as two digits; digits of any script read as their value.
QString two_digits(const QString& digits) {
    return QStringLiteral("%1").arg(int_of_text(digits).value_or(0), 2, 10, QLatin1Char('0'));
}

// Where the organisation matched at `m` ends: past the closing quote of every quote its name opens
// inside («ООО «ТД «Ромашка»»», «ООО "ТД "Ромашка""»). A straight quote opens after white space or
// another opening quote and closes otherwise. A name whose quotes do not close within its bound
// ends where the match does.
qsizetype org_end(const QString& text, const QRegularExpressionMatch& m) {
    const qsizetype end = m.capturedEnd(0);
    const QStringView whole = m.capturedView(0);
    qsizetype at = m.capturedStart(0);
    while (at < end && !(text[at] == u'«' || text[at] == u'"' || text[at] == u'“')) ++at;
    if (at == end || whole.count(u'«') + whole.count(u'“') + whole.count(u'"') <= 1) return end;
    constexpr qsizetype NAME_MOST = 120;
    int depth = 0;
    bool after_opening = false;
    for (qsizetype i = at; i < text.size() && i - at <= NAME_MOST; ++i) {
        const QChar c = text[i];
        const bool opens = c == u'«' || c == u'“' ||
                           (c == u'"' && (i == at || after_opening || is_space(text[i - 1].unicode())));
        const bool closes = !opens && (c == u'»' || c == u'”' || c == u'"');
        if (opens) ++depth;
        if (closes && --depth == 0) return std::max(end, i + 1);
        after_opening = opens;
    }
    return end;
}

// The organisations of a text from left to right, each with its start and end. The text is walked
// once: a match of its own from an offset would check the whole text again each time.
class Organisations {
public:
    explicit Organisations(const QString& text) : text_(text), it_(ORG_NAME.globalMatch(text)) {}

    std::optional<std::pair<qsizetype, qsizetype>> next() {
        while (it_.hasNext()) {
            const auto m = it_.next();
            if (m.capturedStart(0) < end_) continue;  // within the quotes of the one before
            end_ = org_end(text_, m);
            return std::pair{m.capturedStart(0), end_};
        }
        return std::nullopt;
    }

private:
    const QString& text_;
    QRegularExpressionMatchIterator it_;
    qsizetype end_ = 0;
};

// The role words of one document's lines, each line searched once however many organisations
// stand on it or beside it.
class PartyRoles {
public:
    explicit PartyRoles(const QStringList& lines) : lines_(lines), near_(lines.size()), bank_(lines.size()) {}

    // The role word nearest in front of the organisation starting at `org_start` on line i, else
    // one on a neighbouring line.
    QString label_of(qsizetype i, qsizetype org_start) {
        if (i != words_line_) {
            words_line_ = i;
            words_.clear();
            for (auto it = ROLE_WORD.globalMatch(lines_[i]); it.hasNext();) words_.push_back(it.next());
            next_word_ = 0;
            last_word_.clear();
        }
        // The organisations of a line come in order: the words of the whole line that end before
        // one are those of the part in front of it, unless one runs into it.
        for (; next_word_ < words_.size() && words_[next_word_].capturedStart(0) < org_start; ++next_word_) {
            if (words_[next_word_].capturedEnd(0) > org_start) return in_front(i, org_start);
            last_word_ = words_[next_word_].captured(0);
        }
        if (!last_word_.isEmpty()) return last_word_;
        if (!near_[i]) near_[i] = near_label(i);
        return *near_[i];
    }

    bool in_bank_box(qsizetype i, bool waybill) {
        if (!bank_[i]) {
            bool box = false;
            for (qsizetype j = std::max<qsizetype>(0, i - BANK_BOX_LINES); j <= i + BANK_BOX_LINES && j < lines_.size() && !box;
                 ++j)
                box = found(BANK_OF_RECIPIENT, lines_[j]);
            bool details = false;
            for (qsizetype j = std::max<qsizetype>(0, i - 1); j <= i + 1 && j < lines_.size() && !details; ++j)
                details = found(BANK_DETAILS, lines_[j]);
            bank_[i] = std::pair{box, details};
        }
        return bank_[i]->first || (!waybill && bank_[i]->second);
    }

private:
    QString in_front(qsizetype i, qsizetype org_start) const {
        QString label;
        for (auto it = ROLE_WORD.globalMatch(lines_[i].left(org_start)); it.hasNext();) label = it.next().captured(0);
        if (!label.isEmpty()) return label;
        return near_label(i);
    }

    QString near_label(qsizetype i) const {
        const QString next = i + 1 < lines_.size() ? lines_[i + 1] : QString();
        const QString prev = i > 0 ? lines_[i - 1] : QString();
        for (const QString* l : {&next, &prev})
            for (const QRegularExpression* re : {&SELLER_NEAR, &BUYER_WORD}) {
                const auto m = re->match(*l);
                if (m.hasMatch()) return m.captured(0);
            }
        return {};
    }

    const QStringList& lines_;
    qsizetype words_line_ = -1;
    std::vector<QRegularExpressionMatch> words_;  // the role words of that line
    std::size_t next_word_ = 0;
    QString last_word_;
    std::vector<std::optional<QString>> near_;
    std::vector<std::optional<std::pair<bool, bool>>> bank_;  // «Банк получателя» near, bank details beside
};

// The workshop's own name, as the settings give it: an organisation of the text is the workshop
// when its name, or the name in its quotes, is that name, letters and digits alone compared.
class OwnName {
public:
    explicit OwnName(const QString& name) : whole_(key(name)), quoted_(key(in_quotes(name))) {}

    bool is(const QString& org) const {
        if (whole_.isEmpty()) return false;
        const QString k = key(short_org_name(org)), q = key(in_quotes(org));
        return k == whole_ || (!q.isEmpty() && (q == whole_ || q == quoted_));
    }

private:
    static QString key(const QString& text) {
        QString out;
        for (QChar c : text)
            if (c.isLetterOrNumber()) out += lower_letter(c.unicode()) == u'ё' ? QChar(u'е') : QChar(lower_letter(c.unicode()));
        return out;
    }
    static QString in_quotes(const QString& text) {
        qsizetype open = 0;
        while (open < text.size() && !(text[open] == u'«' || text[open] == u'"' || text[open] == u'“')) ++open;
        if (open == text.size()) return {};
        qsizetype close = text.size();
        while (close > open + 1 && !(text[close - 1] == u'»' || text[close - 1] == u'"' || text[close - 1] == u'”')) --close;
        return close > open + 1 ? text.mid(open + 1, close - open - 2) : QString();
    }
    QString whole_, quoted_;
};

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

// A title printed in letter-spaced capitals («Н А К Л А Д Н А Я», «С Ч Е Т - Ф А К Т У Р А») as the
// words it spells: capitals (or hyphens) each standing alone, one space apart, are one word; a
// wider gap parts two words.
QString letters_joined(const QString& text) {
    const auto single = [&](qsizetype i) {
        const QChar c = text[i];
        if (!(c.isUpper() || c == u'-')) return false;
        const bool alone_before = i == 0 || !text[i - 1].isLetterOrNumber();
        const bool alone_after = i + 1 == text.size() || !text[i + 1].isLetterOrNumber();
        return alone_before && alone_after;
    };
    const auto gap = [&](qsizetype i) { return i < text.size() && (text[i] == u' ' || text[i] == QChar(0x00A0)); };
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!single(i) || !text[i].isLetter()) continue;
        // the run from i: letters one space apart
        qsizetype end = i + 1;
        int letters = 1;
        while (gap(end) && end + 1 < text.size() && !gap(end + 1) && single(end + 1)) {
            letters += text[end + 1].isLetter();
            end += 2;
        }
        if (letters < 2) continue;
        if (out.isEmpty()) out.reserve(text.size());
        out += QStringView(text).mid(copied, i - copied);
        for (qsizetype k = i; k < end; k += 2) out += text[k];
        copied = end;
        i = end - 1;
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

// Tells, for titles taken in the order of the text, whether each stands as the reason of the
// delivery: after «Основание» on its line, or on the line after that word. Each line is looked at
// once, however many titles it holds.
class BasisLines {
public:
    explicit BasisLines(const QString& t) : t_(t) {}

    bool on_basis_line(qsizetype at) {
        if (at >= end_) enter_line(at);
        return basis_end_ <= at || after_label_;
    }

private:
    void enter_line(qsizetype at) {
        begin_ = at == 0 ? 0 : t_.lastIndexOf(u'\n', at - 1) + 1;
        end_ = t_.indexOf(u'\n', at);
        if (end_ < 0) end_ = t_.size();
        const auto basis = BASIS.match(QStringView(t_).mid(begin_, end_ - begin_));
        basis_end_ = basis.hasMatch() ? begin_ + basis.capturedEnd(0) : t_.size() + 1;
        after_label_ = false;
        if (begin_ > 0) {
            const qsizetype prev = begin_ == 1 ? 0 : t_.lastIndexOf(u'\n', begin_ - 2) + 1;
            after_label_ = found(BASIS_LABEL, t_.mid(prev, begin_ - 1 - prev));
        }
    }

    const QString& t_;
    qsizetype begin_ = 0, end_ = -1;
    qsizetype basis_end_ = 0;
    bool after_label_ = false;
};

struct NumberBox {
    qsizetype from, to;  // the box's words to its date
    QString number, date;
};

bool after_number_sign(const QString& t, qsizetype at) {
    qsizetype i = at;
    while (i > 0 && is_space(t[i - 1].unicode())) --i;
    return i > 0 && t[i - 1] == u'№';
}

// The waybill's number box: its words, and within three lines of them the first number that a date
// follows, not one after «№» (another document's) nor a date itself.
std::optional<NumberBox> number_box(const QString& t) {
    for (auto heads = BOX_HEAD.globalMatch(t); heads.hasNext();) {
        const auto head = heads.next();
        const qsizetype from = head.capturedEnd(0);
        qsizetype stop = from;
        for (int breaks = 0; stop < t.size() && stop - from < BOX_CHARS; ++stop)
            if (t[stop] == u'\n' && ++breaks == BOX_LINES) break;
        for (qsizetype i = from; i < stop;) {
            const auto apart = [&](qsizetype k) { return is_space(t[k].unicode()) || t[k] == u','; };
            if (apart(i)) {
                ++i;
                continue;
            }
            qsizetype j = i;
            bool digit = false;
            for (; j < stop && !apart(j); ++j) digit = digit || t[j].isDigit();
            if (digit && j < t.size() && t[j] != u',' && !after_number_sign(t, i)) {
                const QString number = t.mid(i, j - i);
                // a date is short: looked for in the text just after the number alone
                const auto date = DATE_AFTER.match(QStringView(t).mid(j, DATE_CHARS), 0, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
                if (date.hasMatch() && !found(WHOLE_DATE, number))
                    return NumberBox{head.capturedStart(0), j + date.capturedEnd(0), number, date.captured(1)};
            }
            i = j;
        }
    }
    return std::nullopt;
}

// A title as a document writes its own, whatever it calls itself («Счет (инвойс)», «ИНВОЙС /
// INVOICE»): at the start of a line a few words that are no label (no colon, no figure), its number
// after «№» and after «от» its date, a translation of «от» between them («от / dated»). The other
// papers a delivery's forms name in their own fields are never its title: the contract (the
// reason), the proxy of who took the goods, the payment order, an act of work or a work order.
const QRegularExpression OWN_TITLE = rx(QStringLiteral("(?:^|\\n)[ \\t]*([^\\s\\d№:,.()«»\"\\-][^\\n№:]{0,48}?)[ \\t,]*№[ \\t]*([^\\s,]+)"
                                                       "[ \\t]+от[ \\t]*(?:[/|][^\\d\\n]{0,12})?") + DATE,
                                        true);
const QRegularExpression CONTRACT = rx(QStringLiteral("договор|контракт|доверенност|поручени|(?<![а-яё])акт(?![а-яё])|наряд"), true);
// Words that name another document as the reason of this one or as the one it goes with: «Основание
// Счет», «По заказу», «К счёту», «Согласно договору».
const QRegularExpression NAMES_ANOTHER = rx(QStringLiteral("основани|^(?:к|по|согласно)(?![а-яё])"), true);
// A number and a date in fields of their own, named by the same word: «Номер заказа: 760-9704» and
// on a line near it «Дата заказа: 21.05.2026».
const QRegularExpression NUMBER_FIELD = rx(QStringLiteral("(?:^|\\n)[ \\t]*(?:номер|№)[ \\t]+([а-яё]{3,20})[ \\t]*:?[ \\t]*([^\\s,]*\\d[^\\s,]*)[ \\t]*(?=\\n)"), true);
const QRegularExpression DATE_FIELD = rx(QStringLiteral("^[ \\t]*дата[ \\t]+([а-яё]{3,20})[ \\t]*:?[ \\t]*") + DATE, true);
constexpr int FIELD_LINES = 3;

QString own_title(const QString& t) {
    BasisLines basis(t);
    for (auto all = OWN_TITLE.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        const QString words = trim(m.captured(1));
        if (found(CONTRACT, words) || found(NAMES_ANOTHER, words) || basis.on_basis_line(m.capturedStart(1))) continue;
        return words + QStringLiteral(" № ") + m.captured(2) + QStringLiteral(" от ") + normal_date(m.captured(3));
    }
    return {};
}

// The title the fields give: the document named by their word («заказа»: «Заказ»).
QString field_title(const QString& t) {
    for (auto all = NUMBER_FIELD.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        const QString word = m.captured(1).toLower();
        qsizetype at = m.capturedEnd(0);
        for (int k = 0; k < FIELD_LINES && at < t.size(); ++k) {
            const qsizetype end = t.indexOf(u'\n', at + 1);
            const QString line = t.mid(at + 1, (end < 0 ? t.size() : end) - at - 1);
            if (const auto d = match_at_start(DATE_FIELD, line); d.hasMatch() && d.captured(1).toLower() == word) {
                QString kind = word;
                if (kind.size() > 3 && kind.endsWith(u'а') && !QStringLiteral("аеёиоуыэюя").contains(kind[kind.size() - 2])) kind.chop(1);
                kind[0] = kind[0].toUpper();
                return kind + QStringLiteral(" № ") + m.captured(2) + QStringLiteral(" от ") + normal_date(d.captured(2));
            }
            if (end < 0) break;
            at = end;
        }
    }
    return {};
}

// The first line that is a title and its number alone, not the reason of the delivery.
QString undated_title(const QString& t) {
    for (QStringView line : QStringView(t).split(u'\n')) {
        if (line.size() > TITLE_LINE_MAX || !(line.contains(u'№') || line.contains(u'N'))) continue;
        const QString l = line.toString();
        if (found(BASIS, l)) continue;
        if (const auto m = TITLE_LINE.match(l); m.hasMatch()) return m.captured(1) + QStringLiteral(" № ") + m.captured(2);
    }
    return {};
}

}  // namespace

QString short_org_name(const QString& name) {
    QString t = name;
    t.replace(QStringLiteral("Общество с ограниченной ответственностью"), QStringLiteral("ООО"));
    t.replace(QStringLiteral("Публичное акционерное общество"), QStringLiteral("ПАО"));
    t.replace(QStringLiteral("Акционерное общество"), QStringLiteral("АО"));
    t.replace(SOLE_TRADER_WRITTEN, QStringLiteral("ИП"));
    return trim(squeeze_ws(t));
}

QString find_supplier(const QString& text, const QString& own_name) {
    const QStringList lines = text.split(u'\n');
    PartyRoles roles(lines);
    const OwnName own(own_name);
    std::optional<bool> waybill;  // looked for once, when a recipient is met
    std::optional<QString> sender;  // the first the sender's words name
    qsizetype sender_at = 0;
    std::vector<qsizetype> buyers;  // where the organisations a buyer's word names start
    qsizetype line_at = 0;
    for (qsizetype i = 0; i < lines.size(); line_at += lines[i].size() + 1, ++i) {
        Organisations orgs(lines[i]);
        for (auto org = orgs.next(); org; org = orgs.next()) {
            const QString label = roles.label_of(i, org->first);
            const QString name = lines[i].mid(org->first, org->second - org->first);
            if (own.is(name)) continue;
            const bool recipient = found(RECIPIENT_WHOLE, label);
            if (recipient && !waybill) waybill = found(WAYBILL_WORDS, text);
            const bool seller = found(SELLER_WHOLE, label) && !found(BUYER_WHOLE, label);
            if (seller && (!recipient || roles.in_bank_box(i, waybill.value_or(false)))) {
                // the one who sends the goods may be a warehouse of another: the supplier, if the
                // document names one, is the seller
                if (!found(SENDER_WHOLE, label)) return short_org_name(name);
                if (!sender) sender = name, sender_at = line_at + org->first;
                continue;
            }
            // a recipient outside a bill's bank box is the one who takes the goods
            if (recipient || found(BUYER_WHOLE, label)) buyers.push_back(line_at + org->first);
        }
    }
    // the one who sends the goods under the letterhead of another firm, named above it with no
    // role (nor a bank's), ships for that firm: the letterhead's is the supplier
    if (sender) {
        Organisations all(text);
        for (auto org = all.next(); org && org->first < sender_at; org = all.next()) {
            const QString name = text.mid(org->first, org->second - org->first);
            if (std::binary_search(buyers.begin(), buyers.end(), org->first) || own.is(name)) continue;
            const qsizetype start = text.lastIndexOf(u'\n', org->first) + 1;
            const qsizetype end = text.indexOf(u'\n', org->first);
            const QString line = text.mid(start, end < 0 ? -1 : end - start);
            if (!line.contains(QStringLiteral("банк"), Qt::CaseInsensitive) && roles.label_of(QStringView(text).left(org->first).count(u'\n'), org->first - start).isEmpty())
                return short_org_name(name);
            break;
        }
        return short_org_name(*sender);
    }
    // None is named as the seller: the first organisation of the text that stands in no buyer's
    // role and is not the workshop itself (a letterhead names its own firm without a role); never
    // one the text names as the buyer.
    Organisations all(text);
    for (auto org = all.next(); org; org = all.next()) {
        const QString name = text.mid(org->first, org->second - org->first);
        if (std::binary_search(buyers.begin(), buyers.end(), org->first) || own.is(name)) continue;
        return short_org_name(name);
    }
    return {};
}

QString normal_date(const QString& text) {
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

namespace {

// The title of a kind, number and date as the document writes them; an invoice's kind is УПД where
// the text names that.
QString title_of(const QString& kind, const QString& number, const QString& date, const QString& t) {
    const bool upd = match_at_start(INVOICE_KIND, kind).hasMatch() && found(MENTIONS_UPD, t);
    return (upd ? QStringLiteral("УПД") : kind) + QStringLiteral(" № ") + number + QStringLiteral(" от ") + normal_date(date);
}

// The first title that `re` finds whose kind heads its line, its number and date beside or under
// it, not on the line of a delivery's reason; its number is no date.
QString title_beside(const QRegularExpression& re, const QString& t) {
    BasisLines basis(t);
    for (auto all = re.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        if (basis.on_basis_line(m.capturedStart(1)) || found(WHOLE_DATE, m.captured(2))) continue;
        return title_of(m.captured(1), m.captured(2), m.captured(3), t);
    }
    return {};
}

QString dated_title(const QString& text, bool undated_too) {
    const QString t = spaces_squeezed(letters_joined(text));
    // the document's own number box first
    if (const auto box = number_box(t)) {
        // the title written beside the box, else the first one of the text
        auto w = WAYBILL.match(t, box->from);
        if (!w.hasMatch() || w.capturedEnd(0) > box->to) w = WAYBILL.match(t);
        const QString kind = w.hasMatch() ? squeeze_ws(w.captured(0)) : QStringLiteral("Товарная накладная");
        return kind + QStringLiteral(" № ") + box->number + QStringLiteral(" от ") + normal_date(box->date);
    }
    // the first title not named as the reason for the delivery: another document's never is
    BasisLines basis(t);
    for (auto all = TITLE.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        if (!basis.on_basis_line(m.capturedStart(0)))
            return title_of(m.captured(1), m.captured(2), m.captured(3), t);
    }
    for (const QRegularExpression* re : {&HEADING_IN_CELLS, &DATE_BELOW})
        if (QString title = title_beside(*re, t); !title.isEmpty()) return title;
    if (QString title = own_title(t); !title.isEmpty()) return title;
    if (QString title = field_title(t); !title.isEmpty()) return title;
    return undated_too ? undated_title(t) : QString();
}

}  // namespace

QString find_doc_title(const QString& text) { return dated_title(text, true); }

QString find_doc_title(const DocContent& content, std::optional<std::size_t> goods_table) {
    QString own_text;
    if (goods_table && *goods_table < content.table_info.size()) {
        const TableInfo& info = content.table_info[*goods_table];
        const qsizetype from = std::clamp<qsizetype>(info.text_from, 0, content.text.size());
        const qsizetype size = std::min(info.text_size, content.text.size() - from);
        if (size >= 0 && size < content.text.size()) own_text = content.text.mid(from, size);
    }
    // a dated title anywhere before a number alone on the goods' own sheet
    if (!own_text.isEmpty())
        if (QString own = dated_title(own_text, false); !own.isEmpty()) return own;
    if (QString any = dated_title(content.text, false); !any.isEmpty()) return any;
    if (!own_text.isEmpty())
        if (QString own = dated_title(own_text, true); !own.isEmpty()) return own;
    return dated_title(content.text, true);
}

}  // namespace malvek
