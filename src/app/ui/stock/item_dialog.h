#pragma once

// Creating or editing one stock item card; a new card may bring its opening quantity.

#include <QDialog>

#include "app/model/models.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace malvek {
class Storage;
}

namespace malvek::ui {

struct Asker;

class ItemDialog : public QDialog {
    Q_OBJECT
public:
    // No item: a new card named name. markup is offered while the card has no usable prices.
    ItemDialog(Storage& storage, std::optional<Item> item = std::nullopt, const Decimal& markup = Decimal(30),
               const QString& name = {}, QWidget* parent = nullptr);

    // The card: after acceptance the saved values, for a new card with its id.
    Item item;
    const bool is_new;
    // The opening quantity (new cards only); a caller may disable it before showing the dialog.
    QDoubleSpinBox* f_start = nullptr;
    Asker* asker;

private:
    friend class ItemDialogTest;

    void _from_markup();
    void _from_sale();
    void _save();

    Storage& storage;
    bool _lock = false;
    QComboBox* f_kind = nullptr;
    QLineEdit* f_name = nullptr;
    QLineEdit* f_article = nullptr;
    QLineEdit* f_brand = nullptr;
    QComboBox* f_unit = nullptr;
    QDoubleSpinBox* f_buy = nullptr;
    QDoubleSpinBox* f_markup = nullptr;
    QDoubleSpinBox* f_sale = nullptr;
    QDoubleSpinBox* f_min = nullptr;
    QLineEdit* f_note = nullptr;
};

}  // namespace malvek::ui
