/*
 * Compares what the importer read from a document with the model the document was made from, and
 * sums up the outcome over many documents. read_file turns a path into a Reading, either a parsed
 * document or a refusal text; judge hands it with the model and its written surface to a Judge,
 * which collects differences. Each difference is marked as shown, when something in the reading
 * would alert a person, or silent, and the marks decide the verdict. Tally then counts verdicts
 * and difference kinds per document and prints them as percentages and examples. Prices are
 * compared in whole kopecks and quantities in thousandths, while texts are first reduced to
 * comparison keys.
 */
#include "support/corpus/compare.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

#include "app/base/money.h"
#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/read/readers.h"

namespace corpus {

using malvek::Decimal;
using malvek::ParsedDoc;
using malvek::ParsedLine;

namespace {

// These are the beginnings of the importer's own messages, matched with startsWith. If the
// importer's wording changes, they must change too, or a warned fault counts as silent.
const QString NO_SUPPLIER = QStringLiteral("Поставщик не найден");
const QString NO_TITLE = QStringLiteral("Номер документа не найден");
const QString CORRECTION = QStringLiteral("Это корректировочный документ");

// Rounds with money() before scaling, so 12.5 gives 1250. A value that cannot be converted gives
// nothing, which the price check takes as a mismatch.
std::optional<long long> kopecks(const Decimal& v) {
    try {
        return (malvek::money(v) * Decimal(100)).to_long_long();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The common first step of the keys below: no-break spaces, ё and runs of white space are evened
// out, while case is kept for the callers to decide.
QString plain(QString s) {
    s.replace(QChar(0x00A0), u' ');
    s.replace(u'ё', u'е');
    s.replace(u'Ё', u'Е');
    return s.simplified();
}

// A name as a person compares it: case, ё, spaces and the punctuation at its ends do not count.
QString name_key(const QString& s) {
    QString k = plain(s).toLower();
    // remove() takes out every match, so one call strips both ends: «- фильтр,» leaves «фильтр».
    // Punctuation inside the name still counts.
    static const QRegularExpression ends(QStringLiteral("^[\\s,.;:\\-–]+|[\\s,.;:\\-–]+$"));
    return k.remove(ends);
}

// The stock's comparison form of an article: what matches the same stock item.
QString article_key(const QString& s) {
    QString k = s.toLower();
    // The two strings are parallel: the letter at index i of cyr becomes the one at index i of
    // lat, so they must keep the same length and order. With Cyrillic letters «ОС-123» becomes
    // oc123, the same as with Latin ones.
    static const QString cyr = QStringLiteral("авекмнорстух"), lat = QStringLiteral("abekmhopctyx");
    for (QChar& c : k) {
        const qsizetype i = cyr.indexOf(c);
        if (i >= 0) c = lat[i];
    }
    QString out;
    for (QChar c : k)
        if (!c.isSpace() && !QStringLiteral("-_./\\·,").contains(c)) out += c;
    return out;
}

// The article key the recognition compares articles and a name's words by: case, white space, «-», «_»,
// «.», «/», «\» and the Cyrillic look-alikes do not count.
QString word_key(const QString& s) {
    // Narrower than article_key: a comma and a middle dot stay in the key, so «W712,» and «W712»
    // differ here but are equal there.
    QString k = s.toLower();
    static const QString cyr = QStringLiteral("авекмнорстух"), lat = QStringLiteral("abekmhopctyx");
    QString out;
    for (QChar c : k) {
        const qsizetype i = cyr.indexOf(c);
        if (i >= 0) c = lat[i];
        if (!c.isSpace() && !QStringLiteral("-_./\\").contains(c)) out += c;
    }
    return out;
}

// The name cell without the copies of the article a cell gives: the article at its start, in up to
// five words, and every word that is the article.
QString without_article(const QString& cell, const QString& article) {
    const QString key = word_key(article);
    QStringList words = cell.split(u' ', Qt::SkipEmptyParts);
    QString glued;
    // Joins the leading words one at a time until they make the article. For article «W 712/75»
    // and cell «W 712/75 Фильтр» the keys grow from w to w71275, which matches at two words and
    // leaves «Фильтр».
    for (qsizetype k = 1; k <= std::min<qsizetype>(5, words.size()); ++k) {
        glued += word_key(words[k - 1]);
        if (glued == key) {
            words = words.mid(k);
            break;
        }
    }
    // Further copies go only where a single word is the whole article; one split over several
    // words in the middle stays.
    words.removeIf([&](const QString& w) { return word_key(w) == key; });
    static const QRegularExpression ends(QStringLiteral("^[\\s,;/\\-]+|[\\s,;/\\-]+$"));
    const QString name = words.join(u' ').remove(ends);
    // A cell that holds nothing but the article keeps its text, so the expected name does not
    // become empty.
    return name.isEmpty() ? cell : name;
}

// What the comma rule takes for an article after «BRAND, »: a run up to the next space that holds a
// digit and letters, or five digits at least.
std::optional<QString> comma_article(const QString& brand, const QString& written) {
    // The brand must be 2 to 30 characters of capitals, digits, spaces and & - . signs; one
    // lower-case letter rules the comma form out.
    static const QRegularExpression brandlike(QStringLiteral("^[A-ZА-ЯЁ0-9&\\-. ]{2,30}$"));
    if (!brandlike.match(brand).hasMatch()) return std::nullopt;
    const QString run = written.section(u' ', 0, 0);
    const int digits = int(std::count_if(run.begin(), run.end(), [](QChar c) { return c.isDigit(); }));
    const bool letter = std::any_of(run.begin(), run.end(), [](QChar c) { return c.isLetter(); });
    // W712 passes with its letter and three digits, 12345 passes on five digits alone, and 1234
    // does not. An empty run has no digits and gives nothing.
    if (!digits || (!letter && digits < 5)) return std::nullopt;
    return run;
}

// The closing dots of an abbreviation do not count, so «Шт.» and «шт» are the same unit.
QString unit_key(QString s) {
    s = plain(s).toLower();
    while (s.endsWith(u'.')) s.chop(1);
    return s;
}

// An organisation's name without its quotes and with its legal form shortened.
QString party_key(const QString& s) {
    QString k = plain(s).toLower();
    // The order matters: the public company's form contains the plain joint-stock one, so it must
    // be replaced first, or «публичное ао» would be left instead of «пао».
    static const std::vector<std::pair<QString, QString>> forms = {
        {"общество с ограниченной ответственностью", "ооо"},
        {"публичное акционерное общество", "пао"},
        {"акционерное общество", "ао"},
        {"индивидуальный предприниматель", "ип"}};
    for (const auto& [full, brief] : forms) k.replace(full, brief);
    for (const QChar q : QStringLiteral("«»\"“”„'"))
        k.remove(q);
    // Taking the quotes out can leave spaces doubled or at the ends, so they are collapsed once
    // more.
    return k.simplified();
}

// Accepts the party with its legal form or by its bare name. An empty reading matches nobody, so a
// missing supplier is not taken for a match.
bool same_party(const QString& read, const Party& p) {
    const QString r = party_key(read);
    if (r.isEmpty()) return false;
    const QString full = party_key(p.short_name()), bare = party_key(p.name);
    return r == full || r == bare;
}

// The number and date a title carries: «… № 123 от 15.01.2026».
struct TitleParts {
    QString number;
    QDate date;
};

// Reads a date at the start of the text, as 15.01.2026 or as «15» января 2026, and ignores what
// follows it. Anything else, or a day and month that do not exist, gives an invalid QDate.
QDate read_date(QString s) {
    s = plain(s);
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2,4})"));
    if (const auto m = dotted.match(s); m.hasMatch()) {
        int y = m.captured(3).toInt();
        // A two-digit year belongs to this century: 26 becomes 2026.
        if (y < 100) y += 2000;
        return QDate(y, m.captured(2).toInt(), m.captured(1).toInt());
    }
    // The month's number is its place in this list plus one, so the order must stay. A word not
    // found gives -1, hence month 0, which is refused below.
    static const QStringList months = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                       "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    static const QRegularExpression words(QStringLiteral("^[«\"]?(\\d{1,2})[»\"]?\\s+(\\S+)\\s+(\\d{4})"));
    if (const auto m = words.match(s); m.hasMatch()) {
        const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
        if (month > 0) return QDate(m.captured(3).toInt(), month, m.captured(1).toInt());
    }
    return {};
}

// Takes the word after № and the date after «от». The number must end the title or be followed by
// «от», otherwise both parts come back empty. Without a date the second group is empty and the
// date is invalid.
TitleParts title_parts(const QString& title) {
    static const QRegularExpression re(QStringLiteral("№\\s*(\\S+)(?:\\s+от\\s+(.+))?$"));
    const auto m = re.match(plain(title));
    if (!m.hasMatch()) return {};
    QString number = m.captured(1);
    while (number.endsWith(u',') || number.endsWith(u';')) number.chop(1);
    return {number, read_date(m.captured(2))};
}

// The review's check of the lines' sum against the document's total, as it stands when it opens.
bool sums_disagree(const ParsedDoc& doc) {
    // The side with VAT is tried first when the document has it. If that side states no total, the
    // other side is used, and the lines are then summed on that same side.
    bool with_vat = doc.has_net && doc.has_gross ? true : doc.has_gross;
    std::optional<Decimal> total = with_vat ? doc.total_gross : doc.total_net;
    if (!total) {
        with_vat = !with_vat;
        total = with_vat ? doc.total_gross : doc.total_net;
    }
    // With no stated total there is nothing to disagree with.
    if (!total) return false;
    Decimal lines, slack;
    for (const ParsedLine& l : doc.lines) {
        // Each line is rounded before it is added, and each adds its own allowance, so the
        // permitted gap grows with the number of lines.
        lines += malvek::money(l.qty * l.price(with_vat));
        slack += malvek::line_slack(l.qty, l.price_rounded(with_vat));
    }
    return (lines - *total).copy_abs() > slack;
}

// Whether the review shows the line's quantity × price against its own different sum.
bool product_off(const ParsedLine& l) {
    const bool with_vat = l.price_gross.has_value();
    // The stated sum is left aside when the quantity was not read cleanly, and without a stated
    // sum the line cannot be off.
    const std::optional<Decimal> own = l.unread_qty.isEmpty() ? l.own_sum(with_vat) : std::nullopt;
    return own && (malvek::money(l.qty * l.price(with_vat)) - *own).copy_abs() > malvek::line_slack(l.qty, true);
}

// The warnings that speak of the lines, not of the parties or the title.
QStringList line_warnings(const ParsedDoc& doc) {
    QStringList out;
    for (const QString& w : doc.warnings)
        if (!w.startsWith(NO_SUPPLIER) && !w.startsWith(NO_TITLE)) out << w;
    return out;
}

QString money_of(long long k) { return money_text(k, true, u' '); }
QString price_text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("—"); }

