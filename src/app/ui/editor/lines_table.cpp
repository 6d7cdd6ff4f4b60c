#include "app/ui/editor/lines_table.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/model/settings.h"
#include "app/ui/kit/column_room.h"
#include "app/ui/kit/combo_popup.h"
#include "app/ui/kit/elided_label.h"
#include "app/ui/kit/eliding_header.h"
#include "app/ui/kit/kit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace malvek::ui {

// ---------------------------------------------------------------- LinesTable

const std::vector<Col> WORK_COLS = {
    {QStringLiteral("№"), {}, ColKind::Text, 38, false},
    {QStringLiteral("Наименование работы"), QStringLiteral("name"), ColKind::Text, 0, true},
    {QStringLiteral("Комментарий"), QStringLiteral("comment"), ColKind::Text, 0, true},
    {QStringLiteral("Исполнитель"), QStringLiteral("master"), ColKind::Master, 180, true},
    {QStringLiteral("Н/ч"), QStringLiteral("hours"), ColKind::Num, 70, true},
    {QStringLiteral("Кол-во"), QStringLiteral("qty"), ColKind::Num, 70, true},
    {QStringLiteral("Цена, ₽"), QStringLiteral("price"), ColKind::Money, 100, true},
    {QStringLiteral("Сумма, ₽"), QStringLiteral("total"), ColKind::Money, 110, false},
    {QString(), {}, ColKind::Text, 34, false},
};

const std::vector<Col> PART_COLS = {
    {QStringLiteral("№"), {}, ColKind::Text, 38, false},
    {QStringLiteral("Наименование"), QStringLiteral("name"), ColKind::Text, 0, true},
    {QStringLiteral("Артикул / производитель"), QStringLiteral("article"), ColKind::Text, 0, true},
    {QStringLiteral("Наличие"), {}, ColKind::Avail, 128, false},
    {QStringLiteral("Кол-во"), QStringLiteral("qty"), ColKind::Num, 70, true},
    {QStringLiteral("Ед."), QStringLiteral("unit"), ColKind::Text, 66, true},
    {QStringLiteral("Цена, ₽"), QStringLiteral("price"), ColKind::Money, 100, true},
    {QStringLiteral("Сумма, ₽"), QStringLiteral("total"), ColKind::Money, 110, false},
    {QString(), {}, ColKind::Text, 34, false},
};

namespace {

const QString STOCK_TIP = QStringLiteral(
    "Позиция со склада: название, артикул и единица берутся из номенклатуры. Править — на вкладке «Склад».");

// What a fixed column of words must show whole in the face at hand, which may be wider than the
// one the widths were drawn for: the longest of its usual texts.
QString sample_of(const Col& c) {
    if (c.kind == ColKind::Avail) return QStringLiteral("не хватает 1084,4");
    if (c.attr == u"unit") return QStringLiteral("компл");
    return {};
}

// Availability keeps to one line: a row grows only for the texts of its text columns.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::WrapText;
    }
};

// A widget in a cell fills the cell: inset by the items' padding, it would leave strips of the
// cell's selection beside it.
class CellWidgetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
};

// Field access by column attr. Decimal fields: hours, qty, price, total; the rest are texts.
bool is_decimal_attr(const QString& a) {
    return a == u"hours" || a == u"qty" || a == u"price" || a == u"total";
}

Decimal dec_field(const WorkLine& l, const QString& a) {
    if (a == u"hours") return l.hours;
    if (a == u"qty") return l.qty;
    if (a == u"price") return l.price;
    return l.total();
}
Decimal dec_field(const PartLine& l, const QString& a) {
    if (a == u"qty") return l.qty;
    if (a == u"price") return l.price;
    return l.total();
}
QString text_field(const WorkLine& l, const QString& a) {
    if (a == u"name") return l.name;
    if (a == u"comment") return l.comment;
    if (a == u"master") return l.master;
    return {};
}
QString text_field(const PartLine& l, const QString& a) {
    if (a == u"name") return l.name;
    if (a == u"article") return l.article;
    if (a == u"unit") return l.unit;
    return {};
}
void set_dec(WorkLine& l, const QString& a, const Decimal& v) {
    if (a == u"hours") l.hours = v;
    else if (a == u"qty") l.qty = v;
    else if (a == u"price") l.price = v;
}
void set_dec(PartLine& l, const QString& a, const Decimal& v) {
    if (a == u"qty") l.qty = v;
    else if (a == u"price") l.price = v;
}
void set_text(WorkLine& l, const QString& a, const QString& v) {
    if (a == u"name") l.name = v;
    else if (a == u"comment") l.comment = v;
    else if (a == u"master") l.master = v;
}
void set_text(PartLine& l, const QString& a, const QString& v) {
    if (a == u"name") l.name = v;
    else if (a == u"article") l.article = v;
    else if (a == u"unit") l.unit = v;
}

