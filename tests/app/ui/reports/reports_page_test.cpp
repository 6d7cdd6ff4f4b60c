#include "support/report_store.h"
#include "support/read_only.h"
#include "support/small_disk.h"
#include "support/xlsx_probe.h"
#include "support/app_look.h"
#include "support/outside_fns.h"

#include "app/ui/kit/asker.h"
#include "app/ui/reports/reports_page.h"
#include "app/ui/kit/error_hook.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/ui/kit/date_field.h"
#include "support/storage_probe.h"

namespace malvek::ui {

using report_test::part;
using report_test::work;

// A page over a real store; its questions are answered and recorded, its settings given here.
class ReportsPageTest : public report_test::ReportStore {
protected:
    void build_page() {
        page = std::make_unique<ReportsPage>(s(), [this]() -> const Settings& { return settings; }, nullptr, pacing);
        page->set_opener(&opener);
        page->set_asker(&asker);
        page->resize(1400, 800);
    }
    void make_page() {
        build_page();
        show_page();
    }
    // Until its first report is on it.
    void show_page() {
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return export_btn()->isEnabled(); }, 5000));
    }

    void SetUp() override {
        ReportStore::SetUp();
        asker.test = this;
        pacing.before_each_row = [this] {
            if (export_row_fn) export_row_fn();
        };
        settings = s().settings();
        settings["output_dir"] = Json(out_dir());
        settings["org_name"] = Json(QStringLiteral("Мастерская"));
    }

    QString out_dir() const { return dir.filePath("out"); }
    QString reports_dir() const { return dir.filePath("out/Отчёты"); }

    // Sets both dates without signals, then recomputes, as the main window does when it shows the page.
    void show_period(const QDate& a, const QDate& b) {
        for (auto [f, d] : {std::pair{p().first_day_, a}, std::pair{p().last_day_, b}}) {
            f->blockSignals(true);
            f->setDate(d);
            f->blockSignals(false);
        }
        p().reload();
    }

    QAbstractButton* kind(int id) { return p().kind_->button(id); }
    void click_kind(int id) { QTest::mouseClick(kind(id), Qt::LeftButton); }

    ReportsPage& p() { return *page; }
    // The slicing of the page made, changed from here on.
    ReportsPacing& page_pacing() { return p().pacing_; }
    QTableView* masters() { return p().masters_table_; }
    QTableView* details() { return p().details_table_; }
    QTableView* sales_t() { return p().sales_table_; }
    QProgressBar* progress() { return p().progress_; }
    QStackedWidget* stack() { return p().stack_; }
    QComboBox* preset() { return p().preset_; }
    QComboBox* group() { return p().group_; }
    DateField* d1() { return p().first_day_; }
    DateField* d2() { return p().last_day_; }
    Tile* tile(int i) { return p().tiles_[size_t(i)]; }
    QLabel* note() { return p().note_; }
    QPushButton* export_btn() { return p().export_button_; }
    QWidget* export_row() { return p().export_row_; }
    QPushButton* export_cancel() { return p().export_cancel_; }

    // Until the workbook asked for is written or refused, the window's loop running meanwhile.
    void wait_export() { EXPECT_TRUE(QTest::qWaitFor([this] { return !p().exporting(); }, 30000)); }
    void export_now() {
        p().export_report();
        wait_export();
    }

    static int rows(QTableView* t) { return t->model()->rowCount(); }
    static QVariant cell(QTableView* t, int row, int col, int role = Qt::DisplayRole) {
        return t->model()->index(row, col).data(role);
    }
    static bool bold(QTableView* t, int row, int col) { return cell(t, row, col, Qt::FontRole).value<QFont>().bold(); }
    static QStringList column(QTableView* t, int col) {
        QStringList out;
        for (int r = 0; r < rows(t); ++r) out << cell(t, r, col).toString();
        return out;
    }

    QStringList report_files() const { return QDir(reports_dir()).entryList(QDir::Files); }

    // Records the warnings it is given and the saved reports it offers to open.
    struct RecordingAsker : Asker {
        ReportsPageTest* test = nullptr;
        void warning(QWidget*, const QString& t, const QString& x) override { test->warnings << t + "|" + x; }
        bool report_saved(QWidget*, const QString& path) override {
            test->asked << path;
            return test->open_choice;
        }
    };

    Settings settings;
    RecordingAsker asker;
    QStringList asked, warnings;
    QList<QUrl> opened;
    bool open_choice = false;
    test::OpenerFn opener{[this](const QUrl& u) { opened << u; }};
    // Run on the writing thread before each row of a workbook, when set.
    std::function<void()> export_row_fn;
    ReportsPacing pacing;
    std::unique_ptr<ReportsPage> page;  // last: gone before what it is given
};

