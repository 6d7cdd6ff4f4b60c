/*
 * Scores how an importer's reading of a reference document compares with the expected JSON, giving
 * a verdict and a list of fault sentences. Documents are first gathered from the set folders; each
 * one is then parsed, a refusal being turned into an object with an error key, and the set number
 * picks one of three judges. The first compares lines place by place, the second pairs them by
 * exact match and then by place, the third by exact match and then by likeness. The third also
 * asks of each fault whether a doubt, a warning or the sums check would reveal it, and calls it
 * silent if none would. The judges share no changing state, so documents can be judged in any
 * order.
 */
#include "support/reference_judge.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <set>

#include "app/base/decimal.h"
#include "app/base/text.h"
#include "app/importer/records.h"
#include "support/parsed_json.h"

using malvek::Decimal;
using malvek::Json;

namespace {

// ---- shared small rules ----

QString squeeze(const QString& s) { return malvek::split_ws(s).join(u' '); }

// Strings and integers become decimals; other JSON kinds, a fractional JSON number among them,
// give no value. Callers therefore can't tell such a number from null.
std::optional<Decimal> dec(const Json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return Decimal::parse(malvek::trim(v.to_string()));
    if (v.is_int()) return Decimal(v.to_int());
    return std::nullopt;
}

// Two absent values count as equal, so an expected null is met by a null, while an absent value
// never equals a zero.
bool same_dec(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

// A null, a number or a missing text all come out as an empty string, so comparisons made through
// here treat null and "" as the same.
QString text_of(const Json& v) { return v.is_string() ? v.to_string() : QString(); }

// Fault texts go through this, so strings appear in their JSON form with quotes and an empty
// string can be told from null.
QString shown(const Json& v) { return v.is_null() ? QStringLiteral("null") : malvek::json_dumps(v); }

// Keeps one entry per item, a non-string item becoming an empty string, so positions still match
// the list.
QStringList strings(const Json& list) {
    QStringList out;
    for (const Json& v : list.items()) out << text_of(v);
    return out;
}

// The parse results are dereferenced while the program starts, so these literals must stay valid
// decimals.
const Decimal KOPECK = *Decimal::parse(std::string_view("0.01"));
const Decimal HALF_KOPECK = *Decimal::parse(std::string_view("0.005"));

// Halves go up to the next kopeck: 2.345 becomes 2.35.
Decimal money(const Decimal& x) { return x.quantize(KOPECK, malvek::Rounding::HalfUp); }

// The stock ledger's comparison form of an article (sets 4–6): one article however it is
// spaced, dashed or written with Cyrillic letters that look Latin.
QString art_key(const QString& s) {
    // The two strings are paired by index, so a letter added to one needs its partner at the same
    // place in the other. Only lower-case letters are listed because the text is lowered before
    // the lookup. Cyrillic "АВ-12 К" is lowered, loses its dash and space, and comes out as Latin
    // "ab12k".
    static const QString look_from = QStringLiteral("авекмнорстух");
    static const QString look_to = QStringLiteral("abekmhopctyx");
    static const QString dropped = QStringLiteral("-_./\\·,");
    QString out;
    for (QChar c : s.toLower()) {
        if (malvek::is_space(c.unicode()) || dropped.contains(c)) continue;
        const qsizetype i = look_from.indexOf(c);
        out += i >= 0 ? look_to[i] : c;
    }
    return out;
}

// Set 3's form: spaces, dashes, dots and slashes are no part of a part number.
QString art_key_upper(const QString& s) {
    // Narrower than art_key: underscores, backslashes and commas stay, and Cyrillic letters are
    // not mapped to Latin ones. "ab-12.3/x" becomes "AB123X".
    QString out;
    for (QChar c : s)
        if (!malvek::is_space(c.unicode()) && c != u'-' && c != u'.' && c != u'/') out += c;
    return out.toUpper();
}

// ---- set 1: every field of the reading, in order ----

bool is_wild(const Json& v) { return v.is_string() && v.to_string() == QStringLiteral("?"); }

// A "?" stands for one item of any value but not for a missing one: ["?", "B"] accepts ["A", "B"]
// and rejects ["B"]. A null pointer means the key was absent and fails even against an empty list.
bool same_list(const Json& e, const Json* g) {
    if (!g || !g->is_array() || g->size() != e.size()) return false;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (!is_wild(e.items()[i]) && !(e.items()[i] == g->items()[i])) return false;
    return true;
}

// These two lists fix the order in which faults are reported, not which fields are required: a
// field the expected reading leaves out is not judged.
const QStringList SET1_LINE_FIELDS = {"name", "article", "alt_articles", "brand", "qty", "unit", "price_net", "price_gross", "raw_name"};
const QStringList SET1_DOC_FIELDS = {"supplier", "doc_title", "has_net", "has_gross", "warnings"};

// The names in first are returned whether or not exp has them, so callers must look each key up
// before using it. Keys outside that list follow in the object's own order, so an extra expected
// field is still judged; skip applies to those extras only.
QStringList ordered_keys(const Json& exp, const QStringList& first, const QStringList& skip = {}) {
    QStringList keys = first;
    for (const QString& k : exp.keys())
        if (!first.contains(k) && !skip.contains(k)) keys << k;
    return keys;
}

// A wildcard passes before g is looked at, so it accepts even an absent key. Any other
// expectation, null included, needs the key to be present. Quantity and prices are compared as
// decimals, so "5" and the integer 5 agree; other scalars must be equal as JSON.
void judge_set1_field(const QString& field, const QString& key, const Json& e, const Json* g, QStringList& faults) {
    if (is_wild(e)) return;
    bool ok;
    if (key == u"qty" || key == u"price_net" || key == u"price_gross")
        ok = g && same_dec(dec(e), dec(*g));
    else if (e.is_array())
        ok = same_list(e, g);
    else
        ok = g && e == *g;
    if (!ok) faults << QStringLiteral("%1 expected %2 got %3").arg(field, shown(e), g ? shown(*g) : QStringLiteral("<missing>"));
}

// An expected refusal is settled first, since such a document has no fields to compare. The
// refusal text must equal error, or start with error_prefix when error is not given; a "?" as
// error accepts any refusal text.
RefJudgement judge_set1(const Json& exp, const Json& got) {
    RefJudgement j;
    const Json* error = got.find(QStringLiteral("error"));
    if (exp.contains(QStringLiteral("error")) || exp.contains(QStringLiteral("error_prefix"))) {
        const QString err = error ? text_of(*error) : QString();
        bool ok;
        if (const Json* want = exp.find(QStringLiteral("error")))
            ok = error && (is_wild(*want) || err == text_of(*want));
        else
            ok = error && err.startsWith(text_of(exp.value(QStringLiteral("error_prefix"))));
        if (!ok) j.faults << QStringLiteral("refusal expected, got %1").arg(error ? err : QStringLiteral("a reading"));
        j.verdict = ok ? RefVerdict::Exact : RefVerdict::Inexact;
        return j;
    }
    // Reached only when a reading was expected, so a refusal here ends the judging with its own
    // verdict, not Inexact.
    if (error) {
        j.faults << QStringLiteral("refused: ") + text_of(*error);
        j.verdict = RefVerdict::Refused;
        return j;
    }
    // The key lines is held back here because the loop below compares it line by line; as a plain
    // array it would have to match as a whole.
    for (const QString& k : ordered_keys(exp, SET1_DOC_FIELDS, {QStringLiteral("lines")}))
        if (const Json* e = exp.find(k)) judge_set1_field(k, k, *e, got.find(k), j.faults);
    const Json& el = exp.value(QStringLiteral("lines"));
    const Json& gl = got.value(QStringLiteral("lines"));
    if (el.is_array()) {
        // A differing count is one fault, and then only the places both lists have are compared.
        // Pairing is by position, so a line lost from the middle also makes the later ones differ
        // from their neighbours.
        if (el.size() != gl.size()) j.faults << QStringLiteral("lines: expected %1, got %2").arg(el.size()).arg(gl.size());
        for (std::size_t i = 0; i < std::min(el.size(), gl.size()); ++i) {
            const Json& e = el.items()[i];
            if (is_wild(e)) continue;
            for (const QString& k : ordered_keys(e, SET1_LINE_FIELDS))
                if (const Json* ev = e.find(k))
                    judge_set1_field(QStringLiteral("lines[%1].%2").arg(i).arg(k), k, *ev, gl.items()[i].find(k), j.faults);
        }
    }
    j.verdict = j.faults.isEmpty() ? RefVerdict::Exact : RefVerdict::Inexact;
    return j;
}

// ---- sets 2 and 3: supplier, title and every line ----

QStringList line_faults_strict(int set, const Json& e, const Json& g) {
    // An empty result means the lines match, which judge_strict relies on when pairing. The name
    // must equal the main one or an alternative character for character; article and brand are
    // checked only if the expected line has those keys.
    QStringList bad;
    QStringList names = {text_of(e.value(QStringLiteral("name")))};
    names += strings(e.value(QStringLiteral("alt_names")));
    if (!names.contains(text_of(g.value(QStringLiteral("name")))))
        bad << QStringLiteral("name %1 (want %2)").arg(shown(g.value(QStringLiteral("name"))), shown(e.value(QStringLiteral("name"))));
    for (const char* k : {"qty", "price_net", "price_gross"})
        if (!same_dec(dec(g.value(QString::fromUtf8(k))), dec(e.value(QString::fromUtf8(k)))))
            bad << QStringLiteral("%1 %2 (want %3)").arg(QString::fromUtf8(k), shown(g.value(QString::fromUtf8(k))), shown(e.value(QString::fromUtf8(k))));
    if (!(g.value(QStringLiteral("unit")) == e.value(QStringLiteral("unit"))))
        bad << QStringLiteral("unit %1 (want %2)").arg(shown(g.value(QStringLiteral("unit"))), shown(e.value(QStringLiteral("unit"))));
    if (const Json* a = e.find(QStringLiteral("article"))) {
        const QString want = text_of(*a), have = text_of(g.value(QStringLiteral("article")));
        // Set 3 forgives spacing, case and punctuation in a part number; set 2 wants the exact
        // text.
        const bool same = set == 3 ? art_key_upper(want) == art_key_upper(have) : want == have;
        if (!same) bad << QStringLiteral("article %1 (want %2)").arg(shown(g.value(QStringLiteral("article"))), shown(*a));
    }
    if (const Json* b = e.find(QStringLiteral("brand")))
        if (!(g.value(QStringLiteral("brand")) == *b))
            bad << QStringLiteral("brand %1 (want %2)").arg(shown(g.value(QStringLiteral("brand"))), shown(*b));
    return bad;
}

// Supplier and title must be equal as JSON, so null and an empty string differ here.
RefJudgement judge_strict(int set, const Json& exp, const Json& got) {
    RefJudgement j;
    if (const Json* error = got.find(QStringLiteral("error"))) {
        j.faults << QStringLiteral("refused: ") + text_of(*error);
        j.verdict = RefVerdict::Refused;
        return j;
    }
    for (const char* k : {"supplier", "doc_title"})
        if (!(got.value(QString::fromUtf8(k)) == exp.value(QString::fromUtf8(k))))
            j.faults << QStringLiteral("%1: got %2, want %3").arg(QString::fromUtf8(k), shown(got.value(QString::fromUtf8(k))), shown(exp.value(QString::fromUtf8(k))));
    const std::vector<Json>& el = exp.value(QStringLiteral("lines")).items();
    const std::vector<Json>& gl = got.value(QStringLiteral("lines")).items();
    if (el.size() != gl.size()) j.faults << QStringLiteral("lines: got %1, want %2").arg(gl.size()).arg(el.size());
    // pair by the first line that matches, else by the same place
    std::set<std::size_t> used;
    // Swapped lines are no fault: with A, B expected and B, A read, A takes the second line and B
    // the first. With A, X, C expected and A, C read, X finds no match and takes C's line by
    // place, so X is reported with its differences and C as missing.
    for (std::size_t i = 0; i < el.size(); ++i) {
        std::optional<std::size_t> cand;
        for (std::size_t k = 0; k < gl.size() && !cand; ++k)
            if (!used.count(k) && line_faults_strict(set, el[i], gl[k]).isEmpty()) cand = k;
        if (!cand && i < gl.size() && !used.count(i)) cand = i;
        const QString name = shown(el[i].value(QStringLiteral("name")));
        if (!cand) {
            j.faults << QStringLiteral("line %1 %2: MISSING").arg(i + 1).arg(name);
            continue;
        }
        // A read line may serve one expected line only, so a line expected twice must also be read
        // twice.
        used.insert(*cand);
        const QStringList bad = line_faults_strict(set, el[i], gl[*cand]);
        if (!bad.isEmpty()) j.faults << QStringLiteral("line %1 %2: %3").arg(i + 1).arg(name, bad.join(QStringLiteral("; ")));
    }
    for (std::size_t k = 0; k < gl.size(); ++k)
        if (!used.count(k)) j.faults << QStringLiteral("extra line %1").arg(shown(gl[k].value(QStringLiteral("name"))));
    j.verdict = j.faults.isEmpty() ? RefVerdict::Exact : RefVerdict::Inexact;
    return j;
}

// ---- sets 4–6: each fault with what shows it before posting ----

struct Fault {
    // The field name decides which evidence may cover the fault in judge_shown; the text is only
    // for the report.
    QString field;
    QString text;
};

std::vector<Fault> line_faults_shown(const Json& e, const Json& g) {
    std::vector<Fault> bad;
    QStringList names;
    // Names are compared after runs of white space are squeezed to one space, so a different line
    // wrap is no fault; letter case still counts.
    for (const QString& n : QStringList{text_of(e.value(QStringLiteral("name")))} + strings(e.value(QStringLiteral("alt_names"))))
        names << squeeze(n);
    if (!names.contains(squeeze(text_of(g.value(QStringLiteral("name"))))))
        bad.push_back({"name", QStringLiteral("name %1 (want %2)").arg(shown(g.value(QStringLiteral("name"))), shown(e.value(QStringLiteral("name"))))});
    // the main reading and its fair alternatives: the one closest to what was read counts
    std::vector<const Json*> readings = {&e};
    // Quantity, unit and both prices are judged together against one reading, so a quantity from
    // one alternative can't be combined with a price from another.
    for (const Json& r : e.value(QStringLiteral("alt_readings")).items()) readings.push_back(&r);
    std::optional<std::vector<Fault>> best;
    for (const Json* r : readings) {
        std::vector<Fault> f;
        if (!same_dec(dec(g.value(QStringLiteral("qty"))), dec(r->value(QStringLiteral("qty")))))
            f.push_back({"qty", QStringLiteral("qty %1 (want %2)").arg(shown(g.value(QStringLiteral("qty"))), shown(r->value(QStringLiteral("qty"))))});
        if (!(g.value(QStringLiteral("unit")) == r->value(QStringLiteral("unit"))))
            f.push_back({"unit", QStringLiteral("unit %1 (want %2)").arg(shown(g.value(QStringLiteral("unit"))), shown(r->value(QStringLiteral("unit"))))});
        for (const char* k : {"price_net", "price_gross"})
            if (!same_dec(dec(g.value(QString::fromUtf8(k))), dec(r->value(QString::fromUtf8(k)))))
                f.push_back({QString::fromUtf8(k),
                             QStringLiteral("%1 %2 (want %3)").arg(QString::fromUtf8(k), shown(g.value(QString::fromUtf8(k))), shown(r->value(QString::fromUtf8(k))))});
        // Only a strictly smaller count replaces the best, so a tie keeps the earlier reading, the
        // main one first. That one is always in the list, which is why best can be dereferenced
        // after the loop.
        if (!best || f.size() < best->size()) best = f;
    }
    bad.insert(bad.end(), best->begin(), best->end());
    if (const Json* a = e.find(QStringLiteral("article")))
        if (art_key(text_of(g.value(QStringLiteral("article")))) != art_key(text_of(*a)))
            bad.push_back({"article", QStringLiteral("article %1 (want %2)").arg(shown(g.value(QStringLiteral("article"))), shown(*a))});
    if (const Json* b = e.find(QStringLiteral("brand")))
        if (squeeze(text_of(g.value(QStringLiteral("brand")))).toLower() != squeeze(text_of(*b)).toLower())
            bad.push_back({"brand", QStringLiteral("brand %1 (want %2)").arg(shown(g.value(QStringLiteral("brand"))), shown(*b))});
    return bad;
}

// A set, so a word repeated in a name counts once and word order has no effect.
std::set<QString> word_set(const QString& s) {
    std::set<QString> out;
    for (const QString& w : malvek::split_ws(squeeze(s).toLower())) out.insert(w);
    return out;
}

// The score is the share of the expected name's words found in the read name or raw name, plus 1
// for an equal non-empty article and 0.2 for an equal quantity. Two of four words and the same
// quantity give 0.5 + 0.2 = 0.7.
double similarity(const Json& e, const Json& g) {
    const std::set<QString> a = word_set(text_of(e.value(QStringLiteral("name"))));
    std::set<QString> b = word_set(text_of(g.value(QStringLiteral("name"))));
    const std::set<QString> raw = word_set(text_of(g.value(QStringLiteral("raw_name"))));
    b.insert(raw.begin(), raw.end());
    std::size_t common = 0;
    for (const QString& w : a) common += b.count(w);
    // The lower bound of 1 avoids dividing by zero when the expected name is empty.
    double s = double(common) / double(std::max<std::size_t>(a.size(), 1));
    const QString ea = art_key(text_of(e.value(QStringLiteral("article"))));
    if (!ea.isEmpty() && ea == art_key(text_of(g.value(QStringLiteral("article"))))) s += 1;
    if (same_dec(dec(g.value(QStringLiteral("qty"))), dec(e.value(QStringLiteral("qty"))))) s += 0.2;
    return s;
}

// Exact matches first (in any order), then the most similar line.
std::vector<std::optional<std::size_t>> pair_lines(const std::vector<Json>& el, const std::vector<Json>& gl, std::vector<std::size_t>& extra) {
    // Exact matches are settled for the whole list before likeness is tried; otherwise a merely
    // similar line could take one that a later expected line matches fully.
    std::vector<std::optional<std::size_t>> match(el.size());
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < el.size(); ++i)
        for (std::size_t k = 0; k < gl.size() && !match[i]; ++k)
            if (!used.count(k) && line_faults_shown(el[i], gl[k]).empty()) {
                match[i] = k;
                used.insert(k);
            }
    for (std::size_t i = 0; i < el.size(); ++i) {
        if (match[i]) continue;
        // A score must exceed this to pair at all. One shared word of three gives about 0.333 and
        // falls short; with an equal quantity it is about 0.533 and passes. On equal scores the
        // earlier read line stays.
        double best_s = 0.34;
        for (std::size_t k = 0; k < gl.size(); ++k) {
            if (used.count(k)) continue;
            const double s = similarity(el[i], gl[k]);
            if (s > best_s) {
                match[i] = k;
                best_s = s;
            }
        }
        // Marked only once the search is over, since match[i] may move to a better line along the
        // way. Earlier expected lines choose first.
        if (match[i]) used.insert(*match[i]);
    }
    for (std::size_t k = 0; k < gl.size(); ++k)
        if (!used.count(k)) extra.push_back(k);
    return match;
}

// Falls back to the other price if the wanted one is absent, and to zero if both are, so a line
// without prices adds nothing to the sum.
Decimal line_price(const Json& g, bool with_vat) {
    const auto n = dec(g.value(QStringLiteral("price_net"))), gr = dec(g.value(QStringLiteral("price_gross")));
    const auto first = with_vat ? gr : n, second = with_vat ? n : gr;
    return money(first ? *first : second ? *second : Decimal(0));
}

// The review's check of the lines' sum against the document's total, starting with or without
// VAT: no value when the document states no total, else whether they disagree.
struct SumsCheck {
    // with_vat is the basis really used, which differs from the one asked for when only the other
    // total is stated.
    std::optional<bool> disagree;
    bool with_vat = false;
};

SumsCheck sums_check(const Json& got, bool with_vat) {
    auto total_of = [&](bool vat) { return dec(got.value(vat ? QStringLiteral("total_gross") : QStringLiteral("total_net"))); };
    std::optional<Decimal> total = total_of(with_vat);
    if (!total) {
        with_vat = !with_vat;
        total = total_of(with_vat);
    }
    if (!total) return {std::nullopt, with_vat};
    Decimal lines(0), slack(0);
    for (const Json& g : got.value(QStringLiteral("lines")).items()) {
        const Decimal q = dec(g.value(QStringLiteral("qty"))).value_or(Decimal(0));
        lines += money(q * line_price(g, with_vat));
        // Rounding a unit price can shift a line by half a kopeck per unit, and the line's own
        // rounding gets one kopeck more. For quantity 10 at 3.33 the line is 33.30 and the slack
        // 0.01 + 0.05 = 0.06, so a total of 33.36 agrees and 33.37 does not. The absolute quantity
        // keeps a negative line from shrinking the slack.
        slack += KOPECK + q.copy_abs() * HALF_KOPECK;
    }
    return {(lines - *total).copy_abs() > slack, with_vat};
}

RefJudgement judge_shown(const Json& exp, const Json& got) {
    RefJudgement j;
    if (const Json* error = got.find(QStringLiteral("error"))) {
        // Where the expected reading accepts a refusal, refusing counts as exact and leaves no
        // fault.
        const bool accepted = exp.value(QStringLiteral("accept_refusal")).truth();
        if (!accepted) j.faults << QStringLiteral("refused: ") + text_of(*error);
        j.verdict = accepted ? RefVerdict::Exact : RefVerdict::Refused;
        return j;
    }
    const QStringList warnings = strings(got.value(QStringLiteral("warnings")));
    const bool no_qty_warned = std::any_of(warnings.begin(), warnings.end(), [](const QString& w) { return w.contains(QStringLiteral("без количества")); });
    const bool default_vat = got.value(QStringLiteral("has_gross")).truth();
    const SumsCheck first = sums_check(got, default_vat);
    std::optional<SumsCheck> other;
    // The check on the other basis exists only if the reading has both kinds of price.
    if (got.value(QStringLiteral("has_net")).truth() && got.value(QStringLiteral("has_gross")).truth()) other = sums_check(got, !default_vat);
    const QStringList unexplained = strings(got.value(QStringLiteral("unexplained")));
    const QString sums_note = QStringLiteral("sums check (%1 VAT)").arg(first.with_vat ? "with" : "without");

    // Returns the evidence that would reveal a fault in this field, or an empty string. An
    // unexplained entry covers counts and prices alike. Otherwise the first check covers counts
    // and prices of its own basis, and a price of the other basis needs the second check. If only
    // the gross total is stated, that second check falls back to gross too, so a wrong net price
    // has no cover.
    auto sums_cover = [&](const QString& field) -> QString {
        const bool is_price = field == u"price_gross" || field == u"price_net";
        const bool kind = field == u"price_gross";
        const bool counts = field == u"qty" || field == u"missing" || field == u"extra";
        if (!unexplained.isEmpty() && (counts || is_price)) return QStringLiteral("unexplained «") + unexplained.first().left(50) + u'»';
        if (counts || (is_price && kind == first.with_vat)) return first.disagree.value_or(false) ? sums_note : QString();
        if (is_price && other && other->disagree.value_or(false) && other->with_vat == kind)
            return QStringLiteral("sums check after switching to %1 VAT").arg(kind ? "with" : "without");
        return QString();
    };
    // One uncovered fault makes the whole document silent, and no later fault lifts that.
    auto add = [&](const QString& text, const QString& cover) {
        j.faults << (cover.isEmpty() ? QStringLiteral("SILENT: ") + text : QStringLiteral("shown: ") + text + QStringLiteral("  [") + cover + u']');
        if (cover.isEmpty()) j.verdict = RefVerdict::Silent;
    };

    // A wrong supplier or title is covered only by a warning that contains the matching Russian
    // word, in any letter case; doubts and sums play no part.
    for (const auto& [key, alts_key, what] : {std::tuple{"supplier", "alt_suppliers", "Поставщик"}, std::tuple{"doc_title", "alt_doc_titles", "Номер документа"}}) {
        QStringList alts = {squeeze(text_of(exp.value(QString::fromUtf8(key))))};
        for (const QString& a : strings(exp.value(QString::fromUtf8(alts_key)))) alts << squeeze(a);
        if (alts.contains(squeeze(text_of(got.value(QString::fromUtf8(key)))))) continue;
        QString cover;
        for (const QString& w : warnings)
            if (cover.isEmpty() && w.toLower().contains(QString::fromUtf8(what).toLower())) cover = QStringLiteral("warning «") + w.left(40) + QStringLiteral("…»");
        add(QStringLiteral("%1: got %2, want %3").arg(QString::fromUtf8(key), shown(got.value(QString::fromUtf8(key))), shown(exp.value(QString::fromUtf8(key)))), cover);
    }
    const std::vector<Json>& el = exp.value(QStringLiteral("lines")).items();
    const std::vector<Json>& gl = got.value(QStringLiteral("lines")).items();
    std::vector<std::size_t> extra;
    const auto match = pair_lines(el, gl, extra);
    auto doubt_of = [](const Json& g) {
        const QStringList d = strings(g.value(QStringLiteral("doubts")));
        return d.isEmpty() ? QString() : QStringLiteral("doubt «") + d.first().left(50) + u'»';
    };
    // A missing quantity is not zero here, so the warning about lines without a quantity covers
    // only a quantity read as 0.
    auto zero_qty = [](const Json& g) { return same_dec(dec(g.value(QStringLiteral("qty"))), Decimal(0)); };
    for (std::size_t i = 0; i < el.size(); ++i) {
        const QString name = QStringLiteral("line %1 %2").arg(i + 1).arg(shown(el[i].value(QStringLiteral("name"))));
        if (!match[i]) {
            add(name + QStringLiteral(": MISSING"), sums_cover(QStringLiteral("missing")));
            continue;
        }
        const Json& g = gl[*match[i]];
        // a goods line that starts unticked is not received unless the user ticks it
        for (const QString& d : strings(g.value(QStringLiteral("doubts"))))
            if (d.contains(QStringLiteral("не отмечена"))) {
                // Recorded even if the line's fields match, so such a document can't be exact. It
                // always has its doubt as cover, and one such doubt per line is enough.
                add(name + QStringLiteral(": starts unticked"), QStringLiteral("doubt «") + d.left(50) + u'»');
                break;
            }
        for (const Fault& f : line_faults_shown(el[i], g)) {
            // A doubt on the line covers whichever field is wrong. Without one, only quantity and
            // prices can still be covered, so a wrong name, unit, article or brand is silent.
            QString cover = doubt_of(g);
            if (cover.isEmpty() && f.field == u"qty" && zero_qty(g) && no_qty_warned)
                cover = QStringLiteral("warning «Строк без количества»");
            else if (cover.isEmpty() && (f.field == u"qty" || f.field == u"price_net" || f.field == u"price_gross"))
                cover = sums_cover(f.field);
            add(name + QStringLiteral(": ") + f.text, cover);
        }
    }
    // Lines nobody expected are weighed in the same order: their own doubt, the zero-quantity
    // warning, then the sums.
    for (std::size_t k : extra) {
        const Json& g = gl[k];
        QString cover = doubt_of(g);
        if (cover.isEmpty()) cover = zero_qty(g) && no_qty_warned ? QStringLiteral("warning «Строк без количества»") : sums_cover(QStringLiteral("extra"));
        add(QStringLiteral("extra line %1 qty %2").arg(shown(g.value(QStringLiteral("name"))), shown(g.value(QStringLiteral("qty")))), cover);
    }
    // Reached with faults but no silent one, each had cover; without faults the verdict stays as
    // RefJudgement sets it.
    if (!j.faults.isEmpty() && j.verdict != RefVerdict::Silent) j.verdict = RefVerdict::Shown;
    return j;
}

}  // namespace