// What the reading of one line should give. expected() fills the first six fields by position and
// leaves the last two at their defaults, so the order of the fields matters.
struct Expected {
    QString name, article, unit;
    // The quantity is in thousandths, 1500 for 1.5, and the prices are kopecks per unit.
    long long qty = 0, net = 0, gross = 0;
    long long discounted_gross = -1;  // the price with the document's discount spread over it
    QString brand{};
};

// The name, article and brand the recognition reads from what the surface wrote: the article and the brand
// come from their columns (the code column where there is no article one), from a label, or from a
// comma after words written as brands are; whatever else the name cell holds stays in the name.
void read_as_written(const Line& l, const NameSurface& s, Expected& e) {
    const QString cell = name_cell_text(l, s.place);
    e.name = cell;
    // The article column wins over the code column. A code that is not the article is still
    // expected in the article field, since the reading has nothing better to put there.
    e.article = s.article_column ? l.article : s.code_column ? (s.code_is_article ? l.article : l.code) : QString();
    e.brand = s.brand_column ? l.brand : QString();
    if (s.place == ArticlePlace::Labelled) {
        e.name = l.name;
        // The label is used only when no column has given an article.
        if (e.article.isEmpty()) e.article = l.article;
    } else if (s.place == ArticlePlace::BrandComma && e.article.isEmpty()) {
        if (const auto run = comma_article(l.brand, l.article)) {
            e.article = *run;
            e.brand = l.brand;
            // What follows the run in the written article returns to the name: article «W712 A»
            // with name «Фильтр» gives article W712 and name «A Фильтр».
            e.name = (l.article.mid(run->size()) + u' ' + l.name).trimmed();
        }
    }
    // An unchanged name still is the whole cell and may hold copies of the article; the branches
    // above that took the article out have already changed it.
    if (!e.article.isEmpty() && e.name == cell) e.name = without_article(cell, e.article);
    if (!e.brand.isEmpty() && e.name.startsWith(e.brand + u' ', Qt::CaseInsensitive)) e.name = e.name.mid(e.brand.size() + 1);
}