namespace {

const QDate JAN1(2025, 1, 1), JAN31(2025, 1, 31);

}  // namespace

TEST_F(ReportsPageTest, NewPageShowsThisMonthsOutput) {
    const QDate today = QDate::currentDate();
    mechanic("Иван", PAY_PERCENT, "10");
    closed(order(1, {work("Масло", "Иван", "1", "1", "1000")}), ru_date(today));
    // Nothing is read before the page is first painted: it comes up at once.
    build_page();
    QCoreApplication::processEvents();
    EXPECT_EQ(tile(0)->value->text(), "—");
    EXPECT_FALSE(export_btn()->isEnabled());
    show_page();
    EXPECT_TRUE(kind(0)->isChecked());
    EXPECT_EQ(preset()->currentText(), "Этот месяц");
    EXPECT_EQ(d1()->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(d2()->date(), QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    EXPECT_EQ(stack()->currentIndex(), 0);
    EXPECT_TRUE(group()->isHidden());
    EXPECT_EQ(tile(0)->caption(), "НАРЯДОВ ЗАКРЫТО");
    EXPECT_EQ(tile(0)->value->text(), "1");
    EXPECT_EQ(tile(3)->value->text(), "100");
    EXPECT_EQ(tile(3)->note->text(), "по ставкам из «Настройки → Мастера»");
    EXPECT_EQ(column(masters(), 0), QStringList{"Иван"});
    EXPECT_TRUE(export_btn()->isEnabled());
}

TEST_F(ReportsPageTest, PresetsDatesAndSwitching) {
    make_page();
    const QDate today = QDate::currentDate();
    const QDate prev_last = QDate(today.year(), today.month(), 1).addDays(-1);
    // The previous month: its dates, the combo keeps the choice, the report is recomputed.
    closed(order(1, {work("А", "", "1", "1", "100")}), ru_date(prev_last));
    preset()->setCurrentIndex(3);
    EXPECT_EQ(preset()->currentText(), "Прошлый месяц");
    EXPECT_EQ(d1()->date(), QDate(prev_last.year(), prev_last.month(), 1));
    EXPECT_EQ(d2()->date(), prev_last);
    EXPECT_EQ(tile(0)->value->text(), "1");

    // "Свой период" neither moves the dates nor recomputes.
    closed(order(2, {work("Б", "", "1", "1", "100")}), ru_date(prev_last));
    preset()->setCurrentIndex(5);
    EXPECT_EQ(d2()->date(), prev_last);
    EXPECT_EQ(tile(0)->value->text(), "1");

    // Editing a date: "Свой период" and a recomputation; dates in reverse order are swapped, fields kept.
    preset()->setCurrentIndex(0);
    EXPECT_EQ(d1()->date(), today);
    d2()->setDate(today.addDays(-40));
    EXPECT_EQ(preset()->currentText(), "Свой период");
    EXPECT_EQ(d2()->date(), today.addDays(-40));
    EXPECT_EQ(p().period(), (ReportPeriod{today.addDays(-40), today}));
    EXPECT_EQ(tile(0)->value->text(), "2");

    // Sales: the grouping shows, the sales captions, "по дням" first; a grouping change recomputes.
    click_kind(1);
    EXPECT_EQ(stack()->currentIndex(), 1);
    EXPECT_FALSE(group()->isHidden());
    EXPECT_EQ(tile(0)->caption(), "ВЫРУЧКА, ₽");
    EXPECT_EQ(column(sales_t(), 0), (QStringList{ru_date(prev_last), "Итого"}));
    group()->setCurrentIndex(2);
    EXPECT_EQ(column(sales_t(), 0), (QStringList{_period(prev_last, "month").title, "Итого"}));
    click_kind(0);
    EXPECT_TRUE(group()->isHidden());
    EXPECT_EQ(tile(0)->caption(), "НАРЯДОВ ЗАКРЫТО");
    click_kind(1);
    EXPECT_EQ(group()->currentData().toString(), "month");
    EXPECT_EQ(column(sales_t(), 0)[0], _period(prev_last, "month").title);
}

TEST_F(ReportsPageTest, OutputViewFilterAndOpening) {
    mechanic("Иван", PAY_PERCENT, "10");
    Order a = order(7, {work("Масло", "Иван", "1", "1", "1000"), work("Мойка", "", "0.5", "1", "300")});
    a.plate_vin.clear();
    const long long a_id = closed(a, "10.01.2025");
    Order b = order(8, {work("Свечи", "Гость", "1", "2", "150")});
    b.car.clear();
    b.plate_vin.clear();
    closed(b, "11.01.2025");
    make_page();
    show_period(JAN1, JAN31);

    EXPECT_EQ(column(masters(), 0), (QStringList{"Иван", "Гость", "Без исполнителя"}));
    EXPECT_EQ(column(masters(), 1), (QStringList{"10 % от работ", "ставка не задана", "ставка не задана"}));
    EXPECT_EQ(column(masters(), 6), (QStringList{"100", "0", "0"}));
    EXPECT_TRUE(bold(masters(), 0, 0));
    EXPECT_FALSE(bold(masters(), 0, 1));
    EXPECT_EQ(cell(masters(), 0, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(column(details(), 1), (QStringList{"7", "7", "8"}));
    EXPECT_EQ(column(details(), 2), (QStringList{"Kia Rio", "Kia Rio", ""}));
    EXPECT_EQ(column(details(), 5), (QStringList{"1", "0,5", "2"}));
    EXPECT_EQ(column(details(), 6), (QStringList{"1\u00a0000", "300", "300"}));
    EXPECT_EQ(tile(1)->value->text(), "3,5");
    EXPECT_EQ(tile(2)->value->text(), "1\u00a0600");
    EXPECT_TRUE(tile(0)->note->isHidden());

    masters()->selectRow(0);
    EXPECT_EQ(column(details(), 3), QStringList{"Масло"});
    masters()->selectRow(2);
    EXPECT_EQ(column(details(), 3), QStringList{"Мойка"});
    masters()->clearSelection();
    EXPECT_EQ(rows(details()), 3);
    masters()->selectRow(0);
    closed(order(9, {}), "20.01.2025");
    p().reload();  // a recomputation shows every work again
    EXPECT_EQ(rows(details()), 3);
    EXPECT_FALSE(masters()->selectionModel()->hasSelection());

    QSignalSpy spy(&p(), &ReportsPage::open_order_requested);
    const QRect cell = details()->visualRect(details()->model()->index(1, 4));
    QTest::mouseClick(details()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(details()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toLongLong(), a_id);
}

TEST_F(ReportsPageTest, SalesViewTilesBoldAndNote) {
    make_page();
    click_kind(1);
    show_period(JAN1, JAN31);
    EXPECT_EQ(rows(sales_t()), 0);
    EXPECT_EQ(tile(0)->value->text(), "0");
    EXPECT_EQ(tile(0)->note->text(), "нарядов: 0, средний чек 0 ₽");
    EXPECT_FALSE(note()->text().contains("Запчасти не со склада"));

    closed(order(1, {work("А", "", "1", "1", "500")}), "10.01.2025");
    closed(order(2, {work("А", "", "1", "1", "500")}), "10.01.2025");
    closed(order(3, {}, {part("Свой материал", "1", "1500")}), "11.01.2025");
    show_period(JAN1, JAN31);
    ASSERT_EQ(rows(sales_t()), 3);
    EXPECT_EQ(tile(0)->note->text(), QStringLiteral("нарядов: 3, средний чек 833,33 ₽"));
    EXPECT_EQ(tile(3)->note->text(), "выручка − закупка − мастерам");
    EXPECT_EQ(cell(sales_t(), 2, 0).toString(), "Итого");
    EXPECT_EQ(cell(sales_t(), 2, 5).toString(), QStringLiteral("2\u00a0500"));
    EXPECT_TRUE(bold(sales_t(), 2, 1));
    EXPECT_FALSE(bold(sales_t(), 0, 8));
    EXPECT_TRUE(bold(sales_t(), 0, 9));
    EXPECT_TRUE(note()->text().endsWith(
        QStringLiteral(" Запчасти не со склада на 1\u00a0500 ₽ без закупочной цены: по ним «Заработано» завышено.")));
    // The mechanics selection means nothing while sales are on screen.
    masters()->selectRow(0);
    EXPECT_EQ(rows(sales_t()), 3);
}

TEST(ReportTile, Note) {
    Tile t(QStringLiteral("Работы, ₽"), true);
    EXPECT_EQ(t.value->objectName(), "TileValueAccent");
    EXPECT_EQ(t.value->text(), "—");
    t.set("5", "n");
    EXPECT_FALSE(t.note->isHidden());
    t.set("6");
    EXPECT_TRUE(t.note->isHidden());
}

TEST(ReportTile, FiguresStandLevelWhetherOrNotATileHasANote) {
    const AppLook look;
    QWidget row;
    auto* lay = new QHBoxLayout(&row);
    auto* plain = new Tile(QStringLiteral("Нормочасов"));
    auto* noted = new Tile(QStringLiteral("Начислено мастерам, ₽"), true);
    lay->addWidget(plain);
    lay->addWidget(noted);
    plain->set(QStringLiteral("30,2"));
    noted->set(QStringLiteral("17 362,50"), QStringLiteral("по ставкам из «Настройки → Мастера»"));
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    ASSERT_EQ(plain->height(), noted->height());
    EXPECT_EQ(plain->value->mapTo(&row, QPoint()).y(), noted->value->mapTo(&row, QPoint()).y());
}

TEST_F(ReportsPageTest, ExportOutputWorkbook) {
    mechanic("Иван", PAY_PERCENT, "10");
    closed(order(1, {work("Масло", "Иван", "1.5", "1", "1000"), work("Мойка", "Гость", "1", "1", "300")}),
           "10.01.2025");
    closed(order(2, {}), "12.01.2025");
    make_page();
    show_period(JAN31, JAN1);  // reverse order: the same file as the ordered period
    masters()->selectRow(0);   // the works sheet lists every mechanic's works all the same
    open_choice = true;
    QTest::mouseClick(export_btn(), Qt::LeftButton);
    wait_export();

    const QString path = QDir(reports_dir()).filePath("Выработка_2025-01-01_2025-01-31.xlsx");
    ASSERT_EQ(asked, QStringList{QDir::toNativeSeparators(path)});
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    const XlsxProbe x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("A1").value, "Выработка ремзоны");
    EXPECT_EQ(x.cell("A2").value, "Период: 01.01.2025 — 31.01.2025. Мастерская");
    EXPECT_EQ(x.cell("G4").value, "Начислено, ₽");
    EXPECT_EQ(x.cell("A5").value, "Иван");
    EXPECT_EQ(x.cell("B5").value, "10 % от работ");
    EXPECT_EQ(x.cell("E5").value, "1.5");
    EXPECT_EQ(x.style("E5").num_format, "General");
    EXPECT_EQ(x.cell("G5").value, "100");
    EXPECT_EQ(x.style("G5").num_format, "#,##0.00");
    EXPECT_EQ(x.cell("A6").value, "Гость");
    EXPECT_FALSE(x.cell("B6").has_value);  // no rule: an empty cell, not the screen's text
    EXPECT_EQ(x.cell("A7").value, "Итого");
    EXPECT_EQ(x.cell("C7").value, "2");  // every closed order of the period
    EXPECT_EQ(x.cell("D7").value, "2");
    EXPECT_EQ(x.cell("F7").value, "1300");
    EXPECT_TRUE(x.style("F7").font.bold);
    const XlsxProbe w(path, 2);
    EXPECT_EQ(w.cell("A4").value, "Дата");
    EXPECT_EQ(w.cell("A5").value, "10.01.2025");
    EXPECT_EQ(w.cell("B5").value, "1");
    EXPECT_EQ(w.cell("C5").value, "Kia Rio А123ВС77");
    EXPECT_EQ(w.cell("E6").value, "Гость");
    EXPECT_EQ(w.style("G6").num_format, "#,##0.00");
    EXPECT_FALSE(w.cells.count("A7"));

    // The same report again replaces the file without a question; "ЗАКРЫТЬ" opens nothing.
    open_choice = false;
    export_now();
    EXPECT_EQ(report_files(), QStringList{"Выработка_2025-01-01_2025-01-31.xlsx"});
    EXPECT_EQ(opened.size(), 1);
}

// A mechanic renamed between two closed orders is one row under the name he bears now, on the
// page and in its workbook, with every line of his under that name in the works list.
TEST_F(ReportsPageTest, ARenamedMechanicIsOneRowOnThePageAndInTheWorkbook) {
    mechanic("Иванов Пётр Сергеевич", PAY_PERCENT, "10");
    closed(order(1, {work("Ремень ГРМ", "Иванов Пётр Сергеевич", "2", "1", "975.39")}), "10.01.2025");
    team[0].name = QStringLiteral("Иванов П. С.");
    s().replace_masters(team);
    closed(order(2, {work("Развал", "Иванов П. С.", "1", "1", "550.22")}), "11.01.2025");
    make_page();
    show_period(JAN1, JAN31);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows(masters()) > 0; }, 5000));
    EXPECT_EQ(column(masters(), 0), QStringList{"Иванов П. С."});
    masters()->selectRow(0);
    EXPECT_EQ(rows(details()), 2);

    export_now();
    const QString path = QDir(reports_dir()).filePath("Выработка_2025-01-01_2025-01-31.xlsx");
    const XlsxProbe x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("A5").value, "Иванов П. С.");
    EXPECT_EQ(x.cell("F5").value, "1525.61");
    EXPECT_EQ(x.cell("A6").value, "Итого");
    const XlsxProbe w(path, 2);
    EXPECT_EQ(w.cell("E5").value, "Иванов П. С.");
    EXPECT_EQ(w.cell("E6").value, "Иванов П. С.");
}

