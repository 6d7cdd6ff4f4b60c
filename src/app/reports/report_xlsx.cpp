#include "app/reports/report_xlsx.h"

#include "app/base/text.h"
#include "app/documents/output_file.h"
#include "app/documents/xlsx.h"

#include <algorithm>

namespace malvek {

namespace {

using xlsx::Border;
using xlsx::CellData;
using xlsx::Fill;
using xlsx::Font;
using xlsx::Side;

// The workbook's default size, for cells where only boldness or colour is set.
constexpr double DEFAULT_SIZE = 11;
const Side THIN{xlsx::Line::Thin, QStringLiteral("FFBBBBBB")};
const Fill HEAD_FILL{QStringLiteral("FF2A2C30")};

xlsx::Value value_of(const ReportCell& c) {
    if (const auto* t = std::get_if<QString>(&c)) return *t;
    if (const auto* n = std::get_if<long long>(&c)) return *n;
    if (const auto* d = std::get_if<Decimal>(&c)) return *d;
    return {};
}

// The value's ordinary text, for the column width; none has no length.
qsizetype text_length(const ReportCell& c) {
    if (const auto* t = std::get_if<QString>(&c)) return code_points(*t);
    if (const auto* n = std::get_if<long long>(&c)) return QString::number(*n).size();
    if (const auto* d = std::get_if<Decimal>(&c)) return d->to_string().size();
    return 0;
}

QString first_code_points(const QString& s, qsizetype n) {
    qsizetype i = 0;
    for (qsizetype k = 0; k < n && i < s.size(); ++k) i += (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return s.left(i);
}

void fill_sheet(xlsx::Sheet& s, const QString& title, const QString& subtitle, const QStringList& headers,
                const std::vector<ReportRow>& rows, const std::optional<ReportRow>& total,
                const std::vector<int>& widths, const std::set<int>& money_cols) {
    s.font_name.clear();
    // Only what is set below: the value, and for data cells no alignment.
    auto put = [&](int row, int col, const xlsx::Value& v) -> CellData& {
        CellData& c = s.cell(xlsx::CellRef{row, col}, v);
        c.font.reset();
        c.align.reset();
        return c;
    };
    put(1, 1, title).font = Font{{}, true, 14, {}};
    put(2, 1, subtitle).font = Font{{}, false, 10, QStringLiteral("FF666666")};
    for (int i = 0; i < headers.size(); ++i)
        s.cell(xlsx::CellRef{4, i + 1}, headers[i],
               {.bold = true, .size = DEFAULT_SIZE, .color = QStringLiteral("FFFFFFFF"), .fill = HEAD_FILL,
                .h = xlsx::HAlign::Center, .v = xlsx::VAlign::Center, .wrap = true});

    const bool has_total = total && !total->empty();
    const size_t data_rows = rows.size() + (has_total ? 1 : 0);
    std::vector<qsizetype> longest(size_t(headers.size()), 0);
    for (int i = 0; i < headers.size(); ++i) longest[size_t(i)] = code_points(headers[i]);
    const Border border = Border::all(THIN);
    for (size_t k = 0; k < data_rows; ++k) {
        const ReportRow& row = k < rows.size() ? rows[k] : *total;
        const bool bold = has_total && k + 1 == data_rows;
        const int sheet_row = int(k) + 5;
        for (size_t j = 0; j < row.size(); ++j) {
            CellData& c = put(sheet_row, int(j) + 1, value_of(row[j]));
            c.border = border;
            if (money_cols.count(int(j))) c.fmt = MONEY_FORMAT;
            if (bold) c.font = Font{{}, true, DEFAULT_SIZE, {}};
            if (j < longest.size()) longest[j] = std::max(longest[j], text_length(row[j]));
        }
    }
    for (int col = 1; col <= headers.size(); ++col) {
        const size_t i = size_t(col - 1);
        const qsizetype base = i < widths.size() && widths[i] != 0 ? widths[i] : longest[i];
        s.width(col, double(std::clamp<qsizetype>(base + 2, 9, 60)));
    }
    s.freeze(5, 1);
}

}  // namespace

QString save_table(const QString& path, const QString& title, const QString& subtitle, const QStringList& headers,
                   const std::vector<ReportRow>& rows, const std::optional<ReportRow>& total,
                   const std::vector<int>& widths, const std::set<int>& money_cols,
                   const std::vector<ReportSheet>& sheets) {
    xlsx::Workbook wb;
    fill_sheet(wb.add_sheet(QStringLiteral("Отчёт")), title, subtitle, headers, rows, total, widths, money_cols);
    for (const ReportSheet& extra : sheets)
        fill_sheet(wb.add_sheet(first_code_points(extra.name, 31)), title, subtitle, extra.headers, extra.rows,
                   std::nullopt, {}, extra.money_cols);
    make_parent_dirs(path);
    wb.save(path);
    return path;
}

}  // namespace malvek
