// Goods written as blocks of lines, with no table: the item cards of a web shop's page printed from
// the browser, the items of a fiscal receipt. An item is known by its figures: a line of its
// quantity times its price («2 шт × 845.00 ₽», «1 шт. x 2 450,00 =2 450,00») whose sum, on that line
// or alone on one of the next, the quantity times the price gives.

#include <algorithm>

#include "app/base/money.h"
#include "app/importer/recognise/parse_internals.h"
#include "app/importer/recognise/vocabulary.h"

namespace malvek {

namespace {

#define AMOUNT "\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+(?:[.,]\\d{1,2})?|\\d+(?:[.,]\\d{1,2})?"
#define ROUBLES "(?:\\s*(?:₽|руб\\.?|р\\.))?"

// The quantity, its unit, «×» and the price, the sum after «=»; the name, when the line holds it,
// a word space before the quantity.
const QRegularExpression TIMES_PRICE = rx_whole(
    QStringLiteral("\\s*(?:(.*\\S)\\s+)?(\\d+(?:[.,]\\d+)?)\\s*(?:(") + UNIT_OF_MEASURE +
        QStringLiteral(")\\.?)?\\s*[x×хX*]\\s*(" AMOUNT ")" ROUBLES "\\s*(?:=\\s*(" AMOUNT ")" ROUBLES ")?\\s*"),
    true);
// A sum ending its line, alone or after the card's other words, as a card prints it under its price.
const QRegularExpression LAST_AMOUNT = rx_whole(QStringLiteral("(?:(.*?\\S)\\s+)?" "?(" AMOUNT ")" ROUBLES "\\s*"), true);
// A receipt's item begins with its number: «1. Масло моторное …».
const QRegularExpression NUMBERED = rx(QStringLiteral("^\\s*(\\d{1,3})[.)]\\s+(\\S.*)$"));
// The VAT of an item below it: «НДС 22% =441,80».
const QRegularExpression ITEM_VAT = rx_whole(QStringLiteral("\\s*ндс\\s*(\\d{1,2})\\s*%\\s*=?\\s*(" AMOUNT ")" ROUBLES "\\s*"), true);
// A card's article line: «MANN-FILTER · Артикул: W 712/95», the brand before the label.
const QRegularExpression ARTICLE_LINE =
    rx_whole(QStringLiteral("\\s*(?:(.*?\\S)\\s*[·•|,]\\s*)?(?:артикул|арт\\.)\\s*:?\\s*(\\S.*?)\\s*"), true);

#undef AMOUNT
#undef ROUBLES

// The lines looked through below an item's line for its sum, its VAT and its article.
constexpr int LINES_BELOW = 4;
// A brand is a short name.
constexpr qsizetype BRAND_WORDS = 3;

struct Item {
    QString name, article, brand, qty, unit, price, sum;
    std::optional<Decimal> vat_rate{};
    bool vat_included = false;  // the VAT below it is the rate's share of its sum
};

bool same_money(const Decimal& a, const Decimal& b) { return money(a) == money(b); }

// What the lines below an item's line, up to the next item's, tell of it: its sum alone on a line,
// its VAT, its brand and article.
void read_below(const QStringList& lines, qsizetype from, qsizetype to, const Decimal& expected, Item& item) {
    for (qsizetype k = from; k < to && k < from + LINES_BELOW; ++k) {
        QString line = lines[k];
        if (item.sum.isEmpty())
            if (const auto m = LAST_AMOUNT.match(line); m.hasMatch())
                if (const auto v = read_number(m.captured(2)); v && same_money(*v, expected)) {
                    item.sum = m.captured(2);
                    line = m.captured(1);
                }
        if (const auto m = ITEM_VAT.match(line); m.hasMatch() && !item.vat_rate) {
            const auto rate = read_number(m.captured(1)), vat = read_number(m.captured(2));
            if (rate && vat && as_known_rate(*rate)) {
                item.vat_rate = rate;
                item.vat_included = same_money(expected * *rate / (Decimal(100) + *rate), *vat);
            }
            continue;
        }
        if (const auto m = ARTICLE_LINE.match(line); m.hasMatch() && item.article.isEmpty()) {
            item.article = m.captured(2);
            const QString brand = m.captured(1);
            if (brand.split(u' ', Qt::SkipEmptyParts).size() <= BRAND_WORDS) item.brand = brand;
        }
    }
}

// The name of an item whose line holds none: its numbered line and those under it, after the line
// of the item before (`after`).
QString name_above(const QStringList& lines, qsizetype at, qsizetype after, int* number) {
    for (qsizetype k = at - 1; k > after; --k) {
        const auto m = NUMBERED.match(lines[k]);
        if (!m.hasMatch()) continue;
        QStringList parts{m.captured(2).trimmed()};
        for (qsizetype j = k + 1; j < at; ++j) parts << lines[j].trimmed();
        *number = m.captured(1).toInt();
        return parts.join(u' ');
    }
    return {};
}

Row row_of(const Item& it, bool vat_included) {
    Row row{it.name, it.article, it.brand, it.qty, it.unit.isEmpty() ? QStringLiteral("шт") : it.unit, it.price, it.sum};
    if (vat_included) row.push_back(it.vat_rate ? it.vat_rate->to_plain_string() + u'%' : QString());
    return row;
}

}  // namespace

Table item_blocks_table(const QString& text) {
    const QStringList lines = text.split(u'\n');
    std::vector<qsizetype> at;  // the lines of quantity times price
    std::vector<QRegularExpressionMatch> found_at;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (!(lines[k].contains(u'x') || lines[k].contains(u'×') || lines[k].contains(u'х') ||
              lines[k].contains(u'X') || lines[k].contains(u'*')))
            continue;
        if (auto m = TIMES_PRICE.match(lines[k]); m.hasMatch()) {
            at.push_back(k);
            found_at.push_back(std::move(m));
        }
    }
    std::vector<Item> items;
    int last_number = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const QRegularExpressionMatch& m = found_at[i];
        const auto qty = read_number(m.captured(2)), price = read_number(m.captured(4));
        if (!qty || !price || qty->is_zero() || !is_quantity(*qty) || !is_amount(*price)) continue;
        const Decimal expected = *qty * *price;
        Item item{m.captured(1).trimmed(), {}, {}, m.captured(2), m.captured(3), m.captured(4), {}};
        if (!m.captured(5).isEmpty()) {
            const auto sum = read_number(m.captured(5));
            if (!sum || !same_money(*sum, expected)) continue;
            item.sum = m.captured(5);
        }
        const qsizetype next = i + 1 < at.size() ? at[i + 1] : lines.size();
        read_below(lines, at[i] + 1, next, expected, item);
        if (item.sum.isEmpty()) continue;
        if (item.name.isEmpty()) {
            // numbered items count up from one
            int number = 0;
            item.name = name_above(lines, at[i], i > 0 ? at[i - 1] : -1, &number);
            if (item.name.isEmpty() || number != last_number + 1) continue;
            last_number = number;
        }
        items.push_back(std::move(item));
    }
    if (items.empty()) return {};
    // the prices include the VAT where every item's VAT below it is the rate's share of its sum
    const bool vat_included =
        std::all_of(items.begin(), items.end(), [](const Item& it) { return it.vat_rate && it.vat_included; });
    Table out;
    Row header{QStringLiteral("Наименование"), QStringLiteral("Артикул"), QStringLiteral("Производитель"),
               QStringLiteral("Количество"),   QStringLiteral("Ед."),     QStringLiteral("Цена"),
               QStringLiteral("Сумма")};
    if (vat_included) {
        header[5] = QStringLiteral("Цена с НДС");
        header[6] = QStringLiteral("Сумма с НДС");
        header.push_back(QStringLiteral("Ставка НДС"));
    }
    out.push_back(std::move(header));
    for (const Item& it : items) out.push_back(row_of(it, vat_included));
    return out;
}

}  // namespace malvek
