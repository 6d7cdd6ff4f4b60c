#include <gtest/gtest.h>

#include "support/damaged_db.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include "app/backup/daily_copy.h"
#include "app/ui/window/startup.h"
#include "app/store/storage.h"
#include "app/ui/clients/clients_page.h"
#include "app/ui/reports/reports_page.h"
#include "app/ui/stock/warehouse_page.h"
#include "app/ui/kit/error_hook.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/opening_frame.h"
#include "app/ui/order_list/order_list.h"
#include "support/app_look.h"
#include "support/outside_fns.h"
#include "support/read_only.h"
#include "support/storage_probe.h"

#include <sqlite3.h>

#include <cstdio>

using namespace malvek;
using namespace malvek::ui;

namespace {

// Answers the window's questions from a script and records what it was told.
struct ScriptedAsker : Asker {
    std::vector<std::optional<QString>> passwords;
    QStringList warnings, infos, questions;
    bool answer = true;
    std::optional<QString> owner_password(QWidget*) override {
        if (passwords.empty()) return std::nullopt;
        auto p = passwords.front();
        passwords.erase(passwords.begin());
        return p;
    }
    void warning(QWidget*, const QString& t, const QString& x) override { warnings << t + QLatin1Char('|') + x; }
    void information(QWidget*, const QString& t, const QString& x) override { infos << t + QLatin1Char('|') + x; }
    bool question(QWidget*, const QString& t, const QString& x) override {
        questions << t + QLatin1Char('|') + x;
        return answer;
    }
};

}  // namespace

// The window as the tests drive it: the members they need, by their own names.
class MainWindowFixture {
public:
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    std::unique_ptr<MainWindow> w;
    ScriptedAsker* asker = nullptr;
    QStringList relaunched;
    // What the window records in errors.log stays in the fixture's folder.
    MainWindowFixture() {
        s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db")));
        set_error_log_dir([this] { return dir.path(); });
    }
    ~MainWindowFixture() { set_error_log_dir(nullptr); }
    MainWindow& open(bool demo = false) {
        w = std::make_unique<MainWindow>(*s, demo);
        auto a = std::make_unique<ScriptedAsker>();
        asker = a.get();
        w->set_asker(std::move(a));
        on_relaunch([this](const QStringList& args) { relaunched << (QStringLiteral("[") + args.join(' ') + "]"); });
        return *w;
    }
    void on_relaunch(std::function<void(const QStringList&)> relaunch) {
        w->set_relauncher(std::make_unique<test::RelauncherFn>(std::move(relaunch)));
    }
    long long add(const QString& client) {
        Order o;
        o.number = s->peek_next_number();
        o.client = client;
        return s->save_order(o);
    }
    bool close_window() {
        QCloseEvent ev;
        QCoreApplication::sendEvent(w.get(), &ev);
        return ev.isAccepted();
    }

    const Order& order() const { return w->editor().current_order(); }
    bool dirty() const { return w->editor().dirty; }
    QLineEdit* f_client() const { return w->editor().f_client; }
    QLineEdit* f_mileage() const { return w->editor().f_mileage; }
    void _mark_dirty() { w->editor()._mark_dirty(); }
    OrderList& orders() const { return w->orders(); }
    int list_rows() const { return w->orders().model->rowCount(); }
    QStackedWidget* stack() const { return w->stack_; }
    QButtonGroup* nav() const { return w->bar_->nav_; }
    QLabel* brand() const { return w->bar_->brand_; }
    QLabel* brand_sub() const { return w->bar_->brand_sub_; }
    QLabel* logo() const { return w->bar_->logo_; }
    QPushButton* owner_btn() const { return w->bar_->owner_button_; }
    bool owner_unlocked() const { return w->owner_unlocked_; }
    Page& page(int index) const { return *w->page(index); }
    void switch_page(int index) { w->switch_page(index); }
    bool require_owner() { return w->require_owner(); }
    void toggle_owner() { w->toggle_owner(); }
    void leave_demo() { w->leave_demo(); }
    void save() { w->editor().save(); }
    bool saved() { return w->editor().save(); }
    void forget_edits() { w->editor().dirty = false; }
    void export_pdf() { w->editor().export_pdf(); }
    void export_xlsx() { w->editor().export_xlsx(); }
};

namespace {
using Fixture = MainWindowFixture;
}  // namespace

TEST(MainWindow, StartsWithOldestOpenOrderOrANewOne) {
    {
        Fixture f;
        MainWindow& w = f.open();
        EXPECT_FALSE(f.order().db_id.has_value());
        EXPECT_EQ(f.order().number, f.s->peek_next_number());
        EXPECT_EQ(w.minimumSize(), QSize(1200, 760));
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Заказ-наряд № ")));
    }
    Fixture f;
    const long long first = f.add(QStringLiteral("Первый"));
    f.add(QStringLiteral("Второй"));
    f.open();
    EXPECT_EQ(f.order().db_id, first);
    EXPECT_EQ(f.orders().current_id, first);
}

