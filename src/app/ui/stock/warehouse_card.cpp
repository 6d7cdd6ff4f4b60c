// The chosen item's card on the stock page: values, the orders holding it, its commands and
// its whole movement history.
#include "app/ui/stock/warehouse_page.h"

#include "app/ui/kit/outside.h"

#include <algorithm>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/base/errors.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/kit/kit.h"
#include "app/ui/stock/movement_dialog.h"

namespace malvek::ui {

namespace {

const QStringList CAPTIONS{QStringLiteral("ОСТАТОК"), QStringLiteral("РЕЗЕРВ"),  QStringLiteral("СВОБОДНО"),
                           QStringLiteral("ЗАКУПКА"), QStringLiteral("ПРОДАЖА"), QStringLiteral("НАЦЕНКА")};
const QString IN_USE = QStringLiteral("Позиция уже использовалась — её можно только убрать в архив");

// "2024-03-05 09:07" -> "05.03.2024"; a stamp of another form is a broken journal.
QString day_of(const QString& stamp) {
    const bool ok = stamp.size() == 16 && stamp[4] == u'-' && stamp[7] == u'-' && stamp[10] == u' ' &&
                    stamp[13] == u':';
    if (!ok) throw Error(QStringLiteral("Неверная дата в журнале склада: «%1»").arg(stamp));
    return stamp.mid(8, 2) + u'.' + stamp.mid(5, 2) + u'.' + stamp.left(4);
}

// The markup of a sale over a purchase price, in whole percent, halves to even.
QString markup_text(const Decimal& buy, const Decimal& sale) {
    if (!(buy > Decimal(0))) return QStringLiteral("—");
    return shown_num(((sale / buy - Decimal(1)) * Decimal(100)).to_integral()) + QStringLiteral(" %");
}

QString html_escaped(const QString& s) { return s.toHtmlEscaped().replace(u'\'', QStringLiteral("&#x27;")); }

// The card splits its height: its commands always in view, the item's values above them as
// high as they need, unless the history would show fewer than three of its movements (all of
// them where it has fewer); then the values scroll, down to the item's name and its quantities.
// A laptop's screen keeps every value in view beside five movements.
class CardSplit : public QObject {
public:
    CardSplit(QFrame* card, QScrollArea* top, QLayout* kept, QTableWidget* history)
        : QObject(card), card_(card), top_(top), kept_(kept), history_(history) {
        card->installEventFilter(this);
        top->widget()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            split();
        return false;
    }

private:
    static constexpr int HISTORY_SHOWN = 3;
    static constexpr int TOP_LEAST = 120;  // without the quantities in the layout
    static constexpr int CARD_LEAST = 340;
    QFrame* card_;
    QScrollArea* top_;
    QLayout* kept_;  // the last of the values that never scroll away
    QTableWidget* history_;