// Judges one reading. It keeps references only, so the model, surface and reading must outlive it,
// and run() is meant for one call, since the differences pile up in j_.
class Judge {
public:
    Judge(const Doc& model, const Surface& surface, const Reading& reading)
        : model_(model), surface_(surface), reading_(reading) {}

    Judgement run() {
        // A correction document is expected to be refused, and for that reason: such a refusal
        // leaves no difference and the verdict is Exact. Another refusal is still shown to the
        // person, while lines that were read count as a fault.
        if (model_.correction) {
            if (!reading_.doc) {
                if (!reading_.refusal.startsWith(CORRECTION))
                    add(QStringLiteral("correction refused for another reason"), reading_.refusal, true, QStringLiteral("refusal"));
            } else {
                line_fault(QStringLiteral("correction not refused"),
                           QStringLiteral("%1 lines read").arg(reading_.doc->lines.size()), nullptr);
            }
            return finish();
        }
        // The checks below dereference the parsed document, so a refusal must end here. It counts
        // as shown because the person sees it.
        if (!reading_.doc) {
            add(QStringLiteral("refused"), reading_.refusal, true, QStringLiteral("refusal"));
            return finish();
        }
        const ParsedDoc& d = *reading_.doc;
        supplier(d);
        title(d);
        goods(d);
        return finish();
    }

private:
    const Doc& model_;
    const Surface& surface_;
    const Reading& reading_;
    Judgement j_;

