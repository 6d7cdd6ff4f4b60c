#pragma once

#include <QStringList>

// The owner's reports page: workshop output per mechanic and sales over a period, four summary
// tiles, the report's tables, and export of what is on screen to a workbook.

#include "app/reports/reports.h"
#include "app/model/settings.h"
#include "app/ui/kit/page.h"

#include <QFrame>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QUrl;

class ReportsBench;

namespace malvek {
class Storage;
class FactsReader;
class OutputCounter;
class WorkbookJob;
struct ReportFacts;
}

namespace malvek::ui {

class ColumnRoom;
struct DesktopOpener;

// The columns of the three report tables, on screen and in the workbook alike.
inline const QStringList OUTPUT_TITLES{
    QStringLiteral("Мастер"),     QStringLiteral("Ставка"),         QStringLiteral("Нарядов"),     QStringLiteral("Работ"),
    QStringLiteral("Нормочасов"), QStringLiteral("Сумма работ, ₽"), QStringLiteral("Начислено, ₽")};
inline const QStringList WORK_TITLES{
    QStringLiteral("Дата"),        QStringLiteral("Наряд"), QStringLiteral("Автомобиль"), QStringLiteral("Работа"),
    QStringLiteral("Исполнитель"), QStringLiteral("Н/ч"),   QStringLiteral("Сумма, ₽")};
inline const QStringList SALES_TITLES{
    QStringLiteral("Период"),     QStringLiteral("Нарядов"),    QStringLiteral("Работы, ₽"),
    QStringLiteral("Запчасти, ₽"), QStringLiteral("Скидки, ₽"), QStringLiteral("Выручка, ₽"),
    QStringLiteral("Закупка запчастей, ₽"), QStringLiteral("Наценка, ₽"), QStringLiteral("Мастерам, ₽"),
    QStringLiteral("Заработано, ₽")};

class DateField;
class MastersModel;
class WidestWorkTexts;
class SalesModel;
class WorksModel;

// A summary box: caption, large value, optional note.
class Tile : public QFrame {
public:
    explicit Tile(const QString& title, bool accent = false);
    // The note line is shown only when the note is not empty.
    void set(const QString& value, const QString& note = QString());
    // The caption, in capital letters as every tile shows it.
    void set_caption(const QString& title);
    QString caption() const;

    QLabel* value = nullptr;
    QLabel* note = nullptr;
};

// How the reports page cuts long work into slices, and a hook on its writing thread.
struct ReportsPacing {
    // Periods of more orders than this are read a slice at a time.
    int read_at_once = 3000;
    // Output reports of more works than this are counted and measured a slice at a time.
    size_t count_at_once = 20000;
    // Run on the writing thread before each row of a workbook (tests hold the writing there).
    std::function<void()> before_each_row;
};

// Its works rows ask the window to open their order (open_order_requested). A report is computed
// when the period, the report, the grouping or the data it counts changed since the one shown, and
// not again when the page is shown once more: a period of many orders is read a slice at a time
// with a progress bar, the window answering between the slices. The first report waits for the
// page's first paint, so that the page is on the screen at once and its figures a reading later.
class ReportsPage : public Page {
    Q_OBJECT
public:
    ReportsPage(Storage& storage, SettingsSource settings_fn, QWidget* parent = nullptr,
                ReportsPacing pacing = {});
    ~ReportsPage() override;

    // Shows the report for the period in the date fields, computing it when what it counts changed.
    void reload() override;
    // The period in the date fields, earlier day first.
    ReportPeriod period() const;
    // Saves the report on screen to a workbook in the reports folder and offers to open it. The
    // workbook is written by a thread of its own from a copy of the report, the window answering
    // meanwhile with the writing's progress and «ОТМЕНА» under the tiles.
    void export_report();
    // A workbook is being written.
    bool exporting() const { return export_job_ != nullptr; }
    // Stops the writing: no file is left, an earlier one of that name stays as it was.
    void cancel_export();

    // The warning when a workbook cannot be written goes through the window's asker.
    void set_asker(Asker* asker) override;