namespace {

// Where the writing thread waits before each row past the ones let through (ten seconds at most).
struct Gate {
    std::atomic<int> let_through{0};
    std::atomic<int> waited{0};
    void wait() {
        const int row = ++waited;
        for (int i = 0; row > let_through && i < 10000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void open() { let_through = 1 << 30; }
};

}  // namespace

// The workbook is written away from the window, which answers meanwhile and shows how far the
// writing has come; the file is the report of the click, whatever the page shows since.
TEST_F(ReportsPageTest, WorkbookIsWrittenWhileTheWindowAnswers) {
    mechanic("Иван", PAY_PERCENT, "10");
    closed(order(1, {work("Масло", "Иван", "1.5", "1", "1000"), work("Мойка", "Иван", "1", "1", "300")}),
           "10.01.2025");
    make_page();
    show_period(JAN1, JAN31);
    auto gate = std::make_shared<Gate>();
    export_row_fn = [gate] { gate->wait(); };
    QTest::mouseClick(export_btn(), Qt::LeftButton);
    ASSERT_TRUE(p().exporting());
    EXPECT_FALSE(export_btn()->isEnabled());  // one workbook at a time
    ASSERT_TRUE(QTest::qWaitFor([&] { return export_row()->isVisible(); }, 5000));
    EXPECT_TRUE(export_cancel()->isEnabled());

    click_kind(1);
    show_period(QDate(2025, 2, 1), QDate(2025, 2, 28));
    EXPECT_EQ(stack()->currentIndex(), 1);
    EXPECT_FALSE(export_btn()->isEnabled());
    gate->open();
    wait_export();
    EXPECT_FALSE(export_row()->isVisible());
    EXPECT_TRUE(export_btn()->isEnabled());  // for the sales of February now
    EXPECT_EQ(gate->waited, 3);               // a mechanic's row and two works
    const QString path = QDir(reports_dir()).filePath("Выработка_2025-01-01_2025-01-31.xlsx");
    ASSERT_EQ(asked, QStringList{QDir::toNativeSeparators(path)});
    const XlsxProbe x(path);
    EXPECT_EQ(x.cell("A2").value, "Период: 01.01.2025 — 31.01.2025. Мастерская");
    EXPECT_EQ(x.cell("A5").value, "Иван");
    const XlsxProbe w(path, 2);
    EXPECT_EQ(w.cell("D5").value, "Масло");
    EXPECT_EQ(w.cell("D6").value, "Мойка");
}

// «ОТМЕНА» leaves no file and the earlier one of that name as it was; the next export writes.
TEST_F(ReportsPageTest, CancelledWorkbookLeavesNoFile) {
    closed(order(1, {work("Масло", "", "1", "1", "1000")}), "10.01.2025");
    make_page();
    show_period(JAN1, JAN31);
    export_now();
    const QString path = QDir(reports_dir()).filePath("Выработка_2025-01-01_2025-01-31.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    closed(order(2, {work("Новая", "", "1", "1", "100")}), "15.01.2025");
    p().reload();
    asked.clear();

    auto gate = std::make_shared<Gate>();
    gate->let_through = 2;
    export_row_fn = [gate] { gate->wait(); };
    QTest::mouseClick(export_btn(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return export_row()->isVisible() && gate->waited == 3; }, 5000));
    QTest::mouseClick(export_cancel(), Qt::LeftButton);
    EXPECT_FALSE(export_cancel()->isEnabled());
    gate->open();
    wait_export();
    EXPECT_FALSE(export_row()->isVisible());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(report_files(), QStringList{"Выработка_2025-01-01_2025-01-31.xlsx"});  // nothing half-written beside it
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    EXPECT_TRUE(export_btn()->isEnabled());
    export_row_fn = {};
    export_now();
    EXPECT_EQ(XlsxProbe(path, 2).cell("D6").value, "Новая");
}

// Leaving the page while its workbook is written gives the writing up, and leaves no file.
TEST_F(ReportsPageTest, PageGoneWhileWritingLeavesNoFile) {
    closed(order(1, {work("Масло", "", "1", "1", "1000")}), "10.01.2025");
    make_page();
    show_period(JAN1, JAN31);
    auto gate = std::make_shared<Gate>();
    export_row_fn = [gate] { gate->wait(); };
    p().export_report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->waited == 1; }, 5000));
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->open();
    });
    page.reset();
    opener.join();
    EXPECT_TRUE(report_files().isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ReportsPageTest, ExportSalesWorkbook) {
    settings["org_name"] = Json(QString());
    make_page();
    click_kind(1);
    show_period(QDate(2026, 12, 1), QDate(2026, 12, 31));
    export_now();
    const QString path = QDir(reports_dir()).filePath("Продажи_2026-12-01_2026-12-31.xlsx");
    XlsxProbe x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("A1").value, "Продажи");
    EXPECT_EQ(x.cell("A2").value, "Период: 01.12.2026 — 31.12.2026. ");
    EXPECT_EQ(x.cell("J4").value, "Заработано, ₽");
    EXPECT_FALSE(x.cells.count("A5"));  // no rows: no total either

    closed(order(1, {work("А", "", "1", "1", "1000")}, {part("Свой", "2", "250")}), "05.12.2026");
    p().reload();
    export_now();
    x = XlsxProbe(path);
    EXPECT_EQ(x.cell("A5").value, "05.12.2026");
    EXPECT_EQ(x.cell("B5").value, "1");
    EXPECT_EQ(x.cell("F5").value, "1500");
    EXPECT_EQ(x.cell("H5").value, "0");  // markup only on stock parts
    EXPECT_EQ(x.cell("J5").value, "1500");
    EXPECT_EQ(x.style("J5").num_format, "#,##0.00");
    EXPECT_EQ(x.style("B5").num_format, "General");
    EXPECT_EQ(x.cell("A6").value, "Итого");
    EXPECT_TRUE(x.style("J6").font.bold);
}