TEST(MainWindow, SwitchPageAutosavesOnlyWhenLeavingOrders) {
    Fixture f;
    f.open();
    // A new order with only a mileage is not written.
    f.f_mileage()->setText(QStringLiteral("12000"));
    f._mark_dirty();
    f.switch_page(PAGE_STOCK);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
    EXPECT_EQ(f.stack()->currentIndex(), PAGE_STOCK);
    EXPECT_TRUE(f.nav()->button(PAGE_STOCK)->isChecked());

    f.switch_page(PAGE_ORDERS);
    f.f_client()->setText(QStringLiteral("Клиент"));
    f._mark_dirty();
    // Coming back to the orders page writes nothing.
    f.switch_page(PAGE_ORDERS);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
    f.switch_page(PAGE_BOOKING);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(f.dirty());
}

TEST(MainWindow, OnlyTheStockPageReloadsTheOrderListAndEveryPageHasItsButton) {
    Fixture f;
    f.open();
    for (int i = PAGE_STOCK; i < PAGE_COUNT; ++i) EXPECT_TRUE(f.nav()->button(i)->isVisibleTo(f.w.get())) << i;
    EXPECT_TRUE(f.nav()->button(PAGE_ORDERS)->isVisibleTo(f.w.get()));
    const int rows = f.list_rows();
    f.add(QStringLiteral("Записан со стороны"));
    f.switch_page(PAGE_BOOKING);
    f.switch_page(PAGE_CLIENTS);
    f.switch_page(PAGE_REPORTS);
    EXPECT_EQ(f.list_rows(), rows);
    f.switch_page(PAGE_STOCK);
    EXPECT_EQ(f.list_rows(), rows + 1);
}

namespace {

// The statements the store's connection runs while `work` runs.
QStringList statements_during(sqlite3* db, const std::function<void()>& work) {
    QStringList seen;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* into, void* st, void*) -> int {
            static_cast<QStringList*>(into)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(st))));
            return 0;
        },
        &seen);
    work();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return seen;
}

bool any_of(const QStringList& sql, const QString& part) {
    return std::any_of(sql.begin(), sql.end(), [&](const QString& s) { return s.contains(part); });
}

}  // namespace

// Coming back to the orders page reads again only what changed since it was read: nothing but the
// change stamps when nothing did, the editor's stock figures and not the list after a receipt.
TEST(MainWindow, BackToTheOrdersPageReadsOnlyWhatChanged) {
    Fixture f;
    f.add(QStringLiteral("Первый"));
    f.open();
    f.switch_page(PAGE_STOCK);
    for (int round = 0; round < 2; ++round) {
        const QStringList back = statements_during(raw(*f.s).db(), [&] { f.switch_page(PAGE_ORDERS); });
        for (const QString& sql : back) EXPECT_TRUE(sql.startsWith(QStringLiteral("PRAGMA"))) << sql.toStdString();
        f.switch_page(PAGE_STOCK);
    }

    Item it;
    it.name = QStringLiteral("Фильтр");
    f.s->save_item(it);
    const QStringList after_card = statements_during(raw(*f.s).db(), [&] { f.switch_page(PAGE_ORDERS); });
    EXPECT_TRUE(any_of(after_card, QStringLiteral("FROM items"))) << after_card.join('\n').toStdString();
    EXPECT_FALSE(any_of(after_card, QStringLiteral("FROM orders WHERE status")));

    const int rows = f.list_rows();
    f.switch_page(PAGE_BOOKING);
    f.add(QStringLiteral("Записан со стороны"));
    f.switch_page(PAGE_ORDERS);
    EXPECT_EQ(f.list_rows(), rows + 1);
}

// The window's first paint waits for no other page: each is made the first time it is shown.
TEST(MainWindow, PagesAreMadeWhenFirstShown) {
    Fixture f;
    f.open();
    EXPECT_EQ(f.w->findChild<WarehousePage*>(), nullptr);
    EXPECT_EQ(f.w->findChild<ClientsPage*>(), nullptr);
    EXPECT_EQ(f.w->findChild<ReportsPage*>(), nullptr);
    f.switch_page(PAGE_REPORTS);
    auto* reports = f.w->findChild<ReportsPage*>();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(f.stack()->currentWidget(), reports);
    EXPECT_EQ(f.stack()->count(), PAGE_COUNT);
    EXPECT_EQ(f.w->findChild<WarehousePage*>(), nullptr);
    f.switch_page(PAGE_STOCK);
    EXPECT_EQ(f.stack()->widget(PAGE_STOCK), f.w->findChild<WarehousePage*>());
    EXPECT_EQ(f.stack()->widget(PAGE_REPORTS), reports);
}

TEST(MainWindow, BrandingFromSettings) {
    Fixture f;
    Settings s;
    s[QStringLiteral("org_name")] = Json(QStringLiteral("автомастер"));
    s[QStringLiteral("org_subtitle")] = Json(QString());
    f.s->save_settings(s);
    MainWindow& w = f.open(true);
    EXPECT_EQ(f.brand()->text(), QStringLiteral("АВТОМАСТЕР"));
    EXPECT_EQ(f.brand_sub()->text(), QStringLiteral(" · ЗАКАЗ-НАРЯДЫ"));
    EXPECT_FALSE(f.logo()->pixmap().isNull());
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" — ДЕМО-БАЗА")));
    bool chip = false;
    for (QLabel* l : w.findChildren<QLabel*>()) chip = chip || l->text() == QStringLiteral("ДЕМО-БАЗА");
    EXPECT_TRUE(chip);
}

