#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

#include <algorithm>

#include "app/base/text.h"

namespace malvek {

namespace {

// Lines around an organisation in which its bank box's «Банк получателя» may stand.
constexpr qsizetype BANK_BOX_LINES = 4;
constexpr qsizetype TITLE_LINE_MAX = 80;
// The box's number and date stand within three lines of its words.
constexpr int BOX_LINES = 3;
constexpr qsizetype BOX_CHARS = 600;
// The white space before a date and the date itself («12 сентября 2024») fit in this many characters.
constexpr qsizetype DATE_CHARS = 64;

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
    explicit Organisations(const QString& text) : text_(text), it_(words::ORG_NAME.globalMatch(text)) {}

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
            for (auto it = words::ROLE_WORD.globalMatch(lines_[i]); it.hasNext();) words_.push_back(it.next());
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
                box = found(words::BANK_OF_RECIPIENT, lines_[j]);
            bool details = false;
            for (qsizetype j = std::max<qsizetype>(0, i - 1); j <= i + 1 && j < lines_.size() && !details; ++j)
                details = found(words::BANK_DETAILS, lines_[j]);
            bank_[i] = std::pair{box, details};
        }
        return bank_[i]->first || (!waybill && bank_[i]->second);
    }

private:
    QString in_front(qsizetype i, qsizetype org_start) const {
        QString label;
        for (auto it = words::ROLE_WORD.globalMatch(lines_[i].left(org_start)); it.hasNext();) label = it.next().captured(0);
        if (!label.isEmpty()) return label;
        return near_label(i);
    }

    // A role's word on the line after or before, unless that line names its own party after it
    // («Покупатель: ООО «Бета»» labels «Бета», not the organisation above it).
    QString near_label(qsizetype i) const {
        const QString next = i + 1 < lines_.size() ? lines_[i + 1] : QString();
        const QString prev = i > 0 ? lines_[i - 1] : QString();
        for (const QString* l : {&next, &prev})
            for (const QRegularExpression* re : {&words::SELLER_NEAR, &words::BUYER_WORD}) {
                const auto m = re->match(*l);
                if (!m.hasMatch()) continue;
                if (words::ORG_NAME.match(*l, m.capturedEnd(0)).hasMatch()) break;
                return m.captured(0);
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
    explicit OwnName(const QString& name) : whole_(key(name)), quoted_(key(in_quotes(name))), bare_(bare_key(name)) {}

    bool is(const QString& org) const {
        if (whole_.isEmpty()) return false;
        const QString k = key(short_org_name(org)), q = key(in_quotes(org));
        // the form before the name or after it («ООО «Кардан»», «Кардан ООО»)
        return k == whole_ || (!q.isEmpty() && (q == whole_ || q == quoted_)) || (!bare_.isEmpty() && bare_key(org) == bare_);
    }

private:
    static QString bare_key(const QString& text) {
        static const QRegularExpression FORM(QStringLiteral("(?<![\\p{L}\\d])(?:ООО|ОАО|ЗАО|ПАО|АО|ИП)(?![\\p{L}\\d])"));
        return key(short_org_name(text).remove(FORM));
    }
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
    QString whole_, quoted_, bare_;
};

// The organisation ending at `end` of its line is said there to act for another («… действует от
// имени и по поручению продавца»): the sentence's words follow it within its clause.
bool acts_for_another(const QString& line, qsizetype end) {
    constexpr qsizetype CLAUSE_CHARS = 120;
    const QStringView after = QStringView(line).mid(end, CLAUSE_CHARS);
    qsizetype stop = after.size();
    // the sentence ends at its point
    for (qsizetype k = 0; k < after.size(); ++k)
        if (after[k] == u'.' && (k + 1 == after.size() || after[k + 1].isSpace())) {
            stop = k;
            break;
        }
    return words::ACTS_FOR.match(after.left(stop)).hasMatch();
}

// A bank among the parties: its name says so («ПАО «Сбербанк»», «АО «Альфа-Банк»»), or it stands in
// the account details of its line («р/с … в ПАО «…»»).
bool is_bank(const QString& text, std::pair<qsizetype, qsizetype> org) {
    if (found(words::BANK_NAME, text.mid(org.first, org.second - org.first))) return true;
    const qsizetype start = text.lastIndexOf(u'\n', org.first) + 1;
    return words::ACCOUNT_WORDS.match(QStringView(text).mid(start, org.first - start)).hasMatch();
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
        const auto basis = words::BASIS.match(QStringView(t_).mid(begin_, end_ - begin_));
        basis_end_ = basis.hasMatch() ? begin_ + basis.capturedEnd(0) : t_.size() + 1;
        after_label_ = false;
        if (begin_ > 0) {
            const qsizetype prev = begin_ == 1 ? 0 : t_.lastIndexOf(u'\n', begin_ - 2) + 1;
            after_label_ = found(words::BASIS_LABEL, t_.mid(prev, begin_ - 1 - prev));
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
    for (auto heads = words::BOX_HEAD.globalMatch(t); heads.hasNext();) {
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
                const auto date = words::DATE_AFTER.match(QStringView(t).mid(j, DATE_CHARS), 0, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
                if (date.hasMatch() && !found(words::WHOLE_DATE, number))
                    return NumberBox{head.capturedStart(0), j + date.capturedEnd(0), number, date.captured(1)};
            }
            i = j;
        }
    }
    return std::nullopt;
}

constexpr int FIELD_LINES = 3;

QString own_title(const QString& t) {
    BasisLines basis(t);
    for (auto all = words::OWN_TITLE.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        const QString words = trim(m.captured(1));
        if (found(words::CONTRACT, words) || found(words::NAMES_ANOTHER, words) || basis.on_basis_line(m.capturedStart(1))) continue;
        return words + QStringLiteral(" № ") + m.captured(2) + QStringLiteral(" от ") + normal_date(m.captured(3));
    }
    return {};
}

// The title the fields give: the document named by their word («заказа»: «Заказ»).
QString field_title(const QString& t) {
    for (auto all = words::NUMBER_FIELD.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        const QString word = m.captured(1).toLower();
        qsizetype at = m.capturedEnd(0);
        for (int k = 0; k < FIELD_LINES && at < t.size(); ++k) {
            const qsizetype end = t.indexOf(u'\n', at + 1);
            const QString line = t.mid(at + 1, (end < 0 ? t.size() : end) - at - 1);
            if (const auto d = match_at_start(words::DATE_FIELD, line); d.hasMatch() && d.captured(1).toLower() == word) {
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
        if (found(words::BASIS, l)) continue;
        if (const auto m = words::TITLE_LINE.match(l); m.hasMatch()) return m.captured(1) + QStringLiteral(" № ") + m.captured(2);
    }
    return {};
}

}  // namespace

QString short_org_name(const QString& name) {
    QString t = name;
    t.replace(QStringLiteral("Общество с ограниченной ответственностью"), QStringLiteral("ООО"));
    t.replace(QStringLiteral("Публичное акционерное общество"), QStringLiteral("ПАО"));
    t.replace(QStringLiteral("Акционерное общество"), QStringLiteral("АО"));
    t.replace(words::SOLE_TRADER_WRITTEN, QStringLiteral("ИП"));
    return trim(squeeze_ws(t));
}

QString find_supplier(const QString& text, const QString& own_name) {
    const QStringList lines = text.split(u'\n');
    PartyRoles roles(lines);
    const OwnName own(own_name);
    std::optional<bool> waybill;  // looked for once, when a recipient is met
    std::optional<QString> sender;  // the first the sender's words name
    qsizetype sender_at = 0;
    // where the organisations start that a buyer's word names, or that act for the seller
    std::vector<qsizetype> buyers;
    qsizetype line_at = 0;
    for (qsizetype i = 0; i < lines.size(); line_at += lines[i].size() + 1, ++i) {
        Organisations orgs(lines[i]);
        for (auto org = orgs.next(); org; org = orgs.next()) {
            const QString label = roles.label_of(i, org->first);
            const QString name = lines[i].mid(org->first, org->second - org->first);
            if (own.is(name)) continue;
            // a marketplace, an agent, a carrier: named for the seller, never the seller
            if (found(words::ACTING_WHOLE, label) || acts_for_another(lines[i], org->second)) {
                buyers.push_back(line_at + org->first);
                continue;
            }
            const bool recipient = found(words::RECIPIENT_WHOLE, label);
            if (recipient && !waybill) waybill = found(words::WAYBILL_WORDS, text);
            const bool seller = found(words::SELLER_WHOLE, label) && !found(words::BUYER_WHOLE, label);
            if (seller && (!recipient || roles.in_bank_box(i, waybill.value_or(false)))) {
                // the one who sends the goods may be a warehouse of another: the supplier, if the
                // document names one, is the seller
                if (!found(words::SENDER_WHOLE, label)) return short_org_name(name);
                if (!sender) sender = name, sender_at = line_at + org->first;
                continue;
            }
            // a recipient outside a bill's bank box is the one who takes the goods
            if (recipient || found(words::BUYER_WHOLE, label)) buyers.push_back(line_at + org->first);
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
        if (std::binary_search(buyers.begin(), buyers.end(), org->first) || own.is(name) || is_bank(text, *org)) continue;
        return short_org_name(name);
    }
    return {};
}

QString normal_date(const QString& text) {
    const QString t = trim(text).replace(QChar(0x00A0), u' ');
    if (const auto m = match_at_start(words::DATE_DMY, t); m.hasMatch()) {
        const QString year = m.captured(3).size() == 2 ? QStringLiteral("20") + m.captured(3) : m.captured(3);
        return two_digits(m.captured(1)) + u'.' + two_digits(m.captured(2)) + u'.' + year;
    }
    if (const auto m = match_at_start(words::DATE_YMD, t); m.hasMatch())
        return m.captured(3) + u'.' + m.captured(2) + u'.' + m.captured(1);
    if (const auto m = match_at_start(words::DATE_WORDS, t.toLower()); m.hasMatch()) {
        const auto month = words::MONTHS.find(m.captured(2));
        if (month != words::MONTHS.end())
            return two_digits(m.captured(1)) + u'.' + QStringLiteral("%1").arg(month->second, 2, 10, QLatin1Char('0')) +
                   u'.' + m.captured(3);
    }
    return t;
}

namespace {

// The title of a kind, number and date as the document writes them; an invoice's kind is УПД where
// the text names that.
QString title_of(const QString& kind, const QString& number, const QString& date, const QString& t) {
    const bool upd = match_at_start(words::INVOICE_KIND, kind).hasMatch() && found(words::MENTIONS_UPD, t);
    return (upd ? QStringLiteral("УПД") : kind) + QStringLiteral(" № ") + number + QStringLiteral(" от ") + normal_date(date);
}

// The first title that `re` finds whose kind heads its line, its number and date beside or under
// it, not on the line of a delivery's reason; its number is no date.
QString title_beside(const QRegularExpression& re, const QString& t) {
    BasisLines basis(t);
    for (auto all = re.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        if (basis.on_basis_line(m.capturedStart(1)) || found(words::WHOLE_DATE, m.captured(2))) continue;
        return title_of(m.captured(1), m.captured(2), m.captured(3), t);
    }
    return {};
}

QString dated_title(const QString& text, bool undated_too) {
    const QString t = spaces_squeezed(letters_joined(text));
    // the document's own number box first
    if (const auto box = number_box(t)) {
        // the title written beside the box, else the first one of the text
        auto w = words::WAYBILL.match(t, box->from);
        if (!w.hasMatch() || w.capturedEnd(0) > box->to) w = words::WAYBILL.match(t);
        const QString kind = w.hasMatch() ? squeeze_ws(w.captured(0)) : QStringLiteral("Товарная накладная");
        return kind + QStringLiteral(" № ") + box->number + QStringLiteral(" от ") + normal_date(box->date);
    }
    // the first title not named as the reason for the delivery: another document's never is
    BasisLines basis(t);
    for (auto all = words::TITLE.globalMatch(t); all.hasNext();) {
        const auto m = all.next();
        if (!basis.on_basis_line(m.capturedStart(0)))
            return title_of(m.captured(1), m.captured(2), m.captured(3), t);
    }
    for (const QRegularExpression* re : {&words::HEADING_IN_CELLS, &words::DATE_BELOW})
        if (QString title = title_beside(*re, t); !title.isEmpty()) return title;
    if (QString title = own_title(t); !title.isEmpty()) return title;
    if (QString title = field_title(t); !title.isEmpty()) return title;
    return undated_too ? undated_title(t) : QString();
}

}  // namespace

QString find_doc_title(const QString& text) { return dated_title(text, true); }

namespace {

// The title the page or sheet of the goods prints, else the rest of the text.
QString page_title(const DocContent& content, std::optional<std::size_t> goods_table) {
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

}  // namespace

QString in_stated_letters(const QString& title, const QString& stated) {
    const qsizetype number = title.indexOf(QStringLiteral(" № "));
    const QStringView kind = QStringView(title).left(number < 0 ? title.size() : number);
    if (stated.isEmpty() || std::any_of(kind.begin(), kind.end(), [](QChar c) { return c.isLower(); }) ||
        std::none_of(kind.begin(), kind.end(), [](QChar c) { return c.isLetter(); }))
        return title;
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < kind.size() && kind[i].isSpace()) ++i;
        if (i == kind.size()) break;
        while (j < stated.size() && stated[j].isSpace()) ++j;
        if (j == stated.size() || kind[i].toLower() != stated[j].toLower()) return title;
        ++i, ++j;
    }
    // the stated title's word ends where the kind does: «СЧЕТ» is not the start of «Счет-фактура»
    if (j < stated.size() && (stated[j].isLetterOrNumber() || stated[j] == u'-')) return title;
    return squeeze_ws(trim(stated.left(j))) + title.mid(kind.size());
}

QString find_doc_title(const DocContent& content, std::optional<std::size_t> goods_table) {
    return in_stated_letters(page_title(content, goods_table), content.stated_title);
}

}  // namespace malvek