// What one line of a workshop's order costs at most, as typed into its cells: ten million roubles
// a unit (its quantity is held to MAX_LINE_QTY, as in every line). Beyond that a slip of the keys
// ("1e8") makes a sum no printed form holds.
constexpr long long MAX_LINE_PRICE = 10000000;

QString refused_price(const QString& typed) {
    return QStringLiteral("Слишком большая цена «%1»: в наряде не бывает цены больше %2 ₽ за единицу, укажите "
                          "меньше. В строке осталось прежнее значение.")
        .arg(typed, fmt_money(Decimal(MAX_LINE_PRICE)));
}

// The edited line as it would be after storing value v (finite, not negative) in a numeric cell,
// or nothing when v, or a figure the line derives from it, cannot be held in kopecks.
template <class L>
std::optional<L> with_number(const L& line, const Col& col, const Decimal& v, const Decimal& rate) {
    try {
        const Decimal rounded = money(v);  // also refuses magnitudes beyond kopeck precision
        L out = line;
        set_dec(out, col.attr, col.kind == ColKind::Money ? rounded : v);
        if constexpr (std::is_same_v<L, WorkLine>) {
            if (col.attr == u"price") out.price_manual = true;
            if (col.attr == u"hours") out.price_manual = false;
            out.recalc_price(rate);
        }
        if (!out.total().is_finite()) return std::nullopt;
        return out;
    } catch (const DecimalError&) {
        return std::nullopt;
    }
}

}  // namespace

