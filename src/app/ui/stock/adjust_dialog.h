#pragma once

// Changing one item's stock outside receipts and orders: a write-off, or a stocktaking count
// that posts the difference.

#include <QDialog>

#include "app/model/models.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace malvek {
class Storage;
}

namespace malvek::ui {

struct Asker;

class AdjustDialog : public QDialog {
    Q_OBJECT
public:
    // mode: "writeoff" or "inventory".
    AdjustDialog(Storage& storage, const Item& item, const QString& mode, QWidget* parent = nullptr);

    Asker* asker;

private:
    friend class AdjustDialogTest;

    Decimal _value() const;
    void _show_delta();
    void _save();
    bool inventory() const { return mode == QLatin1String("inventory"); }

    Storage& storage;
    Item item;
    QString mode;
    Decimal stock;
    QDoubleSpinBox* f_qty = nullptr;
    QComboBox* f_reason = nullptr;
    QLabel* delta = nullptr;
};

}  // namespace malvek::ui
