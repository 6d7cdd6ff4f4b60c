#include "app/ui/kit/column_room.h"

#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace malvek::ui {

namespace {

// The most of a sideways-scrolling table's width, in percent, that the naming column keeps for
// its cells before it cuts them.
constexpr int NAME_SHARE = 40;
// The most of the table's width, in percent, that a stretching column other than the name wants
// for its texts, which wrap beyond it.
constexpr int OTHER_SHARE = 25;

// Widths of a face's characters, each measured once; any digit counts as the widest one, so that
// a text's width here bounds every text of its shape.
class Shapes {
public:
    explicit Shapes(const QFont& font) : fm(font) {
        for (char16_t d = u'0'; d <= u'9'; ++d)
            if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(QChar(widest))) widest = d;
    }
    int width(const QString& text) {
        int w = 0;
        for (QChar ch : text) {
            const char16_t key = ch.isDigit() ? widest : ch.unicode();
            // Latin and Cyrillic, nearly every character of a table, without a hash lookup.
            if (key < NEAR) {
                int& near = near_[key];
                if (near < 0) near = fm.horizontalAdvance(QChar(key));
                w += near;
                continue;
            }
            auto at = advances.find(key);
            if (at == advances.end()) at = advances.insert(key, fm.horizontalAdvance(QChar(key)));
            w += *at;
        }
        return w;
    }
    // The text with each digit made the widest one.
    QString bound(QString text) const {
        for (QChar& ch : text)
            if (ch.isDigit()) ch = QChar(widest);
        return text;
    }

private:
    static constexpr char16_t NEAR = 0x500;
    QFontMetrics fm;
    char16_t widest = u'0';
    std::vector<int> near_ = std::vector<int>(NEAR, -1);
    QHash<char16_t, int> advances;
};

// Equal shares of room, except that none falls below its floor while another has more.
void share(std::vector<int>& width, std::vector<int> columns, const std::vector<int>& floor, int room) {
    int left = room;
    while (!columns.empty()) {
        const int each = std::max(0, left) / static_cast<int>(columns.size());
        const auto low = std::find_if(columns.begin(), columns.end(), [&](int c) { return floor[size_t(c)] > each; });
        if (low == columns.end()) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int w = i + 1 == columns.size() ? std::max(0, left) : each;
                width[size_t(columns[i])] = w;
                left -= w;
            }
            return;
        }
        width[size_t(*low)] = floor[size_t(*low)];
        left -= floor[size_t(*low)];
        columns.erase(low);
    }
}

}  // namespace

ColumnRoom::ColumnRoom(QTableView* table, ColumnRule rule) : QObject(table), table_(table), rule_(std::move(rule)) {
    QHeaderView* h = table->horizontalHeader();
    for (int c = 0; c < h->count(); ++c) {
        design_.push_back(h->sectionResizeMode(c) == QHeaderView::Stretch ? 0 : table->columnWidth(c));
        // From here on the widths are this rule's.
        h->setSectionResizeMode(c, QHeaderView::Fixed);
    }
    table->viewport()->installEventFilter(this);
    h->viewport()->installEventFilter(this);
    connect(h, &QHeaderView::sortIndicatorChanged, this, &ColumnRoom::fit);
    if (rule_.follow_model) {
        if (QAbstractItemModel* m = table->model()) {
            connect(m, &QAbstractItemModel::modelReset, this, &ColumnRoom::_later);
            connect(m, &QAbstractItemModel::rowsInserted, this, &ColumnRoom::_later);
            connect(m, &QAbstractItemModel::rowsRemoved, this, &ColumnRoom::_later);
            connect(m, &QAbstractItemModel::dataChanged, this, &ColumnRoom::_later);
            connect(m, &QAbstractItemModel::layoutChanged, this, &ColumnRoom::_later);
        }
    }
    if (rule_.scrolls) {
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The window's sheet hides sideways scroll bars; this table needs one, drawn as the
        // upright ones are.
        table->horizontalScrollBar()->setStyleSheet(SIDEWAYS_BAR_QSS());
    }
    _measure_titles();
    // Only after the titles' first measure, which polishes the table.
    table->installEventFilter(this);
    measure();
}

