/*
 * Shows the work orders as a searchable side list, open or archived, that stays light with many
 * rows because real card widgets exist just for those in sight. The model holds an id and a car
 * flag per row, enough to give the height of each row without its card. _reload reads these places
 * from the storage, then _sync_cards creates, moves and drops cards as the view scrolls or
 * resizes. live_rows_ records which rows have a card and must be kept in step with the view.
 * Clicks and menu choices leave as signals, and the owner answers by calling mark_current.
 */
#include "app/ui/order_list/order_list.h"

#include <algorithm>

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/base/text.h"
#include "app/ui/kit/elided_label.h"

namespace malvek::ui {

// From "1.3.2024" to 4 March 2024 is 3 days, shown as "3 дн. в работе". A date still ahead counts
// as today, and one that cannot be read gives an empty text.
QString _days_text(const QString& d, const QDate& today) {
    const QDate date = QDate::fromString(d, QStringLiteral("d.M.yyyy"));
    // Day and month may lack their zero, the year must have four digits.
    const int dot = d.lastIndexOf(QLatin1Char('.'));
    // In "01.03.24" the last dot is at 5 and the size is 8, so 8 - 5 - 1 = 2 digits of year, and
    // the text is refused.
    if (!date.isValid() || dot < 0 || d.size() - dot - 1 != 4) return {};
    const qint64 days = date.daysTo(today);
    if (days <= 0) return QStringLiteral("сегодня");
    if (days == 1) return QStringLiteral("вчера");
    return QString::number(days) + QStringLiteral(" дн. в работе");
}

// "A1 / B2" gives "A1". Text that begins with the slash gives an empty plate, and the card then
// falls back to the client for its heading.
QString _plate_part(const QString& plate) {
    const int slash = plate.indexOf(QLatin1Char('/'));
    return trim(slash < 0 ? plate : plate.left(slash));
}

// ---- card

namespace {

// A line of free text is cut with "…" where the card is too narrow for it, and shows whole as its
// tooltip; the number, the days and the sum are short and stay whole.
template <class Label = QLabel>
QLabel* named_label(const QString& text, const char* name) {
    auto* l = new Label(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

OrderCard::OrderCard(const OrderRow& row, const Settings& settings, QWidget* parent) : QFrame(parent), row_(row) {
    setObjectName(QStringLiteral("OrderCard"));
    setProperty("selected", false);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 10, 12, 10);
    v->setSpacing(2);

    auto* top = new QHBoxLayout;
    num = named_label(QStringLiteral("№ ") + order_title(settings, row.number.value_or(0)), "CardNum");
    when = named_label(row.status == QLatin1String("closed") ? QStringLiteral("закрыт ") + row.closed
                                                             : _days_text(row.date),
                       "CardMeta");
    top->addWidget(num);
    top->addStretch(1);
    top->addWidget(when);
    v->addLayout(top);

    const QString plate = _plate_part(row.plate);
    QString heading = !plate.isEmpty() ? plate : (!row.client.isEmpty() ? row.client : QStringLiteral("Без номера"));
    head = named_label<ElidedLabel>(heading, "CardHead");
    v->addWidget(head);
    // This optional line is the one difference in height between cards, and the model's has_car
    // flag stands for it.
    if (!row.car.isEmpty()) {
        car = named_label<ElidedLabel>(row.car, "CardText");
        v->addWidget(car);
    }
    auto* bottom = new QHBoxLayout;
    // Without a plate the client is already the heading, so the phone takes this place instead of
    // the name twice.
    who = named_label<ElidedLabel>(!plate.isEmpty() ? row.client : row.phone, "CardMeta");
    total = named_label(shown_money(row.total) + QStringLiteral(" ₽"), "CardSum");
    bottom->addWidget(who, 1);
    bottom->addWidget(total);
    v->addLayout(bottom);
}

void OrderCard::set_selected(bool on) {
    // Polishing again is what costs: only a change of the mark is shown anew.
    if (on == selected_) return;
    selected_ = on;
    setProperty("selected", on);
    // A style sheet rule that depends on a property is not applied anew when the property changes;
    // polishing again makes it so.
    style()->unpolish(this);
    style()->polish(this);
}

// ---- model

int OrderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(places_.size());
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(places_.size())) return {};
    const OrderSlot& p = places_[std::size_t(index.row())];
    if (role == Qt::UserRole) return QVariant::fromValue(p.id);
    // The height comes from the two measured shapes, so the view can lay out all rows while few of
    // them have a card. Other roles stay empty because the card widget draws the row.
    if (role == Qt::SizeHintRole) return QSize(0, p.has_car ? height_car_ : height_plain_);
    return {};
}

void OrderListModel::set_places(std::vector<OrderSlot> places, int height_plain, int height_with_car) {
    beginResetModel();
    places_ = std::move(places);
    height_plain_ = height_plain;
    height_car_ = height_with_car;
    endResetModel();
}

// Order and length count as well as the ids. A car added to or removed from an order makes a
// difference, since its row changes height.
bool OrderListModel::same_places(const std::vector<OrderSlot>& places) const {
    return std::equal(places.begin(), places.end(), places_.begin(), places_.end(),
                      [](const OrderSlot& a, const OrderSlot& b) { return a.id == b.id && a.has_car == b.has_car; });
}

int OrderListModel::find(std::optional<long long> id) const {
    if (!id) return -1;
    for (std::size_t i = 0; i < places_.size(); ++i)
        if (places_[i].id == *id) return int(i);
    return -1;
}

// ---- list

OrderList::OrderList(Storage& storage_, Settings settings, QWidget* parent)
    : QFrame(parent), storage(storage_), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("Side"));
    setFixedWidth(310);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(10);

    auto* add = new QPushButton(QStringLiteral("+  НОВЫЙ НАРЯД"));
    add->setObjectName(QStringLiteral("Primary"));
    add->setMinimumHeight(48);
    add->setToolTip(QStringLiteral("Ctrl+N"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &OrderList::new_requested);
    v->addWidget(add);

    auto* seg = new QHBoxLayout;
    seg->setSpacing(0);
    btn_open = new QPushButton;
    btn_closed = new QPushButton;
    group = new QButtonGroup(this);
    int id = 0;
    for (QPushButton* b : {btn_open, btn_closed}) {
        b->setObjectName(QStringLiteral("Seg"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // The buttons get ids 0 and 1, and the group keeps exactly one of them checked, which
        // status() relies on.
        group->addButton(b, id++);
        seg->addWidget(b);
    }
    btn_open->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int) { reload(); });
    v->addLayout(seg);

    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Поиск: номер, госномер, клиент…"));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, [this](const QString&) { reload(); });
    v->addWidget(search);

    list = new QListView;
    list->setObjectName(QStringLiteral("Orders"));
    list->setSpacing(3);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Cards follow the list's width when the window is laid out or resized.
    list->setResizeMode(QListView::Adjust);
    model = new OrderListModel(list);
    list->setModel(model);
    connect(list, &QListView::clicked, this, &OrderList::_clicked);
    connect(list, &QListView::customContextMenuRequested, this, &OrderList::_menu);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { _sync_cards(); });
    list->viewport()->installEventFilter(this);
    v->addWidget(list, 1);

    empty = new QLabel;
    empty->setObjectName(QStringLiteral("Hint"));
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    v->addWidget(empty);
}

