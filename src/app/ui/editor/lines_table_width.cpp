// Lines tables: the columns laid out over the table's width.
#include "app/ui/editor/lines_table.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>

namespace malvek::ui {

void LinesTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    _share_width();
}

int LinesTable::_master_least() const {
    const QComboBox* box = nullptr;
    int text = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const auto* b = qobject_cast<const QComboBox*>(cellWidget(r, master_col_));
        if (!b) continue;
        box = b;
        const QString shown = b->currentText().isEmpty() ? b->lineEdit()->placeholderText() : b->currentText();
        text = std::max(text, b->lineEdit()->fontMetrics().horizontalAdvance(shown));
    }
    if (!box) return 0;
    // What the cell, the box's frame and drop-down and its field's padding keep from a probe width.
    constexpr int probe = 400;
    QStyleOptionViewItem cell;
    initViewItemOption(&cell);
    cell.rect = QRect(0, 0, probe, ROW_H);
    const int in_cell = style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, this).width();
    QStyleOptionComboBox combo;
    combo.initFrom(box);
    combo.editable = true;
    combo.subControls = QStyle::SC_All;
    combo.rect = QRect(0, 0, in_cell, ROW_H);
    const int field = box->style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField, box).width();
    QStyleOptionFrame edit;
    edit.initFrom(box->lineEdit());
    edit.rect = QRect(0, 0, field, ROW_H);
    // Less the line edit's own margins and its cursor.
    const int room = box->lineEdit()->style()->subElementRect(QStyle::SE_LineEditContents, &edit, box->lineEdit()).width() - 5;
    const int grid = showGrid() ? 1 : 0;  // the cell's right edge is the grid line's
    return text + probe - room + grid;
}

int LinesTable::_least(int c) const {
    const int title = horizontalHeader()->sectionSizeHint(c);
    if (design_[static_cast<size_t>(c)] == 0) return title;
    if (c == master_col_) return std::max(title, _master_least());
    return std::max(title, sizeHintForColumn(c));
}

void LinesTable::_share_width() {
    const int n = static_cast<int>(cols.size());
    const int room = viewport()->width();
    if (room <= 0 || static_cast<int>(design_.size()) != n) return;
    std::vector<int> width(design_);
    struct Stretching {
        int column;
        int least;
    };
    std::vector<Stretching> todo;
    int left = room;
    int wanted = 0;
    for (int c = 0; c < n; ++c) {
        left -= width[static_cast<size_t>(c)];
        if (design_[static_cast<size_t>(c)] == 0) {
            todo.push_back({c, _least(c)});
            wanted += todo.back().least;
        }
    }
    // The fixed columns between the row number and the delete button give up width, in order,
    // until the stretching ones can show their titles.
    for (int c = 1; c + 1 < n && left < wanted; ++c) {
        const auto at = static_cast<size_t>(c);
        if (design_[at] == 0) continue;
        const int give = std::min(wanted - left, std::max(0, design_[at] - _least(c)));
        width[at] -= give;
        left += give;
    }
    // Equal shares, as drawn, except that none falls below its title while another has more.
    while (!todo.empty()) {
        const int share = std::max(0, left) / static_cast<int>(todo.size());
        auto low = std::find_if(todo.begin(), todo.end(), [share](const Stretching& s) { return s.least > share; });
        if (low == todo.end() || left < wanted) {
            for (std::size_t i = 0; i < todo.size(); ++i) {
                const int w = i + 1 == todo.size() ? std::max(0, left) : share;
                width[static_cast<size_t>(todo[i].column)] = w;
                left -= w;
            }
            break;
        }
        width[static_cast<size_t>(low->column)] = low->least;
        left -= low->least;
        wanted -= low->least;
        todo.erase(low);
    }
    for (int c = 0; c < n; ++c)
        if (columnWidth(c) != width[static_cast<size_t>(c)]) setColumnWidth(c, width[static_cast<size_t>(c)]);
}

}  // namespace malvek::ui
