/*
 * Computes an order's sums from its lines and converts orders to and from their stored JSON.
 * Reading starts in Order::from_dict, which hands each line object to its line type; both lean on
 * small helpers that settle missing or odd values and throw JsonError where the structure or the
 * order number cannot be used. Totals are recomputed from the lines on each call, so they follow
 * an edit at once. A work line's price is the exception: it is stored, and a changed rate reaches
 * it only through a repricing call.
 */
#include "app/model/models.h"

#include "app/base/text.h"

#include <algorithm>
#include <cmath>

namespace malvek {

Decimal as_decimal(const Json& value) {
    switch (value.type()) {
    case Json::Type::String: return as_decimal(value.to_string());
    case Json::Type::Int: return as_decimal(value.to_int());
    // Goes through the text so that no digits of a large integer are lost.
    case Json::Type::BigInt: return as_decimal(value.to_string());
    case Json::Type::Double: return as_decimal(value.to_double());
    default: return Decimal(0);  // null, flags, lists and maps have no number text
    }
}

namespace {

// Being noreturn, it lets number_of and lines_of end in a call to it without a return value, and
// in number_of it keeps an unreadable text from running on into the default case.
[[noreturn]] void bad(const QString& what) {
    throw JsonError(QStringLiteral("Неверные данные наряда: %1").arg(what));
}

// A text member: missing or null reads as empty text; a value of another kind as its JSON text.
QString text_of(const Json& d, const QString& key) {
    const Json* v = d.find(key);
    if (!v || v->is_null()) return QString();
    if (v->is_string()) return v->to_string();
    // A number stored where text is expected is kept, not dropped: a mileage of 120000 reads as
    // "120000".
    return json_dumps(*v);
}

// A text member whose falsy values take a default.
QString text_or(const Json& d, const QString& key, const QString& fallback) {
    const Json* v = d.find(key);
    // Unlike in text_of, an empty text takes the default too, so a stored unit of "" comes back as
    // "шт".
    if (!v || !v->truth()) return fallback;
    return v->is_string() ? v->to_string() : json_dumps(*v);
}

Decimal decimal_of(const Json& d, const QString& key, const Decimal& missing) {
    const Json* v = d.find(key);
    // The default stands in only for an absent key. A key that is present goes through as_decimal,
    // so a null qty reads as 0 while a missing one reads as 1.
    return v ? as_decimal(*v) : missing;
}

bool truth_of(const Json& d, const QString& key) {
    const Json* v = d.find(key);
    return v && v->truth();
}

long long number_of(const Json& d) {
    const Json* v = d.find(QStringLiteral("number"));
    // Zero, null and empty text count as no number, and the order gets 1, the same default as in
    // the struct.
    if (!v || !v->truth()) return 1;
    switch (v->type()) {
    case Json::Type::Int: return v->to_int();
    case Json::Type::Bool: return 1;
    case Json::Type::Double: {
        // A fraction is cut toward zero, so 12.9 reads as 12. The range test must come before the
        // cast: 9.2e18 lies just below the 64-bit limit of about 9.22e18, and casting a larger
        // value, an infinity or a NaN is undefined.
        const double x = std::trunc(v->to_double());
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) bad(QStringLiteral("номер ") + json_dumps(*v));
        return static_cast<long long>(x);
    }
    case Json::Type::String:
        if (auto n = int_of_text(v->to_string())) return *n;
        bad(QStringLiteral("номер ") + json_dumps(*v));
    default: bad(QStringLiteral("номер ") + json_dumps(*v));
    }
}

// The line objects of works/parts: missing, an empty text or an empty map give none.
const std::vector<Json>* lines_of(const Json& d, const QString& key) {
    // Static, so the returned pointer stays valid after the call. In the other case the pointer
    // leads into d itself, which must outlive its use.
    static const std::vector<Json> none;
    const Json* v = d.find(key);
    if (!v) return &none;
    if (v->is_array()) {
        // The whole list is checked before it is handed out, so the line readers can look up
        // members without testing the kind again.
        for (const Json& e : v->items())
            if (!e.is_object()) bad(QStringLiteral("строка «%1» не объект").arg(key));
        return &v->items();
    }
    // Everything else that is not a list is refused, a null included: only a missing key or an
    // empty text or map means "no lines".
    if ((v->is_string() || v->is_object()) && !v->truth()) return &none;
    bad(QStringLiteral("«%1» не список").arg(key));
}

// A stock card id as stored. Our own writer stores an integer or null; a whole number written
// as 5.0 is read as that id, a text is kept apart (PartLine::item_id_text), anything else is a
// line not from stock.
std::optional<long long> item_id_of(const Json& d) {
    const Json* v = d.find(QStringLiteral("item_id"));
    if (!v) return std::nullopt;
    switch (v->type()) {
    case Json::Type::Int: return v->to_int();
    case Json::Type::Bool: return v->to_bool() ? 1 : 0;
    case Json::Type::Double: {
        const double x = v->to_double();
        // A fraction is not cut here as it is for the order number: 5.5 cut to 5 would name some
        // other stock card, so it gives no id.
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.2e18) return static_cast<long long>(x);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

Json id_json(const std::optional<long long>& id) {
    // No id is written as null, which item_id_of reads back as no id.
    return id ? Json(*id) : Json();
}

}  // namespace

// ---- lines -----------------------------------------------------------------------------------

void WorkLine::recalc_price_at(const Decimal& rate) {
    if (price_manual) return;
    // The price covers one unit of qty and leaves qty out, since total() multiplies by it later.
    // With 0.5 hours at a rate of 1500 the price is 750, and a qty of 2 makes the line total 1500.
    price = money(hours * rate);
}

Decimal WorkLine::total() const {
    return money(qty * price);
}

Json WorkLine::to_dict() const {
    // Decimals are stored as text so that a value such as 0.1 never passes through a binary
    // fraction on its way out and back.
    return Json::object({{"name", name},
                         {"comment", comment},
                         {"hours", hours.to_string()},
                         {"qty", qty.to_string()},
                         {"price", price.to_string()},
                         {"price_manual", price_manual},
                         {"master", master}});
}

WorkLine WorkLine::from_dict(const Json& d) {
    WorkLine w;
    w.name = text_of(d, QStringLiteral("name"));
    w.comment = text_of(d, QStringLiteral("comment"));
    w.hours = decimal_of(d, QStringLiteral("hours"), Decimal(0));
    w.qty = decimal_of(d, QStringLiteral("qty"), Decimal(1));
    w.price = decimal_of(d, QStringLiteral("price"), Decimal(0));
    w.price_manual = truth_of(d, QStringLiteral("price_manual"));
    w.master = text_of(d, QStringLiteral("master"));
    return w;
}

Decimal PartLine::total() const {
    return money(qty * price);
}

QString PartLine::qty_text() const {
    const QString u = trim(unit);
    if (u.isEmpty() || u == QStringLiteral("шт")) return fmt_num(qty);
    return fmt_num(qty) + QLatin1Char(' ') + u;
}

Json PartLine::to_dict() const {
    // A numeric id wins; the text id is written only when there is no number and the text is not
    // null. A line read with the id "5" is thus stored again as the text "5", not turned into a
    // number or lost.
    return Json::object({{"name", name},
                         {"article", article},
                         {"qty", qty.to_string()},
                         {"price", price.to_string()},
                         {"item_id", item_id || item_id_text.isNull() ? id_json(item_id) : Json(item_id_text)},
                         {"unit", unit}});
}

PartLine PartLine::from_dict(const Json& d) {
    PartLine p;
    p.name = text_of(d, QStringLiteral("name"));
    p.article = text_of(d, QStringLiteral("article"));
    p.qty = decimal_of(d, QStringLiteral("qty"), Decimal(1));
    p.price = decimal_of(d, QStringLiteral("price"), Decimal(0));
    p.item_id = item_id_of(d);
    // item_id_of gives no id for a text, so a line read from storage never has both forms set.
    if (const Json* v = d.find(QStringLiteral("item_id")); v && v->type() == Json::Type::String)
        p.item_id_text = v->to_string();
    p.unit = text_or(d, QStringLiteral("unit"), QStringLiteral("шт"));
    return p;
}

// ---- order -----------------------------------------------------------------------------------

bool Order::is_empty() const {
    // The remaining fields do not count: an order with only a mileage, a master or a discount
    // filled in is still empty.
    return client.isEmpty() && phone.isEmpty() && car.isEmpty() && plate_vin.isEmpty() && reason.isEmpty() &&
           works.empty() && parts.empty();
}

Decimal Order::works_total() const {
    Decimal sum(0);
    // Adds line totals that have already passed through money(), so the sum agrees with the lines
    // taken one by one. Summing the raw products instead could differ by kopecks.
    for (const WorkLine& w : works) sum += w.total();
    return money(sum);
}

Decimal Order::parts_total() const {
    Decimal sum(0);
    for (const PartLine& p : parts) sum += p.total();
    return money(sum);
}

Decimal Order::subtotal() const {
    return works_total() + parts_total();
}

Decimal Order::discount_amount() const { return discount_on(subtotal()); }

Decimal Order::discount_on(const Decimal& sub) const {
    if (discount_percent) {
        Decimal p = discount;
        // The limits keep the discount between nothing and the whole subtotal: 150 percent of 1000
        // is taken as 100 percent and gives 1000, not 1500.
        if (p < Decimal(0)) p = Decimal(0);
        if (p > Decimal(100)) p = Decimal(100);
        return money(sub * p / Decimal(100));
    }
    const Decimal amount = money(discount);
    // The cap keeps a positive subtotal from turning into a negative total: a discount of 700 on
    // 500 gives 500, and the order comes to 0.
    return sub < amount ? sub : amount;
}

Decimal Order::total() const {
    return subtotal() - discount_amount();
}

Decimal Order::total_hours() const {
    Decimal sum(0);
    for (const WorkLine& w : works) sum += w.hours * w.qty;
    return sum;
}

StockNeeds Order::stock_needs() const {
    StockNeeds needs;
    for (const PartLine& p : parts) {
        // Tests whether an id is present, not its value, so card 0 is counted.
        if (!p.item_id || trim(p.name).isEmpty()) continue;
        // A plain search over the list keeps the cards in order of first appearance, which a
        // sorted map would lose. Lines for card 7 with 2, card 3 with 1 and card 7 with 0.5 give
        // (7, 2.5), (3, 1).
        auto it = std::find_if(needs.begin(), needs.end(), [&](const auto& e) { return e.first == *p.item_id; });
        if (it == needs.end()) needs.emplace_back(*p.item_id, Decimal(0) + p.qty);
        else it->second += p.qty;
    }
    return needs;
}

void Order::apply_rate_at(const Decimal& rate) {
    // The rate is kept even when all lines have hand-typed prices and none of them changes.
    hour_rate = rate;
    for (WorkLine& w : works) w.recalc_price_at(hour_rate);
}

Json Order::to_dict() const {
    Json works_json = Json::array();
    for (const WorkLine& w : works) works_json.push_back(w.to_dict());
    Json parts_json = Json::array();
    for (const PartLine& p : parts) parts_json.push_back(p.to_dict());
    // The keys must match those in from_dict exactly. A key renamed on one side only raises no
    // error for most fields: the value silently falls back to its default on reading.
    return Json::object({{"number", number},
                         {"date", date},
                         {"client", client},
                         {"phone", phone},
                         {"car", car},
                         {"plate_vin", plate_vin},
                         {"mileage", mileage},
                         {"reason", reason},
                         {"works", works_json},
                         {"parts", parts_json},
                         {"hour_rate", hour_rate.to_string()},
                         {"discount", discount.to_string()},
                         {"discount_percent", discount_percent},
                         {"warranty", warranty},
                         {"recommendations", recommendations},
                         {"next_visit", next_visit},
                         {"master", master},
                         {"status", status},
                         {"closed", closed}});
}

Order Order::from_dict(const Json& d, std::optional<long long> db_id) {
    // Stops a list, a text or a null here, before any member is looked up.
    if (!d.is_object()) bad(QStringLiteral("ожидался объект"));
    Order o;
    for (const Json& w : *lines_of(d, QStringLiteral("works"))) o.works.push_back(WorkLine::from_dict(w));
    for (const Json& p : *lines_of(d, QStringLiteral("parts"))) o.parts.push_back(PartLine::from_dict(p));
    o.date = text_of(d, QStringLiteral("date"));
    o.client = text_of(d, QStringLiteral("client"));
    o.phone = text_of(d, QStringLiteral("phone"));
    o.car = text_of(d, QStringLiteral("car"));
    o.plate_vin = text_of(d, QStringLiteral("plate_vin"));
    o.mileage = text_of(d, QStringLiteral("mileage"));
    o.reason = text_of(d, QStringLiteral("reason"));
    o.warranty = text_of(d, QStringLiteral("warranty"));
    o.recommendations = text_of(d, QStringLiteral("recommendations"));
    o.next_visit = text_of(d, QStringLiteral("next_visit"));
    o.master = text_of(d, QStringLiteral("master"));
    o.closed = text_of(d, QStringLiteral("closed"));
    o.number = number_of(d);
    // Reading the rate does not reprice the works: the stored line prices stand, even where they
    // differ from hours times this rate.
    o.hour_rate = decimal_of(d, QStringLiteral("hour_rate"), Decimal(0));
    o.discount = decimal_of(d, QStringLiteral("discount"), Decimal(0));
    o.discount_percent = truth_of(d, QStringLiteral("discount_percent"));
    o.status = text_or(d, QStringLiteral("status"), QStringLiteral("open"));
    // Comes from the caller, because the stored form does not carry it.
    o.db_id = db_id;
    return o;
}

// ---- stock item ------------------------------------------------------------------------------

QString Item::article_brand() const {
    QStringList parts;
    // Both are trimmed before the test, so a brand of blanks alone leaves no dangling separator.
    for (const QString& s : {trim(article), trim(brand)})
        if (!s.isEmpty()) parts << s;
    return parts.join(QStringLiteral(" / "));
}

QString Item::kind_title() const {
    return kind == QLatin1String("consumable") ? QStringLiteral("Расходник") : QStringLiteral("Запчасть");
}

}  // namespace malvek
