#pragma once

// The stock page: summary tiles, the filter bar with the page's commands, the stock table and
// the card of the chosen item with its reserves and history. The rows of the last reading are
// kept and refiltered in memory; only reload reads the store.

#include <QFrame>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/importer/read/reader_child.h"
#include "app/model/models.h"
#include "app/stock/stock.h"
#include "app/store/stock_list_reader.h"
#include "app/ui/kit/sliced_reading.h"
#include "app/ui/kit/page.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;
class QTableWidgetItem;

class WarehouseFixture;
class WarehouseBench;

namespace malvek {
class Storage;
}

namespace malvek::ui {

class ColumnRoom;
struct DesktopOpener;
struct DialogRunner;
class StockModel;

// A summary tile that acts on a left click released inside it.
class ClickTile : public QFrame {
    Q_OBJECT
public:
    ClickTile();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class WarehousePage : public Page {
    Q_OBJECT
    friend class ::WarehouseFixture;
    friend class ::WarehouseBench;

public:
    WarehousePage(Storage& storage, SettingsSource settings_fn, QWidget* parent = nullptr);
    ~WarehousePage() override;

    // The first reading of a page that shows every card by name reads the rows a screen shows
    // first, and the rest (with the tiles' figures) once they are painted.
    void reload() override;
    // Shown again: read again only when the cards, the journal, the orders or the settings
    // changed since the last reading.
    void refresh() override;
    // An order asked for from here opens beside the orders in work; reserves come from the
    // orders, so the list is written and read first.
    ListView requested_order_view() const override { return ListView::InWork; }
    bool reloads_order_list() const override { return true; }
    void set_asker(Asker* asker) override { asker_ = asker; }
    // Running its dialogs modally, and opening a written file with the desktop's program.
    void set_dialog_runner(DialogRunner* runner);
    void set_opener(DesktopOpener* opener);
    // The import of a supplier's document into the stock, over `parent` with the page's asker: the
    // dropped or chosen file (an empty path asks for one) read, reviewed and posted; the posting,
    // or none when nothing was posted. `started` is the reading child the page started while the
    // file was dragged over it, if any. The window gives it; until then the page imports nothing.
    using ImportFn = std::function<std::optional<PostingResult>(QWidget* parent, const QString& path, Asker& asker,
                                                                std::unique_ptr<ReadingChild> started)>;
    void set_import(ImportFn import);

    // Asked before an item is deleted; the window puts its owner check here.
    std::function<bool()> owner_check = [] { return true; };

    void show_all();
    void sort_by_value();
    void show_low();
    void show_reserve();

    void new_item();
    void edit_item();
    void receipt(const std::optional<Item>& item = std::nullopt);
    void adjust(const QString& mode);
    void toggle_archive();
    void delete_item();
    void export_xlsx();
    // A supplier's document posted as a receipt; without a path the import asks for the file.
    void import_file(const QString& path = {});

Q_SIGNALS:
    // After every change of stock made through the page; nothing listens yet.
    void stock_changed();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Storage& storage;
    SettingsSource settings_fn;
    std::vector<WarehouseRow> rows;
    std::optional<long long> current_id;
    long long read_stamp_ = -1;  // the store's stamp of what the last reload read
    bool partial_ = false;       // only the first rows are read, the rest is on its way
    // The item the card shows now (none for the empty card).
    std::optional<long long> card_id_;
    bool filling_ = false;

    // The window's questions, modal dialogs, opening a written file; real ones until set.
    Asker* asker_ = nullptr;
    Asker& ask();
    DialogRunner* dialogs_ = nullptr;
    DesktopOpener* opener_ = nullptr;
    ImportFn import_;
    // Started when a document is dragged in, so that it reads the file at once when it is dropped.
    std::unique_ptr<ReadingChild> drag_child_;

    QLabel* t_count = nullptr;
    QLabel* t_value = nullptr;
    QLabel* t_low = nullptr;
    QLabel* t_res = nullptr;
    QLineEdit* search = nullptr;
    QButtonGroup* kind = nullptr;
    QCheckBox* f_low = nullptr;
    QCheckBox* f_arch = nullptr;
    QPushButton* b_new = nullptr;
    QPushButton* b_import = nullptr;
    QPushButton* b_receipt = nullptr;
    QTableView* table = nullptr;
    StockModel* model = nullptr;

    QLabel* c_kind = nullptr;
    QLabel* c_name = nullptr;
    QLabel* c_art = nullptr;
    std::map<QString, QLabel*> c_vals;
    QLabel* c_reserve = nullptr;
    QPushButton* b_in = nullptr;
    QPushButton* b_off = nullptr;
    QPushButton* b_inv = nullptr;
    QPushButton* b_edit = nullptr;
    QPushButton* b_arch = nullptr;
    QPushButton* b_del = nullptr;
    QTableWidget* moves = nullptr;

    // The whole reading; the card is shown anew unless `keep_card` and its item stays chosen, and
    // the columns are measured at once or, with `measure_later`, at the loop's next turn.
    void _read_all(bool keep_card, bool measure_later);
    // The first rows of every card by name; false when that is every card (nothing was shown).
    bool _read_first();
    // The rest of the cards after the first rows, every card in the table's order; `read_at` is the
    // store's stamp of the first reading, which `cards` and `names` come from.
    void _read_rest(long long read_at, const std::vector<ItemName>& cards, const std::vector<QString>& names);
    // Puts a whole reading in place (see _read_all); stamp is the store's stamp it was read at.
    void _take(std::vector<WarehouseRow> fresh, long long stamp, bool keep_card, bool measure_later);
    // The rest of a first reading on its way. Reading every card at once over ten years' journal
    // takes a tenth of a second or more; a chunk of 500 cards took 40 to 60 ms on a busy machine.
    std::unique_ptr<SlicedReading<StockListReader>> rest_;
    size_t rest_chunk_ = 200;
    std::chrono::milliseconds rest_slice_{20};
    QLabel* _tile(QBoxLayout* layout, const QString& title, const QString& sub = {}, bool accent = false,
                  std::function<void()> on_click = {}, const QString& tip = {});
    // The table and the card, each built in its place in the splitter.
    void _build_table(QSplitter* split);
    // Column widths (warehouse_columns.cpp): the kit's rule, measured over every row read.
    ColumnRoom* room_ = nullptr;
    void _prepare_columns();
    void _measure_cells();
    // Refills the table from rows with the search and filters; the current item stays chosen
    // while shown. refresh_card shows the card anew even when the same item stays chosen.
    void _fill(bool refresh_card = false);
    void _selected();
    std::optional<Item> _item() const;
    void _changed();

    void _build_card(QSplitter* split);
    void _card_enabled(bool on);
    void _show_card(std::optional<long long> item_id);
    void _reserve_link(const QString& link);
    void _open_movement(QTableWidgetItem* cell);

    Decimal _markup() const;
    // The import over `parent`; true when it posted a receipt.
    bool _import(QWidget* parent, const QString& path);
    // The one dropped local file of a kind the import reads, else none.
    static std::optional<QString> _dropped_file(const QDropEvent* e);
};

}  // namespace malvek::ui