QString OrderList::status() const {
    return btn_closed->isChecked() ? QStringLiteral("closed") : QStringLiteral("open");
}

// The cards in sight keep their old texts until the next reload, which sees the flag and builds
// them anew.
void OrderList::set_settings(Settings settings) {
    settings_ = std::move(settings);
    cards_stale_ = true;
}

void OrderList::_measure_cards() {
    // A height above zero means the measuring is done; later calls cost nothing.
    if (height_plain_ > 0) return;
    // Every card of one shape has the same height: measure the two shapes once.
    OrderRow sample;
    sample.number = 1;
    OrderCard plain(sample, settings_);
    sample.car = QStringLiteral("X");
    OrderCard with_car(sample, settings_);
    for (OrderCard* c : {&plain, &with_car}) {
        c->ensurePolished();
        c->setParent(list->viewport());  // take the list's style sheet rules
        c->ensurePolished();
    }
    height_plain_ = plain.sizeHint().height();
    height_car_ = with_car.sizeHint().height();
    plain.setParent(nullptr);
    with_car.setParent(nullptr);
}

void OrderList::reload() { _reload(true); }

// With added false the counts on the two buttons are not read again, so that suits writes that
// leave both counts as they were, such as a corrected phone number.
void OrderList::reload_after_write(bool added) { _reload(added); }

