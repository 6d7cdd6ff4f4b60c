// Lines tables: what the mechanic's combo box needs of its column.
#include "app/ui/editor/lines_table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>

namespace malvek::ui {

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
    // What the box's frame and drop-down and its field's padding keep from a probe width; the
    // box fills its cell (CellWidgetDelegate).
    constexpr int probe = 400;
    QStyleOptionComboBox combo;
    combo.initFrom(box);
    combo.editable = true;
    combo.subControls = QStyle::SC_All;
    combo.rect = QRect(0, 0, probe, ROW_H);
    const int field = box->style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField, box).width();
    QStyleOptionFrame edit;
    edit.initFrom(box->lineEdit());
    edit.rect = QRect(0, 0, field, ROW_H);
    // Less the line edit's own margins and its cursor.
    const int room = box->lineEdit()->style()->subElementRect(QStyle::SE_LineEditContents, &edit, box->lineEdit()).width() - 5;
    const int grid = showGrid() ? 1 : 0;  // the cell's right edge is the grid line's
    return text + probe - room + grid;
}

}  // namespace malvek::ui
