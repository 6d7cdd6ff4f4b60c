// The stock table's column widths beside the card. On a narrow window the name column keeps its
// title whole, with the sort arrow when it is sorted by, and the other columns give up width down
// to their own titles and figures; only when even that does not fit does the table scroll
// sideways, which beats a cut title or a cut sum.
#include "app/ui/stock/warehouse_page.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "app/ui/kit/style.h"
#include "app/ui/stock/stock_model.h"

namespace malvek::ui {

namespace {

constexpr int NAME = 0;
constexpr int UNIT = 2;
constexpr int FREE = 5;
// The columns that give up width first: the short ones, the article, then the prices.
constexpr int DONORS[] = {2, 6, 4, 3, 5, 1, 7, 8, 9};

// Runs its callable after each resize of the widget it watches.
class OnResize : public QObject {
public:
    OnResize(QWidget* watched, std::function<void()> run) : QObject(watched), run(std::move(run)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) run();
        return false;
    }

private:
    std::function<void()> run;
};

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
    QFontMetrics fm;
    char16_t widest = u'0';
    QHash<char16_t, int> advances;
};

}  // namespace

void WarehousePage::_prepare_columns() {
    // Called with the designed widths set and before sorting is on: the titles are measured
    // without the sort arrow, then once with it for what the arrow adds.
    QHeaderView* h = table->horizontalHeader();
    titles_.clear();
    design_.clear();
    for (int c = 0; c < h->count(); ++c) {
        titles_.push_back(h->sectionSizeHint(c));
        design_.push_back(table->columnWidth(c));
    }
    cells_ = QList<int>(h->count(), 0);
    h->setSortIndicatorShown(true);
    arrow_ = std::max(0, h->sectionSizeHint(NAME) - titles_[NAME]);
    // The name column takes what is left, as a stretching one would, but never less than its title.
    h->setSectionResizeMode(NAME, QHeaderView::Fixed);
    new OnResize(table->viewport(), [this] { _fit_table(); });
    // The window's sheet hides sideways scroll bars; this table needs one at the smallest window,
    // drawn as the upright ones are.
    table->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { background: %1; height: 12px; margin: 0; }"
                       "QScrollBar::handle:horizontal { background: %2; min-width: 30px; border-radius: 4px; margin: 2px; }"
                       "QScrollBar::handle:horizontal:hover { background: %3; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }")
            .arg(C.bg, C.line2, C.accent));
    connect(h, &QHeaderView::sortIndicatorChanged, this, [this] { _fit_table(); });
}

void WarehousePage::_measure_cells() {
    // Every row read is measured, not only the shown ones, so that the columns keep still while
    // the user types in the search. Each text is ranked by the width of its shape, and only the
    // widest is measured the view's way.
    std::fill(cells_.begin(), cells_.end(), 0);
    if (rows.empty()) return;
    StockModel all;
    std::vector<int> every(rows.size());
    std::iota(every.begin(), every.end(), 0);
    all.set_rows(&rows, std::move(every));
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.widget = table;
    QFont bold = table->font();
    bold.setBold(true);
    for (int c = UNIT; c < all.columnCount(); ++c) {
        Shapes shapes(c == FREE ? bold : table->font());
        QModelIndex widest;
        int best = -1;
        for (int r = 0; r < all.rowCount(); ++r) {
            const QModelIndex at = all.index(r, c);
            const int w = shapes.width(at.data().toString());
            if (w > best) {
                widest = at;
                best = w;
            }
        }
        const QVariant own = widest.data(Qt::FontRole);
        const QFontMetrics cell(own.isValid() ? qvariant_cast<QFont>(own).resolve(table->font()) : table->font());
        const QString text = widest.data().toString();
        const int pad = table->itemDelegate()->sizeHint(option, widest).width() - cell.horizontalAdvance(text);
        // The grid line takes a pixel of the column, as the view counts it.
        cells_[c] = pad + cell.horizontalAdvance(shapes.bound(text)) + (table->showGrid() ? 1 : 0);
    }
}

void WarehousePage::_fit_table() {
    QHeaderView* h = table->horizontalHeader();
    const int count = h->count();
    const int sorted = h->sortIndicatorSection();
    auto title = [&](int c) { return titles_[c] + (c == sorted ? arrow_ : 0); };
    QList<int> width(count, 0), least(count, 0);
    int rest = table->viewport()->width();
    for (int c = NAME + 1; c < count; ++c) {
        least[c] = std::max(title(c), cells_[c]);
        width[c] = std::max(design_[c], least[c]);
        rest -= width[c];
    }
    const int name = title(NAME);
    for (int c : DONORS) {
        if (rest >= name) break;
        const int give = std::min(name - rest, width[c] - least[c]);
        width[c] -= give;
        rest += give;
    }
    for (int c = NAME + 1; c < count; ++c) table->setColumnWidth(c, width[c]);
    table->setColumnWidth(NAME, std::max(rest, name));
}

}  // namespace malvek::ui
