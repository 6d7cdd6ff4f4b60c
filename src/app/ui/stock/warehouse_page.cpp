/*
 * Builds the stock page (tiles, filter bar, table and card) and moves stock data from the store to
 * the screen. A reading ends in rows, the page's own list; the model is given a pointer to it plus
 * the indexes that pass the filters, so it must let go before rows is replaced. _fill applies the
 * filters, puts the chosen item back by current_id and decides whether the card is drawn again.
 * The first reading may come in two stages, a screenful by name and then the rest after a paint,
 * with partial_ marking the time between. read_stamp_ keeps the store's stamp as it was before the
 * reading began, and refresh compares it to tell whether to read again.
 */
#include "app/ui/stock/warehouse_page.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/placeholder_fit.h"
#include "app/stock/item_search.h"
#include "app/ui/stock/reserve_dialog.h"
#include "app/ui/stock/stock_model.h"
#include "app/ui/kit/page.h"

namespace malvek::ui {

namespace {
// Index of the last of the ten columns set up in _build_table.
constexpr int SUM_COLUMN = 9;
}

ClickTile::ClickTile() {
    setObjectName(QStringLiteral("Tile"));
    setCursor(Qt::PointingHandCursor);
}

// The press may have begun here and still not count: dragging off the tile before letting go
// cancels the click.
void ClickTile::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(e);
}

// Only widgets and connections are made here; the stock itself is read by refresh() or reload().
// The table must be built before the connections, since its selection model exists only once a
// model is set.
WarehousePage::WarehousePage(Storage& storage_, SettingsSource settings_fn_, QWidget* parent)
    : Page(parent), storage(storage_), settings_fn(std::move(settings_fn_)) {
    dialogs_ = &default_dialog_runner();
    opener_ = &default_opener();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->setSpacing(12);
    // Each part is put in its place on the page before it is filled: a part filled first is
    // styled anew, all of it, when it is put in place.
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    v->addLayout(tiles);
    t_count = _tile(tiles, QStringLiteral("ПОЗИЦИЙ"), QStringLiteral("показать все, сбросить фильтры"), false,
                    [this] { show_all(); });
    t_value = _tile(tiles, QStringLiteral("СТОИМОСТЬ СКЛАДА, ₽"), QStringLiteral("по закупке · дорогие сверху"), false,
                    [this] { sort_by_value(); }, QStringLiteral("Отсортировать таблицу по сумме остатка"));
    t_low = _tile(tiles, QStringLiteral("ЗАКАНЧИВАЮТСЯ"), QStringLiteral("свободно ≤ мин. остатка · показать"), true,
                  [this] { show_low(); }, QStringLiteral("Показать только заканчивающиеся (ещё раз — все)"));
    t_res = _tile(tiles, QStringLiteral("В РЕЗЕРВЕ ПО НАРЯДАМ"), QStringLiteral("позиций · по каким нарядам"), false,
                  [this] { show_reserve(); },
                  QStringLiteral("Какие позиции и в каких нарядах «в работе» отложены"));

    auto* bar = new QHBoxLayout;
    // Two pixels under the usual ten keep the search hint whole at the smallest window.
    bar->setSpacing(8);
    v->addLayout(bar);
    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Поиск: название, артикул, производитель"));
    search->setClearButtonEnabled(true);
    fit_placeholder(search, {QStringLiteral("Поиск: название, артикул"), QStringLiteral("Поиск")});
    bar->addWidget(search, 1);
    // Each segment carries the item kind it lets through in its "value" property. The first has an
    // invalid value, which _fill takes as no filter on kind, and show_all finds it as button 0.
    kind = _segments(bar, {{QStringLiteral("ВСЕ"), QVariant()},
                           {QStringLiteral("ЗАПЧАСТИ"), QStringLiteral("part")},
                           {QStringLiteral("РАСХОДНИКИ"), QStringLiteral("consumable")}});
    f_low = new QCheckBox(QStringLiteral("Заканчиваются"));
    f_arch = new QCheckBox(QStringLiteral("Архив"));
    bar->addWidget(f_low);
    bar->addWidget(f_arch);
    bar->addSpacing(8);
    bar->addWidget(push_button(QStringLiteral("ОСТАТКИ В EXCEL"), [this] { export_xlsx(); }, QStringLiteral("Ghost"),
                        QStringLiteral("Таблица остатков в файл .xlsx")));
    b_new = push_button(QStringLiteral("+ ПОЗИЦИЯ"), [this] { new_item(); }, {}, QStringLiteral("Новая запчасть или расходник"));
    bar->addWidget(b_new);
    b_import = push_button(QStringLiteral("ИЗ ФАЙЛА"), [this] { import_file(); }, QStringLiteral("Ghost"),
                    QStringLiteral("Приход из УПД, счёта или накладной поставщика (PDF, Excel, Word). "
                                   "Файл можно просто перетащить в это окно."));
    bar->addWidget(b_import);
    b_receipt = push_button(QStringLiteral("ПРИХОД"), [this] { receipt(); }, QStringLiteral("Primary"),
                     QStringLiteral("Поступление товара по накладной"));
    bar->addWidget(b_receipt);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(10);
    v->addWidget(split, 1);
    _build_table(split);
    _build_card(split);
    // Extra width goes to the table; the card has no stretch and keeps its size as the window
    // grows.
    split->setStretchFactor(0, 1);
    split->setSizes({1100, 360});

    // Search, kind and low stock only filter rows already in memory. The archive box has to read
    // again, because _take throws archived rows away while it is unticked.
    connect(search, &QLineEdit::textChanged, this, [this] { _fill(); });
    connect(kind, &QButtonGroup::idClicked, this, [this] { _fill(); });
    connect(f_low, &QCheckBox::toggled, this, [this] { _fill(); });
    connect(f_arch, &QCheckBox::toggled, this, [this] { reload(); });
    // _fill changes the selection itself and settles the card at its end; only changes from
    // outside it are followed here.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!filling_) _selected();
    });
    connect(table, &QTableView::doubleClicked, this, [this] { edit_item(); });
    setAcceptDrops(true);
    search->installEventFilter(this);
}

