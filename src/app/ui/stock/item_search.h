#pragma once

// The stock search of the core, and the choice among several items it found.

#include "app/stock/item_search.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace malvek::ui {

struct Asker;

// No candidate: none; one: that one, without asking; several: the user picks one in a list
// (the first line preselected) or cancels (none). Of identical lines the first item is taken.
std::optional<Item> choose_item(QWidget* parent, const QString& text, const std::vector<Item>& candidates,
                                Asker& asker);

}  // namespace malvek::ui