    void add(const QString& key, const QString& detail, bool shown, const QString& sign = {}) {
        j_.differences.push_back({key, detail, shown, sign});
    }

    // One silent difference outweighs any number of shown ones, and no differences at all means
    // Exact.
    Judgement finish() {
        j_.verdict = Verdict::Exact;
        for (const Difference& d : j_.differences) {
            if (!d.shown) {
                j_.verdict = Verdict::Silent;
                break;
            }
            j_.verdict = Verdict::Shown;
        }
        return j_;
    }

    // A fault of the lines is shown by a doubt on the line, the sums' disagreement or a warning.
    void line_fault(const QString& key, const QString& detail, const ParsedLine* line) {
        const ParsedDoc& d = *reading_.doc;
        QString sign;
        if (line && !line->doubts.isEmpty()) sign = QStringLiteral("doubt «") + line->doubts.front() + u'»';
        else if (line && product_off(*line)) sign = QStringLiteral("quantity × price is not the line's sum");
        else if (sums_disagree(d)) sign = QStringLiteral("sums disagree");
        else if (const auto u = malvek::unexplained(d.stated, malvek::sums_of(d.lines)); !u.empty())
            sign = QStringLiteral("figure «") + malvek::unexplained_text(u.front(), int(d.lines.size())) + u'»';
        else if (const QStringList w = line_warnings(d); !w.isEmpty()) sign = QStringLiteral("warning «") + w.front() + u'»';
        add(key, detail, !sign.isEmpty(), sign);
    }