WarehousePage::~WarehousePage() = default;

Asker& WarehousePage::ask() {
    return asker_ ? *asker_ : default_asker();
}

// Null puts the default runner back, so dialogs_ can be used without a check.
void WarehousePage::set_dialog_runner(DialogRunner* runner) { dialogs_ = runner ? runner : &default_dialog_runner(); }

void WarehousePage::set_opener(DesktopOpener* opener) { opener_ = opener ? opener : &default_opener(); }

// Returns the label of the figure, which the readings later overwrite; the tile itself belongs to
// the page's layout. An empty on_click leaves the tile without an action.
QLabel* WarehousePage::_tile(QBoxLayout* layout, const QString& title, const QString& sub, bool accent,
                             std::function<void()> on_click, const QString& tip) {
    auto* tile = new ClickTile;
    layout->addWidget(tile, 1);
    tile->setToolTip(tip);
    if (on_click) connect(tile, &ClickTile::clicked, this, std::move(on_click));
    auto* box = new QVBoxLayout(tile);
    box->setContentsMargins(16, 10, 16, 10);
    box->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(_label(title, QStringLiteral("SumLabel")));
    head->addStretch(1);
    head->addWidget(_label(QStringLiteral("›"), QStringLiteral("TileArrow")));
    box->addLayout(head);
    auto* value = _label(QStringLiteral("0"), accent ? QStringLiteral("TileValueAccent") : QStringLiteral("TileValue"));
    box->addWidget(value);
    if (!sub.isEmpty()) box->addWidget(_label(sub, QStringLiteral("Hint")));
    return value;
}