namespace {

// What in the top bar is cut or lies over its neighbour; empty when nothing is.
std::string topbar_faults(QWidget& w) {
    auto* bar = w.findChild<QFrame*>(QStringLiteral("TopBar"));
    QStringList faults;
    QList<QWidget*> shown;
    for (QWidget* c : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible()) shown << c;
    for (QWidget* c : shown) {
        const QString text = c->property("text").toString();
        const QString name = c->objectName() + QLatin1Char(' ') + text;
        if (!bar->rect().contains(c->geometry())) faults << name + QStringLiteral(" leaves the bar");
        if (c->width() < c->sizeHint().width() && c->objectName() != QStringLiteral("Brand"))
            faults << name + QStringLiteral(" cut");
        for (QWidget* d : shown)
            if (c < d && c->geometry().intersects(d->geometry()))
                faults << name + QStringLiteral(" over ") + d->objectName() + QLatin1Char(' ') + d->property("text").toString();
    }
    return faults.join(QStringLiteral("; ")).toStdString();
}

}  // namespace

TEST(MainWindow, TopBarTextsFitAtTheSmallestWindow) {
    AppLook look;
    struct Case {
        bool demo;
        bool password;
        bool owner;
        QString name;
        bool name_whole;  // at 1200 pixels; else it ends in "…"
        double nav_pt;    // the page buttons' face at 1200 pixels: smaller only when nothing else fits
    };
    const Case cases[] = {
        {true, false, false, QStringLiteral("Автомастер"), true, 15},
        {true, true, false, QStringLiteral("Автомастер"), true, 15},
        {true, true, true, QStringLiteral("Автомастер"), false, 13},  // every command there is
        {false, true, false, QStringLiteral("Автомастер"), true, 15},
        {false, true, true, QStringLiteral("Автосервис и шиномонтаж «На Ленина, 25»"), false, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.demo ? " demo" : "") + (c.owner ? " owner" : ""));
        Fixture f;
        Settings st = f.s->settings();
        st[QStringLiteral("org_name")] = Json(c.name);
        f.s->save_settings(st);
        if (c.password) f.s->set_owner_password(QStringLiteral("секрет"));
        MainWindow& w = f.open(c.demo);
        if (c.owner) {
            f.asker->passwords = {QStringLiteral("секрет")};
            f.toggle_owner();
            ASSERT_TRUE(f.nav()->button(PAGE_REPORTS)->isVisibleTo(&w));
        }
        w.show();
        for (const QSize size : {QSize(1480, 940), QSize(1200, 760), QSize(1366, 768), QSize(1480, 940)}) {
            w.resize(size);
            QCoreApplication::processEvents();
            EXPECT_EQ(topbar_faults(w), "") << size.width();
        }
        // The design's full look where it has the room; the name whole or ending in "…".
        if (!c.owner) {
            EXPECT_TRUE(f.brand_sub()->isVisible());
        }
        w.resize(1200, 760);
        QCoreApplication::processEvents();
        const int room = f.brand()->contentsRect().width();
        EXPECT_EQ(f.brand()->fontMetrics().horizontalAdvance(f.brand()->text()) <= room, c.name_whole);
        EXPECT_GT(room, 50);
        EXPECT_EQ(f.nav()->button(PAGE_ORDERS)->font().pointSizeF(), c.nav_pt);
    }
}

