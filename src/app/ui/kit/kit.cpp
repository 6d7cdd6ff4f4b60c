/*
 * Makes the labels, buttons, number boxes and tables of the user interface and reads the numbers
 * typed into them. The widget factories return objects without a parent, so the caller has to
 * place them in a layout or give them one; their look hangs on object names such as "CardTitle"
 * and "Seg". Typed amounts take two paths: the money box cleans its text inside the spin box's own
 * validation, while a table cell's text goes through read_cell_number, which yields a value or the
 * message to show. Tables get their behaviour from _setup_table, and NumItem cells carry the
 * number they sort by apart from their text.
 */
#include "app/ui/kit/kit.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/model/limits.h"
#include "app/model/paths.h"
#include "app/ui/kit/column_room.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>

namespace malvek::ui {

QLabel* _title(const QString& text) {
    auto* l = new QLabel(text.toUpper());
    l->setObjectName(QStringLiteral("CardTitle"));
    return l;
}

QLabel* _label(const QString& text, const QString& name) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

QLabel* hint_label(const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QStringLiteral("Hint"));
    l->setWordWrap(true);
    return l;
}

QLabel* _logo_preview() {
    auto* l = new QLabel;
    l->setFixedSize(80, 80);
    l->setStyleSheet(QStringLiteral("background:#ffffff; border-radius:3px;"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The picture keeps its proportions inside 74 x 74, so a 200 x 100 logo becomes 74 x 37, and the
// 80 x 80 label keeps at least 3 px of white around it. A null pixmap clears the label, so the
// logo shown before does not linger.
void _show_logo(QLabel* preview, const QString& setting_value) {
    const QPixmap pm(logo_path(setting_value));
    if (pm.isNull())
        preview->clear();
    else
        preview->setPixmap(pm.scaled(74, 74, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QDoubleSpinBox* _qty_spin(int decimals, double maximum) {
    auto* s = new QDoubleSpinBox;
    s->setRange(0, maximum);
    s->setDecimals(decimals);
    s->setGroupSeparatorShown(true);
    s->setAlignment(Qt::AlignRight);
    return s;
}

namespace {

// A money box that takes an amount typed or pasted with the rouble after it ("1 500 ₽"): the sign is
// no part of the number, and the box shows the amount alone once the editing ends. A point is the
// decimal point where the locale writes a comma: dropped, it would make 1250.50 into 125 050.
class MoneySpinBox : public QDoubleSpinBox {
public:
    // Runs on each edit. Changing the point in place keeps the text's length, so the caret
    // position stays valid.
    QValidator::State validate(QString& text, int& pos) const override {
        with_point(text);
        // The box's own suffix is the box's to read.
        if (!suffix().isEmpty() && text.endsWith(suffix())) return QDoubleSpinBox::validate(text, pos);
        const QString bare = without_rouble(text);
        // Nothing was stripped, or nothing but the sign was typed: the base class judges the text
        // as it is.
        if (bare.size() == text.size() || bare.isEmpty()) return QDoubleSpinBox::validate(text, pos);
        // Only a copy without the sign is checked, so the typed text stays in the field. A good
        // number with a rouble is Intermediate, not Acceptable, which makes Qt call fixup when the
        // editing ends.
        QString number = bare;
        // The caret may stand in the part that was cut off, beyond the end of the shorter text.
        int at = std::min(pos, int(number.size()));
        return QDoubleSpinBox::validate(number, at) == QValidator::Invalid ? QValidator::Invalid
                                                                           : QValidator::Intermediate;
    }
    // Must strip the same things as validate and valueFromText, or a text let through while typing
    // would be read differently at the end.
    void fixup(QString& text) const override {
        with_point(text);
        if (suffix().isEmpty() || !text.endsWith(suffix())) text = without_rouble(text);
        QDoubleSpinBox::fixup(text);
    }
    double valueFromText(const QString& text) const override {
        QString t = text;
        with_point(t);
        if (suffix().isEmpty() || !t.endsWith(suffix())) t = without_rouble(t);
        return QDoubleSpinBox::valueFromText(t);
    }

private:
    // Only a point after a digit: the one of "руб." stays the word's.
    void with_point(QString& text) const {
        // Where the point already is the decimal point there is nothing to change; where it groups
        // thousands, "1.250" means 1250 and must stay so.
        const QString point = locale().decimalPoint();
        if (point.size() != 1 || point == QLatin1String(".") || locale().groupSeparator() == QLatin1String("."))
            return;
        // With a decimal comma "1250.50" becomes "1250,50". Starting at 1 gives text[i - 1] a
        // character to look at, so a leading point is left alone.
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] == u'.' && text[i - 1].isDigit()) text[i] = point[0];
    }
};

}  // namespace

QDoubleSpinBox* _money_spin() {
    auto* s = new MoneySpinBox;
    s->setRange(0, 100000000);
    s->setDecimals(2);
    s->setGroupSeparatorShown(true);
    s->setAlignment(Qt::AlignRight);
    s->setSingleStep(10);
    return s;
}

QPushButton* push_button(const QString& text, std::function<void()> slot, const QString& name, const QString& tip) {
    auto* b = new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    if (!name.isEmpty()) b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    // An empty std::function would throw when called, hence the test. The button as context ends
    // the connection with it, and the lambda drops the checked flag that clicked passes.
    if (slot) QObject::connect(b, &QPushButton::clicked, b, [slot = std::move(slot)] { slot(); });
    return b;
}

// Qt renders a tip that looks like markup as rich text. Such a text is escaped first, with its
// spaces and line breaks kept; others pass unchanged.
QString plain_tip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

// This message and its neighbours promise that the earlier value stayed, so a caller showing one
// must leave the stored value untouched.
QString _refused_number(const QString& typed) {
    return QStringLiteral("Значение «%1» не принято: впишите обычное число. В строке осталось прежнее значение.")
        .arg(typed);
}

QString _refused_negative(const QString& typed) {
    return QStringLiteral("Значение «%1» не принято: число не может быть отрицательным. В строке осталось "
                          "прежнее значение.")
        .arg(typed);
}

QString _refused_hours(const QString& typed) {
    return QStringLiteral("Нормочасы «%1» не приняты: впишите число от 0 до 1000, например 1,5. В строке осталось "
                          "прежнее значение.")
        .arg(typed);
}

// Compares the size without the sign, so a negative within the limit passes here; infinities and
// NaN are refused.
QString line_qty_refusal(const Decimal& qty, const QString& typed) {
    if (qty.is_finite() && qty.copy_abs() <= Decimal(MAX_LINE_QTY)) return {};
    return QStringLiteral("Слишком большое количество «%1»: в одной строке не бывает больше %2, укажите меньше. В "
                          "строке осталось прежнее значение.")
        .arg(typed, fmt_num_grouped(Decimal(MAX_LINE_QTY)));
}

CellNumber read_cell_number(const QString& typed) {
    const QString t = trim(typed);
    // Counted after trimming and before parsing; the message names the limit instead of repeating
    // the long text.
    if (t.size() > MAX_NUMBER_CHARS)
        return {std::nullopt, QStringLiteral("Число длиннее %1 знаков не принято. В строке осталось прежнее значение.")
                                  .arg(MAX_NUMBER_CHARS)};
    const std::optional<Decimal> v = typed_number(t);
    if (!v || !v->is_finite()) return {std::nullopt, _refused_number(t)};
    // "-5" is refused, but "-0" passes and copy_abs takes its sign off.
    if (v->is_signed() && !v->is_zero()) return {std::nullopt, _refused_negative(t)};
    return {v->copy_abs(), QString()};
}

// The columns must exist before this runs, at least as many as there are widths, because the
// header sets modes by section index.
void _setup_table(QTableView* t, const QList<int>& widths) {
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(34);
    t->setAlternatingRowColors(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    QHeaderView* h = t->horizontalHeader();
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    for (int i = 0; i < widths.size(); ++i) {
        if (widths[i] != 0) {
            h->setSectionResizeMode(i, QHeaderView::Fixed);
            t->setColumnWidth(i, widths[i]);
        } else {
            h->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
}

QTableWidget* _table(const QStringList& headers, const QList<int>& widths) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    _setup_table(t, widths);
    return t;
}

namespace {

// The stock delegate places a cell's widget in the item's text area; this one gives it the whole
// cell rectangle.
class CellWidgetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
};

}  // namespace

// The view does not own its delegates, so the table is made their parent.
void widgets_fill_cells(QTableView* table, const QList<int>& columns) {
    for (int c : columns) table->setItemDelegateForColumn(c, new CellWidgetDelegate(table));
}

// Samples go by column position: {"", "100"} keeps only column 1 whole. Samples beyond the last
// column are ignored.
void _fit_columns(QTableWidget* table, const QStringList& samples) {
    ColumnRule rule;
    for (int i = 0; i < samples.size() && i < table->columnCount(); ++i) {
        if (samples[i].isEmpty()) continue;
        rule.whole << i;
        rule.samples.insert(i, samples[i]);
    }
    keep_column_room(table, std::move(rule));
}

// Button ids are the option indexes, so the checked id leads back to the option. An empty list
// gives an empty group with nothing checked.
QButtonGroup* _segments(QBoxLayout* layout, const QList<std::pair<QString, QVariant>>& options) {
    auto* group = new QButtonGroup(layout);
    auto* box = new QHBoxLayout;
    box->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QPushButton(options[i].first);
        b->setObjectName(QStringLiteral("Seg"));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("value", options[i].second);
        group->addButton(b, i);
        box->addWidget(b);
    }
    // Checked before the group is returned, so a caller connecting afterwards gets no signal for
    // this first choice.
    if (auto* first = group->button(0)) first->setChecked(true);
    layout->addLayout(box);
    return group;
}

NumItem::NumItem(const QString& text, double value) : QTableWidgetItem(text) {
    setData(Qt::UserRole, value);
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The double serves sorting only; the exact amount stays in the text.
NumItem::NumItem(const QString& text, const Decimal& value) : NumItem(text, value.to_double()) {}

// Compares values, not texts: 9 comes before 10, which text order would reverse.
bool NumItem::operator<(const QTableWidgetItem& other) const {
    // A plain cell without a value sorts as 0.
    const double a = data(Qt::UserRole).toDouble();
    const double b = other.data(Qt::UserRole).toDouble();
    return a < b;
}

}  // namespace malvek::ui