// The page must never save a report under a period or view it does not belong to.
TEST_F(ReportsPageTest, FailedRecomputationExportsNothingStale) {
    QTemporaryDir logs;
    set_error_log_dir([&] { return logs.path(); });
    QStringList boxes;
    set_error_box([&](const QString& t, const QString&) { boxes << t; });
    turn_on_error_hook();

    closed(order(1, {work("Январь", "", "1", "1", "100")}), "10.01.2025");
    const long long bad = closed(order(2, {work("Февраль", "", "1", "1", "100")}), "10.02.2025");
    raw(s()).exec("UPDATE orders SET data='{broken' WHERE id=?", bad);
    raw(s()).commit();
    make_page();
    show_period(JAN1, JAN31);
    EXPECT_TRUE(export_btn()->isEnabled());

    // The user moves the last date into February: once the edit ends, the recomputation fails
    // and reaches the hook.
    d2()->setFocus();
    d2()->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(d2(), Qt::Key_Up);
    EXPECT_EQ(d2()->date(), QDate(2025, 2, 28));
    QTest::keyClick(d2(), Qt::Key_Return);
    EXPECT_EQ(boxes, QStringList{"Ошибка программы"});
    EXPECT_FALSE(export_btn()->isEnabled());
    QTest::mouseClick(export_btn(), Qt::LeftButton);
    wait_export();
    export_now();
    EXPECT_TRUE(report_files().isEmpty());
    EXPECT_TRUE(asked.isEmpty());

    // Nor the other view: switching to sales fails the same way, the output report stays unsaved.
    click_kind(1);
    EXPECT_EQ(boxes.size(), 2);
    export_now();
    EXPECT_TRUE(report_files().isEmpty());

    // Once the data reads again, the next recomputation brings the export back, for the dates shown.
    raw(s()).exec("DELETE FROM orders WHERE id=?", bad);
    raw(s()).commit();
    p().reload();
    export_now();
    EXPECT_EQ(report_files(), QStringList{"Продажи_2025-01-01_2025-02-28.xlsx"});
    set_error_box(nullptr);
}

