#pragma once

// The stock ledger's own vocabulary: movement types, the journal's quantity and time forms,
// the batch identifier, the article key of imported documents, and the row records the store
// hands out (or takes in) for stock.

#include "app/base/decimal.h"
#include "app/model/models.h"

#include <QString>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace malvek {

namespace stock_detail {
class StockCaches;
}

// Movement type -> Russian title, in the order the pages offer them.
extern const std::vector<std::pair<QString, QString>> MOVEMENT_TITLES;
// The title of a type; the type itself when it has none.
QString movement_title(const QString& type);

// Local time as the journal stamps it: "2024-03-05 09:07" (seconds dropped).
QString _now();

// No workshop holds a billion of anything: every quantity that enters the journal is below
// this in size. A million rows of it still sum far inside 64 bits.
inline constexpr long long MAX_QTY = 1000000000;

// A quantity in whole thousandths, ties away from zero (0.0005 -> 1, -0.0005 -> -1).
// Refuses (UserError, a plain message) a quantity that is not a finite number or is not below
// MAX_QTY in size, so a typed or imported value can never corrupt the journal.
long long _milli(const Decimal& qty);
// The quantity is a whole number of the journal's thousandths.
bool whole_thousandths(const Decimal& qty);
// Why a quantity typed for the journal cannot go in as it is shown (empty when it can): one that
// _milli refuses, or one finer than its thousandths, which it would round (4,5005 into 4,501).
// `typed` is the text the refusal names.
QString journal_qty_refusal(const Decimal& qty, const QString& typed);
// The same without the workshop's bound, only for what the journal can hold at all: a
// stocktaking's correction, whose counted quantity is what is bounded.
long long _milli_unbounded(const Decimal& qty);

// Thousandths back to a quantity, with as few decimals as needed: 1500 -> 1.5, 2000 -> 2.
Decimal qty_of_milli(long long milli);
// The same for a sum of rows, which a journal written before the bound may carry past 64 bits.
Decimal qty_of_milli(const Decimal::Coef& milli, bool negative);

// A fresh document identifier: a random version-4 UUID as 32 lower-case hex digits.
QString _batch_id();

// The store's comparison form of articles, brands and names: lower-cased, Cyrillic look-alike
// letters turned Latin, separators (white space, - _ . / \ · ,) removed.
QString _anorm(const QString& s);
inline QString _anorm(const std::optional<QString>& s) { return s ? _anorm(*s) : QString(); }

// Item id -> quantity (balances, reserves); a missing entry reads as 0.
using StockMap = std::unordered_map<long long, Decimal>;

// Item ids to quantities, in the order their items first appeared.
using QtyByItem = StockNeeds;

// One row of the warehouse table.
// A card's id, name and whether it is archived: what the stock table orders its rows by.
struct ItemName {
    long long id = 0;
    QString name;
    bool archived = false;
};

struct WarehouseRow {
    Item item;
    Decimal stock;
    Decimal reserve;
    Decimal free;
    bool low = false;
};

// What the stock lacks for one item of an order.
struct Shortage {
    std::optional<Item> item;  // no value when the card is gone
    Decimal need;
    Decimal have;
    Decimal lack;
};

// An open order holding an item (the item card's reserve list).
struct ReserveDetail {
    long long order_id = 0;
    long long number = 0;
    QString who;  // plate part, else client, else empty
    Decimal qty;
};

// An open order with stock lines (the reserve report).
struct ReserveReportRow {
    long long order_id = 0;
    long long number = 0;
    QString date;
    QString plate;
    QString client;
    QString car;
    QtyByItem lines;
};

// One journal row as the item's history shows it.
struct Movement {
    long long id = 0;
    QString date;
    QString type;
    Decimal qty;
    Decimal price;
    std::optional<long long> order_id;
    std::optional<long long> order_number;
    QString doc;
    QString comment;
    QString batch;
};

// One line of a movement's document.
struct MovementLine {
    std::optional<Item> item;  // no value when the card is gone
    Decimal qty;
    Decimal price;
    Decimal sum;
};

// The whole document a journal row belongs to.
struct MovementDocument {
    QString type;
    QString date;
    QString doc;
    QString comment;
    std::optional<long long> order_id;
    std::vector<MovementLine> lines;
    Decimal total;
};

// One line of a receipt: an existing card, the quantity received and the unit price paid.
struct ReceiptLine {
    long long item_id = 0;
    Decimal qty;
    Decimal price;
};

// One line of an imported document to match against the stock: its articles, name and brand.
struct MatchQuery {
    QString article;
    std::vector<QString> alts;
    QString name;
    QString brand;
};

// The card found for a document line, and whether its name alone found it (no article of the
// line's, nor one remembered for the card, named it).
struct ItemMatch {
    Item item;
    bool by_name = false;
};

// One line of an imported document to post. A value that the posting requires and that is
// missing (no value) stops the whole posting.
struct PostingRow {
    std::optional<long long> item_id;  // no value: a new card
    std::optional<QString> kind;       // new card only; no value or empty: "part"
    std::optional<QString> name;       // new card only; required then
    std::optional<QString> article;    // new card only; required then
    QString brand;                     // new card only
    std::optional<QString> unit;       // new card only; no value or empty: "шт"
    std::optional<Decimal> qty;        // required
    std::optional<Decimal> price;      // required
    std::vector<QString> aliases;      // supplier articles to remember for the card
};

struct PostingResult {
    int new_items = 0;
    int lines = 0;
};

// An order's stock lines per item: quantity and average sale price.
struct OrderLinesEntry {
    long long item_id = 0;
    Decimal qty;
    Decimal price;
};
std::vector<OrderLinesEntry> _order_lines_by_item(const Order& order);

// What closing an order writes off, gathered before its transaction begins.
struct WriteOffPlan {
    struct Row {
        long long item_id = 0;
        long long qty_milli = 0;  // negative for a positive quantity
        QString price;
        QString cost;
    };
    QString date;
    std::vector<Row> rows;
};

}  // namespace malvek