LinesTable::LinesTable(const std::vector<Col>& cols_, QWidget* parent)
    : QTableWidget(0, static_cast<int>(cols_.size()), parent), cols(cols_) {
    // An empty comment's title may give its room: cut with "…", whole in its tooltip.
    setHorizontalHeader(new ElidingHeader(Qt::Horizontal, this));
    QStringList titles;
    for (const Col& c : cols) titles << c.title;
    setHorizontalHeaderLabels(titles);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(ROW_H);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(true);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        if (cols[static_cast<size_t>(i)].width != 0) {
            h->setSectionResizeMode(i, QHeaderView::Fixed);
            setColumnWidth(i, cols[static_cast<size_t>(i)].width);
        } else {
            h->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
    // The name keeps priority over the other stretching column: it gets its texts on one line
    // before that one gets more than its title (and an empty one gives its title's room), and
    // the fixed columns between the row number and the delete button give up width for it, in
    // order, each down to its title and cells. What still does not fit wraps.
    ColumnRule rule;
    const int n = static_cast<int>(cols.size());
    for (int i = 0; i < n; ++i) {
        const Col& c = cols[static_cast<size_t>(i)];
        if (c.attr == u"name") rule.name = i;
        if (c.kind == ColKind::Master) {
            master_col_ = i;
            setItemDelegateForColumn(i, new CellWidgetDelegate(this));
        }
        if (c.kind == ColKind::Avail) setItemDelegateForColumn(i, new OneLineDelegate(this));
        if (c.width == 0) continue;
        // The mechanic's box keeps his name whole up to its drawn width, beyond it only where
        // the texts leave room; his list shows it whole.
        if (c.kind != ColKind::Master) rule.whole << i;
        if (const QString sample = sample_of(c); !sample.isEmpty()) rule.samples.insert(i, sample);
        if (i > 0 && i + 1 < n) rule.donors << i;
    }
    rule.widgets = [this](int c) { return c == master_col_ ? _master_least() : 0; };
    // Measured when the rows change, by the table itself.
    rule.follow_model = false;
    room_ = keep_column_room(this, std::move(rule));
    _refit_pending = false;
    // Connected only now, so sizing the columns above schedules no refit.
    connect(this, &QTableWidget::itemChanged, this, &LinesTable::_on_item_changed);
    connect(h, &QHeaderView::sectionResized, this, [this](int, int, int) { _schedule_refit(); });
    _fit_height();
}

int LinesTable::line_count() const {
    if (works_) return static_cast<int>(works_->size());
    if (parts_) return static_cast<int>(parts_->size());
    return 0;
}

bool LinesTable::has_avail() const {
    for (const Col& c : cols)
        if (c.kind == ColKind::Avail) return true;
    return false;
}

void LinesTable::set_lines(std::vector<WorkLine>& lines, const Decimal& rate_) {
    const bool same = works_ == &lines && rate == rate_;
    works_ = &lines;
    parts_ = nullptr;
    rate = rate_;
    _show(same);
}

void LinesTable::set_lines(std::vector<PartLine>& lines, const Decimal& rate_, bool stock_read) {
    const bool same = parts_ == &lines && rate == rate_;
    parts_ = &lines;
    works_ = nullptr;
    rate = rate_;
    _show(same, stock_read);
}

void LinesTable::_show(bool same_list, bool stock_read) {
    if (same_list && _shows_unchanged()) {
        // Availability also follows the stock figures, which may have been read again.
        if (stock_read && has_avail()) refresh_all();
        return;
    }
    _rebuild();
}

void LinesTable::add_line(const WorkLine& line, const QString& focus_col) {
    if (parts_) throw std::logic_error("a labour line added to a parts table");
    if (!works_) works_ = &own_works_;
    works_->push_back(line);
    _rebuild();
    Q_EMIT changed();
    open_editor_later(focus_col);
}

void LinesTable::add_line(const PartLine& line, const QString& focus_col) {
    if (works_) throw std::logic_error("a part line added to a labour table");
    if (!parts_) parts_ = &own_parts_;
    parts_->push_back(line);
    _rebuild();
    Q_EMIT changed();
    open_editor_later(focus_col);
}

void LinesTable::open_editor_later(const QString& focus_col) {
    if (focus_col.isEmpty()) return;
    int col = -1;
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        if (cols[static_cast<size_t>(i)].attr == focus_col) {
            col = i;
            break;
        }
    if (col < 0) throw std::invalid_argument("no column for " + focus_col.toStdString());
    const int row = line_count() - 1;
    QTimer::singleShot(0, this, [this, row, col] {
        if (row >= rowCount()) return;
        setCurrentCell(row, col);
        QTableWidgetItem* it = item(row, col);
        if (it && state() != QAbstractItemView::EditingState) editItem(it);
    });
}

void LinesTable::remove_line(const WorkLine& line) {
    if (!works_) return;
    auto it = std::find(works_->begin(), works_->end(), line);
    if (it == works_->end()) return;
    works_->erase(it);
    _rebuild();
    Q_EMIT changed();
}

void LinesTable::remove_line(const PartLine& line) {
    if (!parts_) return;
    auto it = std::find(parts_->begin(), parts_->end(), line);
    if (it == parts_->end()) return;
    parts_->erase(it);
    _rebuild();
    Q_EMIT changed();
}

void LinesTable::_rebuild() {
    // Rows are kept and filled again in place: a row's items, button and combo box are made
    // once, so showing another order or saving costs only what its texts changed.
    _busy = true;
    const int n = line_count();
    const int had = rowCount();
    setRowCount(n);
    if (works_) shown_works_.resize(static_cast<size_t>(n));
    if (parts_) shown_parts_.resize(static_cast<size_t>(n));
    for (int r = had; r < n; ++r) _make_row(r);
    for (int r = 0; r < n; ++r) {
        _lock_row(r);
        _refresh_row(r);
    }
    _busy = false;
    room_->measure();
    _fit_height();
}

bool LinesTable::_shows_unchanged() const {
    if (works_) return shown_works_ == *works_;
    if (parts_) return shown_parts_ == *parts_;
    return rowCount() == 0;
}

void LinesTable::_make_row(int r) {
    const int last = static_cast<int>(cols.size()) - 1;
    for (int c = 0; c <= last; ++c) {
        const Col& col = cols[static_cast<size_t>(c)];
        if (c == last) {
            auto* del = new QPushButton(QStringLiteral("✕"));
            del->setObjectName(QStringLiteral("Del"));
            del->setToolTip(QStringLiteral("Удалить строку"));
            del->setCursor(Qt::PointingHandCursor);
            // Row r always shows line r, so the position names the very line the row shows.
            connect(del, &QPushButton::clicked, this, [this, r] {
                if (r >= line_count()) return;
                if (works_) remove_line(WorkLine((*works_)[static_cast<size_t>(r)]));
                else if (parts_) remove_line(PartLine((*parts_)[static_cast<size_t>(r)]));
            });
            setCellWidget(r, c, del);
            continue;
        }
        if (col.kind == ColKind::Master) {
            setCellWidget(r, c, _master_box(r));
            continue;
        }
        auto* it = new QTableWidgetItem;
        if (col.kind == ColKind::Num || col.kind == ColKind::Money || col.kind == ColKind::Avail || col.attr.isEmpty() ||
            col.attr == u"unit")
            it->setTextAlignment(col.kind == ColKind::Money ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                            : Qt::Alignment(Qt::AlignCenter));
        setItem(r, c, it);
    }
}

void LinesTable::_lock_row(int r) {
    const bool stock = parts_ && (*parts_)[static_cast<size_t>(r)].item_id.has_value();
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        QTableWidgetItem* it = item(r, c);
        if (!it) continue;
        const Col& col = cols[static_cast<size_t>(c)];
        const bool lockable = parts_ && LOCKED_FOR_STOCK.contains(col.attr);
        const bool locked = stock && lockable;
        Qt::ItemFlags flags = it->flags() | Qt::ItemIsEditable;
        if (!col.editable || locked) flags &= ~Qt::ItemIsEditable;
        if (flags != it->flags()) it->setFlags(flags);
        if (lockable) it->setToolTip(locked ? STOCK_TIP : QString());
    }
}