void ColumnRoom::_measure_titles() {
    // The sort arrow is measured once for what it adds: a column not sorted by needs no room for it.
    QHeaderView* h = table_->horizontalHeader();
    table_->ensurePolished();
    h->ensurePolished();
    const bool shown = h->isSortIndicatorShown();
    const int n = static_cast<int>(design_.size());
    titles_.assign(design_.size(), 0);
    arrow_.assign(design_.size(), 0);
    h->setSortIndicatorShown(false);
    for (int c = 0; c < n; ++c) titles_[size_t(c)] = h->sectionSizeHint(c);
    h->setSortIndicatorShown(true);
    for (int c = 0; c < n; ++c) arrow_[size_t(c)] = std::max(0, h->sectionSizeHint(c) - titles_[size_t(c)]);
    h->setSortIndicatorShown(shown);
}

int ColumnRoom::_text_width(const QString& text, const QFont& font) const {
    // As the view's delegate measures a cell of one line, and the grid line the view adds.
    QStyleOptionViewItem opt;
    opt.initFrom(table_);
    opt.rect = QRect();
    opt.state &= ~QStyle::State_MouseOver;
    opt.font = font;
    opt.fontMetrics = QFontMetrics(font);
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.text = text;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.widget = table_;
    const int w = table_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), table_).width();
    return w + (table_->showGrid() ? 1 : 0);
}

void ColumnRoom::measure(const QAbstractItemModel* from) {
    if (!from) from = table_->model();
    const int n = static_cast<int>(design_.size());
    cells_.assign(design_.size(), 0);
    samples_.assign(design_.size(), 0);
    keeps_.assign(design_.size(), 0);
    empty_.assign(design_.size(), false);
    const QFont base = table_->font();
    for (int c = 0; c < n; ++c) {
        if (const auto s = rule_.samples.find(c); s != rule_.samples.end())
            samples_[size_t(c)] = _text_width(*s, base);
        if (const auto k = rule_.keeps.find(c); k != rule_.keeps.end()) keeps_[size_t(c)] = _text_width(*k, base);
        if (!from || c >= from->columnCount()) continue;
        // Each text is ranked by the width of its shape, and only the widest is measured the view's way.
        std::map<QString, Shapes> by_font;
        Shapes plain(base);
        int best = -1;
        QString widest;
        QFont widest_font;
        // A column's cells mostly share one font of their own: it is resolved and keyed once.
        std::optional<QFont> last_own;
        QFont last_font;
        Shapes* last_shapes = nullptr;
        for (int r = 0; r < from->rowCount(); ++r) {
            const QModelIndex at = from->index(r, c);
            const QString text = at.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant own = at.data(Qt::FontRole);
            if (own.isValid()) {
                QFont raw = qvariant_cast<QFont>(own);
                if (!last_own || !(raw == *last_own) || raw.resolveMask() != last_own->resolveMask()) {
                    last_font = raw.resolve(base);
                    last_shapes = &by_font.try_emplace(last_font.key(), last_font).first->second;
                    last_own = std::move(raw);
                }
            }
            const QFont& font = own.isValid() ? last_font : base;
            Shapes& shapes = own.isValid() ? *last_shapes : plain;
            const int w = shapes.width(text);
            if (w > best) {
                best = w;
                widest = shapes.bound(text);
                widest_font = font;
            }
        }
        if (best >= 0) cells_[size_t(c)] = _text_width(widest, widest_font);
        // Rows with nothing in this column: it gives its room before the others. What a widget
        // in its cells holds is not known here.
        empty_[size_t(c)] = best < 0 && from->rowCount() > 0 && !(rule_.widgets && rule_.widgets(c) > 0);
    }
    fit();
}