TEST(MainWindow, OwnerModeStates) {
    {
        Fixture f;
        MainWindow& w = f.open();
        EXPECT_TRUE(f.owner_unlocked());
        EXPECT_FALSE(f.owner_btn()->isVisibleTo(&w));
        EXPECT_TRUE(f.require_owner());
    }
    Fixture f;
    f.s->set_owner_password(QStringLiteral("секрет"));
    MainWindow& w = f.open();
    EXPECT_FALSE(f.owner_unlocked());
    EXPECT_TRUE(f.owner_btn()->isVisibleTo(&w));
    EXPECT_EQ(f.owner_btn()->text(), QStringLiteral("ВОЙТИ КАК ВЛАДЕЛЕЦ"));
    EXPECT_EQ(f.owner_btn()->toolTip(), QStringLiteral("Отчёты, настройки и удаление — только для владельца"));

    // Cancelled: nothing shown; wrong: one warning.
    EXPECT_FALSE(f.require_owner());
    EXPECT_TRUE(f.asker->warnings.isEmpty());
    f.asker->passwords = {QStringLiteral("не то")};
    EXPECT_FALSE(f.require_owner());
    EXPECT_EQ(f.asker->warnings, QStringList{QStringLiteral("Пароль|Пароль неверный.")});

    f.asker->passwords = {QStringLiteral("секрет")};
    EXPECT_TRUE(f.require_owner());
    EXPECT_TRUE(f.owner_unlocked());
    EXPECT_EQ(f.owner_btn()->text(), QStringLiteral("РЕЖИМ ВЛАДЕЛЬЦА · ЗАКРЫТЬ"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Режим владельца открыт до выхода из программы."));
    EXPECT_TRUE(f.require_owner());  // asks nothing now

    // Closing owner mode on the reports page goes back to the orders page.
    f.switch_page(PAGE_REPORTS);
    f.toggle_owner();
    EXPECT_FALSE(f.owner_unlocked());
    EXPECT_EQ(f.stack()->currentIndex(), PAGE_ORDERS);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Режим владельца закрыт."));
    // On another page it stays.
    f.asker->passwords = {QStringLiteral("секрет")};
    f.toggle_owner();
    f.switch_page(PAGE_STOCK);
    f.toggle_owner();
    EXPECT_EQ(f.stack()->currentIndex(), PAGE_STOCK);
}

TEST(MainWindow, ReportsPageForTheOwnerReloadedWhenShownAndOpeningOrders) {
    Fixture f;
    Order o;
    o.number = f.s->peek_next_number();
    WorkLine w;
    w.name = QStringLiteral("Диагностика");
    w.price = as_decimal("1500");
    w.price_manual = true;
    o.works.push_back(w);
    f.s->save_order(o);
    f.s->set_owner_password(QStringLiteral("секрет"));
    MainWindow& win = f.open();
    EXPECT_FALSE(f.nav()->button(PAGE_REPORTS)->isVisibleTo(&win));  // employee mode
    f.asker->passwords = {QStringLiteral("секрет")};
    f.toggle_owner();
    EXPECT_TRUE(f.nav()->button(PAGE_REPORTS)->isVisibleTo(&win));

    // An order closed after the window was built is in the report as soon as the page is shown.
    ASSERT_TRUE(f.s->close_order(o, _today()).empty());
    f.switch_page(PAGE_REPORTS);
    // The page is up first, its first report a reading later.
    QPushButton* excel = nullptr;
    for (QPushButton* b : f.page(PAGE_REPORTS).findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("В EXCEL")) excel = b;
    ASSERT_NE(excel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return excel->isEnabled(); }, 5000));
    QStringList values;
    for (QLabel* l : f.page(PAGE_REPORTS).findChildren<QLabel*>())
        if (l->objectName().startsWith(QStringLiteral("TileValue"))) values << l->text();
    EXPECT_EQ(values.value(0), QStringLiteral("1"));
    EXPECT_EQ(values.value(2), QStringLiteral("1\u00a0500"));

    // A works row asks for its order: the orders page comes forward on the archive, with it open.
    Q_EMIT f.page(PAGE_REPORTS).open_order_requested(*o.db_id);
    EXPECT_EQ(f.stack()->currentIndex(), PAGE_ORDERS);
    EXPECT_EQ(f.order().db_id, o.db_id);
    EXPECT_EQ(f.orders().status(), QStringLiteral("closed"));
}

TEST(MainWindow, RecoveryCodeOpensOwnerMode) {
    Fixture f;
    const QString code = f.s->set_owner_password(QStringLiteral("секрет"));
    f.open();
    f.asker->passwords = {code.toLower()};
    EXPECT_TRUE(f.require_owner());
}

// The window goes first; the day's copy is made once it is gone, and only when something
// changed since the last one.
TEST(MainWindow, CloseWritesOrderAndBackupOutsideDemo) {
    Fixture f;
    f.open();
    f.w->show();
    f.f_client()->setText(QStringLiteral("Клиент"));
    f._mark_dirty();
    const QString copy = QDir(f.dir.filePath(QStringLiteral("backup")))
                             .filePath(QStringLiteral("data-") + QDate::currentDate().toString(Qt::ISODate) + ".db");
    EXPECT_TRUE(f.w->close());
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(QFileInfo::exists(copy));
    f.w->finish_closing();
    ASSERT_TRUE(QFileInfo::exists(copy));
    {  // a mark in its place tells whether the copy is written again
        QFile mark(copy);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mark.write("mark");
    }
    f.w->finish_closing();  // asked once per close
    f.open();  // the next run, nothing changed: no copy again
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    EXPECT_EQ(QFileInfo(copy).size(), 4);
    f.open();  // a change: copied again
    f.add(QStringLiteral("Другой"));
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    EXPECT_GT(QFileInfo(copy).size(), 4);
    EXPECT_TRUE(f.asker->warnings.isEmpty());
}

// A copy that fails at closing is told once, in a box of its own; the data stay as they are.
TEST(MainWindow, AFailedCopyAtClosingIsTold) {
    Fixture f;
    f.open();
    QFile blocker(f.dir.filePath(QStringLiteral("backup")));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    ASSERT_EQ(f.asker->warnings.size(), 1);
    EXPECT_TRUE(f.asker->warnings[0].startsWith(QStringLiteral("Резервная копия|Копия базы при выходе не сделана:\n")))
        << f.asker->warnings[0].toStdString();
}

