#include "app/ui/reports/reports_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/kit/column_room.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

namespace {

// A date field wide enough for its whole date beside the calendar arrow.
void fit_date(QDateEdit* d) {
    d->ensurePolished();
    // The style's padding beside the arrow is not in the size hint: add it, with room to spare.
    d->setMinimumWidth(d->sizeHint().width() + 40);
}

}  // namespace

Tile::Tile(const QString& title, bool accent) {
    setObjectName(QStringLiteral("Tile"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 8, 14, 10);
    lay->setSpacing(0);
    lay->addWidget(_label(title.toUpper()));
    value = new QLabel(QStringLiteral("—"));
    value->setObjectName(accent ? QStringLiteral("TileValueAccent") : QStringLiteral("TileValue"));
    lay->addWidget(value);
    note = _hint(QString());
    lay->addWidget(note);
    // The tiles of a row are one height: the caption and figure keep to the top of each, so
    // that the figures stand level whether or not a tile has a note under its figure.
    lay->addStretch(1);
}

void Tile::set(const QString& v, const QString& n) {
    value->setText(v);
    note->setText(n);
    note->setVisible(!n.isEmpty());
}

void Tile::set_caption(const QString& title) {
    static_cast<QLabel*>(layout()->itemAt(0)->widget())->setText(title.toUpper());
}

QString Tile::caption() const { return static_cast<QLabel*>(layout()->itemAt(0)->widget())->text(); }

QTableWidgetItem* _cell(const QString& text, bool right, bool bold, const QVariant& data) {
    auto* it = new QTableWidgetItem(text);
    if (right) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
    }
    if (data.isValid()) it->setData(Qt::UserRole, data);
    return it;
}