void ColumnRoom::fit() {
    QHeaderView* h = table_->horizontalHeader();
    const int n = static_cast<int>(design_.size());
    if (h->count() != n) return;
    const int sorted = h->isSortIndicatorShown() ? h->sortIndicatorSection() : -1;
    // What a fixed column holds to: its least (what it must keep), its texts whole, and the room
    // its sample asks for.
    std::vector<int> width(design_.size(), 0), least(design_.size(), 0), want(design_.size(), 0);
    std::vector<int> whole(design_.size(), 0), kept(design_.size(), 0);
    std::vector<int> stretching;
    int rest = table_->viewport()->width();
    for (int c = 0; c < n; ++c) {
        const auto at = size_t(c);
        if (h->isSectionHidden(c)) continue;
        int keep = titles_[at] + (c == sorted ? arrow_[at] : 0);
        // A widget is kept whole in a column of whole cells; elsewhere up to the column's design,
        // and beyond it only in the room the stretching columns leave.
        const int widget = rule_.widgets ? rule_.widgets(c) : 0;
        const int cells = std::max(cells_[at], widget);
        if (rule_.whole.contains(c) || design_[at] == 0) keep = std::max(keep, widget);
        else keep = std::max(keep, std::min(widget, design_[at]));
        // No more of its texts than they hold.
        keep = std::max(keep, std::min(keeps_[at], cells));
        if (design_[at] == 0) {
            least[at] = keep;
            if (c == rule_.name) {
                want[at] = std::max({keep, cells, samples_[at]});
            } else {
                // Another stretching column wants its texts up to a share of the table; an empty
                // one gives its title's room, down to its first letters, after the donors' spare.
                want[at] = std::max(keep, std::min(cells, table_->viewport()->width() * OTHER_SHARE / 100));
                if (empty_[at]) least[at] = keep / 2;
            }
            // A table that scrolls sideways scrolls rather than cut the names, unless a name
            // would take more than a share of the table.
            if (c == rule_.name && rule_.scrolls)
                least[at] = std::max(keep, std::min(want[at], table_->viewport()->width() * NAME_SHARE / 100));
            stretching.push_back(c);
        } else {
            least[at] = rule_.whole.contains(c) ? std::max(keep, cells) : keep;
            whole[at] = std::max(least[at], cells);
            kept[at] = std::max(whole[at], samples_[at]);
            width[at] = std::max(design_[at], rule_.whole.contains(c) ? kept[at] : least[at]);
            rest -= width[at];
        }
    }
    int wanted = 0, floor = 0;
    for (int c : stretching) {
        wanted += want[size_t(c)];
        floor += least[size_t(c)];
    }
    // The donors give what they hold beyond their texts and samples, the empty ones first, then
    // their samples' room, and only then do they cut their texts: no text is cut while a column
    // beside it has room to spare.
    std::vector<int> givers(rule_.donors.begin(), rule_.donors.end());
    std::stable_partition(givers.begin(), givers.end(),
                          [this](int d) { return d >= 0 && size_t(d) < empty_.size() && empty_[size_t(d)]; });
    for (const std::vector<int>* down_to : {&kept, &whole, &least}) {
        if (down_to == &whole) {
            for (int c : stretching) {
                if (rest >= wanted || c == rule_.name || !empty_[size_t(c)]) continue;
                const int give = std::min(wanted - rest, want[size_t(c)] - least[size_t(c)]);
                want[size_t(c)] -= give;
                wanted -= give;
            }
        }
        for (int d : givers) {
            if (rest >= wanted) break;
            if (d < 0 || d >= n || design_[size_t(d)] == 0 || h->isSectionHidden(d)) continue;
            const int give = std::min(wanted - rest, width[size_t(d)] - (*down_to)[size_t(d)]);
            if (give <= 0) continue;
            width[size_t(d)] -= give;
            rest += give;
        }
    }
    if (rest >= wanted) {
        // What the stretching columns do not want gives a donor cut to its title room for its
        // cells, and so does the title room of an empty one.
        for (int d : rule_.donors) {
            if (d < 0 || d >= n || design_[size_t(d)] == 0 || h->isSectionHidden(d)) continue;
            const int need = kept[size_t(d)] - width[size_t(d)];
            if (need <= 0) continue;
            for (int c : stretching) {
                if (rest - wanted >= need || c == rule_.name || !empty_[size_t(c)]) continue;
                const int give = std::min(need - (rest - wanted), want[size_t(c)] - least[size_t(c)]);
                want[size_t(c)] -= give;
                wanted -= give;
            }
            // Nor is a donor's text cut while another holds room beyond its own texts and
            // samples; and then beyond its texts, for this one's texts only.
            for (const auto& [down_to, upto] : {std::pair{&kept, &kept}, std::pair{&whole, &whole}}) {
                const int short_of = (*upto)[size_t(d)] - width[size_t(d)] - (rest - wanted);
                int left = short_of;
                for (int g : givers) {
                    if (left <= 0) break;
                    if (g == d || g < 0 || g >= n || design_[size_t(g)] == 0 || h->isSectionHidden(g)) continue;
                    const int give = std::min(left, width[size_t(g)] - (*down_to)[size_t(g)]);
                    if (give <= 0) continue;
                    width[size_t(g)] -= give;
                    rest += give;
                    left -= give;
                }
            }
            const int add = std::clamp(need, 0, rest - wanted);
            width[size_t(d)] += add;
            rest -= add;
        }
        share(width, stretching, want, rest);
    } else if (rest >= floor || rule_.scrolls) {
        // Each its least, then the naming column towards its cells, then the others in turn; a
        // table that scrolls keeps them whole however narrow it is.
        std::vector<int> order = stretching;
        std::stable_partition(order.begin(), order.end(), [this](int c) { return c == rule_.name; });
        int left = rest - floor;
        for (int c : order) {
            const int add = std::clamp(left, 0, want[size_t(c)] - least[size_t(c)]);
            width[size_t(c)] = least[size_t(c)] + add;
            left -= add;
        }
    } else {
        // Not even the titles fit: the naming column keeps its title while it can, and the
        // others share what it leaves.
        std::vector<int> others = stretching;
        const auto named = std::find(others.begin(), others.end(), rule_.name);
        if (named != others.end() && rest >= least[size_t(rule_.name)] && others.size() > 1) {
            others.erase(named);
            width[size_t(rule_.name)] = least[size_t(rule_.name)];
            share(width, others, std::vector<int>(design_.size(), 0), rest - least[size_t(rule_.name)]);
        } else {
            share(width, stretching, std::vector<int>(design_.size(), 0), rest);
        }
    }
    for (int c = 0; c < n; ++c)
        if (!h->isSectionHidden(c) && table_->columnWidth(c) != width[size_t(c)]) table_->setColumnWidth(c, width[size_t(c)]);
}