    void split() {
        QWidget* inner = top_->widget();
        const int width = top_->viewport()->width();
        const int natural = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
        // What the card holds besides its values: the history's rows and what stands beside them.
        const int shown = std::clamp(history_->rowCount(), 1, HISTORY_SHOWN);
        const int history = history_->horizontalHeader()->sizeHint().height() + 2 * history_->frameWidth() +
                            shown * history_->verticalHeader()->defaultSectionSize();
        const int others = card_->height() - top_->height() - history_->height();
        const int room = card_->height() - others - history;
        // Where each of the values ends at this width, as their layout will lay them out (its
        // last laying out may be of another width, or of texts since changed).
        QLayout* rows = inner->layout();
        std::vector<int> bottoms;
        int least = TOP_LEAST;
        int y = rows->contentsMargins().top();
        for (int i = 0; i < rows->count(); ++i) {
            QLayoutItem* item = rows->itemAt(i);
            if (item->isEmpty()) continue;
            if (!bottoms.empty()) y += rows->spacing();
            y += item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            bottoms.push_back(y);
            if (item->layout() == kept_) least = y;
        }
        int height = std::clamp(room, std::min(natural, least), natural);
        // Cut between its rows, not through one: the scroll bar says there is more.
        if (height < natural) {
            int fits = 0;
            for (const int bottom : bottoms)
                if (bottom <= height) fits = std::max(fits, bottom);
            if (fits > 0) height = fits;
        }
        if (top_->height() != height || top_->minimumHeight() != height) top_->setFixedHeight(height);
        // The scroll bar coming or going resizes the values while their layout waits for this
        // event: it lays them out again at their new width.
        if (QLayout* values = inner->layout(); values->geometry().width() != inner->width()) values->invalidate();
        // Scrolling, the values keep their width beside the scroll bar.
        const int bar = height < natural ? top_->verticalScrollBar()->sizeHint().width() : 0;
        const int narrowest = inner->minimumSizeHint().width() + bar;
        if (top_->minimumWidth() != narrowest) {
            top_->setMinimumWidth(narrowest);
            card_->setMinimumWidth(std::max(CARD_LEAST, card_->layout()->minimumSize().width()));
        }
    }
};

}  // namespace

void WarehousePage::_build_card(QSplitter* split) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("Card"));
    split->addWidget(card);
    auto* outer = new QVBoxLayout(card);
    // Set close, so that the history keeps its five rows beside every value on a laptop's screen.
    outer->setContentsMargins(16, 6, 16, 6);
    outer->setSpacing(4);
    // On the card's own panel, not the page's background.
    auto* top_area = new QScrollArea;
    top_area->setFrameShape(QFrame::NoFrame);
    top_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top_area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(top_area);
    auto* top = new QWidget;
    top_area->setWidget(top);
    top_area->setWidgetResizable(true);
    top->setStyleSheet(QStringLiteral("#SumValue { font-size: 13pt; } #SumLabel { font-size: 9.5pt; }"));
    auto* v = new QVBoxLayout(top);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);

    c_kind = _label(QString(), QStringLiteral("CardNum"));
    c_name = _label(QStringLiteral("Выберите позицию"), QStringLiteral("CardHead"));
    c_name->setWordWrap(true);
    c_art = _label(QString(), QStringLiteral("CardMeta"));
    c_art->setWordWrap(true);
    for (QLabel* l : {c_kind, c_name, c_art}) l->setTextFormat(Qt::PlainText);
    // The kind stands on the article's line, at its right: the name has the card's width, and
    // a laptop's short card keeps its lines.
    v->addWidget(c_name);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(10);
    meta->addWidget(c_art, 1);
    meta->addWidget(c_kind, 0, Qt::AlignRight | Qt::AlignTop);
    v->addLayout(meta);

    // The quantities, then the prices: two blocks, so that the prices scroll away first.
    QGridLayout* grids[2];
    for (QGridLayout*& grid : grids) {
        grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(0);
        // Equal columns, so that the blocks' columns stand under each other.
        for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
        v->addLayout(grid);
    }
    for (int i = 0; i < CAPTIONS.size(); ++i) {
        QGridLayout* grid = grids[i / 3];
        grid->addWidget(_label(CAPTIONS[i], QStringLiteral("SumLabel")), 0, i % 3);
        QLabel* value = _label(QStringLiteral("—"), QStringLiteral("SumValue"));
        grid->addWidget(value, 1, i % 3);
        c_vals[CAPTIONS[i]] = value;
    }

    c_reserve = hint_label(QString());
    c_reserve->setTextFormat(Qt::RichText);
    connect(c_reserve, &QLabel::linkActivated, this, [this](const QString& link) { _reserve_link(link); });
    c_reserve->hide();  // shown while the item is held in reserve
    v->addWidget(c_reserve);

    // The commands stand below the values, outside their scrolling: always in view.
    auto* commands = new QWidget;
    commands->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 12px; }"));
    auto* rows = new QVBoxLayout(commands);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* row1 = new QHBoxLayout;
    b_in = push_button(QStringLiteral("ПРИХОД"), [this] { receipt(_item()); }, QStringLiteral("Primary"));
    b_off = push_button(QStringLiteral("СПИСАТЬ"), [this] { adjust(QStringLiteral("writeoff")); });
    b_inv = push_button(QStringLiteral("ИНВЕНТАРИЗАЦИЯ"), [this] { adjust(QStringLiteral("inventory")); }, {},
                 QStringLiteral("Указать, сколько фактически лежит на полке"));
    for (QPushButton* b : {b_in, b_off, b_inv}) row1->addWidget(b);
    rows->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    b_edit = push_button(QStringLiteral("ИЗМЕНИТЬ"), [this] { edit_item(); }, QStringLiteral("Ghost"));
    b_arch = push_button(QStringLiteral("В АРХИВ"), [this] { toggle_archive(); }, QStringLiteral("Ghost"));
    b_del = push_button(QStringLiteral("УДАЛИТЬ"), [this] { delete_item(); }, QStringLiteral("Ghost"));
    for (QPushButton* b : {b_edit, b_arch, b_del}) row2->addWidget(b);
    rows->addLayout(row2);
    outer->addWidget(commands);

    outer->addWidget(_label(QStringLiteral("ДВИЖЕНИЕ")));
    // A movement a line, cut where it is long: whole in its tooltip, the document a click away.
    moves = _table({QStringLiteral("Дата"), QStringLiteral("Операция"), QStringLiteral("Кол-во")}, {86, 0, 70});
    outer->addWidget(moves, 1);
    moves->verticalHeader()->setDefaultSectionSize(28);
    moves->setCursor(Qt::PointingHandCursor);
    _fit_columns(moves, {QStringLiteral("00.00.0000"), QString(), QStringLiteral("+0000")});
    connect(moves, &QTableWidget::itemClicked, this, [this](QTableWidgetItem* cell) { _open_movement(cell); });

    // The buttons keep their whole captions: in a face wider than the designed one the card
    // grows beyond its 340 px rather than cut them.
    for (QPushButton* b : {b_in, b_off, b_inv, b_edit, b_arch, b_del}) {
        b->ensurePolished();
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // Measured on the polished frame, so that its border counts too; the values never scroll
    // sideways.
    card->ensurePolished();
    top_area->setMinimumWidth(top->minimumSizeHint().width());
    card->setMinimumWidth(std::max(340, card->minimumSizeHint().width()));
    new CardSplit(card, top_area, grids[0], moves);
    _card_enabled(false);
}