TEST_F(ReportsPageTest, UnwritableFolderWarnsAndKeepsGoing) {
    QDir().mkpath(out_dir());
    QFile blocker(reports_dir());  // a file where the reports folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    make_page();
    show_period(JAN1, JAN31);
    export_now();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Папка не создана|Не удалось создать папку для файла:\n" +
                                       QDir::toNativeSeparators(reports_dir()) + "\n\n"))
        << warnings[0].toStdString();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(export_btn()->isEnabled());
}

// A read-only reports folder: a warning that says so, and the earlier file whole.
TEST_F(ReportsPageTest, UnwritableFileKeepsTheEarlierOne) {
    make_page();
    show_period(JAN1, JAN31);
    export_now();
    const QString path = QDir(reports_dir()).filePath("Выработка_2025-01-01_2025-01-31.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    {
        test_support::ReadOnly locked(reports_dir());
        if (!locked.works()) GTEST_SKIP() << "no way to make a folder read-only here";
        closed(order(1, {work("Новая", "", "1", "1", "100")}), "15.01.2025");
        p().reload();
        export_now();
    }

    ASSERT_EQ(warnings.size(), 1);
    // The folder is named as closed for writing, not the file as busy.
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Папка закрыта для записи|"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QDir::toNativeSeparators(reports_dir()))) << warnings[0].toStdString();
    EXPECT_EQ(asked.size(), 1);  // only the first export offered to open
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(report_files(), QStringList{"Выработка_2025-01-01_2025-01-31.xlsx"});
}

