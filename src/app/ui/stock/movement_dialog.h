#pragma once

// One stock document: every journal line posted together with one movement.

#include <QDialog>

#include <optional>

#include "app/stock/stock.h"
#include "app/model/settings.h"

class QTableWidget;
class QTableWidgetItem;

namespace malvek::ui {

class MovementDialog : public QDialog {
    Q_OBJECT
public:
    MovementDialog(const MovementDocument& doc, const Settings& settings, QWidget* parent = nullptr);

    // The item of the double-clicked line; no value when the dialog was closed.
    std::optional<long long> show_item_id;

private:
    friend class MovementDialogTest;
    void _show(QTableWidgetItem* cell);

    QTableWidget* table_ = nullptr;
};

}  // namespace malvek::ui