void WarehousePage::_card_enabled(bool on) {
    for (QPushButton* b : {b_in, b_off, b_inv, b_edit, b_arch, b_del}) b->setEnabled(on);
}

void WarehousePage::_show_card(std::optional<long long> item_id) {
    const WarehouseRow* row = nullptr;
    if (item_id)
        for (const WarehouseRow& r : rows)
            if (r.item.id == item_id) {
                row = &r;
                break;
            }
    _card_enabled(row != nullptr);
    card_id_ = row ? item_id : std::nullopt;
    if (!row) {
        c_kind->clear();
        c_name->setText(rows.empty() ? QStringLiteral("Склад пуст. Нажмите «+ Позиция», чтобы добавить первую.")
                                     : QStringLiteral("Выберите позицию"));
        c_art->clear();
        for (auto& [caption, label] : c_vals) label->setText(QStringLiteral("—"));
        c_reserve->clear();
        c_reserve->hide();
        moves->setRowCount(0);
        moves->updateGeometry();  // the card splits its height anew for the rows it now holds
        return;
    }
    const Item& it = row->item;
    const QString& u = it.unit;
    const long long id = *it.id;

    c_kind->setText((it.kind_title() + (it.archived ? QStringLiteral("  ·  В АРХИВЕ") : QString())).toUpper());
    c_name->setText(it.name);
    QStringList meta;
    for (const QString& part : {it.article_brand(), it.note})
        if (!part.isEmpty()) meta << part;
    c_art->setText(meta.join(QStringLiteral(" · ")));

    c_vals[QStringLiteral("ОСТАТОК")]->setText(_qty_unit_grouped(row->stock, u));
    c_vals[QStringLiteral("РЕЗЕРВ")]->setText(_qty_unit_grouped(row->reserve, u));
    QLabel* free = c_vals[QStringLiteral("СВОБОДНО")];
    free->setText(_qty_unit_grouped(row->free, u));
    free->setStyleSheet(QStringLiteral("color: ") + (row->free <= Decimal(0) ? RED : GREEN) + u';');
    c_vals[QStringLiteral("ЗАКУПКА")]->setText(shown_money(it.purchase_price) + QStringLiteral(" ₽"));
    c_vals[QStringLiteral("ПРОДАЖА")]->setText(shown_money(it.sale_price) + QStringLiteral(" ₽"));
    c_vals[QStringLiteral("НАЦЕНКА")]->setText(markup_text(it.purchase_price, it.sale_price));

    const Settings& settings = settings_fn();
    QStringList links;
    for (const ReserveDetail& r : storage.reserve_details(id))
        links << QStringLiteral("<a href=\"order:%1\" style=\"color:%2; text-decoration:none\">наряд № %3</a>")
                         .arg(r.order_id)
                         .arg(ORANGE, order_title(settings, r.number)) +
                     QStringLiteral(" (") + html_escaped(r.who) + QStringLiteral(") — ") +
                     html_escaped(_qty_unit(r.qty, u));
    c_reserve->setText(links.isEmpty() ? QString() : QStringLiteral("В резерве: ") + links.join(QStringLiteral("; ")));
    c_reserve->setVisible(!links.isEmpty());
    c_reserve->setToolTip(links.isEmpty() ? QString() : QStringLiteral("Щелчок по номеру — открыть наряд"));

    b_arch->setText(it.archived ? QStringLiteral("ИЗ АРХИВА") : QStringLiteral("В АРХИВ"));
    const bool used = storage.item_in_use(id);
    b_del->setEnabled(!used);
    b_del->setToolTip(used ? IN_USE : QString());

    const std::vector<Movement> history = storage.movements(id);
    moves->setUpdatesEnabled(false);
    moves->setRowCount(0);
    moves->setRowCount(static_cast<int>(history.size()));
    for (std::size_t i = 0; i < history.size(); ++i) {
        const Movement& m = history[i];
        const bool out = m.type == QLatin1String("out");
        QString doc;
        QString line;  // the row's one line: the order's number belongs to its title
        if (out) {
            const bool numbered = m.order_number && *m.order_number != 0;
            doc = numbered ? QStringLiteral("Наряд № ") + order_title(settings, *m.order_number) : QStringLiteral("Наряд");
            line = movement_title(m.type) + (numbered ? QStringLiteral(" № ") + order_title(settings, *m.order_number) : QString());
        } else {
            QStringList parts;
            for (const QString& p : {m.doc, m.comment})
                if (!p.isEmpty()) parts << p;
            doc = parts.join(QStringLiteral(" · "));
        }
        const QString title = movement_title(m.type);
        const QString op = !line.isEmpty() ? line : title + (doc.isEmpty() ? QString() : QStringLiteral(" · ") + doc);
        const QString hint = out ? QStringLiteral("Щелчок — открыть наряд")
                             : m.type == QLatin1String("in") || m.type == QLatin1String("initial")
                                 ? QStringLiteral("Щелчок — весь документ прихода")
                                 : QStringLiteral("Щелчок — подробности операции");
        const bool plus = m.qty > Decimal(0);
        auto* c_date = new QTableWidgetItem(day_of(m.date));
        auto* c_op = new QTableWidgetItem(op);
        if (out) c_op->setForeground(QColor(ORANGE));
        auto* c_qty = new NumItem((plus ? QStringLiteral("+") : QStringLiteral("−")) + shown_num(m.qty.copy_abs()), m.qty);
        c_qty->setForeground(QColor(plus ? GREEN : RED));
        const QString tip = plain_tip(title + (doc.isEmpty() ? QString() : u'\n' + doc) + QStringLiteral("\n\n") + hint);
        int col = 0;
        for (QTableWidgetItem* cell : {c_date, c_op, static_cast<QTableWidgetItem*>(c_qty)}) {
            cell->setToolTip(tip);
            cell->setData(KEY_ROLE, m.id);
            moves->setItem(int(i), col++, cell);
        }
    }
    moves->setUpdatesEnabled(true);
    moves->updateGeometry();
}

