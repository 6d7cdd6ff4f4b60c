#pragma once

// Formulas that a workbook's writer stored without their values, as web shops and reporting tools
// write them: computed for the forms a goods table uses (references to cells of the same sheet,
// + − × ÷, brackets, ROUND, SUM of a range). Any other formula, one that takes part in a cycle, or
// one past the budget has no value.

#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "app/base/decimal.h"

namespace malvek::xlsx_read {

// The work all formulas of one workbook may take: every character read, every reference followed,
// every cell of a range looked at.
inline constexpr long long kFormulaSteps = 1LL << 22;

// A formula's value: a number, or the text of a cell it refers to alone.
using FormulaValue = std::variant<Decimal, QString>;

class FormulaSheet {
public:
    explicit FormulaSheet(long long& steps) : steps_(steps) {}

    // A cell the sheet stores a value in: its number as the file writes it, or its text.
    void number(long long row, long long col, const QString& raw);
    void text(long long row, long long col, const QString& text);
    // A formula without a value at (row, col); `from_row` and `from_col` are where its text stands,
    // for a formula shared from another cell: its relative references move with the cell.
    void formula(long long row, long long col, const QString& text, long long from_row, long long from_col);
    bool empty() const { return formulas_.empty(); }

    struct Result {
        long long row = 0;
        long long col = 0;
        std::optional<FormulaValue> value{};  // none: not computed
    };
    // Every formula given, in the order given, with its value where it has one.
    std::vector<Result> compute();

private:
    struct Known {
        long long row, col;
        bool is_number;
        QString raw;
    };
    struct Pending {
        long long row, col;
        QString text;
        long long from_row, from_col;
    };
    long long& steps_;
    std::vector<Known> known_;
    std::vector<Pending> formulas_;
};

}  // namespace malvek::xlsx_read
