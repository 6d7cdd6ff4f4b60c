#pragma once

// One delivery from a supplier, typed in as lines and posted as one receipt.

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "app/stock/item_search.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace malvek {
class Storage;
}

namespace malvek::ui {

struct Asker;
class CellRefusal;
struct DialogRunner;
class SearchBox;

class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    // markup: the default markup in percent, for new cards and for sale prices still at 0.
    ReceiptDialog(Storage& storage, const Decimal& markup, const std::optional<Item>& first_item = std::nullopt,
                  QWidget* parent = nullptr);

    // Runs the supplier document import over this dialog; true when it posted something.
    using ImportFn = std::function<bool(QWidget* parent)>;
    // Shows the "from file" button, which hands the receipt to the import.
    void set_import(ImportFn fn);

    // A card created from here is kept: the opener reloads even when the receipt is cancelled.
    bool created_items = false;
    Asker* asker;
    // Runs the new-item card modally; real until set.
    void set_dialog_runner(DialogRunner* runner);

    // ОТМЕНА, Escape and the window's close button: with lines typed or edited, asks first. The
    // cards made here that nothing refers to are removed again.
    void reject() override;

private:
    DialogRunner* dialogs_ = nullptr;
    friend class ReceiptDialogTest;

    struct Line {
        Item item;
        Decimal qty;
        Decimal price;
    };

    void _reload_search();
    void _picked(const QString& text);
    void _from_file();
    void _new_item(const QString& name = {});
    void _add(const Item& it);
    void _render();
    void _cell_changed(QTableWidgetItem* cell);
    // Stores a cell still open for typing; false when it, or the click that runs the command,
    // had a figure refused, which is then shown.
    bool _commit_cell();
    // A cell's refusal: the rows drawn again, then the box.
    void _show_refusal(const QString& text);
    void _save();

    Storage& storage;
    Decimal markup;
    std::vector<Line> lines;
    bool edited_ = false;  // a line added, edited or removed, or a field typed in
    CellRefusal* refusal_ = nullptr;  // why a cell's text was refused, until it is shown
    std::vector<long long> created_ids_;  // the cards "+ НОВАЯ ПОЗИЦИЯ" made
    ItemsByKey by_key;
    std::vector<Item> cards;  // the cards the suggestions were made from, read with them
    ImportFn import_fn;
    QLineEdit* f_doc = nullptr;
    QLineEdit* f_comment = nullptr;
    QTableWidget* table = nullptr;
    SearchBox* search = nullptr;
    QPushButton* from_file = nullptr;
    QLabel* total = nullptr;
};

}  // namespace malvek::ui