    void supplier(const ParsedDoc& d) {
        const bool warned = std::any_of(d.warnings.begin(), d.warnings.end(), [](const QString& w) { return w.startsWith(NO_SUPPLIER); });
        // When the document names no seller, the right outcome is an empty supplier with a
        // warning. A supplier read all the same is silent, since nothing tells the person it is
        // made up.
        if (!model_.seller) {
            if (!d.supplier.isEmpty()) {
                const bool buyer = same_party(d.supplier, model_.buyer);
                add(buyer ? QStringLiteral("supplier is the buyer") : QStringLiteral("supplier where the document names none"),
                    QStringLiteral("read «%1»").arg(d.supplier), false);
            } else if (!warned) {
                add(QStringLiteral("no supplier, not warned"), {}, false);
            }
            return;
        }
        if (same_party(d.supplier, *model_.seller)) return;
        if (d.supplier.isEmpty()) {
            add(QStringLiteral("supplier missing"), QStringLiteral("expected «%1»").arg(model_.seller->short_name()), warned,
                warned ? QStringLiteral("warning") : QString());
            return;
        }
        // The buyer's name inside a longer text also counts as the buyer, which keeps mixed-up
        // parties apart from other wrong readings.
        const bool buyer = same_party(d.supplier, model_.buyer) || party_key(d.supplier).contains(party_key(model_.buyer.name));
        add(buyer ? QStringLiteral("supplier is the buyer") : QStringLiteral("supplier wrong"),
            QStringLiteral("expected «%1», read «%2»").arg(model_.seller->short_name(), d.supplier), false);
    }

    void title(const ParsedDoc& d) {
        if (d.doc_title.isEmpty()) {
            const bool warned = std::any_of(d.warnings.begin(), d.warnings.end(), [](const QString& w) { return w.startsWith(NO_TITLE); });
            add(QStringLiteral("title missing"), QStringLiteral("expected № %1 от %2").arg(model_.number, model_.date.toString("dd.MM.yyyy")),
                warned, warned ? QStringLiteral("warning") : QString());
            return;
        }
        const TitleParts t = title_parts(d.doc_title);
        // Number and date must come from the same title: the number of one with the date of
        // another is a fault.
        std::vector<std::pair<QString, QDate>> allowed = {{model_.number, model_.date}};
        allowed.insert(allowed.end(), surface_.other_titles.begin(), surface_.other_titles.end());
        for (const auto& [number, date] : allowed)
            if (t.number == number && t.date == date) return;
        // If the number belongs to some allowed title, the fault is put down to the date,
        // otherwise to the number.
        const bool number_ok = std::any_of(allowed.begin(), allowed.end(), [&](const auto& a) { return a.first == t.number; });
        add(number_ok ? QStringLiteral("title date") : QStringLiteral("title number"),
            QStringLiteral("expected № %1 от %2, read «%3»").arg(model_.number, model_.date.toString("dd.MM.yyyy"), d.doc_title), false);
    }

    std::vector<Expected> expected(const NameSurface& names) const {
        std::vector<Expected> out;
        for (const Line& l : model_.goods()) {
            Expected e{l.name, l.article, l.unit, l.qty, l.unit_net(), l.unit_gross()};
            // The discount is a percentage: 10 off 10000 kopecks gives 9000. Without a discount
            // the field stays -1.
            if (model_.doc_discount) e.discounted_gross = div_round(e.gross * (100 - model_.doc_discount), 100);
            read_as_written(l, names, e);
            out.push_back(e);
        }
        return out;
    }

    bool name_matches(const Expected& e, const ParsedLine& l) const {
        const QString want = name_key(e.name), got = name_key(l.name);
        if (got == want) return true;
        // A very short text is found inside too many names, and an empty one inside all of them,
        // so it must match exactly.
        if (got.size() < 3) return false;
        // The article or the brand left in the name: the line is still this one.
        return got.contains(want) || want.contains(got);
    }

