#include "app/ui/reports/reports_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/reports/report_facts.h"
#include "app/reports/report_job.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/kit/column_room.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"
#include "app/ui/reports/reports_models.h"

namespace malvek::ui {

namespace {

// A report table over its own model.
QTableView* report_table(QAbstractItemModel* model, const QList<int>& widths) {
    auto* t = new QTableView;
    t->setModel(model);
    _setup_table(t, widths);
    return t;
}

// How long one slice of a long reading runs before the window answers again.
constexpr std::chrono::milliseconds READ_SLICE{30};
// A pause this long in typing or stepping a date ends the edit.
constexpr int DATE_PAUSE_MS = 700;
// How often the writing of a workbook is looked at, its progress shown from the first look on.
constexpr int EXPORT_LOOK_MS = 150;
// How long the first reading waits for a first paint that does not come (a page not shown).
constexpr int FIRST_PAINT_WAIT_MS = 300;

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
    note = hint_label(QString());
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

ReportsPage::ReportsPage(Storage& storage, SettingsSource settings_fn, QWidget* parent, ReportsPacing pacing)
    : Page(parent),
      storage_(storage),
      settings_fn_(std::move(settings_fn)),
      asker_(&default_asker()),
      opener_(&default_opener()),
      pacing_(std::move(pacing)) {
    setObjectName(QStringLiteral("Page"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 14, 18, 14);
    root->setSpacing(10);
    // Each part is put in its place on the page before it is filled: a part filled first is
    // styled anew, all of it, when it is put in place.
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    kind_ = new QButtonGroup(this);
    const QString kinds[] = {QStringLiteral("ВЫРАБОТКА РЕМЗОНЫ"), QStringLiteral("ПРОДАЖИ")};
    for (int id = 0; id < 2; ++id) {
        auto* b = new QPushButton(kinds[id]);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("Seg"));
        b->setCursor(Qt::PointingHandCursor);
        kind_->addButton(b, id);
        top->addWidget(b);
    }
    kind_->button(0)->setChecked(true);
    connect(kind_, &QButtonGroup::idClicked, this, [this](int id) { _switch(id); });
    top->addSpacing(20);

    preset_ = new QComboBox;
    for (const ReportChoice& c : PRESETS) preset_->addItem(c.label, c.key);
    preset_->setCurrentIndex(2);
    connect(preset_, &QComboBox::currentIndexChanged, this, [this] { _apply_preset(); });
    top->addWidget(preset_);

    top->addWidget(_label(QStringLiteral("с")));
    first_day_ = new DateField;
    top->addWidget(first_day_);
    top->addWidget(_label(QStringLiteral("по")));
    last_day_ = new DateField;
    top->addWidget(last_day_);
    date_timer_ = new QTimer(this);
    date_timer_->setSingleShot(true);
    date_timer_->setInterval(DATE_PAUSE_MS);
    connect(date_timer_, &QTimer::timeout, this, [this] { reload(); });
    for (DateField* d : {first_day_, last_day_}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        connect(d, &QDateEdit::dateChanged, this, [this, d] { _dates_edited(d); });
        connect(d, &QDateEdit::editingFinished, this, [this] {
            if (date_timer_->isActive()) reload();
        });
    }

    group_ = new QComboBox;
    for (const ReportChoice& c : GROUPS) group_->addItem(c.label, c.key);
    connect(group_, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    top->addWidget(group_);
    top->addStretch(1);
    export_button_ = push_button(QStringLiteral("В EXCEL"), [this] { export_report(); }, QStringLiteral("Ghost"),
                      QStringLiteral("Сохранить отчёт в Excel"));
    top->addWidget(export_button_);

    auto* tiles = new QHBoxLayout;
    root->addLayout(tiles);
    tiles_[0] = new Tile(QStringLiteral("Нарядов закрыто"));
    tiles_[1] = new Tile(QStringLiteral("Нормочасов"));
    tiles_[2] = new Tile(QStringLiteral("Работы, ₽"));
    tiles_[3] = new Tile(QStringLiteral("Начислено мастерам, ₽"), true);
    for (Tile* t : tiles_) tiles->addWidget(t);

    progress_ = new QProgressBar;
    progress_->setFormat(QStringLiteral("Отчёт считается… %p%"));
    progress_->setStyleSheet(PROGRESS_BAR_QSS());
    progress_->hide();
    root->addWidget(progress_);
    export_row_ = new QWidget;
    root->addWidget(export_row_);
    auto* er = new QHBoxLayout(export_row_);
    er->setContentsMargins(0, 0, 0, 0);
    export_bar_ = new QProgressBar;
    export_bar_->setFormat(QStringLiteral("Отчёт сохраняется в Excel… %p%"));
    export_bar_->setStyleSheet(PROGRESS_BAR_QSS());
    er->addWidget(export_bar_, 1);
    export_cancel_ = push_button(QStringLiteral("ОТМЕНА"), [this] { cancel_export(); }, QStringLiteral("Ghost"),
                          QStringLiteral("Не сохранять отчёт"));
    er->addWidget(export_cancel_);
    export_row_->hide();
    // The row comes up at the first look at the writing, which a small report never waits for.
    export_timer_ = new QTimer(this);
    export_timer_->setInterval(EXPORT_LOOK_MS);
    connect(export_timer_, &QTimer::timeout, this, [this] { _export_progress(); });
    read_timer_ = new QTimer(this);
    read_timer_->setSingleShot(true);
    connect(read_timer_, &QTimer::timeout, this, [this] { _read_on(); });
    count_timer_ = new QTimer(this);
    count_timer_->setSingleShot(true);
    connect(count_timer_, &QTimer::timeout, this, [this] { _count_on(READ_SLICE); });

    stack_ = new QStackedWidget;
    root->addWidget(stack_, 1);
    auto* output_page = new QWidget;
    stack_->addWidget(output_page);
    auto* ol = new QVBoxLayout(output_page);
    ol->setContentsMargins(0, 0, 0, 0);
    masters_model_ = new MastersModel(this);
    masters_table_ = report_table(masters_model_, {0, 150, 80, 70, 100, 130, 130});
    masters_table_->setMaximumHeight(240);
    connect(masters_table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { _filter_details(); });
    ol->addWidget(masters_table_);
    ol->addWidget(_label(QStringLiteral("РАБОТЫ ЗА ПЕРИОД (ДВОЙНОЙ ЩЕЛЧОК — ОТКРЫТЬ НАРЯД)")));
    details_model_ = new WorksModel(this);
    details_table_ = report_table(details_model_, {92, 70, 190, 0, 170, 70, 110});
    connect(details_table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { _open_detail(i); });
    ol->addWidget(details_table_, 1);
    sales_model_ = new SalesModel(this);
    sales_table_ = report_table(sales_model_, {0, 80, 120, 120, 100, 130, 150, 120, 120, 130});
    stack_->addWidget(sales_table_);

    note_ = hint_label(QString());
    root->addWidget(note_);
    // On a narrow page the figures' spare width, then the texts beside the one naming the row,
    // give way to it; figures and dates stay whole.
    keep_column_room(masters_table_, {.name = 0, .whole = {2, 3, 4, 5, 6}, .donors = {2, 3, 4, 5, 6, 1}});
    details_room_ = keep_column_room(details_table_, {.name = 3,
                                                 .whole = {0, 1, 5, 6},
                                                 .donors = {0, 1, 5, 6, 4, 2},
                                                 .samples = {{0, QStringLiteral("00.00.0000")}},
                                                 .follow_model = false});
    keep_column_room(sales_table_, {.name = 0, .whole = {1, 2, 3, 4, 5, 6, 7, 8, 9}, .donors = {4, 1, 7, 8, 2, 3, 5, 6, 9}});
    fit_date(first_day_);
    fit_date(last_day_);

    // The output view first; the preset's dates then compute it once, after the first paint.
    stack_->setCurrentIndex(0);
    group_->setVisible(false);
    _apply_preset();
}

ReportsPage::~ReportsPage() {
    export_job_.reset();  // a workbook still being written is given up, and its thread waited for
    _stop_counting();
    // The tables go with the page's children, after the reports they point into: they let go of
    // them first, or hiding them on the way would read freed rows.
    const QSignalBlocker block(masters_table_->selectionModel());
    masters_model_->set_rows(nullptr);
    details_model_->set_works(nullptr, std::nullopt);
    sales_model_->set_report(nullptr);
}

void ReportsPage::set_asker(Asker* asker) { asker_ = asker ? asker : &default_asker(); }

void ReportsPage::set_opener(DesktopOpener* opener) { opener_ = opener ? opener : &default_opener(); }

ReportPeriod ReportsPage::period() const {
    const QDate a = first_day_->date(), b = last_day_->date();
    return a <= b ? ReportPeriod{a, b} : ReportPeriod{b, a};
}

void ReportsPage::_apply_preset() {
    const QString key = preset_->currentData().toString();
    if (key == u"custom") return;
    const ReportPeriod p = malvek::preset(key);
    for (auto [field, day] : {std::pair{first_day_, p.first}, std::pair{last_day_, p.last}}) {
        field->blockSignals(true);
        field->setDate(day);
        field->blockSignals(false);
    }
    reload();
}

void ReportsPage::_dates_edited(DateField* field) {
    preset_->blockSignals(true);
    preset_->setCurrentIndex(preset_->findData(QStringLiteral("custom")));
    preset_->blockSignals(false);
    // A date typed digit by digit or stepped with the keys is counted once the edit ends; a day
    // picked in the calendar is a whole edit at once.
    const bool typing = field->hasFocus() && !field->calendar_open();
    if (typing) {
        date_timer_->start();
        return;
    }
    reload();
}

void ReportsPage::_switch(int i) {
    stack_->setCurrentIndex(i);
    group_->setVisible(i == 1);
    reload();
}

bool ReportsPage::_is_shown(const ReportPeriod& p, long long stamp) const {
    if (!shown_ || shown_->period != p || shown_->stamp != stamp) return false;
    if (stack_->currentIndex() == 0) return shown_->output;
    return !shown_->output && shown_->group == group_->currentData().toString();
}

bool ReportsPage::event(QEvent* e) {
    if (e->type() == QEvent::Paint && before_first_paint_) {
        before_first_paint_ = false;
        // Once this frame is on the screen.
        if (reading_waits_) QTimer::singleShot(0, this, [this] { _read_waiting(); });
    }
    return Page::event(e);
}

void ReportsPage::_read_waiting() {
    before_first_paint_ = false;
    if (reading_waits_) reload();
}

void ReportsPage::reload() {
    date_timer_->stop();
    if (before_first_paint_) {
        if (!reading_waits_) QTimer::singleShot(FIRST_PAINT_WAIT_MS, this, [this] { _read_waiting(); });
        reading_waits_ = true;
        _set_exportable(false);
        return;
    }
    reading_waits_ = false;
    const ReportPeriod p = period();
    const long long stamp = reports_stamp(storage_);
    if (_is_shown(p, stamp)) return;
    // The output of these very facts is on its way to the screen.
    if ((counting_ || widest_) && stack_->currentIndex() == 0 && facts_ && facts_->period == p && facts_stamp_ == stamp)
        return;
    _stop_counting();
    // Until the new report is on screen, what the page holds belongs to another period or view.
    _set_exportable(false);
    if (facts_ && facts_->period == p && facts_stamp_ == stamp) {
        reader_.reset();
        read_timer_->stop();
        progress_->hide();
        _show_facts();
        return;
    }
    try {
        if (!reader_ || reader_period_ != p) {
            reader_ = std::make_unique<FactsReader>(storage_, p.first, p.last);
            reader_period_ = p;
        }
        if (reader_->total() > pacing_.read_at_once) {
            _clear_views();
            progress_->setRange(0, std::max(1, reader_->total()));
            progress_->setValue(reader_->done());
            progress_->show();
            read_timer_->start(0);
            return;
        }
        while (!reader_->step(std::chrono::hours(1))) {
        }
    } catch (...) {
        reader_.reset();
        throw;
    }
    _read_done();
}

void ReportsPage::_read_on() {
    bool done = false;
    try {
        done = reader_->step(READ_SLICE);
    } catch (...) {
        reader_.reset();
        progress_->hide();
        throw;
    }
    if (!done) {
        progress_->setMaximum(std::max(1, reader_->total()));
        progress_->setValue(reader_->done());
        read_timer_->start(0);
        return;
    }
    _read_done();
}

void ReportsPage::_read_done() {
    facts_ = reader_->result();
    // Nothing has been written since the last slice checked the data: this is its stamp.
    facts_stamp_ = reports_stamp(storage_);
    reader_.reset();
    _show_facts();
}

void ReportsPage::_show_facts() {
    _stop_counting();
    if (stack_->currentIndex() != 0) {
        progress_->hide();
        _show_sales(sales_of(*facts_, group_->currentData().toString()), facts_->period);
        shown_->stamp = facts_stamp_;
        _set_exportable(true);
        return;
    }
    if (facts_->works.size() <= pacing_.count_at_once) {
        counting_ = std::make_unique<OutputCounter>(facts_);
        _count_on(std::chrono::hours(1));
        return;
    }
    // Nothing of another report stays on screen meanwhile; the bar stands full.
    _clear_views();
    counting_ = std::make_unique<OutputCounter>(facts_);
    progress_->setRange(0, 1);
    progress_->setValue(1);
    progress_->show();
    count_timer_->start(0);
}

void ReportsPage::_count_on(std::chrono::milliseconds budget) {
    const auto again = [this] { count_timer_->start(0); };
    try {
        if (counting_) {
            if (!counting_->step(budget)) return again();
            counted_ = std::make_unique<OutputReport>(counting_->result());
            counting_.reset();
            widest_ = std::make_unique<WidestWorkTexts>(counted_->details);
            if (budget < std::chrono::hours(1)) return again();
        }
        if (!widest_->step(budget)) return again();
    } catch (...) {
        _stop_counting();
        progress_->hide();
        throw;
    }
    const std::vector<QStringList> texts = widest_->result();
    widest_.reset();
    const std::unique_ptr<OutputReport> counted = std::move(counted_);
    progress_->hide();
    _show_output(std::move(*counted), facts_->period, texts);
    shown_->stamp = facts_stamp_;
    _set_exportable(true);
}

void ReportsPage::_stop_counting() {
    count_timer_->stop();
    widest_.reset();
    counted_.reset();
    counting_.reset();
}

void ReportsPage::_clear_views() {
    _stop_counting();
    const QSignalBlocker block(masters_table_->selectionModel());
    masters_model_->set_rows(nullptr);
    details_model_->set_works(nullptr, std::nullopt);
    sales_model_->set_report(nullptr);
    shown_.reset();
    output_.reset();
    sales_.reset();
    for (Tile* t : tiles_) t->set(QStringLiteral("—"));
    note_->clear();
}

void ReportsPage::_open_detail(const QModelIndex& index) {
    const QVariant id = details_model_->index(index.row(), 0).data(Qt::UserRole);
    if (id.isValid()) Q_EMIT open_order_requested(id.toLongLong());
}

}  // namespace malvek::ui
