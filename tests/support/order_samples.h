/*
 * Builds fixed sample values afresh on each call, so a test can alter what it gets without
 * changing another's. The full order starts as the empty one, then takes its labour and part lines
 * from two small helpers that turn text into decimals.
 */
#pragma once

// Orders and settings the document tests print.

#include <QString>

#include "app/base/json.h"
#include "app/model/legal_text.h"
#include "app/model/models.h"
#include "app/base/money.h"
#include "app/model/settings.h"

namespace samples {

using Settings = malvek::Settings;

inline Settings settings() {
    return {
        {"org_name", ""},
        {"slogan", "Честный ремонт.\nТочные сроки."},
        {"phone1", "+7 ___ ___-__-__"},
        {"phone2", "+7 ___ ___-__-__"},
        {"address", "_______________"},
        {"logo_path", ""},
        {"number_width", 4},
        {"agreement", malvek::EXTENDED_AGREEMENT},
    };
}

// Quantity and price come as text for as_decimal, so no caller has to write a fraction such as
// 1200.5 as a double. price_manual is set on the labour lines made here; part() sets no such flag.
inline malvek::WorkLine work(const QString& name, const char* qty, const char* price, const QString& comment = {}) {
    malvek::WorkLine w;
    w.name = name;
    w.comment = comment;
    w.qty = malvek::as_decimal(qty);
    w.price = malvek::as_decimal(price);
    w.price_manual = true;
    return w;
}

inline malvek::PartLine part(const QString& name, const QString& article, const char* qty, const char* price,
                             const QString& unit = QStringLiteral("шт")) {
    malvek::PartLine p;
    p.name = name;
    p.article = article;
    p.qty = malvek::as_decimal(qty);
    p.price = malvek::as_decimal(price);
    p.unit = unit;
    return p;
}

// Sets number and date and leaves the rest at Order's defaults. full_order() begins with this, so
// a change here shows in both.
inline malvek::Order empty_order() {
    malvek::Order o;
    o.number = 1;
    o.date = "15.12.2026";
    return o;
}

// Three labour lines and two part lines, one of them in litres.
inline malvek::Order full_order() {
    malvek::Order o = empty_order();
    o.client = "Иванов Пётр";
    o.phone = "+7 900 123-45-67";
    o.car = "Лада Веста 2019";
    o.plate_vin = "А123ВС77";
    o.mileage = "85000";
    o.reason = "Стук в подвеске";
    // The second line has a fraction on both sides: 1.5 × 1200.5 = 1800.75, which brings the
    // labour to 1500 + 1800.75 + 2000 = 5300.75.
    o.works = {work("Компьютерная диагностика", "1", "1500"), work("Замена масла ДВС и масляного фильтра", "1.5", "1200.5", "с промывкой"),
               work("Регулировка развал-схождения", "1", "2000")};
    o.parts = {part("Фильтр масляный", "W 712/75 / MANN", "2", "650"), part("Масло моторное 5W-30", "", "4.5", "900", "л")};
    // The flag set next makes this 10 a percentage, not a sum of money.
    o.discount = malvek::as_decimal("10");
    o.discount_percent = true;
    o.warranty = "30 дней на выполненные работы";
    // The spaces around the name belong to the value, so whoever prints it receives them
    // untrimmed.
    o.master = "  Сидоров  ";
    return o;
}

}  // namespace samples