// The switch has no default, so compilers can warn when a new verdict lacks a name; the final
// return serves values outside the enum.
const char* ref_verdict_name(RefVerdict v) {
    switch (v) {
    case RefVerdict::Exact: return "exact";
    case RefVerdict::Inexact: return "inexact";
    case RefVerdict::Shown: return "shown";
    case RefVerdict::Silent: return "silent";
    case RefVerdict::Refused: return "refused";
    }
    return "?";
}

// Sets from 4 upward, 7 included, go to the judge that looks for cover.
RefJudgement judge_reference(int set, const Json& expected, const Json& got) {
    if (set == 1) return judge_set1(expected, got);
    if (set <= 3) return judge_strict(set, expected, got);
    return judge_shown(expected, got);
}

// Kept in lower case because file suffixes are lowered before the lookup.
const QStringList DOC_SUFFIXES = {"pdf", "xlsx", "xlsm", "xls", "docx"};

// Set 1 keeps its files in docs/ with an expected reading per file name; the others keep them
// beside expected/, an expected reading per stem.
std::vector<RefDoc> reference_documents(const QString& root) {
    // A set folder that doesn't exist lists no files, so it adds nothing and raises no error.
    std::vector<RefDoc> out;
    for (int set = 1; set <= 7; ++set) {
        const QDir dir(root + QStringLiteral("/set-%1").arg(set));
        if (set == 1) {
            for (const QString& f : QDir(dir.filePath(QStringLiteral("docs"))).entryList(QDir::Files, QDir::Name))
                out.push_back({set, QStringLiteral("set-1/") + f, dir.filePath(QStringLiteral("docs/") + f),
                               dir.filePath(QStringLiteral("expected/") + f + QStringLiteral(".json"))});
            continue;
        }
        for (const QString& e : QDir(dir.filePath(QStringLiteral("expected"))).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            // Cuts the five characters of ".json".
            const QString stem = e.chopped(5);
            // The first file by name with a known suffix wins: given a.pdf and a.xlsx, a.json is
            // paired with a.pdf. An expected reading without a document is left out.
            for (const QString& f : dir.entryList({stem + QStringLiteral(".*")}, QDir::Files, QDir::Name))
                if (DOC_SUFFIXES.contains(QFileInfo(f).suffix().toLower())) {
                    out.push_back({set, QStringLiteral("set-%1/").arg(set) + stem, dir.filePath(f), dir.filePath(QStringLiteral("expected/") + e)});
                    break;
                }
        }
    }
    return out;
}

RefJudgement judge_document(const RefDoc& doc) {
    QFile f(doc.expected);
    // A document without a readable expected file is reported as inexact, not skipped, so a gap in
    // the reference set shows up.
    if (!f.open(QIODevice::ReadOnly)) return {RefVerdict::Inexact, {QStringLiteral("no expected reading: ") + doc.expected}};
    const Json expected = malvek::json_loads(QString::fromUtf8(f.readAll()));
    Json got;
    try {
        got = parsed_doc_json(malvek::parse_document(doc.path));
    } catch (const malvek::ImportRefusal& e) {
        // Given the same shape as an expected refusal, so the judges handle both outcomes as JSON.
        // Only ImportRefusal is turned into a result; other exceptions reach the caller.
        got = Json::object({{"error", e.text()}});
    }
    return judge_reference(doc.set, expected, got);
}
