// The clients page's frame: layout, the list with its delayed search and the current client.
// The card's filling and its commands are in client_card.cpp.
#include "app/ui/clients/clients_page.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/kit/column_room.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/asker.h"
#include "app/ui/clients/clients_model.h"

namespace malvek::ui {

namespace {

// The list's share of the page, until the user moves the divider: on a narrow page the list
// keeps room for a name and a plate beside the phone and figures, while the card keeps its own.
class ListShare : public QObject {
public:
    explicit ListShare(QSplitter* split) : QObject(split), split_(split) {
        split->installEventFilter(this);
        connect(split, &QSplitter::splitterMoved, this, [this] { moved_ = true; });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == split_ && event->type() == QEvent::Resize && !moved_ && split_->count() == 2) {
            const int total = static_cast<QResizeEvent*>(event)->size().width() - split_->handleWidth();
            const int list = std::max(total * 640 / 1500, std::min(LIST_LEAST, total - CARD_LEAST));
            split_->setSizes({list, total - list});
        }
        return false;
    }

private:
    static constexpr int LIST_LEAST = 560;
    static constexpr int CARD_LEAST = 600;
    QSplitter* split_;
    bool moved_ = false;
};

}  // namespace

QString _km(const std::optional<QString>& text) {
    const QString given = text.value_or(QString());
    QString digits = given;
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty()) return given;
    for (QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return given;
    // Leading zeros go; a run too long for a number keeps its digits.
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits[i];
    }
    return out;
}

QTableWidgetItem* _cell(const QVariant& text, bool right, const QVariant& data) {
    QString shown;
    if (text.isValid() && !text.isNull()) {
        switch (text.typeId()) {
        case QMetaType::Bool:
            shown = text.toBool() ? QStringLiteral("True") : QString();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            shown = text.toLongLong() == 0 ? QString() : text.toString();
            break;
        default:
            shown = text.toString();
        }
    }
    auto* item = new QTableWidgetItem(shown);
    if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (data.isValid()) item->setData(Qt::UserRole, data);
    return item;
}

ClientsPage::ClientsPage(Storage& storage_)
    : Page(nullptr), storage(storage_), asker_(&default_asker()) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(18, 14, 18, 14);
    auto* split = new QSplitter(Qt::Horizontal);
    h->addWidget(split);
    split->addWidget(_build_list());

    _search_timer = new QTimer(this);
    _search_timer->setSingleShot(true);
    _search_timer->setInterval(200);
    connect(_search_timer, &QTimer::timeout, this, &ClientsPage::reload);
    // A keystroke only restarts the pause; the store is asked once the typing stops.
    connect(search, &QLineEdit::textChanged, _search_timer, [this] { _search_timer->start(); });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ClientsPage::_picked);

    split->addWidget(_build_card());
    split->setSizes({640, 860});
    new ListShare(split);
    _show_card();
}

ClientsPage::~ClientsPage() = default;

void ClientsPage::set_asker(Asker* asker) { asker_ = asker ? asker : &default_asker(); }

QWidget* ClientsPage::_build_list() {
    auto* left = new QWidget;
    auto* v = new QVBoxLayout(left);
    v->setContentsMargins(0, 0, 8, 0);
    v->addWidget(_title(QStringLiteral("Клиенты")));
    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Поиск: имя, телефон, госномер, марка…"));
    search->setClearButtonEnabled(true);
    v->addWidget(search);
    list = new QTableView;
    model_ = new ClientsModel(list);
    list->setModel(model_);
    _setup_table(list, {0, 140, 110, 62, 100});
    // On a narrow page the figures' spare width gives way to the client's name; the plates keep
    // room for one plate whole (a client's further cars are cut, whole in the tooltip).
    keep_column_room(list, {.name = 0,
                            .whole = {1, 3, 4},
                            .donors = {1, 3, 4},
                            .samples = {{1, QStringLiteral("+7 900 000-00-00")},
                                        {3, QStringLiteral("999")},
                                        {4, fmt_money(as_decimal("999999.99"))}}});
    v->addWidget(list, 1);
    count = hint_label(QString());
    v->addWidget(count);
    return left;
}

