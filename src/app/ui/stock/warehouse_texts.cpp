/*
 * Turns a missing item into its fixed caption before touching any field, and passes the
 * days-in-work text straight through from _days_text.
 */
#include "app/ui/stock/warehouse_texts.h"

#include "app/ui/order_list/order_list.h"

namespace malvek::ui {

QString _item_title(const std::optional<Item>& it) {
    if (!it) return QStringLiteral("(позиция удалена)");
    const QString details = it->article_brand();
    return details.isEmpty() ? it->name : it->name + QStringLiteral("  ·  ") + details;
}

QString _days_in_work(const QString& d, const QDate& today) { return _days_text(d, today); }

}  // namespace malvek::ui