void OrderList::_reload(bool counts) {
    if (counts) {
        const QString open_text =
            QStringLiteral("В РАБОТЕ  ") + QString::number(storage.count_orders(QStringLiteral("open")));
        const QString closed_text =
            QStringLiteral("АРХИВ  ") + QString::number(storage.count_orders(QStringLiteral("closed")));
        if (btn_open->text() != open_text) btn_open->setText(open_text);
        if (btn_closed->text() != closed_text) btn_closed->setText(closed_text);
    }
    std::vector<OrderSlot> places = storage.list_order_slots(status(), search->text());
    _measure_cards();
    // The cards show days counted from today, so one made before midnight would go on saying
    // "сегодня". Dropping them all makes _sync_cards build new ones. This happens before
    // set_places, while the live rows still refer to the present model.
    if (cards_stale_ || cards_day_ != QDate::currentDate()) {
        for (int r : live_rows_) list->setIndexWidget(model->index(r), nullptr);
        live_rows_.clear();
        cards_stale_ = false;
        cards_day_ = QDate::currentDate();
    }
    // An empty result always takes the longer way below, because its hint depends on the search
    // text and the status.
    if (!places.empty() && model->same_places(places)) {
        // The same orders in the same places: only what the cards in sight show may have changed.
        _refresh_cards();
        mark_current(current_id);
        return;
    }

    const bool none = places.empty();
    live_rows_.clear();  // a reset drops every card with its row
    model->set_places(std::move(places), height_plain_, height_car_);
    if (!none) {
        empty->hide();
    } else {
        if (!trim(search->text()).isEmpty())
            empty->setText(QStringLiteral("Ничего не найдено"));
        else if (status() == QLatin1String("open"))
            empty->setText(QStringLiteral("Нарядов в работе нет.\nНажмите «+ Новый наряд»."));
        else
            empty->setText(QStringLiteral("Архив пуст"));
        empty->show();
    }
    // The layout is done at once because _sync_cards reads the row rectangles straight after.
    list->doItemsLayout();
    _sync_cards();
    mark_current(current_id);
}

// Drops each live card whose order is gone or differs in some field the card was built from;
// _sync_cards then makes new cards for the gaps. Cards that match stay as they are, so an
// unchanged list is not rebuilt.
void OrderList::_refresh_cards() {
    std::vector<long long> ids;
    for (int r : live_rows_) ids.push_back(model->id_at(r));
    const std::vector<OrderRow> rows = storage.order_rows(ids);
    const auto same = [](const OrderRow& a, const OrderRow& b) {
        return a.id == b.id && a.number == b.number && a.date == b.date && a.client == b.client &&
               a.phone == b.phone && a.car == b.car && a.plate == b.plate && a.total == b.total &&
               a.status == b.status && a.closed == b.closed;
    };
    std::vector<int> keep;
    for (int r : live_rows_) {
        const OrderCard* card = card_at(r);
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const OrderRow& row) { return row.id == model->id_at(r); });
        if (card && it != rows.end() && same(card->row(), *it))
            keep.push_back(r);
        else
            list->setIndexWidget(model->index(r), nullptr);
    }
    live_rows_ = std::move(keep);
    _sync_cards();
}

// The id is remembered even when the order is not in the list, for example hidden by the search,
// so a later reload can mark it. In that case find() gives -1, no row equals it and all live cards
// lose their mark.
void OrderList::mark_current(std::optional<long long> order_id) {
    current_id = order_id;
    const int row = model->find(order_id);
    if (row >= 0) list->scrollTo(model->index(row), QAbstractItemView::EnsureVisible);
    // After the scroll the target row may have no card yet, so cards are brought up to date before
    // the marks are set.
    _sync_cards();
    for (int r : live_rows_) {
        if (auto* card = card_at(r)) card->set_selected(r == row);
    }
}

// Checking a button from code does not emit idClicked, so the list is not read here: the caller
// follows with reload().
void OrderList::show_status(const QString& s) {
    (s == QLatin1String("closed") ? btn_closed : btn_open)->setChecked(true);
}

// Null for a row out of range and for one that is out of sight and so has no card.
OrderCard* OrderList::card_at(int row) const {
    if (row < 0 || row >= model->rowCount()) return nullptr;
    return qobject_cast<OrderCard*>(list->indexWidget(model->index(row)));
}

bool OrderList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _sync_cards();
    return QFrame::eventFilter(watched, event);
}

