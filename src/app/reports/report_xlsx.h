#pragma once

// Report tables as formatted workbooks: a title, a subtitle, a header row and the data under it,
// the header kept in view while scrolling. The cells hold values, not screen texts.

#include "app/base/decimal.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace malvek {

// None is an empty cell; a decimal is written as a number, a text always as a text.
using ReportCell = std::variant<std::monostate, QString, long long, Decimal>;
using ReportRow = std::vector<ReportCell>;

// The number format of money columns.
// A grouping format: a spreadsheet shows it with its own group and decimal separators.
inline const QString MONEY_FORMAT = QStringLiteral("#,##0.00");

// Rows handed over one at a time, for tables too long to copy first: count rows, row k put by
// fill(k, row) into a row that is reused from one call to the next.
struct ReportRows {
    std::size_t count = 0;
    std::function<void(std::size_t k, ReportRow& row)> fill;
};

// A further sheet under the same title and subtitle, without a total row or given widths; its
// rows are `rows`, or those of `source` when that is given.
struct ReportSheet {
    QString name;
    QStringList headers;
    std::vector<ReportRow> rows;
    std::set<int> money_cols;  // 0-based
    ReportRows source{};
};

// Writes the workbook: first sheet "Отчёт", then `sheets` in order; missing folders are made.
// Widths, when given, replace the computed width of a column whose entry is not 0. The file
// appears whole or not at all (an earlier one of that name stays as it was on failure); a path
// that may not be written raises PermissionError. Returns the path.
QString save_table(const QString& path, const QString& title, const QString& subtitle, const QStringList& headers,
                   const std::vector<ReportRow>& rows, const std::optional<ReportRow>& total = std::nullopt,
                   const std::vector<int>& widths = {}, const std::set<int>& money_cols = {},
                   const std::vector<ReportSheet>& sheets = {});
// The same with the first sheet's rows handed over one at a time; the workbook is written as the
// rows come, so years of rows never lie in memory whole.
QString save_table_from(const QString& path, const QString& title, const QString& subtitle, const QStringList& headers,
                   const ReportRows& rows, const std::optional<ReportRow>& total, const std::vector<int>& widths,
                   const std::set<int>& money_cols, const std::vector<ReportSheet>& sheets);

// A whole workbook as save_table_from takes it, holding what its rows are made from, so that it
// can be written away from where it was put together.
struct ReportBook {
    QString title;
    QString subtitle;
    QStringList headers;
    ReportRows rows;
    std::optional<ReportRow> total;
    std::set<int> money_cols;
    std::vector<ReportSheet> sheets;

    // The data rows of every sheet, totals left out.
    std::size_t row_count() const;
};
// Writes the book as save_table_from does; `row_written`, when given, is called after each data
// row of every sheet, and an exception from it ends the writing with nothing left at path.
QString save_book(const QString& path, const ReportBook& book, const std::function<void()>& row_written = {});
// Rows handed over from a table the source holds itself.
ReportRows held_rows(std::vector<ReportRow> rows);

}  // namespace malvek
