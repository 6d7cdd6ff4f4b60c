/*
 * Settles a search that may have found several items, asking the user only when there is more than
 * one candidate.
 */
#include "app/ui/stock/item_search.h"

#include "app/ui/kit/asker.h"
#include "app/ui/stock/warehouse_texts.h"

#include <QStringList>

namespace malvek::ui {

std::optional<Item> choose_item(QWidget* parent, const QString& text, const std::vector<Item>& candidates,
                                Asker& asker) {
    if (candidates.empty()) return std::nullopt;
    if (candidates.size() == 1) return candidates.front();
    QStringList lines;
    for (const Item& it : candidates) lines << _item_title(it);  // name  ·  article / maker
    const std::optional<int> chosen =
        asker.choose(parent, QStringLiteral("Уточните позицию"),
                     QStringLiteral("По запросу «") + text + QStringLiteral("» найдено несколько позиций:"), lines);
    // A cancelled choice and an index outside the list both count as no item; the check also keeps
    // lines.at below within its bounds.
    if (!chosen || *chosen < 0 || *chosen >= lines.size()) return std::nullopt;
    // Of candidates whose lines read alike, the first.
    const qsizetype i = lines.indexOf(lines.at(*chosen));
    return candidates[static_cast<std::size_t>(i)];
}

}  // namespace malvek::ui
