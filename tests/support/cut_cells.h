#pragma once

// What a table shows of its texts: the cells it draws cut short, how many lines a cell's text
// takes, and what room a column holds beyond its title and its texts.

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <set>
#include <vector>

#include "support/drawn_texts.h"

// The cell under a text the view painted: just above its baseline.
inline QModelIndex cell_of(QAbstractItemView* view, const DrawnText& d) {
    return view->indexAt(d.at.toPoint() - QPoint(-1, 2));
}

// The cells whose texts the view draws ending in "…".
inline std::vector<QModelIndex> cut_cells(QAbstractItemView* view) {
    std::vector<QModelIndex> out;
    for (const DrawnText& d : drawn_texts(view->viewport()))
        if (d.cut())
            if (const QModelIndex at = cell_of(view, d); at.isValid()) out.push_back(at);
    return out;
}

// How many lines the view draws the cell's text on.
inline int drawn_lines(QAbstractItemView* view, const QModelIndex& cell) {
    std::set<int> baselines;
    for (const DrawnText& d : drawn_texts(view->viewport()))
        if (cell_of(view, d) == cell) baselines.insert(qRound(d.at.y()));
    return static_cast<int>(baselines.size());
}

// What a column holds beyond its title and its widest text, as the view measures them.
inline int spare_room(QTableView* table, int column) {
    auto* view = static_cast<QAbstractItemView*>(table);
    return table->columnWidth(column) -
           std::max(table->horizontalHeader()->sectionSizeHint(column), view->sizeHintForColumn(column));
}
