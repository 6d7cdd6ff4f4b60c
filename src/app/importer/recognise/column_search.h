#pragma once

// The roles of a goods table's figure columns chosen by the figures the document states, as a
// careful person reads a table: each reading of its columns (which is the quantity, the unit price,
// the line's sum, with or without VAT, the VAT itself) is held against the rows (quantity × price
// is the line's sum) and against the document's totals; the header's words only make a role
// likely and decide between readings the figures explain alike. A run of rows of a text and
// figures that multiply out is a goods table whatever its header says, or where it has none.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/base/decimal.h"
#include "app/importer/recognise/parse_internals.h"

namespace malvek {

// One reading of a table's figure columns and what it explains.
struct ColumnReading {
    Roles roles{};         // the figure columns' roles
    int rows = 0;          // goods rows whose quantity × price is their sum (each price and sum it reads)
    int figures = 0;       // the document's stated figures its columns' sums give
    int left = 0;          // figure columns filled on most rows that it gives no role
    int prior = 0;         // how far the header's words and the columns' look agree with it
    QStringList unexplained{};  // the stated figures it leaves, as the trace names them
    // «qty@2 price@4 sum@5: rows 12/12, figures 2, left 0, prior 5»
    QString text() const;
};

// The readings a table's figures keep, best first, and the one taken.
struct ColumnChoice {
    std::vector<ColumnReading> kept{};
    int rows = 0;  // the goods rows held against them
    // the roles the table is read with, the header's words left on its other columns; none where
    // the header's own reading explains the figures as well as any
    std::optional<Roles> roles{};
    // the doubt of every line where a second reading explains the figures as well and counts the
    // goods in another column, which no header word and no look of the figures tells apart
    QString doubt{};
    QStringList trace() const;
};

// The readings of the figure columns of a table with a header (`header`, its merged roles and
// texts; its goods from row `start`); `stated` are the amounts the document's text states.
ColumnChoice choose_columns(const Table& rows, const MergedHeader& header, const std::vector<Decimal>& stated);

// A goods table no header names in the vocabulary's words: the rows of a text and figures whose
// quantity × price is their sum on most of them, their columns given roles by choose_columns, the
// words of the rows right above them naming the rest. None where no such run of rows stands.
struct FoundByFigures {
    MergedHeader header;
    ColumnChoice choice;
};
std::optional<FoundByFigures> goods_table_by_figures(const Table& rows, const std::vector<CellSpan>& spans,
                                                     const std::vector<Decimal>& stated);

}  // namespace malvek