    // The lines against the names as the first copy writes them, or as a second copy in another
    // form does, whichever the reading follows more closely.
    void goods(const ParsedDoc& d) {
        std::vector<Difference> best;
        bool first = true;
        std::vector<NameSurface> surfaces{surface_.names};
        surfaces.insert(surfaces.end(), surface_.other_names.begin(), surface_.other_names.end());
        // The comparison below writes into j_.differences, so the supplier's and title's findings
        // are set aside here and put back at the end.
        const std::vector<Difference> before = j_.differences;
        for (const NameSurface& names : surfaces) {
            j_.differences.clear();
            goods(d, expected(names));
            // The fewest differences win, and on a tie the earlier surface stays. The flag lets
            // the first result in, as best starts out empty.
            if (first || j_.differences.size() < best.size()) best = j_.differences;
            first = false;
        }
        j_.differences = before;
        j_.differences.insert(j_.differences.end(), best.begin(), best.end());
    }

    void goods(const ParsedDoc& d, const std::vector<Expected>& want) {
        // The pointers go into d.lines, which must not change while they are in use.
        std::vector<const ParsedLine*> ticked, all;
        for (const ParsedLine& l : d.lines) {
            all.push_back(&l);
            if (!l.left_out) ticked.push_back(&l);
        }
        // Each expected line with the first line of that name read after the one before.
        std::vector<const ParsedLine*> pair(want.size(), nullptr);
        std::vector<bool> used(ticked.size(), false);
        // The search only moves forward, so repeated names pair with successive lines. For
        // expected A, B, A and read A, A, both A pair up and B stays alone.
        size_t from = 0;
        for (size_t i = 0; i < want.size(); ++i)
            for (size_t k = from; k < ticked.size(); ++k)
                if (!used[k] && name_matches(want[i], *ticked[k])) {
                    pair[i] = ticked[k];
                    used[k] = true;
                    from = k + 1;
                    break;
                }
        // Lines whose names were read otherwise pair up in order.
        std::vector<size_t> lone_want, lone_read;
        for (size_t i = 0; i < want.size(); ++i)
            if (!pair[i]) lone_want.push_back(i);
        for (size_t k = 0; k < ticked.size(); ++k)
            if (!used[k]) lone_read.push_back(k);
        // With equal counts the leftovers are paired in order, so two swapped lines still meet and
        // are compared field by field. With unequal counts the pairing would be a guess, and they
        // are reported as missing or extra.
        if (lone_want.size() == lone_read.size()) {
            for (size_t i = 0; i < lone_want.size(); ++i) {
                pair[lone_want[i]] = ticked[lone_read[i]];
                used[lone_read[i]] = true;
            }
        }
        for (size_t i = 0; i < want.size(); ++i) {
            if (pair[i]) {
                compare(want[i], *pair[i]);
                continue;
            }
            // Read but left unticked, or not read at all.
            const ParsedLine* unticked = nullptr;
            for (const ParsedLine* l : all)
                if (l->left_out && name_matches(want[i], *l)) unticked = l;
            // The unticked line is passed on so that its own doubt can count as the sign; a line
            // not read at all leaves only the document's signs.
            line_fault(unticked ? QStringLiteral("line left unticked") : QStringLiteral("line missing"),
                       QStringLiteral("«%1»").arg(want[i].name), unticked);
        }
        for (size_t k = 0; k < ticked.size(); ++k)
            if (!used[k])
                line_fault(QStringLiteral("line extra"),
                           QStringLiteral("«%1» %2 × %3").arg(ticked[k]->name, ticked[k]->qty.to_string(), price_text(ticked[k]->price_gross ? ticked[k]->price_gross : ticked[k]->price_net)),
                           ticked[k]);
    }