ReportsPage::ReportsPage(Storage& storage_, SettingsSource settings_fn_, QWidget* parent)
    : Page(parent),
      storage(storage_),
      settings_fn(std::move(settings_fn_)),
      asker_(&default_asker()) {
    setObjectName(QStringLiteral("Page"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 14, 18, 14);
    root->setSpacing(10);

    auto* top = new QHBoxLayout;
    kind = new QButtonGroup(this);
    const QString kinds[] = {QStringLiteral("ВЫРАБОТКА РЕМЗОНЫ"), QStringLiteral("ПРОДАЖИ")};
    for (int id = 0; id < 2; ++id) {
        auto* b = new QPushButton(kinds[id]);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("Seg"));
        b->setCursor(Qt::PointingHandCursor);
        kind->addButton(b, id);
        top->addWidget(b);
    }
    kind->button(0)->setChecked(true);
    connect(kind, &QButtonGroup::idClicked, this, [this](int id) { _switch(id); });
    top->addSpacing(20);

    preset = new QComboBox;
    for (const ReportChoice& c : PRESETS) preset->addItem(c.label, c.key);
    preset->setCurrentIndex(2);
    connect(preset, &QComboBox::currentIndexChanged, this, [this] { _apply_preset(); });
    top->addWidget(preset);

    top->addWidget(_label(QStringLiteral("с")));
    d1 = new DateField;
    top->addWidget(d1);
    top->addWidget(_label(QStringLiteral("по")));
    d2 = new DateField;
    top->addWidget(d2);
    for (DateField* d : {d1, d2}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        style_calendar(d);
        connect(d, &QDateEdit::dateChanged, this, [this] { _dates_edited(); });
    }

    group = new QComboBox;
    for (const ReportChoice& c : GROUPS) group->addItem(c.label, c.key);
    connect(group, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    top->addWidget(group);
    top->addStretch(1);
    export_btn = _btn(QStringLiteral("В EXCEL"), [this] { export_report(); }, QStringLiteral("Ghost"),
                      QStringLiteral("Сохранить отчёт в Excel"));
    top->addWidget(export_btn);
    root->addLayout(top);

    auto* tiles = new QHBoxLayout;
    t1 = new Tile(QStringLiteral("Нарядов закрыто"));
    t2 = new Tile(QStringLiteral("Нормочасов"));
    t3 = new Tile(QStringLiteral("Работы, ₽"));
    t4 = new Tile(QStringLiteral("Начислено мастерам, ₽"), true);
    for (Tile* t : {t1, t2, t3, t4}) tiles->addWidget(t);
    root->addLayout(tiles);

    stack = new QStackedWidget;
    auto* output_page = new QWidget;
    auto* ol = new QVBoxLayout(output_page);
    ol->setContentsMargins(0, 0, 0, 0);
    masters_t = _table(OUTPUT_TITLES, {0, 150, 80, 70, 100, 130, 130});
    masters_t->setMaximumHeight(240);
    connect(masters_t, &QTableWidget::itemSelectionChanged, this, [this] { _filter_details(); });
    ol->addWidget(masters_t);
    ol->addWidget(_label(QStringLiteral("РАБОТЫ ЗА ПЕРИОД (ДВОЙНОЙ ЩЕЛЧОК — ОТКРЫТЬ НАРЯД)")));
    details_t = _table(WORK_TITLES, {92, 70, 190, 0, 170, 70, 110});
    connect(details_t, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { _open_detail(r, c); });
    ol->addWidget(details_t, 1);
    stack->addWidget(output_page);
    sales_t = _table(SALES_TITLES, {0, 80, 120, 120, 100, 130, 150, 120, 120, 130});
    stack->addWidget(sales_t);
    root->addWidget(stack, 1);

    note = _hint(QString());
    root->addWidget(note);
    // On a narrow page the figures' spare width, then the texts beside the one naming the row,
    // give way to it; figures and dates stay whole.
    keep_column_room(masters_t, {.name = 0, .whole = {2, 3, 4, 5, 6}, .donors = {2, 3, 4, 5, 6, 1}});
    keep_column_room(details_t, {.name = 3,
                                 .whole = {0, 1, 5, 6},
                                 .donors = {0, 1, 5, 6, 4, 2},
                                 .samples = {{0, QStringLiteral("00.00.0000")}}});
    keep_column_room(sales_t, {.name = 0, .whole = {1, 2, 3, 4, 5, 6, 7, 8, 9}, .donors = {4, 1, 7, 8, 2, 3, 5, 6, 9}});
    fit_date(d1);
    fit_date(d2);

    // The output view first; the preset's dates then compute it once.
    stack->setCurrentIndex(0);
    group->setVisible(false);
    _apply_preset();
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::set_asker(Asker* asker) { asker_ = asker ? asker : &default_asker(); }

ReportPeriod ReportsPage::period() const {
    const QDate a = d1->date(), b = d2->date();
    return a <= b ? ReportPeriod{a, b} : ReportPeriod{b, a};
}

void ReportsPage::_apply_preset() {
    const QString key = preset->currentData().toString();
    if (key == u"custom") return;
    const ReportPeriod p = malvek::preset(key);
    for (auto [field, day] : {std::pair{d1, p.first}, std::pair{d2, p.last}}) {
        field->blockSignals(true);
        field->setDate(day);
        field->blockSignals(false);
    }
    reload();
}

void ReportsPage::_dates_edited() {
    preset->blockSignals(true);
    preset->setCurrentIndex(preset->findData(QStringLiteral("custom")));
    preset->blockSignals(false);
    reload();
}

void ReportsPage::_switch(int i) {
    stack->setCurrentIndex(i);
    group->setVisible(i == 1);
    reload();
}

void ReportsPage::reload() {
    // Until this computation is on screen, what the page holds belongs to another period or view.
    export_btn->setEnabled(false);
    const ReportPeriod p = period();
    if (stack->currentIndex() == 0)
        _show_output(workshop_output(storage, p.first, p.last), p);
    else
        _show_sales(sales(storage, p.first, p.last, group->currentData().toString()), p);
    export_btn->setEnabled(true);
}

void ReportsPage::_open_detail(int row, int) {
    if (const QTableWidgetItem* it = details_t->item(row, 0))
        Q_EMIT open_order_requested(it->data(Qt::UserRole).toLongLong());
}

}  // namespace malvek::ui