// A full disk under the reports folder is named as every other export names it, not as an error
// of the program; nothing is left in the folder.
TEST_F(ReportsPageTest, AFullDiskIsNamed) {
    test_support::SmallDisk disk(reports_dir(), 256);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    make_page();
    show_period(JAN1, JAN31);
    disk.fill();
    export_now();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Диск заполнен|Диск заполнен: освободите место на диске с папкой\n") +
                                       QDir::toNativeSeparators(reports_dir())))
        << warnings[0].toStdString();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(report_files(), QStringList{"filler"});
    EXPECT_TRUE(export_btn()->isEnabled());
}

TEST_F(ReportsPageTest, SavedBoxOffersToOpen) {
    make_page();
    for (const bool open : {true, false}) {
        QString title, text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            EXPECT_EQ(box->defaultButton()->text(), "ЗАКРЫТЬ");
            for (QAbstractButton* b : box->buttons())
                if (b->text() == (open ? "ОТКРЫТЬ" : "ЗАКРЫТЬ")) b->click();
        });
        EXPECT_EQ(default_asker().report_saved(&p(), "C:/x.xlsx"), open);
        EXPECT_EQ(title, "Отчёт сохранён");
        EXPECT_EQ(text, "Отчёт сохранён:\nC:/x.xlsx");
    }
}


