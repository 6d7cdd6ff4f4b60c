/*
 * Lays out the stock rows as a one-sheet table and saves it as a dated file in the output folder.
 * The export takes the rows from storage, hands them to the workbook builder and lets the
 * workbook's own save write the file. The path is settled and its folder made before the rows are
 * read, so a bad path fails early.
 */
#include "app/documents/stock_list_xlsx.h"

#include <QDir>

#include "app/base/money.h"
#include "app/documents/output_file.h"
#include "app/store/storage.h"

namespace malvek {

namespace {

using xlsx::Border;
using xlsx::CellOptions;
using xlsx::Fill;
using xlsx::HAlign;
using xlsx::Side;
using xlsx::VAlign;

const Border THIN = Border::all(Side{xlsx::Line::Thin, QStringLiteral("FF6E6E6E")});
const QString MONEY_FMT = QStringLiteral("#,##0.00");

struct Column {
    const char* header;
    double width;
};

// The order here is the order of the sheet's columns. The `values` array and the column numbers
// tested in stock_list_workbook follow it, so a column added or moved must change in all of them.
const Column COLUMNS[] = {
    {"Тип", 12},     {"Наименование", 42},  {"Артикул", 18},     {"Производитель", 18},
    {"Ед.", 7},      {"Остаток", 11},       {"Резерв", 11},      {"Свободно", 11},
    {"Мин. остаток", 12}, {"Закупка, ₽", 13}, {"Продажа, ₽", 13}, {"Сумма по закупке, ₽", 18},
};

QString day_text(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

}  // namespace

QString stock_list_name(const QDate& today) {
    return QStringLiteral("Остатки склада ") + day_text(today) + QStringLiteral(".xlsx");
}

xlsx::Workbook stock_list_workbook(const std::vector<WarehouseRow>& rows, const QDate& today) {
    xlsx::Workbook wb;
    xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Остатки"));
    // cell() sets an alignment on each call; the reset drops it again, so the cell keeps the
    // spreadsheet's default.
    s.cell(u"A1", QStringLiteral("Остатки склада на ") + day_text(today), CellOptions{.bold = true, .size = 14})
        .align.reset();

    int col = 1;
    for (const Column& c : COLUMNS) {
        s.cell({3, col}, QString::fromUtf8(c.header),
               CellOptions{.bold = true, .size = 9, .fill = Fill{QStringLiteral("FFE3E3E3")}, .border = THIN,
                           .h = HAlign::Center, .v = VAlign::Center, .wrap = true});
        s.width(col, c.width);
        ++col;
    }

    int r = 4;
    Decimal total(0);
    for (const WarehouseRow& row : rows) {
        const Item& it = row.item;
        const Decimal value = money(row.stock * it.purchase_price);
        // The total adds the same values that column 12 shows, so the column sums to the figure
        // under it.
        total = total + value;
        const bool none_free = row.free <= Decimal(0);
        const xlsx::Value values[] = {it.kind_title(), it.name,       it.article,          it.brand,
                                      it.unit,         row.stock,     row.reserve,         row.free,
                                      it.min_qty,      it.purchase_price, it.sale_price,   value};
        for (int c = 1; c <= 12; ++c) {
            CellOptions o{.border = THIN};
            // Column 8 is the free quantity, red when nothing is left; columns 10 to 12 are money.
            if (c == 8 && none_free) o.color = QStringLiteral("FFC0392B");
            if (c >= 10) o.fmt = MONEY_FMT;
            s.cell({r, c}, values[c - 1], o).align.reset();
        }
        ++r;
    }
    // `r` is now the row after the last item; an empty list puts a total of 0 in row 4.
    s.cell({r, 11}, QStringLiteral("ИТОГО:"), CellOptions{.bold = true, .size = 11}).align.reset();
    s.cell({r, 12}, total, CellOptions{.bold = true, .size = 11, .fmt = MONEY_FMT}).align.reset();
    s.freeze(4, 1);
    return wb;
}

QString export_stock(const Storage& storage, const Settings& settings, const QDate& today) {
    const QString folder = output_dir(settings);
    const QString path = QDir(folder).filePath(stock_list_name(today));
    // Checked before any folder is made, so a refused path leaves no new folders behind.
    check_output_path(path, folder);
    make_parent_dirs(path);
    stock_list_workbook(storage.stock_table(false), today).save(path);
    return path;
}

}  // namespace malvek
