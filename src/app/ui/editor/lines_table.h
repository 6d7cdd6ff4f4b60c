#pragma once

#include "app/base/decimal.h"
#include "app/model/models.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace malvek::ui {

class ColumnRoom;

// What a column of a lines table shows: plain text, a quantity or norm hours, money, the
// mechanic chosen from a list, or the part's stock availability.
enum class ColKind { Text, Num, Money, Master, Avail };

// One column of a lines table. attr names the line's field ("" for none: row number,
// availability, delete button); width 0 stretches.
struct Col {
    QString title{};
    QString attr{};
    ColKind kind = ColKind::Text;
    int width = 0;
    bool editable = true;
};

extern const std::vector<Col> WORK_COLS;
extern const std::vector<Col> PART_COLS;

// Fields of a part line from stock that come from its card and cannot be edited in the row.
inline const QStringList LOCKED_FOR_STOCK = {QStringLiteral("name"), QStringLiteral("article"),
                                             QStringLiteral("unit")};

// Text colour of the availability cell by state.
inline const std::map<QString, QString> AVAIL_COLORS = {
    {QStringLiteral("ok"), QStringLiteral("#7fae5b")},
    {QStringLiteral("warn"), QStringLiteral("#e8892b")},
    {QStringLiteral("bad"), QStringLiteral("#d0574a")},
    {QStringLiteral("none"), QStringLiteral("#9b978e")},
};

// What an availability cell shows: text, state (a key of AVAIL_COLORS) and tool tip.
struct Avail {
    QString text{};
    QString state = QStringLiteral("none");
    QString tip{};
};
using AvailFn = std::function<Avail(const PartLine&)>;

// In-cell editable view over an order's own list of labour or part lines: edits change the
// lines in place. Every change of the list or of a line through the table emits changed().
class LinesTable : public QTableWidget {
    Q_OBJECT
public:
    explicit LinesTable(const std::vector<Col>& cols, QWidget* parent = nullptr);

    // Shows the caller's own list (kept by reference, never copied). Emits nothing. The same
    // list shown unchanged is left as it is, but for the availability of its parts, which is
    // asked again unless the caller knows the stock figures were not read since (stock_read).
    void set_lines(std::vector<WorkLine>& lines, const Decimal& rate);
    void set_lines(std::vector<PartLine>& lines, const Decimal& rate, bool stock_read = true);

    // Appends, rebuilds, emits changed; focus_col, the attr of a column, opens the new row's
    // cell for editing once the event loop runs. Throws std::invalid_argument (after adding)
    // for a focus_col that no column has, std::logic_error for a line of the other kind.
    void add_line(const WorkLine& line, const QString& focus_col = {});
    void add_line(const PartLine& line, const QString& focus_col = {});

    // Removes the first line equal to this one, if any, rebuilds and emits changed.
    void remove_line(const WorkLine& line);
    void remove_line(const PartLine& line);

    void set_masters(const QStringList& names);
    void refresh_all();
    // New hour rate: lines that follow the rate are repriced, typed prices stay. Emits nothing.
    void set_rate(const Decimal& rate);

    int line_count() const;
    std::vector<WorkLine>* work_lines() const { return works_; }
    std::vector<PartLine>* part_lines() const { return parts_; }

    const std::vector<Col> cols;
    // The availability shown for a part line; none shows nothing.
    AvailFn avail_fn{};
    // The mechanics offered for each labour line.
    QStringList masters{};

Q_SIGNALS:
    void changed();
    // A typed number was refused (no number, a negative, norm hours past 0 to 1000, or too large
    // to be counted in kopecks); the line kept its value. Carries the message for the user.
    void input_refused(const QString& message);

private:
    static constexpr int ROW_H = 38;  // a row of one line of text
    Decimal rate{};
    // Shows the list just set: nothing to do when it is the list shown before and every row
    // still shows its line, else a rebuild.
    void _show(bool same_list, bool stock_read = true);
    bool _shows_unchanged() const;
    void _rebuild();
    void _make_row(int r);
    // Editable flags and the stock tool tip of a row, by its line.
    void _lock_row(int r);
    void _refresh_row(int r);
    void _fit_row(int r);
    void _schedule_refit();
    void _refit_all();
    void _fit_height();
    // What the mechanic's combo boxes need to show their names whole.
    int _master_least() const;
    void _on_item_changed(QTableWidgetItem* item);
    // The cell shows its line's value again; the reason goes to a tooltip and input_refused.
    void _refuse(QTableWidgetItem* item, const QString& msg);
    QComboBox* _master_box(int r);
    // The row's combo box offers the mechanics and shows its line's.
    void _fill_master_box(int r);
    void open_editor_later(const QString& focus_col);
    bool has_avail() const;

    int master_col_ = -1;
    ColumnRoom* room_ = nullptr;
    // The lines as the rows show them.
    std::vector<WorkLine> shown_works_;
    std::vector<PartLine> shown_parts_;
    std::vector<WorkLine> own_works_;
    std::vector<PartLine> own_parts_;
    std::vector<WorkLine>* works_ = nullptr;
    std::vector<PartLine>* parts_ = nullptr;
    bool _busy = false;
    bool _refit_pending = false;
};

}  // namespace malvek::ui