QWidget* ClientsPage::_build_card() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("Card"));
    auto* v = new QVBoxLayout(card);
    card_box_ = v;

    card_title = _title(QStringLiteral("Карточка клиента"));
    card_title->setTextFormat(Qt::PlainText);
    v->addWidget(card_title);

    auto* grid = new QGridLayout;
    card_grid_ = grid;
    grid->setHorizontalSpacing(12);
    grid->addWidget(_label(QStringLiteral("КЛИЕНТ")), 0, 0);
    grid->addWidget(_label(QStringLiteral("ТЕЛЕФОН")), 0, 1);
    f_name = new QLineEdit;
    f_phone = new QLineEdit;
    grid->addWidget(f_name, 1, 0);
    grid->addWidget(f_phone, 1, 1);
    grid->addWidget(_label(QStringLiteral("ЗАМЕТКА")), 2, 0, 1, 2);
    f_note = new QPlainTextEdit;
    f_note->setPlaceholderText(QStringLiteral("Заметка: скидка постоянного клиента, предпочтения, долг…"));
    f_note->setFixedHeight(56);
    // The card's commands stand beside the note: the height goes to the history.
    auto* note_row = new QHBoxLayout;
    note_row->addWidget(f_note, 1);
    merge_btn = push_button(QStringLiteral("ОБЪЕДИНИТЬ…"), [this] { _merge(); }, QStringLiteral("Ghost"),
                     QStringLiteral("Это один и тот же человек, записанный дважды? Объединить с другим "
                                    "клиентом: его машины и наряды перейдут сюда"));
    save_btn = push_button(QStringLiteral("СОХРАНИТЬ КАРТОЧКУ"), [this] { _save(); }, QStringLiteral("Ghost"));
    note_row->addWidget(merge_btn, 0, Qt::AlignBottom);
    note_row->addWidget(save_btn, 0, Qt::AlignBottom);
    grid->addLayout(note_row, 3, 0, 1, 2);
    v->addLayout(grid);

    v->addWidget(_title(QStringLiteral("АВТОМОБИЛИ")));
    cars = _table({QStringLiteral("Госномер / VIN"), QStringLiteral("Автомобиль"), QStringLiteral("Пробег")},
                  {170, 0, 110});
    keep_column_room(cars, {.name = 1,
                            .whole = {0, 2},
                            .donors = {0, 2},
                            .samples = {{0, QStringLiteral("А000АА 000")}, {2, QStringLiteral("000 000")}}});
    v->addWidget(cars);

    v->addWidget(_title(QStringLiteral("ИСТОРИЯ РЕМОНТОВ")));
    history = _table({QStringLiteral("Дата"), QStringLiteral("№"), QStringLiteral("Машина"), QStringLiteral("Пробег"),
                      QStringLiteral("Работы"), QStringLiteral("Сумма, ₽"), QStringLiteral("Статус")},
                     {92, 60, 0, 80, 240, 100, 86});
    // The car and its plate name the visit and show whole first; the works' list, whole in its
    // tooltip, gives way after the figures' spare room, down to its first words, and widens to
    // its texts where the car leaves room.
    keep_column_room(history, {.name = 2,
                               .whole = {0, 1, 3, 5, 6},
                               .donors = {0, 1, 3, 5, 6, 4},
                               .samples = {{0, QStringLiteral("00.00.0000")},
                                           {1, QStringLiteral("00000")},
                                           {3, QStringLiteral("000 000")},
                                           {5, fmt_money(as_decimal("999999.99"))},
                                           {6, STATUS.value(QStringLiteral("open"))}},
                               .keeps = {{4, QStringLiteral("Замена масла…")}}});
    v->addWidget(history, 1);
    history->installEventFilter(this);
    connect(history, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { _open_row(row, column); });

    auto* foot = new QHBoxLayout;
    summary = hint_label(QString());
    foot->addWidget(summary, 1);
    open_btn = push_button(QStringLiteral("ОТКРЫТЬ НАРЯД"), [this] { _open_selected(); }, QStringLiteral("Ghost"));
    new_btn = push_button(QStringLiteral("+ НОВЫЙ НАРЯД"), [this] { _new_order(); }, QStringLiteral("Primary"),
                   QStringLiteral("Новый наряд на этого клиента и выбранную машину"));
    foot->addWidget(open_btn);
    foot->addWidget(new_btn);
    v->addLayout(foot);
    _tighten_card(false);
    return card;
}

namespace {

struct CardGaps {
    QMargins margins;
    int spacing;
    int grid_rows;
};
constexpr CardGaps DRAWN_GAPS{{16, 12, 16, 14}, 8, 4};
constexpr CardGaps TIGHT_GAPS{{16, 4, 16, 4}, 3, 2};

}  // namespace

void ClientsPage::_tighten_card(bool tight) {
    card_tight_ = tight;
    const CardGaps& g = tight ? TIGHT_GAPS : DRAWN_GAPS;
    card_box_->setContentsMargins(g.margins);
    card_box_->setSpacing(g.spacing);
    card_grid_->setVerticalSpacing(g.grid_rows);
}

int ClientsPage::_tightening_saves() const {
    const auto height = [this](const CardGaps& g) {
        return g.margins.top() + g.margins.bottom() + g.spacing * (card_box_->count() - 1) +
               g.grid_rows * (card_grid_->rowCount() - 1);
    };
    return height(DRAWN_GAPS) - height(TIGHT_GAPS);
}