    // Opening the saved workbook with the desktop's program.
    void set_opener(DesktopOpener* opener);

protected:
    bool event(QEvent* event) override;

private:
    friend class ReportsPageTest;
    friend class ::ReportsBench;

    // Which report is on screen and what it was computed from, so that the export never names
    // another period and an unchanged page is not computed again.
    struct Shown {
        bool output = true;  // output_, else sales_
        ReportPeriod period;
        QString group;  // of a sales report
        long long stamp = 0;
    };

    void _apply_preset();
    // The reading asked for before the first paint, once that is done.
    void _read_waiting();
    void _dates_edited(DateField* field);
    void _switch(int i);
    void _open_detail(const QModelIndex& index);
    // One slice of a long reading; the report is shown once it is all read.
    void _read_on();
    void _read_done();
    // The report on screen for the facts read, as the stack and the grouping ask: a long output
    // report is counted and its columns measured a slice at a time first.
    void _show_facts();
    // One slice of that; the report is shown once it is all counted.
    void _count_on(std::chrono::milliseconds budget);
    void _stop_counting();
    // Empty tables and tiles while a long reading goes on.
    void _clear_views();
    bool _is_shown(const ReportPeriod& p, long long stamp) const;
    // Whether the report shown is the one the dates name, so that it may be saved (not while a
    // workbook is being written).
    void _set_exportable(bool on);
    void _export_progress();
    void _export_done();
    // The views (reports_views.cpp).
    void _show_output(OutputReport r, const ReportPeriod& p, const std::vector<QStringList>& widest);
    void _filter_details();
    void _show_sales(SalesReport r, const ReportPeriod& p);

    Storage& storage_;
    SettingsSource settings_fn_;
    QButtonGroup* kind_ = nullptr;
    QComboBox* preset_ = nullptr;
    DateField* first_day_ = nullptr;
    DateField* last_day_ = nullptr;
    QComboBox* group_ = nullptr;
    QPushButton* export_button_ = nullptr;
    // The summary tiles, in their row from the left; each report gives them its captions.
    std::array<Tile*, 4> tiles_{};
    QProgressBar* progress_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTableView* masters_table_ = nullptr;
    QTableView* details_table_ = nullptr;
    QTableView* sales_table_ = nullptr;
    MastersModel* masters_model_ = nullptr;
    WorksModel* details_model_ = nullptr;
    SalesModel* sales_model_ = nullptr;
    // The works table's columns are measured once per report, by its widest texts.
    ColumnRoom* details_room_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* export_row_ = nullptr;
    QProgressBar* export_bar_ = nullptr;
    QPushButton* export_cancel_ = nullptr;
    QTimer* export_timer_ = nullptr;
    std::unique_ptr<WorkbookJob> export_job_;
    bool exportable_ = false;
    std::optional<Shown> shown_;
    // The last report of each kind, which its tables show (also while hidden).
    std::unique_ptr<OutputReport> output_;
    std::unique_ptr<SalesReport> sales_;
    Asker* asker_ = nullptr;
    DesktopOpener* opener_ = nullptr;
    ReportsPacing pacing_;

    // The closed orders of the period last read, and the stamp of the data they were read from.
    std::shared_ptr<const ReportFacts> facts_;
    long long facts_stamp_ = -1;
    std::unique_ptr<FactsReader> reader_;
    ReportPeriod reader_period_;
    QTimer* read_timer_ = nullptr;
    // The output report of facts_ being counted, then its works' widest texts being gathered.
    std::unique_ptr<OutputCounter> counting_;
    std::unique_ptr<OutputReport> counted_;
    std::unique_ptr<WidestWorkTexts> widest_;
    QTimer* count_timer_ = nullptr;
    // A date typed or stepped is counted once the edit ends: the field left, Enter, or a pause.
    QTimer* date_timer_ = nullptr;
    // No reading until the page's first paint (or a moment, for a page not shown); one asked for
    // meanwhile waits for it.
    bool before_first_paint_ = true;
    bool reading_waits_ = false;
};

}  // namespace malvek::ui