// The main copy made and only the second folder's missing (a stick not plugged in): the box says
// that the copy on the second disk was not made, not that no copy was.
TEST(MainWindow, AMissingSecondFolderAtClosingIsToldAsSuch) {
    Fixture f;
    const QString stick = f.dir.filePath(QStringLiteral("stick/Копии"));  // its parent is not there either
    Settings values;
    values[QStringLiteral("backup_dir2")] = Json(stick);
    f.s->save_settings(values);
    f.open();
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    ASSERT_EQ(f.asker->warnings.size(), 1);
    const QString day = QStringLiteral("data-") + QDate::currentDate().toString(Qt::ISODate) + ".db";
    EXPECT_EQ(f.asker->warnings[0].section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Резервная копия|Копия на второй диск не сделана: ") +
                  QDir::toNativeSeparators(QDir(stick).filePath(day)) +
                  QStringLiteral(" — папка не найдена: флешка или диск с ней не подключены"));
    EXPECT_TRUE(QFileInfo::exists(QDir(f.dir.filePath(QStringLiteral("backup"))).filePath(day)));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("stick"))));
}

// A clock a week back: the day's first copy finds the copies newer than the clock and says so in a
// box; the closing copy, which finds the same, says nothing more.
TEST(MainWindow, AClockSetBackIsToldOnceARun) {
    struct ClockAt {
        QDateTime now;
        ClockAt() { set_copies_clock([this] { return now; }); }
        ~ClockAt() { set_copies_clock(nullptr); }
    } clock;
    Fixture f;
    const QDate today = QDate::currentDate();
    for (const QDate& day : {today.addDays(-7), today}) {
        clock.now = QDateTime(day, QTime(19, 0));
        ASSERT_TRUE(make_backup(raw(*f.s).file(), f.s->path).ok());
    }
    clock.now = QDateTime(today.addDays(-7), QTime(9, 0));
    f.open();
    f.w->show();
    DailyCopy* copy = copy_after_first_paint(*f.s, *f.w);
    QElapsedTimer t;
    t.start();
    while (!copy->done() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.asker->warnings.size(), 1);
    EXPECT_TRUE(f.asker->warnings[0].startsWith(QStringLiteral("Часы компьютера|Часы компьютера отстают: на них ") +
                                                clock.now.toString(QStringLiteral("dd.MM.yyyy HH:mm"))))
        << f.asker->warnings[0].toStdString();
    f.add(QStringLiteral("Новый"));
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    EXPECT_EQ(f.asker->warnings.size(), 1);
    EXPECT_EQ(last_good_copy(backup_dir(f.s->path)),
              QDir(backup_dir(f.s->path)).filePath("data-" + today.addDays(-7).toString(Qt::ISODate) + ".db"));
}

TEST(MainWindow, DemoCloseMakesNoBackupAndLeavingRelaunches) {
    Fixture f;
    f.open(true);
    f.f_client()->setText(QStringLiteral("Клиент"));
    f._mark_dirty();
    f.leave_demo();
    EXPECT_EQ(f.relaunched, QStringList{QStringLiteral("[]")});
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("backup"))).exists());
}

TEST(MainWindow, RestartAfterRestoreWritesNothing) {
    Fixture f;
    f.open(true);
    f.f_client()->setText(QStringLiteral("Клиент"));
    f._mark_dirty();
    f.w->restart_after_restore();
    EXPECT_EQ(f.relaunched, QStringList{QStringLiteral("[--demo]")});
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
}

// The day's first copy still under way held the data folder, so the program a restore started
// waited for it and then said it was already running: the relaunch waits for the copy.
TEST(MainWindow, ARestoresRelaunchWaitsForTheDaysCopy) {
    Fixture f;
    test_support::add_orders(f.s->path, 2000);
    f.open();
    auto* copy = new DailyCopy(DailyCopy::When::Always, f.s->path, QString(), std::nullopt, f.w.get());
    f.w->keep_day_copy(copy);
    bool copy_done_at_relaunch = false;
    f.on_relaunch([&](const QStringList&) { copy_done_at_relaunch = copy->done(); });
    copy->start();
    f.w->restart_after_restore();
    EXPECT_TRUE(copy_done_at_relaunch);
    EXPECT_TRUE(copy->outcome().result.ok());
}

namespace {

// The error hook's boxes, recorded while it lives, and its log in the fixture's folder.
struct HookedBoxes {
    QStringList boxes;
    explicit HookedBoxes(const QTemporaryDir& dir) {
        set_error_box([this](const QString&, const QString& t) { boxes << t; });
        turn_on_error_hook();
        set_error_log_dir([&dir] { return dir.path(); });
    }
    ~HookedBoxes() {
        set_error_box(nullptr);
        set_error_log_dir(nullptr);
    }
};

}  // namespace

// A full disk once gave the generic error box on save, PDF and EXCEL: it says so, and what was
// typed stays in the window to be saved once there is room.
TEST(MainWindow, AFullDiskSaysSoAndKeepsTheEdit) {
    Fixture f;
    f.open();
    HookedBoxes hooked(f.dir);
    Statement pages = raw(*f.s).prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.step());
    raw(*f.s).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.int64(0)).toUtf8().constData());
    const QString typed = QString(20000, QLatin1Char('x'));
    f.f_client()->setText(typed);
    f._mark_dirty();
    guarded([&] { f.save(); });
    guarded([&] { f.export_pdf(); });
    guarded([&] { f.export_xlsx(); });
    EXPECT_EQ(hooked.boxes, QStringList(3, QStringLiteral("Диск заполнен: освободите место — наряд не потерян, он остался в окне")));
    EXPECT_EQ(f.f_client()->text(), typed);
    EXPECT_TRUE(f.dirty());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
}

