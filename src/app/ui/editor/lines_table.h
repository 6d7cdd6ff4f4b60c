#pragma once

#include "app/base/decimal.h"
#include "app/model/models.h"
#include "app/ui/stock/search_box.h"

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

class QCheckBox;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;

namespace malvek::ui {

// Role under which a suggestion keeps the text it inserts (its display text may say more).
inline constexpr int COMPLETE_ROLE = Qt::UserRole + 1;

// One column of a lines table. attr names the line's field ("" for none: row number,
// availability, delete button); kind is "text", "num", "money", "master" or "avail";
// width 0 stretches.
struct Col {
    QString title{};
    QString attr{};
    QString kind = QStringLiteral("text");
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

    // Shows the caller's own list (kept by reference, never copied). Emits nothing.
    void set_lines(std::vector<WorkLine>& lines, const Decimal& rate);
    void set_lines(std::vector<PartLine>& lines, const Decimal& rate);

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
    Decimal rate{};
    AvailFn avail_fn{};
    QStringList masters{};

    void _rebuild();
    void _refresh_row(int r);
    void _fit_row(int r);
    void _schedule_refit();
    void _refit_all();
    void _fit_height();
    void _on_item_changed(QTableWidgetItem* item);
    // The cell shows its line's value again; the reason goes to a tooltip and input_refused.
    void _refuse(QTableWidgetItem* item, const QString& msg);
    QComboBox* _master_box(int r);

Q_SIGNALS:
    void changed();
    // A typed number was refused (not finite, or too large to be counted in kopecks); the
    // line kept its value. Carries the message for the user.
    void input_refused(const QString& message);

private:
    void open_editor_later(const QString& focus_col);
    bool has_avail() const;

    std::vector<WorkLine> own_works_;
    std::vector<PartLine> own_parts_;
    std::vector<WorkLine>* works_ = nullptr;
    std::vector<PartLine>* parts_ = nullptr;
    bool _busy = false;
    bool _refit_pending = false;
};

// Quick-add row under a lines table: a field with suggestions, "+ ДОБАВИТЬ" and an optional
// extra button (its clicked signal is the owner's to connect). It only hands on one text.
class AddBar : public QWidget {
    Q_OBJECT
public:
    explicit AddBar(const QString& placeholder, const QString& extra_button = {}, QWidget* parent = nullptr);

    // Replaces every suggestion; each pair is (text to insert, text shown).
    void set_suggestions(const QList<std::pair<QString, QString>>& pairs);

    SearchBox* edit = nullptr;  // with the suggestions
    QPushButton* add_btn = nullptr;
    QPushButton* extra_btn = nullptr;  // null when the bar has none
    QStandardItemModel* model = nullptr;
    QCompleter* completer = nullptr;

Q_SIGNALS:
    // Stripped, never empty.
    void submitted(const QString& text);
};

// The table stacked over its add bar, 8 px apart, no margins (the table is usually a LinesTable).
QWidget* card_table(QWidget* table, AddBar* bar);

// Strip offering the works and parts that usually go with a work: one ticked box per option.
// Values are opaque and come back unchanged through accepted().
class RelatedBar : public QFrame {
    Q_OBJECT
public:
    explicit RelatedBar(QWidget* parent = nullptr);

    // Shows a new offer in place of the old one; an empty offer clears and hides the bar.
    void offer(const QString& work_name, const QList<std::pair<QString, QVariant>>& options);

    QLabel* title = nullptr;
    QVBoxLayout* box = nullptr;
    QList<std::pair<QString, QVariant>> options;
    QList<QCheckBox*> checks;

Q_SIGNALS:
    // The ticked options' values in offer order; never empty.
    void accepted(const QVariantList& values);

private:
    void _accept();
};

}  // namespace malvek::ui