// With heights 60 and 80 and spacing 3 the shortest step is 60 + 2 * 3 = 66, so a view 660 high
// gives 660 / 66 + 4 = 14 cards. The floor of 1 keeps the division valid.
int OrderList::screenful() const {
    const int shortest = std::max(1, std::min(height_plain_, height_car_) + 2 * list->spacing());
    // Rows cut at both edges plus one on each side for smooth scrolling.
    return list->viewport()->height() / shortest + 4;
}

void OrderList::_sync_cards() {
    const int n = model->rowCount();
    if (n == 0) return;
    const QRect area = list->viewport()->rect();
    // Rows are laid out top to bottom, so the first row in sight is found by bisection on the row
    // rectangles; a probe with indexAt would miss in the gaps between cards.
    int a = 0, b = n;
    // Rectangles are relative to the viewport, so rows scrolled past lie above its top. With 8
    // rows and the first five above, the probes are 4, 6 and 5, and a ends at 5. If all lie above,
    // a ends at n.
    while (a < b) {
        const int mid = (a + b) / 2;
        if (list->visualRect(model->index(mid)).bottom() < area.top())
            a = mid + 1;
        else
            b = mid;
    }
    // One row above the first in sight gets a card too, so a short scroll up finds it ready.
    int lo = std::max(0, a - 1);
    int hi = lo;
    const int cap = screenful();
    while (hi + 1 < n && hi - lo + 1 < cap && list->visualRect(model->index(hi + 1)).top() <= area.bottom()) ++hi;
    // Adds one row below in the same way, within the list and the cap: with lo 4, the last row in
    // sight 14 and a cap of 14, the limits are 15 and 4 + 14 - 1 = 17, so hi becomes 15 in a
    // longer list.
    hi = std::min({n - 1, hi + 1, lo + cap - 1});
    // Cards far from sight go; at most a screenful lives at any time.
    std::vector<int> keep;
    for (int r : live_rows_) {
        if (r >= lo && r <= hi && r < n)
            keep.push_back(r);
        else if (r < n)
            list->setIndexWidget(model->index(r), nullptr);
    }
    live_rows_ = std::move(keep);
    std::vector<int> missing;
    for (int r = lo; r <= hi; ++r) {
        const QModelIndex idx = model->index(r);
        // A card that stays is fitted to its row's present rectangle, which a scroll or a new
        // width may have moved.
        if (QWidget* card = list->indexWidget(idx))
            card->setGeometry(list->visualRect(idx));
        else
            missing.push_back(r);
    }
    if (missing.empty()) return;
    // The rows coming into sight are read in one go. One deleted since the reload (by another
    // program on the same file) gets no card: the reload after the next change drops its place.
    std::vector<long long> ids;
    for (int r : missing) ids.push_back(model->id_at(r));
    std::vector<OrderRow> rows = storage.order_rows(ids);
    std::size_t k = 0;
    for (int r : missing) {
        // Both lists are walked together, which relies on order_rows answering in the order asked.
        // For ids 7, 8, 9 and rows 7, 9, the place of 8 meets row 9 and is skipped without
        // advancing k, so 9 still finds its row.
        if (k >= rows.size() || rows[k].id != model->id_at(r)) continue;
        auto* card = new OrderCard(rows[k++], settings_);
        // A card that scrolls into sight is made outside mark_current, so it must take its mark
        // here.
        card->set_selected(current_id && *current_id == model->id_at(r));
        // The view owns the card from here on and deletes it when another widget or null is set
        // for the row.
        list->setIndexWidget(model->index(r), card);
        live_rows_.push_back(r);
    }
}

// A click on the order already open does nothing, so it is not loaded again. The mark does not
// move here: it follows when the owner calls mark_current.
void OrderList::_clicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const long long id = model->id_at(index.row());
    if (current_id && *current_id == id) return;
    Q_EMIT opened(id);
}

void OrderList::_menu(const QPoint& pos) {
    const QModelIndex index = list->indexAt(pos);
    if (!index.isValid()) return;
    // The actions keep the id and not the row, since a reload while the menu is open could put
    // another order in that row.
    const long long id = model->id_at(index.row());
    QMenu menu(this);
    menu.addAction(QStringLiteral("Открыть"), this, [this, id] { Q_EMIT opened(id); });
    menu.addAction(QStringLiteral("Новый наряд по образцу"), this, [this, id] { Q_EMIT copy_requested(id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Удалить…"), this, [this, id] { Q_EMIT delete_requested(id); });
    menu.exec(list->viewport()->mapToGlobal(pos));
}

}  // namespace malvek::ui