// A damaged database once replaced the day's sound copy at closing, silently: the closing copy
// is checked, sets the damaged one aside and says which copy to put back.
TEST(MainWindow, ADamagedDatabaseAtClosingKeepsTheGoodCopyAndSaysSo) {
    Fixture f;
    test_support::add_orders(f.s->path, 400);
    f.open();
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    const QString good = QDir(f.dir.filePath(QStringLiteral("backup")))
                             .filePath(QStringLiteral("data-") + QDate::currentDate().toString(Qt::ISODate) + ".db");
    ASSERT_TRUE(QFileInfo::exists(good));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray good_bytes = g.readAll();
    g.close();

    f.open();
    ASSERT_TRUE(test_support::damage_index(f.s->path));
    raw(*f.s).exec("INSERT OR REPLACE INTO settings VALUES ('org_name', '\"После\"')");
    raw(*f.s).commit();
    EXPECT_TRUE(f.close_window());
    f.w->finish_closing();
    ASSERT_EQ(f.asker->warnings.size(), 1);
    EXPECT_TRUE(f.asker->warnings[0].startsWith(QStringLiteral("База данных повреждена|База данных повреждена:\n")));
    EXPECT_TRUE(f.asker->warnings[0].contains(QStringLiteral("• последняя исправная ежедневная: ") +
                                              QDir::toNativeSeparators(good)))
        << f.asker->warnings[0].toStdString();
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), good_bytes);
    EXPECT_TRUE(QFileInfo::exists(QString(good).replace(".db", "-damaged.db")));
}

// A reason that is a sentence of its own closes the question's first line with its own full stop:
// an order deleted meanwhile once read «…не записаны..».
TEST(MainWindow, TheQuestionOnClosingEndsTheReasonWithOneFullStop) {
    Fixture f;
    {
        Order o;
        o.number = 138;
        o.client = QStringLiteral("Наш клиент");
        f.s->save_order(o);
    }
    f.open();
    raw(*f.s).exec("DELETE FROM orders");
    raw(*f.s).commit();
    f.f_mileage()->setText(QStringLiteral("120500"));
    f._mark_dirty();
    f.asker->answer = true;
    EXPECT_TRUE(f.close_window());
    ASSERT_EQ(f.asker->questions.size(), 1);
    EXPECT_TRUE(f.asker->questions[0].contains(QStringLiteral("не записаны.\n\nЗакрыть программу без сохранения?")))
        << f.asker->questions[0].toStdString();
}

// A failed write on closing is shown, then asked about: No (the default) keeps the window and
// what was typed, to be saved once the disk is free; Yes leaves without the order, and a disk
// that stays full no longer keeps the user in the program. No copy of the day is made from it.
TEST(MainWindow, AFailedWriteOnCloseAsksWhetherToLeaveWithoutSaving) {
    for (const bool leave : {false, true}) {
        Fixture f;
        f.open();
        HookedBoxes hooked(f.dir);
        f.f_client()->setText(QStringLiteral("Клиент"));
        f._mark_dirty();
        raw(*f.s).exec("CREATE TRIGGER refuse BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        raw(*f.s).commit();
        f.asker->answer = leave;
        EXPECT_EQ(f.close_window(), leave);
        // One question that says why, not the error box and then the question.
        EXPECT_TRUE(hooked.boxes.isEmpty());
        ASSERT_EQ(f.asker->questions.size(), 1);
        EXPECT_TRUE(f.asker->questions[0].startsWith(
            QStringLiteral("Закрыть без сохранения?|Открытый наряд не удалось сохранить: disk full.\n\n")))
            << f.asker->questions[0].toStdString();
        if (!leave) {
            EXPECT_TRUE(f.dirty());
            raw(*f.s).exec("DROP TRIGGER refuse");
            raw(*f.s).commit();
            EXPECT_TRUE(f.close_window());
            EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
        } else {
            f.w->finish_closing();
            EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
            EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("backup"))).exists());
        }
    }
}

namespace {

QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void name_workshop(Storage& s, const QString& name) {
    Settings named = s.settings();
    named[QStringLiteral("org_name")] = Json(name);
    s.save_settings(named);
}

}  // namespace

// The frame an ordinary start shows while its store opens, as the tests reach its bar.
class OpeningFrameFixture {
public:
    static TopBar& bar(OpeningFrame& frame) { return *frame.bar_; }
    static QLabel* brand(OpeningFrame& frame) { return frame.bar_->brand_; }
    static QButtonGroup* nav(OpeningFrame& frame) { return frame.bar_->nav_; }
    static QPushButton* owner_button(OpeningFrame& frame) { return frame.bar_->owner_button_; }
};

