#pragma once

#include "app/base/decimal.h"
#include "app/base/json.h"
#include "app/base/money.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace malvek {

// A JSON value as an exact decimal: a string or number through its text (a fraction through
// its shortest text), anything else 0.
Decimal as_decimal(const Json& value);

// A labour line: its price is hours times the rate unless typed by hand.
struct WorkLine {
    QString name;
    QString comment;
    Decimal hours = Decimal(0);
    Decimal qty = Decimal(1);
    Decimal price = Decimal(0);
    bool price_manual = false;
    QString master;

    // price = money(hours * rate), unless the price was typed by hand.
    template <class T>
    void recalc_price(const T& rate) { recalc_price_at(as_decimal(rate)); }
    void recalc_price_at(const Decimal& rate);
    Decimal total() const;  // money(qty * price)

    Json to_dict() const;
    static WorkLine from_dict(const Json& d);

    friend bool operator==(const WorkLine&, const WorkLine&) = default;
};

// A line of parts and materials; item_id names the stock card it comes from (0 is a real id).
struct PartLine {
    QString name;
    QString article;
    Decimal qty = Decimal(1);
    Decimal price = Decimal(0);
    std::optional<long long> item_id;
    // An id stored as text ("5") is kept as that text and names no card, so the needs, the
    // write-off and the reserves all leave the line out; a null text is no such id.
    QString item_id_text;
    QString unit = QStringLiteral("шт");

    Decimal total() const;  // money(qty * price)
    // The quantity as printed: "2", "4,5 л"; no unit shown for "шт" or an empty unit.
    QString qty_text() const;

    Json to_dict() const;
    static PartLine from_dict(const Json& d);

    friend bool operator==(const PartLine&, const PartLine&) = default;
};

// Stock item id -> needed quantity, in order of first appearance.
using StockNeeds = std::vector<std::pair<long long, Decimal>>;

// A work order.
struct Order {
    long long number = 1;
    QString date;
    QString client;
    QString phone;
    QString car;
    QString plate_vin;
    QString mileage;
    QString reason;
    std::vector<WorkLine> works;
    std::vector<PartLine> parts;
    Decimal hour_rate = Decimal(0);
    Decimal discount = Decimal(0);
    bool discount_percent = false;
    QString warranty;
    QString recommendations;
    QString next_visit;
    QString master;
    QString status = QStringLiteral("open");
    QString closed;
    std::optional<long long> db_id;  // never part of the stored form

    bool is_closed() const { return status == QLatin1String("closed"); }
    // Nothing entered: no client, phone, car, plate, reason and no lines.
    bool is_empty() const;

    Decimal works_total() const;
    Decimal parts_total() const;
    Decimal subtotal() const;
    // Percentage mode: money(subtotal * p / 100) with p clamped to 0..100. Amount mode:
    // money(discount) capped above at the subtotal, no floor.
    Decimal discount_amount() const;
    // The same for a subtotal already summed.
    Decimal discount_on(const Decimal& subtotal) const;
    Decimal total() const;
    Decimal total_hours() const;  // sum of hours * qty, not rounded
    // Quantities per stock item over the named part lines that carry an item id.
    StockNeeds stock_needs() const;

    // hour_rate = as_decimal(rate), then every line without a hand-typed price is repriced.
    template <class T>
    void apply_rate(const T& rate) { apply_rate_at(as_decimal(rate)); }
    void apply_rate_at(const Decimal& rate);

    // The stored key-value form: every field but db_id, in declaration order, decimals as text.
    Json to_dict() const;
    QString to_json() const { return json_dumps(to_dict()); }
    // Reads the stored form; missing keys take their defaults. Throws JsonError when d is not
    // an object, works/parts is not a list of objects, or number is not an integer.
    static Order from_dict(const Json& d, std::optional<long long> db_id = std::nullopt);
    static Order from_json(const QString& text, std::optional<long long> db_id = std::nullopt) {
        return from_dict(json_loads(text), db_id);
    }

    friend bool operator==(const Order&, const Order&) = default;
};

// A stock item card; its balance lives in the movement journal, never here.
struct Item {
    std::optional<long long> id;
    QString kind = QStringLiteral("part");
    QString name;
    QString article;
    QString brand;
    QString unit = QStringLiteral("шт");
    Decimal purchase_price = Decimal(0);
    Decimal sale_price = Decimal(0);
    Decimal min_qty = Decimal(0);
    QString note;
    bool archived = false;

    // "article / brand", or whichever of the two is filled (trimmed).
    QString article_brand() const;
    // "Расходник" for "consumable", else "Запчасть".
    QString kind_title() const;

    friend bool operator==(const Item&, const Item&) = default;
};

// Kinds in offer order: kind -> title.
inline const std::vector<std::pair<QString, QString>> KINDS = {
    {QStringLiteral("part"), QStringLiteral("Запчасть")},
    {QStringLiteral("consumable"), QStringLiteral("Расходник")},
};
// Units offered for a card, in order.
inline const QStringList UNITS = {QStringLiteral("шт"), QStringLiteral("л"),     QStringLiteral("кг"),
                                  QStringLiteral("м"),  QStringLiteral("компл"), QStringLiteral("уп"),
                                  QStringLiteral("пара")};

}  // namespace malvek