void ColumnRoom::_later() {
    // A table is filled cell by cell: measure once it is whole.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        measure();
    });
}

namespace {

// The view's and its delegate's own options for a cell, as they paint it: both hooks are
// protected, and reached through pointers to their members.
struct ViewOption : QTableView {
    using QTableView::initViewItemOption;
};
struct DelegateOption : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

QStyleOptionViewItem painted_option(const QTableView* table, const QModelIndex& at, const QRect& rect) {
    QStyleOptionViewItem opt;
    (table->*&ViewOption::initViewItemOption)(&opt);
    opt.rect = rect;
    if (auto* d = qobject_cast<QStyledItemDelegate*>(table->itemDelegateForIndex(at)))
        (d->*&DelegateOption::initStyleOption)(&opt, at);
    else
        opt.text = at.data(Qt::DisplayRole).toString();
    return opt;
}

// A cell's text laid out as the style paints it: its room is the text's rect less a margin on
// each side, measured in fractions of a pixel; a wrapping cell breaks its lines at words, and a
// line still wider than the room is drawn cut.
struct Laid {
    qreal height = 0;
    bool too_wide = false;
};

Laid lay_out(const QTableView* table, QString text, const QFont& font, bool wrap, const QRect& text_rect) {
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const qreal room = text_rect.width() - 2 * margin;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    Laid out;
    // A line that fits is laid out as one, whatever the wrapping: measured without a layout,
    // which a table of many rows would pay for at each refit.
    const QFontMetricsF metrics(font);
    if (!text.contains(QChar::LineSeparator) && metrics.horizontalAdvance(text) <= room) {
        out.height = metrics.height();
        return out;
    }
    QTextLayout layout(text, font);
    QTextOption how;
    how.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(how);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(room);
        out.height += l.height();
        if (l.naturalTextWidth() > room) out.too_wide = true;
    }
    layout.endLayout();
    return out;
}