TEST(OpeningFrame, ShowsTheFilesLookAndItsCommandsDoNothing) {
    Fixture f;
    name_workshop(*f.s, QStringLiteral("Гараж на Лесной"));
    f.s->set_owner_password(QStringLiteral("секрет"));
    const QByteArray before = file_bytes(f.s->path);
    const std::optional<DatabasePeek> peek = peek_database(f.s->path);
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->settings, f.s->settings());
    EXPECT_TRUE(peek->owner_password_set);
    EXPECT_TRUE(peek->takes_writes);
    EXPECT_EQ(file_bytes(f.s->path), before);  // read only

    for (const bool demo : {false, true}) {
        OpeningFrame frame(*peek, demo);
        frame.show();
        using F = OpeningFrameFixture;
        EXPECT_EQ(F::brand(frame)->text(), QStringLiteral("ГАРАЖ НА ЛЕСНОЙ"));
        EXPECT_TRUE(F::owner_button(frame)->isVisibleTo(&frame));
        EXPECT_EQ(F::owner_button(frame)->text(), QStringLiteral("ВОЙТИ КАК ВЛАДЕЛЕЦ"));
        EXPECT_FALSE(F::nav(frame)->button(PAGE_REPORTS)->isVisibleTo(&frame));
        bool chip = false;
        for (QLabel* l : frame.findChildren<QLabel*>()) chip = chip || l->text() == QStringLiteral("ДЕМО-БАЗА");
        EXPECT_EQ(chip, demo);
        // Nothing to act on yet: its buttons leave the orders' checked and ask nothing.
        for (QPushButton* b : frame.findChildren<QPushButton*>()) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(F::nav(frame)->button(PAGE_ORDERS)->isChecked());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(frame.isVisible());
        EXPECT_FALSE(frame.closed());
    }
}

// The window comes where the user left the frame, and the frame goes once the window has
// painted, not counted as closed by the user.
TEST(OpeningFrame, TheWindowTakesItsPlace) {
    Fixture f;
    OpeningFrame frame(*peek_database(f.s->path), false);
    frame.show();
    frame.setGeometry(60, 50, 1300, 820);
    ASSERT_TRUE(frame.wait_until_seen());
    f.open();
    frame.hand_place_to(*f.w);
    f.w->show();
    EXPECT_EQ(f.w->geometry(), QRect(60, 50, 1300, 820));
    QTRY_VERIFY(!frame.isVisible());
    EXPECT_FALSE(frame.closed());
    EXPECT_TRUE(f.w->isVisible());
}

TEST(OpeningFrame, ClosedByTheUserItSaysSoAndWaitsNoLonger) {
    Fixture f;
    OpeningFrame frame(*peek_database(f.s->path), false);
    frame.show();
    QTimer::singleShot(0, &frame, [&frame] { frame.close(); });
    EXPECT_FALSE(frame.wait_until_seen());
    EXPECT_TRUE(frame.closed());
}

// What decides whether a start shows the frame: a file missing or no database gives nothing (and
// is made nothing of); a file another program writes, or that cannot be written, takes no write.
TEST(DatabasePeek, NoneForAFileMissingOrNotADatabaseAndNoWriteForALockedOrReadOnlyOne) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("data.db"));
    EXPECT_FALSE(peek_database(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("не база данных, а записка");
    }
    EXPECT_FALSE(peek_database(text));
    EXPECT_EQ(file_bytes(text), QByteArray("не база данных, а записка"));

    const QString db = dir.filePath(QStringLiteral("held.db"));
    { const Storage s(db); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::optional<DatabasePeek> held = peek_database(db);
    ASSERT_TRUE(held);  // read as ever
    EXPECT_FALSE(held->takes_writes);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(peek_database(db)->takes_writes);

    const test_support::ReadOnly guard(db);
    if (!guard.works()) GTEST_SKIP() << "cannot make a file read-only here";
    const std::optional<DatabasePeek> read_only = peek_database(db);
    ASSERT_TRUE(read_only);
    EXPECT_FALSE(read_only->takes_writes);
}

namespace {

// Another file put in the database's place while the window is open: as `cp` or as `mv` does it.
void put_in_place(const QString& from, const QString& to, bool renamed) {
    if (renamed) {
        ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
        return;
    }
    const QByteArray bytes = file_bytes(from);
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Another workshop's database, order 138 in it.
QString other_workshop(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("other.db"));
    Storage theirs(path);
    name_workshop(theirs, QStringLiteral("Чужая мастерская"));
    Order o;
    o.number = 138;
    o.client = QStringLiteral("Их клиент");
    theirs.save_order(o);
    return path;
}

// Another program's lock on the database, held as a write of its own that it has not committed.
struct HeldByAnother {
    sqlite3* db = nullptr;
    explicit HeldByAnother(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE settings SET value = value", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void release() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    ~HeldByAnother() {
        release();
        sqlite3_close(db);
    }
};

}  // namespace

// A database copied or renamed over the open one while the program runs was written into (the
// other workshop's order 138 overwritten by this one's), or refused as a program error: the save
// is refused with the reason, the order stays in the window, and the closing neither saves into
// the other file nor copies it.
TEST(MainWindow, ADatabaseReplacedWhileTheProgramRunsIsNeitherWrittenNorCopied) {
    for (const bool renamed : {false, true}) {
        for (const bool typed_before_closing : {false, true}) {
            Fixture f;
            {
                Order o;
                o.number = 138;
                o.client = QStringLiteral("Наш клиент");
                f.s->save_order(o);
            }
            f.open();
            const QString put = other_workshop(f.dir);
            put_in_place(put, f.s->path, renamed);
            const QByteArray theirs = file_bytes(f.s->path);
            f.f_mileage()->setText(QStringLiteral("120500"));
            f._mark_dirty();
            EXPECT_FALSE(f.saved());
            ASSERT_EQ(f.asker->warnings.size(), 1) << renamed;
            EXPECT_TRUE(f.asker->warnings[0].startsWith(QStringLiteral("Наряд не сохранён|Файл базы данных\n") +
                                                        QDir::toNativeSeparators(f.s->path) +
                                                        QStringLiteral("\nзаменён или перемещён")))
                << f.asker->warnings[0].toStdString();
            EXPECT_TRUE(f.dirty());
            EXPECT_EQ(f.f_mileage()->text(), QStringLiteral("120500"));
            EXPECT_EQ(file_bytes(f.s->path), theirs);
            if (typed_before_closing) {
                // Leaving asks, with the reason; leaving then writes nothing and copies nothing.
                f.asker->answer = true;
                EXPECT_TRUE(f.close_window());
                ASSERT_EQ(f.asker->questions.size(), 1);
                EXPECT_TRUE(f.asker->questions[0].startsWith(
                    QStringLiteral("Закрыть без сохранения?|Открытый наряд не удалось сохранить: файл базы данных "
                                   "data.db заменён или перемещён, пока программа работала.")))
                    << f.asker->questions[0].toStdString();
                f.w->finish_closing();
                EXPECT_EQ(f.asker->warnings.size(), 1);
            } else {
                // Nothing left to write: the closing's copy is what is refused, and said so.
                f.forget_edits();
                EXPECT_TRUE(f.close_window());
                f.w->finish_closing();
                ASSERT_EQ(f.asker->warnings.size(), 2);
                EXPECT_TRUE(f.asker->warnings[1].startsWith(
                    QStringLiteral("Резервная копия|Копия базы при выходе не сделана: файл базы данных data.db заменён "
                                   "или перемещён, пока программа работала.\n\nС чужого файла программа копию не "
                                   "делает.")))
                    << f.asker->warnings[1].toStdString();
            }
            EXPECT_EQ(file_bytes(f.s->path), theirs);
            EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("backup"))).exists());
        }
    }
}