void LinesTable::_refresh_row(int r) {
    if (r < 0 || r >= line_count()) return;
    const bool was_busy = _busy;
    _busy = true;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        QTableWidgetItem* it = item(r, c);
        if (!it) continue;
        const Col& col = cols[static_cast<size_t>(c)];
        if (col.kind == ColKind::Avail) {
            Avail a;
            if (avail_fn && parts_) a = avail_fn((*parts_)[static_cast<size_t>(r)]);
            auto colour = AVAIL_COLORS.find(a.state);
            if (colour == AVAIL_COLORS.end()) colour = AVAIL_COLORS.find(QStringLiteral("none"));
            it->setText(a.text);
            it->setForeground(QColor(colour->second));
            it->setToolTip(plain_tip(a.tip));  // carries the unit as typed
            continue;
        }
        if (col.attr.isEmpty()) {
            it->setText(QString::number(r + 1));
            it->setForeground(QColor(Qt::gray));
            continue;
        }
        auto fill = [&](const auto& line) {
            QString text;
            if (is_decimal_attr(col.attr)) {
                const Decimal v = dec_field(line, col.attr);
                text = col.kind == ColKind::Money ? shown_money(v) : col.kind == ColKind::Num ? shown_num(v) : v.to_string();
            } else {
                text = text_field(line, col.attr);
            }
            it->setText(text);
            if (col.attr == u"total") {
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
            }
            if constexpr (std::is_same_v<std::decay_t<decltype(line)>, WorkLine>) {
                if (col.attr == u"price") {
                    QFont f = it->font();
                    f.setItalic(line.price_manual);
                    it->setFont(f);
                    it->setToolTip(line.price_manual
                                       ? QStringLiteral("Цена вписана вручную. Измените Н/ч, чтобы снова считать по ставке.")
                                       : QStringLiteral("Н/ч × ставка ") + fmt_money(rate) + QStringLiteral(" ₽"));
                }
            }
        };
        if (works_) fill((*works_)[static_cast<size_t>(r)]);
        else fill((*parts_)[static_cast<size_t>(r)]);
    }
    _fill_master_box(r);
    // What the row now shows, so that showing the same lines again can be skipped.
    const auto at = static_cast<size_t>(r);
    if (works_ && at < shown_works_.size()) shown_works_[at] = (*works_)[at];
    if (parts_ && at < shown_parts_.size()) shown_parts_[at] = (*parts_)[at];
    _fit_row(r);
    _busy = was_busy;
}

void LinesTable::_fit_row(int r) {
    // As high as its texts take, wrapped as the cells paint them, and never below one line's row.
    int height = ROW_H;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        const QTableWidgetItem* it = item(r, c);
        if (it && cols[static_cast<size_t>(c)].kind == ColKind::Text && !it->text().isEmpty())
            height = std::max(height, painted_height(this, indexFromItem(it)));
    }
    if (rowHeight(r) != height) setRowHeight(r, height);
}

void LinesTable::_schedule_refit() {
    if (_refit_pending) return;
    _refit_pending = true;
    QTimer::singleShot(0, this, &LinesTable::_refit_all);
}

void LinesTable::_refit_all() {
    _refit_pending = false;
    for (int r = 0; r < rowCount(); ++r) _fit_row(r);
    _fit_height();
}

