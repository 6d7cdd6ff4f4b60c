#pragma once

#include "app/base/decimal.h"
#include "app/base/money.h"  // _qty_unit, beside fmt_num

#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QButtonGroup;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class QWidget;

namespace malvek::ui {

// Status colours of the stock pages (same values as palette ok/accent/danger/muted, kept apart).
inline const QString GREEN = QStringLiteral("#7fae5b");
inline const QString ORANGE = QStringLiteral("#e8892b");
inline const QString RED = QStringLiteral("#d0574a");
inline const QString MUTED = QStringLiteral("#9b978e");

// The longest number text a field or cell takes; a longer one is refused before it is read
// (reading and showing a number of a million digits takes seconds).
inline constexpr int MAX_NUMBER_CHARS = 100;

// Item-data role of a key (item id, movement id, order id, suggestion key); one above the
// numeric sort value that NumItem keeps under Qt::UserRole.
inline constexpr int KEY_ROLE = Qt::UserRole + 1;

// Section title, upper-cased.
QLabel* _title(const QString& text);
// Field caption; other names choose other label styles of the style sheet.
QLabel* _label(const QString& text, const QString& name = QStringLiteral("FieldLabel"));
// Muted, word-wrapped help text.
QLabel* hint_label(const QString& text);

// The 80 x 80 white box that previews a logo.
QLabel* _logo_preview();
// Shows in it the logo a logo_path setting of that value gives, scaled into 74 x 74; an
// unreadable image leaves it empty.
void _show_logo(QLabel* preview, const QString& setting_value);

// Non-negative decimal spin box with thousands grouping, right-aligned, step 1.
QDoubleSpinBox* _qty_spin(int decimals = 2, double maximum = 1000000);
// Money spin box: 2 decimals, up to 100 000 000, step 10; a rouble typed after the amount is read past.
QDoubleSpinBox* _money_spin();

// A tool tip that shows the text as typed, also when it looks like markup.
QString plain_tip(const QString& text);

// The nearest folder of the path that exists (the path itself when it does), else the home
// folder: a file dialog given a missing folder would put its name in the file-name field.
QString existing_folder(const QString& path);
// The file dialog for one file to open, starting in the nearest existing folder of folder; no
// text when cancelled. The platform's own where it has one; on Linux Qt's own, sized to show
// its columns, with sizes, kinds and dates in the program's locale.
QString open_file_name(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
// The same dialog for a folder.
QString folder_name(QWidget* parent, const QString& title, const QString& folder);
// A file's size as the file dialog shows it: "512 байт", "1,5 КБ", "12 МБ".
QString file_size_text(qint64 bytes);

// Push button with a pointing-hand cursor; name, tip and slot are applied only when given.
QPushButton* push_button(const QString& text, std::function<void()> slot = {}, const QString& name = {},
                  const QString& tip = {});

// The message for a number typed into a cell that cannot be kept (not finite, or too large).
QString _refused_number(const QString& typed);
// The message for a negative typed where a count or an amount of money is asked.
QString _refused_negative(const QString& typed);
// The message for norm hours outside 0 to 1000.
QString _refused_hours(const QString& typed);
// The message for a quantity typed into a line beyond MAX_LINE_QTY, or empty when it is within;
// the same in an order, a receipt and a review.
QString line_qty_refusal(const Decimal& qty, const QString& typed);

// A number typed into a money or quantity cell (the rouble may follow it): its value, never
// negative (-0 reads as 0), or none with the message that refuses it and says the cell kept
// what it had: text that is no finite number, a negative, a text too long to read.
struct CellNumber {
    std::optional<Decimal> value;
    QString refusal;
};
CellNumber read_cell_number(const QString& typed);

// Read-only list table: rows 34 px, whole-row single selection; a width of 0 stretches.
QTableWidget* _table(const QStringList& headers, const QList<int>& widths);
// The same look for a view over a model of its own (headers come from the model).
void _setup_table(QTableView* table, const QList<int>& widths);

// The widgets in these columns' cells fill their cells: inset by the items' padding, they
// would leave strips of the cell's selection beside them.
void widgets_fill_cells(QTableView* table, const QList<int>& columns);

// Keeps each fixed column of the table, where needed, wide enough for its header and, where
// a sample text is given (one per column; empty for none), for that text and its cells, in the
// fonts the style sheet gives, so that faces wider than the designed ones do not cut them
// (keep_column_room with those columns kept whole and no donors).
void _fit_columns(QTableWidget* table, const QStringList& samples);

// One checkable "Seg" button per option, added to layout as a joined row; the first is checked.
// Each button carries its option's value in the dynamic property "value" (an invalid QVariant
// for none). The group's parent is the layout.
QButtonGroup* _segments(QBoxLayout* layout, const QList<std::pair<QString, QVariant>>& options);

// A table cell that sorts by its number (kept under Qt::UserRole as a double), right-aligned.
class NumItem : public QTableWidgetItem {
public:
    NumItem(const QString& text, double value);
    NumItem(const QString& text, long long value) : NumItem(text, static_cast<double>(value)) {}
    NumItem(const QString& text, int value) : NumItem(text, static_cast<double>(value)) {}
    NumItem(const QString& text, const Decimal& value);

    bool operator<(const QTableWidgetItem& other) const override;
};

}  // namespace malvek::ui
