/*
 * Brings the stored catalogue of works up to the built-in list, reads it sorted, and swaps it
 * whole for an edited one. The update is gated by a version kept in the settings table, so a
 * catalogue already at CATALOG_VERSION is left as it is. Hours go through norm_hours both when an
 * edited list is stored and when rows are read back.
 */
#include "app/store/storage.h"

#include "app/model/catalog_data.h"
#include "app/base/money.h"
#include "app/base/text.h"

#include <QHash>

namespace malvek {

void Storage::update_catalog() {
    long long applied = 0;
    if (const auto stored = settings_row(QStringLiteral("catalog_version"))) {
        const auto v = int_of_text(*stored);
        if (!v) throw Error(QStringLiteral("Версия каталога работ не число: %1").arg(*stored));
        applied = *v;
    }
    if (applied >= CATALOG_VERSION) return;
    // A seeded catalogue with no version row counts as version 1, which lets the moves between
    // groups below run on it.
    if (applied == 0 && settings_row(QStringLiteral("catalog_seeded"))) applied = 1;

    struct Found {
        long long id;
        QString category;
    };
    QHash<QString, Found> by_name;  // a later (higher) id wins
    {
        Statement st = prepare("SELECT id, name, category FROM catalog ORDER BY id");
        while (st.step()) by_name.insert(trim(st.text(1)).toLower(), Found{st.int64(0), st.text(2)});
    }
    Statement insert = prepare("INSERT INTO catalog(category, name, hours) VALUES (?, ?, ?)");
    for (const CatalogRow& row : CATALOG) {
        // Case and the outer spaces of the stored name do not count: a stored " Oil Change" is
        // found for "oil change", so no second row is added.
        const auto it = by_name.constFind(row.name.toLower());
        if (it == by_name.constEnd()) {
            insert.bind_all(row.group, row.name, row.hours);
            insert.exec();
            continue;
        }
        if (applied != 1) continue;
        for (const auto& [name, old_group] : MOVED_FROM_V1) {
            // The move applies while the row still stands in its old group, so a work the user has
            // put elsewhere stays there.
            if (name == row.name && old_group == it->category) {
                exec("UPDATE catalog SET category=? WHERE id=?", row.group, it->id);
                break;
            }
        }
    }
    exec("INSERT OR REPLACE INTO settings VALUES (?, ?)", QStringLiteral("catalog_seeded"), QStringLiteral("true"));
    exec("INSERT OR REPLACE INTO settings VALUES (?, ?)", QStringLiteral("catalog_version"),
         QString::number(CATALOG_VERSION));
}

std::vector<CatalogEntry> Storage::catalog() const {
    Statement st = prepare("SELECT id, category, name, hours FROM catalog ORDER BY category, name");
    std::vector<CatalogEntry> out;
    // Hours no work takes (a minus, more than a thousand, Infinity) read as 0: the row stays in the
    // settings and the picker, to be mended, and prices no order line from them.
    while (st.step())
        out.push_back(CatalogEntry{st.int64(0), st.text(1), st.text(2), norm_hours(as_decimal(st.text(3)))});
    return out;
}

void Storage::replace_catalog(const std::vector<CatalogItem>& items) {
    WriteScope scope(db);
    // Old ids are not carried over, and an empty list leaves an empty catalogue. Until the commit
    // below, a failure brings the old rows back.
    exec("DELETE FROM catalog");
    Statement insert = prepare("INSERT INTO catalog(category, name, hours) VALUES (?, ?, ?)");
    for (const CatalogItem& item : items) {
        const QString name = trim(item.name.value_or(QString()));
        if (name.isEmpty()) continue;
        Decimal hours;
        if (const auto* text = std::get_if<QString>(&item.hours))
            hours = as_decimal(*text);
        else if (const auto* dec = std::get_if<Decimal>(&item.hours))
            hours = *dec;
        else
            hours = as_decimal(std::nullopt);
        insert.bind_all(trim(item.category.value_or(QString())), name, norm_hours(hours).to_string());
        insert.exec();
    }
    scope.commit();
}

}  // namespace malvek