void WarehousePage::_reserve_link(const QString& link) {
    if (!link.startsWith(QLatin1String("order:"))) return;
    bool ok = false;
    const long long id = link.mid(link.indexOf(u':') + 1).toLongLong(&ok);
    if (ok) Q_EMIT open_order_requested(id);
}

void WarehousePage::_open_movement(QTableWidgetItem* cell) {
    if (!cell) return;
    const long long id = cell->data(KEY_ROLE).toLongLong();
    if (id == 0) return;
    const MovementDocument doc = storage.movement_document(id);
    if (doc.type == QLatin1String("out") && doc.order_id && *doc.order_id != 0) {
        if (storage.order_exists(*doc.order_id)) {
            Q_EMIT open_order_requested(*doc.order_id);
            return;
        }
    }
    MovementDialog dlg(doc, settings_fn(), this);
    if (dialogs_->run(dlg) != QDialog::Accepted || !dlg.show_item_id || *dlg.show_item_id == 0) return;
    current_id = dlg.show_item_id;
    {
        // The filters are put back quietly: one fill below, which keeps the item asked for.
        const QSignalBlocker b1(search), b2(f_low);
        search->clear();
        f_low->setChecked(false);
    }
    if (auto* all = kind->button(0)) all->setChecked(true);
    _fill();
}

}  // namespace malvek::ui