void WarehousePage::_build_table(QSplitter* split) {
    table = new QTableView;
    split->addWidget(table);
    model = new StockModel(table);
    table->setModel(model);
    _setup_table(table, {0, 180, 72, 78, 70, 86, 56, 92, 92, 100});
    _prepare_columns();
    table->setSortingEnabled(true);
    // Enabling sorting sorts at once by whatever the header's indicator holds, so name ascending
    // is set explicitly. reload() looks at this same indicator to decide whether the staged
    // reading is possible.
    table->sortByColumn(0, Qt::AscendingOrder);
}

namespace {

long long stock_stamp(const Storage& st) { return st.change_stamp({"items", "movements", "orders", "settings"}); }

}  // namespace

// With an unchanged stamp nothing is touched, so the selection, the scrolling and the card stay as
// they are.
void WarehousePage::refresh() {
    if (stock_stamp(storage) != read_stamp_) reload();
}

namespace {

// Rows enough for the tallest screen, read before the rest.
constexpr int FIRST_ROWS = 60;

}  // namespace

void WarehousePage::reload() {
    // The staged reading shows the first cards by name, which are the right ones only when no
    // filter is set and the table is sorted by name. Anything else needs every row before the
    // first one can be chosen.
    const bool everything_by_name = trim(search->text()).isEmpty() && !kind->checkedButton()->property("value").isValid() &&
                                    !f_low->isChecked() && !f_arch->isChecked() &&
                                    table->horizontalHeader()->sortIndicatorSection() == 0 &&
                                    table->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
    // -1 is overwritten by the first reading, so the staged path is not taken again after it.
    // _read_first returns false when there are too few cards to be worth splitting, and the whole
    // reading follows.
    if (read_stamp_ == -1 && everything_by_name && _read_first()) return;
    _read_all(false, false);
}

namespace {

// The table's order of the cards: as the table sorts their names, names it takes for the same by
// their code points, then as the store lists them; so the rows read first are the first rows of
// the whole reading.
struct ByName {
    // Held by reference: the names must outlive the sort, and the sorted values are indexes into
    // them.
    const std::vector<QString>& names;
    bool operator()(size_t a, size_t b) const {
        if (const int by_text = StockModel::text_order(names[a], names[b])) return by_text < 0;
        const QString key_a = code_point_key(names[a].toLower()), key_b = code_point_key(names[b].toLower());
        if (key_a != key_b) return key_a < key_b;
        // The index settles full ties, so no two cards compare equal and an unstable sort still
        // has just one result: of cards 4 and 9 with the same name, 4 comes first in both the
        // partial and the full sort.
        return a < b;
    }
};

}  // namespace

// Shows the first FIRST_ROWS active cards and leaves the rest for after the paint. Returns false,
// with the page unchanged, when there is nothing to gain.
bool WarehousePage::_read_first() {
    // Taken before the cards are read: a write during the reading then leaves an older stamp here
    // and is noticed, instead of being taken for data already read.
    const long long stamp = stock_stamp(storage);
    // Every card, archived ones too, for the rest: the stock value counts them.
    std::vector<ItemName> cards = storage.item_names();
    std::vector<size_t> active;
    for (size_t i = 0; i < cards.size(); ++i)
        if (!cards[i].archived) active.push_back(i);
    // 60 active cards are read whole, 61 are split. The check also keeps the end of the partial
    // sort below inside the list.
    if (active.size() <= size_t(FIRST_ROWS)) return false;
    std::vector<QString> names;
    names.reserve(cards.size());
    for (const ItemName& card : cards) names.push_back(card.name);
    // Only the first rows are put in order now; the rest waits for the first paint.
    std::partial_sort(active.begin(), active.begin() + FIRST_ROWS, active.end(), ByName{names});
    std::vector<long long> first_ids;
    for (int i = 0; i < FIRST_ROWS; ++i) first_ids.push_back(cards[active[size_t(i)]].id);
    std::vector<WarehouseRow> first = storage.stock_rows(first_ids);

    // The page's state changes only from here, after the store has given all that this stage
    // needs.
    read_stamp_ = stamp;
    partial_ = true;
    model->set_rows(nullptr, {});
    rows = std::move(first);
    _measure_cells();
    // The count is already final, since the names of all cards were read. The other three figures
    // need every row and show an ellipsis until _take fills them in.
    t_count->setText(QString::number(active.size()));
    for (QLabel* t : {t_value, t_low, t_res}) t->setText(QStringLiteral("…"));
    _fill(true);
    // What is read from here on belongs with what was read first, unless the store changes.
    after_next_paint(table->viewport(), [this, stamp, cards = std::move(cards), names = std::move(names)] {
        // The stamp is the one from before the first stage, so that a write between the two stages
        // counts as a change too.
        _read_rest(stamp, cards, names);
    });
    return true;
}