// Where the style paints a cell's text: the cell less the item's padding, a picture and a check
// box. The text itself does not move it, so it is left out of the asking (the style would lay
// it out once more); the option keeps the rest.
QRect text_rect(const QTableView* table, QStyleOptionViewItem& opt, QString& text) {
    text = std::exchange(opt.text, QString());
    return table->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, table);
}

}  // namespace

bool ColumnRoom::_cut(const QModelIndex& at) const {
    QStyleOptionViewItem opt = painted_option(table_, at, table_->visualRect(at));
    QString text;
    const QRect rect = text_rect(table_, opt, text);
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    const Laid laid = lay_out(table_, text, opt.font, wrap, rect);
    // A wrapping cell also cuts what its height leaves no room for.
    return laid.too_wide || (wrap && laid.height > rect.height());
}

int painted_height(const QTableView* table, const QModelIndex& at) {
    // Measured in a cell taller than any text needs: what the item's padding takes of its height
    // is what the cell keeps beside its lines.
    const int grid = table->showGrid() ? 1 : 0;
    const QRect probe(0, 0, table->columnWidth(at.column()) - grid, 10000);
    QStyleOptionViewItem opt = painted_option(table, at, probe);
    QString text;
    const QRect rect = text_rect(table, opt, text);
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    return static_cast<int>(std::ceil(lay_out(table, text, opt.font, wrap, rect).height)) + probe.height() - rect.height() +
           grid;
}

bool ColumnRoom::_tip(QEvent* event) {
    // A cell's own tooltip says what it has to say.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex at = table_->indexAt(help->pos());
    if (!at.isValid() || !at.data(Qt::ToolTipRole).toString().isEmpty()) return false;
    const QString text = at.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return false;
    if (!_cut(at)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), plain_tip(text), table_->viewport(), table_->visualRect(at));
    return true;
}

bool ColumnRoom::_title_tip(QEvent* event) {
    QHeaderView* h = table_->horizontalHeader();
    const auto* help = static_cast<QHelpEvent*>(event);
    const int c = h->logicalIndexAt(help->pos());
    if (c < 0 || size_t(c) >= titles_.size() || !table_->model()) return false;
    if (!table_->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) return false;
    const bool sorted = h->isSortIndicatorShown() && h->sortIndicatorSection() == c;
    if (h->sectionSize(c) >= titles_[size_t(c)] + (sorted ? arrow_[size_t(c)] : 0)) return false;
    const QString title = table_->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.isEmpty()) return false;
    const QRect section(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height());
    QToolTip::showText(help->globalPos(), plain_tip(title), h->viewport(), section);
    return true;
}

bool ColumnRoom::eventFilter(QObject* watched, QEvent* event) {
    // The watched widgets' last events come while the table is half destroyed: the table is asked
    // nothing for an event this rule leaves alone.
    const QEvent::Type type = event->type();
    if (type != QEvent::ToolTip && type != QEvent::Resize && type != QEvent::FontChange && type != QEvent::StyleChange)
        return false;
    if (watched == table_->horizontalHeader()->viewport()) {
        // A title cut to give its room shows whole in its tooltip.
        return event->type() == QEvent::ToolTip && _title_tip(event);
    }
    if (watched == table_) {
        // Another face or sheet measures the titles and texts anew.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            _measure_titles();
            _later();
        }
        return false;
    }
    if (event->type() == QEvent::Resize) fit();
    if (event->type() == QEvent::ToolTip) return _tip(event);
    return false;
}

ColumnRoom* keep_column_room(QTableView* table, ColumnRule rule) { return new ColumnRoom(table, std::move(rule)); }

}  // namespace malvek::ui
