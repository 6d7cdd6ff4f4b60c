#pragma once

// The work order as a one-sheet XLSX workbook laid out like the printed form.

#include <QString>

#include <map>
#include <optional>

#include "app/base/decimal.h"
#include "app/base/json.h"
#include "app/model/settings.h"
#include "app/documents/xlsx.h"

namespace malvek {

struct Order;

// The blank's fixed looks and the writers that draw it, cell by cell.
namespace order_sheet {

inline const QString FONT = QStringLiteral("Arial");
inline const xlsx::Side GRID{xlsx::Line::Thin, QStringLiteral("FF6E6E6E")};
inline const xlsx::Side THICK{xlsx::Line::Medium, QStringLiteral("FF000000")};
inline const xlsx::Border BOX = xlsx::Border::all(GRID);
inline const xlsx::Border BOX_THICK = xlsx::Border::all(THICK);
inline const xlsx::Fill FILL_LABEL{QStringLiteral("FFF2F2F2")};
inline const xlsx::Fill FILL_HEAD{QStringLiteral("FFE3E3E3")};
inline constexpr double COL_WIDTHS[6] = {5.0, 32.15, 26.43, 10.71, 17.86, 19.29};
inline constexpr double ROW_H = 18.75;

// One line of a lines table: the quantity is a number, a text or none.
struct TableLine {
    QString name;
    QString extra;
    xlsx::Value qty;
    std::optional<Decimal> price;
    std::optional<Decimal> total;
};

// A caption-and-value row at the current row; the row advances by one.
void label_row(xlsx::Sheet& s, const QString& label, const QString& value);
// A titled six-column table from the current row on; the row ends after its last line.
void table(xlsx::Sheet& s, const QString& title, const QStringList& headers, const std::vector<TableLine>& rows);

// Where the logo goes over the header's middle block: its size and left offset in pixels.
struct LogoPlace {
    int width = 0;
    int height = 0;
    int x_offset = 0;
};
LogoPlace logo_place(int image_width, int image_height);
// Places the picture from `path` over C1:D1. A missing or unreadable file places nothing.
void put_logo(xlsx::Sheet& s, const QString& path);

}  // namespace order_sheet

xlsx::Workbook build_workbook(const Order& order, const Settings& settings);

// Creates missing folders, builds the workbook and writes it over `path`; returns the path. A file
// that may not be written (held open, folder forbidden) raises PermissionError.
QString save_xlsx(const Order& order, const Settings& settings, const QString& path);

}  // namespace malvek