// Closing while another program held the database ended with a box that spoke of the window
// that was gone, exit code 1 and a start-up fault in errors.log: the closing says that its copy
// was not made and why, and nothing escapes it.
TEST(MainWindow, ClosingWhileAnotherProgramHoldsTheDatabaseSaysTheCopyWasNotMade) {
    Fixture f;
    f.open();
    HookedBoxes hooked(f.dir);
    HeldByAnother held(f.s->path);
    EXPECT_TRUE(f.close_window());
    EXPECT_NO_THROW(f.w->finish_closing());
    EXPECT_TRUE(hooked.boxes.isEmpty()) << hooked.boxes.join('|').toStdString();
    ASSERT_EQ(f.asker->warnings.size(), 1);
    EXPECT_TRUE(f.asker->warnings[0].startsWith(
        QStringLiteral("Резервная копия|Копия базы при выходе не сделана: база данных занята другой программой.\n\n"
                       "Данные в базе целы.")))
        << f.asker->warnings[0].toStdString();
    const QString log = QString::fromUtf8(file_bytes(f.dir.filePath(QStringLiteral("errors.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("copying the database at closing")));
    EXPECT_FALSE(log.contains(QStringLiteral("during start-up")));
    EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("backup"))).exists());
}

// A save that met another program's lock held the window for the store's five seconds: the window
// answers meanwhile under a box that says what it waits for, and the save goes through once the
// lock is gone; held to the end, the box names the lock as the start-up does.
TEST(MainWindow, ASaveThatMeetsALockedDatabaseWaitsWithTheWindowAnswering) {
    Fixture f;
    f.open();
    f.w->show();
    HookedBoxes hooked(f.dir);
    f.f_client()->setText(QStringLiteral("Клиент"));
    f._mark_dirty();
    {
        HeldByAnother held(f.s->path);
        QString waiting_box;
        QTimer::singleShot(400, [&] {
            if (auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
                waiting_box = box->labelText();
            held.release();
        });
        EXPECT_TRUE(f.saved());
        EXPECT_TRUE(waiting_box.startsWith(QStringLiteral("База данных занята другой программой"))) << waiting_box.toStdString();
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(f.dirty());

    f.f_client()->setText(QStringLiteral("Другой клиент"));
    f._mark_dirty();
    HeldByAnother held(f.s->path);
    int answered = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++answered; });
    ticks.start(100);
    guarded([&] { f.save(); });
    EXPECT_GT(answered, 10);  // the window's own timers ran all the while
    ASSERT_EQ(hooked.boxes.size(), 1);
    EXPECT_TRUE(hooked.boxes[0].startsWith(QStringLiteral("Изменение не записано в базу данных")));
    EXPECT_TRUE(hooked.boxes[0].contains(QStringLiteral("База данных занята другой программой. Закройте программу, "
                                                        "которая держит этот файл открытым")))
        << hooked.boxes[0].toStdString();
    EXPECT_TRUE(f.dirty());
    EXPECT_EQ(f.f_client()->text(), QStringLiteral("Другой клиент"));
}
