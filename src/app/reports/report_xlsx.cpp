#include "app/reports/report_xlsx.h"

#include "app/base/text.h"
#include "app/documents/output_file.h"
#include "app/documents/xlsx.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace malvek {

namespace {

using xlsx::Border;
using xlsx::Fill;
using xlsx::Font;
using xlsx::Look;
using xlsx::Side;

// The workbook's default size, for cells where only boldness or colour is set.
constexpr double DEFAULT_SIZE = 11;
const Side THIN{xlsx::Line::Thin, QStringLiteral("FFBBBBBB")};
const Fill HEAD_FILL{QStringLiteral("FF2A2C30")};

QString first_code_points(const QString& s, qsizetype n) {
    qsizetype i = 0;
    for (qsizetype k = 0; k < n && i < s.size(); ++k) i += (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return s.left(i);
}

// A decimal's number and the length of its ordinary text, without the text when it is small:
// the nearest double of a coefficient below 2^53 over a power of ten up to 10^22 is the quotient
// itself (both are exact doubles and the division rounds once), as the text would give.
void number_and_length(const Decimal& d, double& number, qsizetype& length) {
    constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const long long exp = d.exponent();
    if (d.is_finite() && exp <= 0 && exp >= -22 && d.coefficient() < (Decimal::Coef(1) << 53)) {
        const auto coef = static_cast<std::uint64_t>(d.coefficient());
        int digits = 1;
        for (std::uint64_t c = coef; c >= 10; c /= 10) ++digits;
        // Plain notation: digits with the point among them, or "0." and zeros before them.
        if (digits - 1 + exp >= -6) {
            const double v = double(coef) / POW10[-exp];
            number = d.is_signed() ? -v : v;
            const qsizetype places = -exp;
            length = (d.is_signed() ? 1 : 0) + (digits > places ? digits + (places > 0 ? 1 : 0) : 2 + places);
            return;
        }
    }
    const QString text = d.to_string();
    number = text.toDouble();
    length = text.size();
}

// One sheet, written as its rows come: the longest text of each column is known only at the end,
// and the widths are set then.
void write_sheet(xlsx::StreamBook& book, const QString& name, const QString& title, const QString& subtitle,
                 const QStringList& headers, const ReportRows& rows, const std::optional<ReportRow>& total,
                 const std::vector<int>& widths, const std::set<int>& money_cols,
                 const std::function<void()>& row_written) {
    book.add_sheet(first_code_points(name, 31));
    Look title_look;
    title_look.font = Font{{}, true, 14, {}};
    book.write(1, 1, title, title_look);
    Look subtitle_look;
    subtitle_look.font = Font{{}, false, 10, QStringLiteral("FF666666")};
    book.write(2, 1, subtitle, subtitle_look);
    Look head;
    head.font = Font{{}, true, DEFAULT_SIZE, QStringLiteral("FFFFFFFF")};
    head.align = xlsx::Alignment{xlsx::HAlign::Center, xlsx::VAlign::Center, true};
    head.fill = HEAD_FILL;
    std::vector<qsizetype> longest(size_t(headers.size()), 0);
    for (int i = 0; i < headers.size(); ++i) {
        book.write(4, i + 1, headers[i], head);
        longest[size_t(i)] = code_points(headers[i]);
    }

    // Data cells: a border, the money format in money columns, bold in the total row.
    Look plain, money, bold_plain, bold_money;
    plain.border = Border::all(THIN);
    money = plain;
    money.fmt = MONEY_FORMAT;
    bold_plain = plain;
    bold_plain.font = Font{{}, true, DEFAULT_SIZE, {}};
    bold_money = money;
    bold_money.font = bold_plain.font;

    const bool has_total = total && !total->empty();
    const size_t data_rows = rows.count + (has_total ? 1 : 0);
    ReportRow row;
    for (size_t k = 0; k < data_rows; ++k) {
        const bool is_total = k == rows.count;
        if (!is_total) {
            row.clear();
            rows.fill(k, row);
        }
        const ReportRow& cells = is_total ? *total : row;
        const int sheet_row = int(k) + 5;
        for (size_t j = 0; j < cells.size(); ++j) {
            const bool in_money = money_cols.count(int(j)) > 0;
            const Look& look = is_total ? (in_money ? bold_money : bold_plain) : (in_money ? money : plain);
            // The value's ordinary text gives the width; a decimal gives its digits as held.
            xlsx::Value value;
            qsizetype length = 0;
            if (const auto* t = std::get_if<QString>(&cells[j])) {
                value = *t;
                length = code_points(*t);
            } else if (const auto* n = std::get_if<long long>(&cells[j])) {
                value = *n;
                length = QString::number(*n).size();
            } else if (const auto* d = std::get_if<Decimal>(&cells[j])) {
                // As the writer's own decimal value: the nearest double of the text.
                double number = 0;
                number_and_length(*d, number, length);
                value = number;
            }
            book.write(sheet_row, int(j) + 1, value, look);
            if (j < longest.size()) longest[j] = std::max(longest[j], length);
        }
        if (row_written && !is_total) row_written();
    }
    for (int col = 1; col <= headers.size(); ++col) {
        const size_t i = size_t(col - 1);
        const qsizetype base = i < widths.size() && widths[i] != 0 ? widths[i] : longest[i];
        book.width(col, double(std::clamp<qsizetype>(base + 2, 9, 60)));
    }
    book.freeze(5, 1);
}

ReportRows rows_of(const std::vector<ReportRow>& rows) {
    return {rows.size(), [&rows](size_t k, ReportRow& row) { row = rows[k]; }};
}

// Every sheet of the workbook, with row_written after each data row.
QString write_book(const QString& path, const QString& title, const QString& subtitle, const QStringList& headers,
                   const ReportRows& rows, const std::optional<ReportRow>& total, const std::vector<int>& widths,
                   const std::set<int>& money_cols, const std::vector<ReportSheet>& sheets,
                   const std::function<void()>& row_written) {
    make_parent_dirs(path);
    xlsx::StreamBook book(path);
    write_sheet(book, QStringLiteral("Отчёт"), title, subtitle, headers, rows, total, widths, money_cols, row_written);
    for (const ReportSheet& extra : sheets)
        write_sheet(book, extra.name, title, subtitle, extra.headers,
                    extra.source.fill ? extra.source : rows_of(extra.rows), std::nullopt, {}, extra.money_cols,
                    row_written);
    book.close();
    return path;
}

}  // namespace

QString save_table_from(const QString& path, const QString& title, const QString& subtitle, const QStringList& headers,
                   const ReportRows& rows, const std::optional<ReportRow>& total, const std::vector<int>& widths,
                   const std::set<int>& money_cols, const std::vector<ReportSheet>& sheets) {
    return write_book(path, title, subtitle, headers, rows, total, widths, money_cols, sheets, {});
}

std::size_t ReportBook::row_count() const {
    std::size_t n = rows.count;
    for (const ReportSheet& s : sheets) n += s.source.fill ? s.source.count : s.rows.size();
    return n;
}

QString save_book(const QString& path, const ReportBook& book, const std::function<void()>& row_written) {
    return write_book(path, book.title, book.subtitle, book.headers, book.rows, book.total, {}, book.money_cols,
                      book.sheets, row_written);
}

ReportRows held_rows(std::vector<ReportRow> rows) {
    auto held = std::make_shared<const std::vector<ReportRow>>(std::move(rows));
    return {held->size(), [held](size_t k, ReportRow& row) { row = (*held)[k]; }};
}

QString save_table(const QString& path, const QString& title, const QString& subtitle, const QStringList& headers,
                   const std::vector<ReportRow>& rows, const std::optional<ReportRow>& total,
                   const std::vector<int>& widths, const std::set<int>& money_cols,
                   const std::vector<ReportSheet>& sheets) {
    return save_table_from(path, title, subtitle, headers, rows_of(rows), total, widths, money_cols, sheets);
}

}  // namespace malvek