void WarehousePage::_read_rest(long long read_at, const std::vector<ItemName>& cards, const std::vector<QString>& names) {
    // A reading since (a filter, a change) has read every card.
    if (!partial_) return;
    // Unlike the first stage, this orders the archived cards as well; _take needs them for the
    // stock value and drops them afterwards if they are not to be shown.
    std::vector<size_t> order(cards.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), ByName{names});
    std::vector<long long> ids;
    ids.reserve(order.size());
    for (size_t i : order) ids.push_back(cards[i].id);
    rest_ = std::make_unique<SlicedReading<StockListReader>>(
        this, std::make_unique<StockListReader>(storage, std::move(ids), rest_chunk_), rest_slice_,
        [this] { return stock_stamp(storage); }, read_at,
        [this, read_at](std::optional<std::vector<WarehouseRow>> read) {
            // _take resets rest_, which would destroy the reading whose callback is still running.
            // Moved into a local, it lives until this callback ends.
            const std::unique_ptr<SlicedReading<StockListReader>> done = std::move(rest_);
            // Written to meanwhile: read whole.
            if (read)
                _take(std::move(*read), read_at, true, true);
            else
                _read_all(true, true);
        });
}

// Reads every card in one go. keep_card leaves a card already showing the chosen item undrawn;
// measure_later puts off the column widths.
void WarehousePage::_read_all(bool keep_card, bool measure_later) {
    const long long stamp = stock_stamp(storage);
    // One reading serves both: the stock value counts archived cards too, the rows only
    // while "Архив" is ticked.
    _take(storage.stock_table(true), stamp, keep_card, measure_later);
}

// Every whole reading ends here, staged or not: it replaces rows, the tiles' figures and the table
// together.
void WarehousePage::_take(std::vector<WarehouseRow> fresh, long long stamp, bool keep_card, bool measure_later) {
    read_stamp_ = stamp;
    partial_ = false;
    // A staged reading still under way is now out of date and is dropped, and with partial_ false
    // one not yet begun returns at once.
    rest_.reset();
    // Summed before archived rows are removed, so the archive box does not alter it: 2 pieces at
    // 150 on an active card and 3 at 100 on an archived one make 600 either way.
    Decimal value;
    for (const WarehouseRow& r : fresh) value += r.stock * r.item.purchase_price;
    if (!f_arch->isChecked())
        fresh.erase(std::remove_if(fresh.begin(), fresh.end(), [](const WarehouseRow& r) { return r.item.archived; }),
                    fresh.end());
    // The model points into rows: it lets go of the old ones before they are replaced.
    model->set_rows(nullptr, {});
    rows = std::move(fresh);
    // Zero delay lets the event loop go on first; the widths are then measured from whatever rows
    // holds at that time.
    if (measure_later)
        QTimer::singleShot(0, this, [this] { _measure_cells(); });
    else
        _measure_cells();
    // Counted from rows, not from what the filters let through, so typing in the search leaves the
    // tiles alone. Archived rows are skipped even while they are shown.
    int count = 0, low = 0, reserved = 0;
    for (const WarehouseRow& r : rows) {
        if (r.item.archived) continue;
        ++count;
        if (r.low) ++low;
        if (r.reserve > Decimal(0)) ++reserved;
    }
    t_count->setText(QString::number(count));
    t_value->setText(fmt_money(money(value)));
    t_low->setText(QString::number(low));
    t_res->setText(QString::number(reserved));
    _fill(!keep_card);
}