    void compare(const Expected& e, const ParsedLine& l) {
        const QString line = QStringLiteral("«%1»: ").arg(e.name);
        if (const QString got = name_key(l.name); got != name_key(e.name)) {
            // The keys tell a name with extra text from a shortened one. An empty name counts as
            // cut.
            const QString key = got.contains(name_key(e.name))   ? QStringLiteral("name longer")
                                : name_key(e.name).contains(got) ? QStringLiteral("name cut")
                                                                  : QStringLiteral("name");
            line_fault(key, line + QStringLiteral("read «%1»").arg(l.name), &l);
        }
        if (name_key(l.brand) != name_key(e.brand))
            line_fault(QStringLiteral("brand"), line + QStringLiteral("expected «%1», read «%2»").arg(e.brand, l.brand), &l);
        if (article_key(l.article) != article_key(e.article)) {
            // The right article among the alternatives is still a difference, but gets its own key
            // so that the report keeps it apart.
            const bool alt = std::any_of(l.alt_articles.begin(), l.alt_articles.end(),
                                         [&](const QString& a) { return article_key(a) == article_key(e.article); });
            line_fault(alt ? QStringLiteral("article among the further ones") : QStringLiteral("article"),
                       line + QStringLiteral("expected «%1», read «%2»").arg(e.article, l.article), &l);
        }
        // Quantities must agree exactly, with no allowance: 1500 thousandths must read as 1.5.
        if (l.qty != Decimal(e.qty) / Decimal(1000))
            line_fault(QStringLiteral("quantity"), line + QStringLiteral("expected %1, read %2").arg(qty_text(e.qty), l.qty.to_string()), &l);
        if (unit_key(l.unit) != unit_key(e.unit))
            line_fault(QStringLiteral("unit"), line + QStringLiteral("expected «%1», read «%2»").arg(e.unit, l.unit), &l);
        // One kopeck either way is allowed for rounding, and a price that could not be converted
        // is never near.
        const auto near = [](const std::optional<long long>& got, long long want) { return got && std::llabs(*got - want) <= 1; };
        const std::optional<long long> gross = kopecks(l.price(true));
        // The full or the discounted price will do. The test for a negative value is needed
        // because a price read as 0 is within one kopeck of the -1 that means no discount.
        if (!near(gross, e.gross) && !(e.discounted_gross >= 0 && near(gross, e.discounted_gross)))
            line_fault(QStringLiteral("price with VAT"),
                       line + QStringLiteral("expected %1, read %2").arg(money_of(e.gross), l.price(true).to_string()), &l);
        // The price without VAT is checked only when the line carries one of its own.
        if (l.price_net) {
            const std::optional<long long> net = kopecks(*l.price_net);
            const long long discounted = e.discounted_gross >= 0 ? div_round(e.net * (100 - model_.doc_discount), 100) : -1;
            if (!near(net, e.net) && !(discounted >= 0 && near(net, discounted)))
                line_fault(QStringLiteral("price without VAT"),
                           line + QStringLiteral("expected %1, read %2").arg(money_of(e.net), l.price_net->to_string()), &l);
        }
    }
};

}  // namespace

QString verdict_name(Verdict v) {
    switch (v) {
    case Verdict::Exact: return QStringLiteral("exact");
    case Verdict::Shown: return QStringLiteral("shown");
    case Verdict::Silent: return QStringLiteral("silent");
    }
    return {};
}

Reading read_file(const QString& path) {
    Reading r;
    try {
        // Only an ImportRefusal becomes a refusal; any other exception reaches the caller and is
        // not counted as one.
        r.doc = malvek::parse_content(malvek::read_in_process(path), path);
    } catch (const malvek::ImportRefusal& e) {
        r.refusal = e.text();
    }
    return r;
}

QString Judgement::text() const {
    QStringList out;
    for (const Difference& d : differences)
        out << QStringLiteral("%1 %2: %3%4")
                   .arg(d.shown ? QStringLiteral("[shown]") : QStringLiteral("[silent]"), d.key, d.detail,
                        d.sign.isEmpty() ? QString() : QStringLiteral(" (") + d.sign + u')');
    return out.join(u'\n');
}

Judgement judge(const Doc& model, const Surface& surface, const Reading& reading) {
    return Judge(model, surface, reading).run();
}

void Tally::count(Counts& c, const Doc& doc, const Judgement& j) {
    ++c.n;
    // The verdict's number is the index, and the report reads 0, 1 and 2 as exact, shown and
    // silent, so the enum must keep that order.
    ++c.of[int(j.verdict)];
    std::map<QString, bool> seen;
    for (const Difference& d : j.differences) {
        const QString key = (d.shown ? QStringLiteral("[shown] ") : QStringLiteral("[silent] ")) + d.key;
        // A key counts once per document: ten lines with a wrong unit add one. The shown and
        // silent forms of a fault are separate keys, and the first document to bring a key is kept
        // as its example.
        if (seen[key]) continue;
        seen[key] = true;
        ++c.keys[key];
        if (!c.example.count(key))
            c.example[key] = QStringLiteral("seed %1 %2/%3: %4").arg(doc.seed).arg(form_name(doc.form), format_name(doc.format), d.detail);
    }
}