TEST_F(ReportsPageTest, SalesPeriodsStayWholeAndFiguresUncutAtTheSmallestWindow) {
    AppLook look;
    for (int day = 1; day <= 25; ++day)
        closed(order(day, {work("А", "", "1", "1", "123456.78")}, {part("Б", "1", "98765.43")}),
               QStringLiteral("%1.01.2025").arg(day, 2, 10, QLatin1Char('0')));
    make_page();
    page->resize(1200, 650);  // the page's share of a 1200 x 760 window
    click_kind(1);
    show_period(JAN1, JAN31);
    QCoreApplication::processEvents();
    ASSERT_EQ(rows(sales_t()), 26);
    QHeaderView* h = sales_t()->horizontalHeader();
    int total = 0;
    for (int c = 0; c < h->count(); ++c) {
        const int need = std::max(h->sectionSizeHint(c), static_cast<QAbstractItemView*>(sales_t())->sizeHintForColumn(c));
        EXPECT_GE(h->sectionSize(c), need) << c;
        total += h->sectionSize(c);
    }
    EXPECT_LE(total, sales_t()->viewport()->width());
}

// A period read a slice at a time: the progress bar shows, the window answers between slices,
// and the figures are those of the reading at once.
TEST_F(ReportsPageTest, LongPeriodIsReadInSlicesWithProgress) {
    mechanic("Иван", PAY_PERCENT, "10");
    const long long item = stock_item("Колодки", "120.00");
    for (int day = 1; day <= 20; ++day)
        closed(order(day, {work("А", "Иван", "1", "1", "1000")}, {part("Колодки", "1", "200", item)}),
               QStringLiteral("%1.01.2025").arg(day, 2, 10, QLatin1Char('0')));
    make_page();
    click_kind(1);
    show_period(JAN1, JAN31);
    const QStringList at_once = column(sales_t(), 9);
    ASSERT_EQ(at_once.size(), 21);

    page_pacing().read_at_once = 0;
    show_period(QDate(2025, 1, 2), JAN31);
    EXPECT_FALSE(progress()->isHidden());
    EXPECT_FALSE(export_btn()->isEnabled());
    EXPECT_EQ(rows(sales_t()), 0);  // nothing of another period meanwhile
    EXPECT_EQ(tile(0)->value->text(), "—");
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress()->isHidden(); }, 5000));
    EXPECT_TRUE(export_btn()->isEnabled());
    EXPECT_EQ(column(sales_t(), 9).mid(0, 19), at_once.mid(1, 19));
    EXPECT_EQ(tile(0)->note->text(), QStringLiteral("нарядов: 19, средний чек 1\u00a0200 ₽"));
}

