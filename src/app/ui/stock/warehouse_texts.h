#pragma once

// Texts the stock page and its dialogs share.

#include <QDate>
#include <QString>

#include <optional>

#include "app/model/models.h"

namespace malvek::ui {

// "(позиция удалена)" for a card that no longer exists; else the name, with "  ·  " and the
// article and maker when there are any.
QString _item_title(const std::optional<Item>& it);

// How long an order dated `d` (day.month.year) has been in work: "сегодня", "вчера",
// "N дн. в работе"; empty for an unreadable date.
QString _days_in_work(const QString& d, const QDate& today = QDate::currentDate());

}  // namespace malvek::ui
