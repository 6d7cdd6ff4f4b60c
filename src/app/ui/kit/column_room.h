#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QModelIndex;
class QTableView;

namespace malvek::ui {

// How a table's columns share its width. The widths the table was set up with are its design: a
// fixed column keeps its width, a stretching one (set up as stretching) shares what the fixed
// ones leave, equally, the column naming the row first; the naming one wants its texts on one
// line, another its texts up to a quarter of the table. On a table too narrow for that the fixed
// columns named as donors give up width until the stretching ones have what they want: first
// what they hold beyond their texts and samples (those with nothing in any row first, then in
// their order), then a stretching column with nothing in any row its title's room, down to its
// first letters, then the donors' room kept for their samples, and only then their texts, each
// down to what it must keep: its title (with the sort arrow while the table is sorted by it),
// for a column of figures its widest cell, and for a column of long texts their first words.
// So no text is cut while a column beside it has room to spare. A fixed column is never narrower
// than that, whatever its design; where the stretching ones leave room, a donor with wider cells
// widens to them, with what another donor holds beyond its texts too. Texts and titles cut to
// fit end in "…" and show whole in a tooltip (a table with an empty stretching column besides
// the name wants an ElidingHeader for that).
struct ColumnRule {
    // The stretching column whose cells the table keeps whole before it widens any other
    // stretching column past its title; -1 for none (a column whose texts wrap).
    int name = -1;
    // Fixed columns whose cells must show whole: figures, dates, units. The others keep only
    // their titles on a narrow table.
    QList<int> whole{};
    // Fixed columns that give up width on a narrow table, in this order; none other does.
    QList<int> donors{};
    // A text of the widest shape a column's cells take, kept room for beside its cells while
    // the stretching columns have what they want.
    QMap<int, QString> samples{};
    // What a donor keeps of its texts however little the stretching columns have: a text of the
    // shape of their first words cut with "…", so that a column of long texts shows them, and
    // not its title alone.
    QMap<int, QString> keeps{};
    // The least width of what a column's cells hold besides texts (a widget in the cell); none
    // for nothing. A column of whole cells keeps it; another keeps it up to its design, and
    // widens to it where the stretching columns leave room.
    std::function<int(int column)> widgets{};
    // When even the titles do not fit: sideways scrolling, or stretching columns below their
    // titles. A table that scrolls keeps the names whole too (up to 40 % of its width).
    bool scrolls = false;
    // Whether the cells are measured again whenever the table's model changes; else only
    // through ColumnRoom::measure.
    bool follow_model = true;
};

// The rule at work on one table, owned by the table.
class ColumnRoom : public QObject {
public:
    ColumnRoom(QTableView* table, ColumnRule rule);

    // Measures the cells from this model (the table's own when none), whose columns are the
    // table's, and lays the columns out: a page that shows a filtered part of its rows measures
    // them all, so that the columns keep still while the user types a search.
    void measure(const QAbstractItemModel* from = nullptr);
    // Lays the columns out over the table's width, with the cells as last measured.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _measure_titles();
    // What a cell text takes in the view, in the given font: the style's padding and the grid line.
    int _text_width(const QString& text, const QFont& font) const;
    void _later();
    // Whether the view paints the cell's text cut short: a line too wide for the cell, or, in a
    // cell that wraps, more lines than its height shows.
    bool _cut(const QModelIndex& at) const;
    bool _tip(QEvent* event);
    bool _title_tip(QEvent* event);

    QTableView* table_;
    ColumnRule rule_;
    std::vector<int> design_;   // 0 for a stretching column
    std::vector<int> titles_;   // without the sort arrow
    std::vector<int> arrow_;    // what the sort arrow adds to the title
    std::vector<int> cells_;    // the widest text in the column's rows
    std::vector<int> samples_;  // its sample's text
    std::vector<int> keeps_;    // what it keeps of its texts
    std::vector<bool> empty_;   // rows shown, none with a text in the column
    bool pending_ = false;
};

// Puts the rule to work on the table and lays its columns out.
ColumnRoom* keep_column_room(QTableView* table, ColumnRule rule);

// The height of a row that shows a cell's text whole as the view paints it in the cell's width:
// its lines broken where the view breaks them, with the item's padding and the grid line. (The
// view's own size hint breaks them in the cell's whole width, less than the painting leaves.)
int painted_height(const QTableView* table, const QModelIndex& at);

}  // namespace malvek::ui