// Filters without reading the stock rows again. Pass refresh_card after a reading, when the same
// item may have new figures; a mere filter change can leave the card alone and spare its queries
// for reserves and movements.
void WarehousePage::_fill(bool refresh_card) {
    const QString query = trim(search->text()).toLower();
    const QVariant want = kind->checkedButton() ? kind->checkedButton()->property("value") : QVariant();
    const bool only_low = f_low->isChecked();
    std::vector<int> shown;
    shown.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WarehouseRow& r = rows[i];
        if (want.isValid() && want.toString() != r.item.kind) continue;
        if (only_low && !r.low) continue;
        if (!matches(r.item, query)) continue;
        shown.push_back(int(i));
    }
    // The reset of the model drops the selection; the chosen item is put back by its id below,
    // so the card never follows the intermediate empty selection.
    {
        // Mutes _selected for the changes made below, so that the card is drawn at most once, at
        // the end.
        filling_ = true;
        model->set_rows(&rows, std::move(shown));
        // If the filters hide the chosen item, the first visible row takes its place for good:
        // with item 7 chosen and a search that leaves item 3 on top, current_id becomes 3 and
        // stays 3 when the search is cleared.
        std::optional<int> row = current_id ? model->row_of(*current_id) : std::nullopt;
        if (!row && model->rowCount() > 0) row = 0;
        if (row) {
            const QModelIndex at = model->index(*row, 0);
            table->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            table->scrollTo(at);
            current_id = model->row_at(*row).item.id;
        } else {
            table->selectionModel()->clearSelection();
            current_id.reset();
        }
        filling_ = false;
    }
    // With no item chosen the card is always redrawn, because its text depends on whether the
    // stock is empty or only filtered down to nothing.
    if (refresh_card || current_id != card_id_ || !current_id) _show_card(current_id);
}

void WarehousePage::_selected() {
    // The selection, not the current index: a keyboard move selects before it moves the index.
    const QModelIndexList chosen = table->selectionModel()->selectedRows();
    if (!chosen.isEmpty())
        current_id = model->row_at(chosen.front().row()).item.id;
    else
        current_id.reset();
    _show_card(current_id);
}

std::optional<Item> WarehousePage::_item() const {
    // Only the item the user sees chosen is acted on: a hidden row is never current.
    if (!current_id || *current_id == 0 || !model->row_of(*current_id)) return std::nullopt;
    // Read from the store by id, not copied from the row, so a dialog starts from the stored card.
    // The edit and adjustment commands do nothing without an item, while a receipt opens with
    // none.
    return storage.get_item(*current_id);
}

// Reads again before telling the others, so whoever handles the signal finds this page up to date.
// A caller that wants another item chosen, as new_item does, sets current_id first.
void WarehousePage::_changed() {
    reload();
    Q_EMIT stock_changed();
}

void WarehousePage::show_all() {
    search->clear();
    if (auto* all = kind->button(0)) all->setChecked(true);
    f_low->setChecked(false);
    f_arch->setChecked(false);
    table->sortByColumn(0, Qt::AscendingOrder);
    // The search field and the check boxes refill the table through their own signals, but
    // checking a kind button from code sends no idClicked. This last fill applies the kind.
    _fill();
}

void WarehousePage::sort_by_value() {
    table->sortByColumn(SUM_COLUMN, Qt::DescendingOrder);
    // Chooses the dearest row. filling_ is off here, so _selected follows the change and the card
    // shows that item.
    if (model->rowCount() > 0)
        table->selectionModel()->setCurrentIndex(model->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Only flips the box; its toggled signal does the filtering, and a second click on the tile brings
// the other rows back.
void WarehousePage::show_low() { f_low->setChecked(!f_low->isChecked()); }

void WarehousePage::show_reserve() {
    ReserveDialog dlg(storage, settings_fn(), this);
    if (dialogs_->run(dlg) == QDialog::Accepted && dlg.open_order_id) Q_EMIT open_order_requested(*dlg.open_order_id);
}

}  // namespace malvek::ui