// Each document enters five counts, so the groups by class, form and format each add up to the
// overall number.
void Tally::add(const Doc& doc, const Judgement& j) {
    count(overall_, doc, j);
    count(by_trait_[trait_name(doc.trait)], doc, j);
    count(by_form_[form_name(doc.form)], doc, j);
    count(by_format_[format_name(doc.format)], doc, j);
    count(by_trait_form_[trait_name(doc.trait) + u'/' + form_name(doc.form)], doc, j);
}

// The percentage of the class's documents with this verdict. A class without documents gives 0,
// which looks the same as a true zero.
double Tally::share(Trait t, Verdict v) const {
    const auto it = by_trait_.find(trait_name(t));
    if (it == by_trait_.end() || !it->second.n) return 0;
    return 100.0 * it->second.of[int(v)] / it->second.n;
}

QString Tally::report() const {
    const auto shares = [](const Counts& c) {
        const auto pct = [&](int i) { return c.n ? 100.0 * c.of[i] / c.n : 0.0; };
        return QStringLiteral("%1 docs  exact %2 %  shown %3 %  silent %4 %")
            .arg(c.n, 5)
            .arg(pct(0), 5, 'f', 1)
            .arg(pct(1), 5, 'f', 1)
            .arg(pct(2), 5, 'f', 1);
    };
    const auto commonest = [](const Counts& c, int limit) {
        std::vector<std::pair<int, QString>> keys;
        for (const auto& [k, n] : c.keys) keys.push_back({n, k});
        // Equal counts are ordered by key, so the same results print the same report.
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        QStringList out;
        for (int i = 0; i < int(keys.size()) && i < limit; ++i)
            out << QStringLiteral("%1 ×%2").arg(keys[size_t(i)].second).arg(keys[size_t(i)].first);
        return out;
    };
    QStringList out;
    out << QStringLiteral("all          ") + shares(overall_);
    out << QStringLiteral("by class:");
    for (const auto& [k, c] : by_trait_) out << QStringLiteral("  %1 ").arg(k, -13) + shares(c);
    out << QStringLiteral("by form:");
    for (const auto& [k, c] : by_form_) out << QStringLiteral("  %1 ").arg(k, -15) + shares(c);
    out << QStringLiteral("by format:");
    for (const auto& [k, c] : by_format_) out << QStringLiteral("  %1 ").arg(k, -6) + shares(c);
    out << QStringLiteral("commonest differences (documents):");
    for (const QString& k : commonest(overall_, 25)) {
        // Each entry is the key followed by × and its count, and cutting there gives the key back.
        // A key must therefore not contain a space and × itself, or at() would throw for the
        // shortened text.
        const QString key = k.section(QStringLiteral(" ×"), 0, 0);
        out << QStringLiteral("  ") + k;
        out << QStringLiteral("      e.g. ") + overall_.example.at(key);
    }
    out << QStringLiteral("per class and form, what differed:");
    for (const auto& [k, c] : by_trait_form_) {
        // A group with nothing but exact verdicts has no differences to list, so it gets the short
        // form.
        if (c.of[0] == c.n) {
            out << QStringLiteral("  %1: %2 docs, all exact").arg(k).arg(c.n);
            continue;
        }
        out << QStringLiteral("  %1: %2 docs, exact %3, shown %4, silent %5: %6")
                   .arg(k)
                   .arg(c.n)
                   .arg(c.of[0])
                   .arg(c.of[1])
                   .arg(c.of[2])
                   .arg(commonest(c, 4).join(QStringLiteral("; ")));
    }
    return out.join(u'\n');
}

}  // namespace corpus