void ClientsPage::_fit_cars() {
    // As high as its cars, up to three rows, more scrolling; on a short card the third gives way
    // before the history shows fewer than five, but a second car is never behind the scroll bar.
    const auto chrome = [](QTableWidget* t) {
        t->ensurePolished();
        return t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth();
    };
    const int row = cars->verticalHeader()->defaultSectionSize();
    int rows = std::clamp(cars->rowCount(), 1, CARS_SHOWN);
    if (history->isVisible()) {
        const int least = std::clamp(cars->rowCount(), 1, CARS_LEAST);
        const int history_least = chrome(history) + HISTORY_SHOWN * history->verticalHeader()->defaultSectionSize();
        const int spare = cars->height() + history->height() - history_least - chrome(cars);
        rows = std::clamp(spare / row, least, rows);
        // Short of room even with the least cars shown: the card tightens its gaps, and takes
        // them back once the room is there without them.
        if (!card_tight_ && spare < least * row) _tighten_card(true);
        else if (card_tight_ && spare - _tightening_saves() >= least * row) _tighten_card(false);
    }
    const int height = chrome(cars) + rows * row;
    if (cars->height() != height || cars->minimumHeight() != height) cars->setFixedHeight(height);
}

bool ClientsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == history && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) _fit_cars();
    return Page::eventFilter(watched, event);
}

namespace {

long long clients_stamp(const Storage& st) { return st.change_stamp({"clients", "cars", "orders"}); }

}  // namespace

void ClientsPage::refresh() {
    if (clients_stamp(storage) != read_stamp_) reload();
}

namespace {

// Rows enough for the tallest screen, read before the rest.
constexpr int FIRST_ROWS = 60;

}  // namespace

void ClientsPage::reload() {
    const long long stamp = clients_stamp(storage);
    // Read first: a failing store leaves the list and the card as they were.
    if (read_stamp_ == -1 && search->text().isEmpty()) {
        std::vector<ClientRow> first = storage.first_clients(FIRST_ROWS);
        // Fewer than asked for: that is every client.
        partial_ = first.size() == size_t(FIRST_ROWS);
        read_stamp_ = stamp;
        _show_rows(std::move(first), false);
        if (partial_) after_next_paint(list->viewport(), [this] { _read_rest(); });
        return;
    }
    std::vector<ClientRow> rows = storage.clients(search->text());
    read_stamp_ = stamp;
    partial_ = false;
    rest_.reset();
    _show_rows(std::move(rows), false);
}

void ClientsPage::_read_rest() {
    // A search or a change read since has made the list whole.
    if (!partial_) return;
    rest_ = std::make_unique<SlicedReading<ClientListReader>>(
        this, std::make_unique<ClientListReader>(storage, rest_chunk_), rest_slice_,
        [this] { return clients_stamp(storage); }, clients_stamp(storage),
        [this](std::optional<std::vector<ClientRow>> rows) {
            const std::unique_ptr<SlicedReading<ClientListReader>> done = std::move(rest_);
            // Written to meanwhile: read whole.
            std::vector<ClientRow> whole = rows ? std::move(*rows) : storage.clients(search->text());
            read_stamp_ = clients_stamp(storage);
            partial_ = false;
            _show_rows(std::move(whole), true);
        });
}

void ClientsPage::_show_rows(std::vector<ClientRow> rows, bool keep_card) {
    const std::optional<long long> keep = client_id;
    // The model points into the rows: it lets go of the old ones before they are replaced.
    {
        const QSignalBlocker quiet(list->selectionModel());
        model_->set_rows(nullptr);
        _rows = std::move(rows);
        model_->set_rows(&_rows);
    }
    count->setText(partial_ ? QString() : QStringLiteral("Клиентов: ") + QString::number(_rows.size()));
    std::optional<int> select;
    for (int i = 0; keep && i < int(_rows.size()); ++i)
        if (_rows[size_t(i)].id == *keep) select = i;
    if (!select && !_rows.empty()) select = 0;
    if (select) {
        // The card is shown once below, whether or not the selection moved.
        const QSignalBlocker quiet(list->selectionModel());
        list->selectRow(*select);
    }
    if (keep_card && select && _rows[size_t(*select)].id == keep) return;
    _picked();
}

int ClientsPage::_current_row() const {
    const QModelIndexList chosen = list->selectionModel()->selectedRows();
    return chosen.isEmpty() ? -1 : chosen.front().row();
}

void ClientsPage::_picked() {
    const int r = _current_row();
    if (r >= 0 && r < static_cast<int>(_rows.size()))
        client_id = _rows[size_t(r)].id;
    else
        client_id.reset();
    _show_card();
}

}  // namespace malvek::ui