// A long output report is counted and its columns measured a slice at a time once read, its
// tables empty and the bar up meanwhile; then it is the report counted at once.
TEST_F(ReportsPageTest, LongOutputIsCountedInSlicesWithProgress) {
    mechanic("Иван", PAY_PERCENT, "10");
    for (int day = 1; day <= 20; ++day)
        closed(order(day, {work("А", day % 2 ? "Иван" : "Пётр", "1.5", "1", "1000"), work("Б", "", "1", "1", "7")}),
               QStringLiteral("%1.01.2025").arg(day, 2, 10, QLatin1Char('0')));
    make_page();
    show_period(JAN1, JAN31);
    const QStringList masters_at_once = column(masters(), 6), works_at_once = column(details(), 3);
    const QString hours_at_once = tile(1)->value->text();
    const QList<int> widths = {details()->columnWidth(0), details()->columnWidth(6)};

    page_pacing().count_at_once = 0;
    click_kind(1);
    click_kind(0);  // the same facts, counted anew for the output view
    EXPECT_FALSE(progress()->isHidden());
    EXPECT_FALSE(export_btn()->isEnabled());
    EXPECT_EQ(rows(masters()), 0);
    EXPECT_EQ(rows(details()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress()->isHidden(); }, 5000));
    EXPECT_TRUE(export_btn()->isEnabled());
    EXPECT_EQ(column(masters(), 6), masters_at_once);
    EXPECT_EQ(column(details(), 3), works_at_once);
    EXPECT_EQ(tile(1)->value->text(), hours_at_once);
    EXPECT_EQ((QList<int>{details()->columnWidth(0), details()->columnWidth(6)}), widths);
}

// What is written while the reading goes on is in the report shown at its end.
TEST_F(ReportsPageTest, ChangeDuringReadingIsCounted) {
    for (int day = 1; day <= 5; ++day)
        closed(order(day, {work("А", "", "1", "1", "100")}), QStringLiteral("%1.01.2025").arg(day, 2, 10, QLatin1Char('0')));
    make_page();
    page_pacing().read_at_once = 0;
    show_period(JAN1, JAN31);
    ASSERT_FALSE(progress()->isHidden());
    closed(order(6, {work("Б", "", "1", "1", "100")}), "06.01.2025");
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress()->isHidden(); }, 5000));
    EXPECT_EQ(tile(0)->value->text(), "6");
    EXPECT_EQ(rows(details()), 6);
}

// Showing the page again, switching the report back and changing only the grouping read nothing
// anew; a change of the data does.
TEST_F(ReportsPageTest, UnchangedReportIsNotComputedAgain) {
    closed(order(1, {work("А", "", "1", "1", "100")}), "10.01.2025");
    make_page();
    show_period(JAN1, JAN31);
    QSignalSpy resets(masters()->model(), &QAbstractItemModel::modelReset);
    p().reload();
    EXPECT_EQ(resets.size(), 0);
    click_kind(1);
    group()->setCurrentIndex(2);
    EXPECT_EQ(column(sales_t(), 0), (QStringList{"январь 2025", "Итого"}));
    click_kind(0);
    EXPECT_EQ(resets.size(), 1);  // the output view shown again from the same reading
    p().reload();
    EXPECT_EQ(resets.size(), 1);
    closed(order(2, {work("Б", "", "1", "1", "100")}), "11.01.2025");
    p().reload();
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(tile(0)->value->text(), "2");
}

// Stepping a date with the keys counts the period once the edit ends, not at every step.
TEST_F(ReportsPageTest, KeyboardDateStepsCountOnceTheEditEnds) {
    closed(order(1, {work("А", "", "1", "1", "100")}), "10.01.2025");
    closed(order(2, {work("Б", "", "1", "1", "100")}), "10.03.2025");
    make_page();
    show_period(JAN1, JAN31);
    EXPECT_EQ(tile(0)->value->text(), "1");
    d2()->setFocus();
    d2()->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(d2(), Qt::Key_Up);
    QTest::keyClick(d2(), Qt::Key_Up);
    EXPECT_EQ(d2()->date(), QDate(2025, 3, 31));
    EXPECT_EQ(preset()->currentText(), "Свой период");
    EXPECT_EQ(tile(0)->value->text(), "1");  // not yet
    QTest::keyClick(d2(), Qt::Key_Return);
    EXPECT_EQ(tile(0)->value->text(), "2");

    // A pause ends the edit too, and an export while it is pending saves the period typed.
    QTest::keyClick(d2(), Qt::Key_Down);
    export_now();
    EXPECT_EQ(tile(0)->value->text(), "1");
    EXPECT_EQ(report_files(), QStringList{"Выработка_2025-01-01_2025-02-28.xlsx"});
    QTest::keyClick(d2(), Qt::Key_Up);
    EXPECT_EQ(tile(0)->value->text(), "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile(0)->value->text() == "2"; }, 3000));
}

}  // namespace malvek::ui