void LinesTable::_fit_height() {
    // The header's own height once laid out is its size hint; reading the hint also holds
    // before the table is first shown.
    int h = horizontalHeader()->sizeHint().height() + 4;
    for (int r = 0; r < rowCount(); ++r) h += rowHeight(r);
    if (rowCount() == 0) h += 44;
    setFixedHeight(h);
}

void LinesTable::_on_item_changed(QTableWidgetItem* item) {
    if (_busy || !item) return;
    const int r = item->row();
    const int c = item->column();
    if (r < 0 || r >= line_count() || c < 0 || c >= static_cast<int>(cols.size())) return;
    const Col& col = cols[static_cast<size_t>(c)];
    const QString typed = trim(item->text());

    QString refusal;
    auto apply = [&](auto& line) {
        if (col.kind == ColKind::Text) {
            set_text(line, col.attr, typed);
            return;
        }
        const CellNumber typed_value = read_cell_number(typed);
        if (!typed_value.value) {
            refusal = typed_value.refusal;
            return;
        }
        if (col.attr == u"hours" && !is_norm_hours(*typed_value.value)) {
            refusal = _refused_hours(typed);
            return;
        }
        if (col.attr == u"qty") {
            refusal = line_qty_refusal(*typed_value.value, typed);
            if (!refusal.isEmpty()) return;
        }
        if (col.attr == u"price" && *typed_value.value > Decimal(MAX_LINE_PRICE)) {
            refusal = refused_price(typed);
            return;
        }
        auto next = with_number(line, col, *typed_value.value, rate);
        if (!next) {
            refusal = _refused_number(typed);
            return;
        }
        line = *next;
    };
    if (works_) apply((*works_)[static_cast<size_t>(r)]);
    else apply((*parts_)[static_cast<size_t>(r)]);

    if (!refusal.isEmpty()) {
        _refuse(item, refusal);
        return;
    }
    if (has_avail()) {
        refresh_all();
    } else {
        _refresh_row(r);
        room_->measure();
    }
    _fit_height();
    Q_EMIT changed();
}

void LinesTable::_refuse(QTableWidgetItem* item, const QString& msg) {
    _refresh_row(item->row());  // the cell shows the line's kept value again
    if (isVisible()) QToolTip::showText(viewport()->mapToGlobal(visualItemRect(item).bottomLeft()), plain_tip(msg), this);
    Q_EMIT input_refused(msg);
}

QComboBox* LinesTable::_master_box(int r) {
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("CellCombo"));
    // A name longer than the cell ends in "…" and shows whole in its tooltip, but while typed.
    // Made inside its box: the sheet styles it as the box's own field, not as a line edit.
    box->setLineEdit(new ElidedLineEdit(box));
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setPlaceholderText(QStringLiteral("кто делал"));
    box->setToolTip(QStringLiteral("Исполнитель работы — для выработки и зарплаты мастера"));
    fit_popup_to_entries(box);
    connect(box, &QComboBox::currentTextChanged, this, [this, r](const QString& text) {
        if (_busy || !works_ || r >= line_count()) return;
        WorkLine& line = (*works_)[static_cast<size_t>(r)];
        const QString name = trim(text);
        if (line.master == name) return;
        line.master = name;
        // A name chosen or typed is measured at once, not when the order is next shown: its
        // column takes it whole.
        room_->measure();
        Q_EMIT changed();
    });
    return box;
}

void LinesTable::_fill_master_box(int r) {
    auto* box = works_ ? qobject_cast<QComboBox*>(cellWidget(r, master_col_)) : nullptr;
    if (!box) return;
    const QString current = (*works_)[static_cast<size_t>(r)].master;
    QStringList entries{QString()};
    entries << masters;
    if (!current.isEmpty() && !masters.contains(current)) entries << current;
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i) same = box->itemText(i) == entries[i];
    if (!same) {
        box->clear();
        box->addItems(entries);
    }
    // The entry itself, not only its text: the wheel and the arrow keys step from the name shown.
    const int at = static_cast<int>(entries.indexOf(current));
    if (box->currentIndex() != at || box->currentText() != current || !same) {
        box->setCurrentIndex(at);
        box->lineEdit()->setCursorPosition(0);
    }
}

void LinesTable::set_masters(const QStringList& names) {
    masters = names;
    _rebuild();
}

void LinesTable::refresh_all() {
    for (int r = 0; r < rowCount(); ++r) _refresh_row(r);
    room_->measure();
}

void LinesTable::set_rate(const Decimal& rate_) {
    rate = rate_;
    if (works_)
        for (WorkLine& l : *works_) l.recalc_price(rate);
    _rebuild();
}


}  // namespace malvek::ui
