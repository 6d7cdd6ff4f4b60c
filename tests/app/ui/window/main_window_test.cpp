#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/store/storage.h"
#include "app/ui/window/error_hook.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/order_list.h"

using namespace malvek;

namespace {

// Answers the window's questions from a script and records what it was told.
struct ScriptedAsker : Asker {
    std::vector<std::optional<QString>> passwords;
    QStringList warnings, infos;
    bool answer = true;
    std::optional<QString> owner_password(QWidget*) override {
        if (passwords.empty()) return std::nullopt;
        auto p = passwords.front();
        passwords.erase(passwords.begin());
        return p;
    }
    void warning(QWidget*, const QString& t, const QString& x) override { warnings << t + QLatin1Char('|') + x; }
    void information(QWidget*, const QString& t, const QString& x) override { infos << t + QLatin1Char('|') + x; }
    bool question(QWidget*, const QString&, const QString&) override { return answer; }
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    std::unique_ptr<MainWindow> w;
    ScriptedAsker* asker = nullptr;
    QStringList relaunched;
    Fixture() {
        s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db")));
    }
    MainWindow& open(bool demo = false) {
        w = std::make_unique<MainWindow>(*s, demo);
        auto a = std::make_unique<ScriptedAsker>();
        asker = a.get();
        w->asker = std::move(a);
        w->relaunch_fn = [this](const QStringList& args) { relaunched << (QStringLiteral("[") + args.join(' ') + "]"); };
        return *w;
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
};

}  // namespace

TEST(MainWindow, StartsWithOldestOpenOrderOrANewOne) {
    {
        Fixture f;
        MainWindow& w = f.open();
        EXPECT_FALSE(w.order.db_id.has_value());
        EXPECT_EQ(w.order.number, f.s->peek_next_number());
        EXPECT_EQ(w.minimumSize(), QSize(1200, 760));
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Заказ-наряд № ")));
    }
    Fixture f;
    const long long first = f.add(QStringLiteral("Первый"));
    f.add(QStringLiteral("Второй"));
    MainWindow& w = f.open();
    EXPECT_EQ(w.order.db_id, first);
    EXPECT_EQ(w.orders->current_id, first);
}

TEST(MainWindow, SwitchPageAutosavesOnlyWhenLeavingOrders) {
    Fixture f;
    MainWindow& w = f.open();
    // A new order with only a mileage is not written.
    w.f_mileage->setText(QStringLiteral("12000"));
    w._mark_dirty();
    w.switch_page(PAGE_STOCK);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
    EXPECT_EQ(w.stack->currentIndex(), PAGE_STOCK);
    EXPECT_TRUE(w.nav->button(PAGE_STOCK)->isChecked());

    w.switch_page(PAGE_ORDERS);
    w.f_client->setText(QStringLiteral("Клиент"));
    w._mark_dirty();
    // Coming back to the orders page writes nothing.
    w.switch_page(PAGE_ORDERS);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
    w.switch_page(PAGE_BOOKING);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(w.dirty);
}

TEST(MainWindow, BrandingFromSettings) {
    Fixture f;
    Settings s;
    s[QStringLiteral("org_name")] = Json(QStringLiteral("автомастер"));
    s[QStringLiteral("org_subtitle")] = Json(QString());
    f.s->save_settings(s);
    MainWindow& w = f.open(true);
    EXPECT_EQ(w.brand->text(), QStringLiteral("АВТОМАСТЕР"));
    EXPECT_EQ(w.brand_sub->text(), QStringLiteral(" · ЗАКАЗ-НАРЯДЫ"));
    EXPECT_FALSE(w.logo->pixmap().isNull());
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" — ДЕМО-БАЗА")));
    bool chip = false;
    for (QLabel* l : w.findChildren<QLabel*>()) chip = chip || l->text() == QStringLiteral("ДЕМО-БАЗА");
    EXPECT_TRUE(chip);
}

TEST(MainWindow, OwnerModeStates) {
    {
        Fixture f;
        MainWindow& w = f.open();
        EXPECT_TRUE(w.owner_unlocked);
        EXPECT_FALSE(w.owner_btn->isVisibleTo(&w));
        EXPECT_TRUE(w.require_owner());
    }
    Fixture f;
    f.s->set_owner_password(QStringLiteral("секрет"));
    MainWindow& w = f.open();
    EXPECT_FALSE(w.owner_unlocked);
    EXPECT_TRUE(w.owner_btn->isVisibleTo(&w));
    EXPECT_EQ(w.owner_btn->text(), QStringLiteral("ВОЙТИ КАК ВЛАДЕЛЕЦ"));
    EXPECT_EQ(w.owner_btn->toolTip(), QStringLiteral("Отчёты, настройки и удаление — только для владельца"));

    // Cancelled: nothing shown; wrong: one warning.
    EXPECT_FALSE(w.require_owner());
    EXPECT_TRUE(f.asker->warnings.isEmpty());
    f.asker->passwords = {QStringLiteral("не то")};
    EXPECT_FALSE(w.require_owner());
    EXPECT_EQ(f.asker->warnings, QStringList{QStringLiteral("Пароль|Пароль неверный.")});

    f.asker->passwords = {QStringLiteral("секрет")};
    EXPECT_TRUE(w.require_owner());
    EXPECT_TRUE(w.owner_unlocked);
    EXPECT_EQ(w.owner_btn->text(), QStringLiteral("РЕЖИМ ВЛАДЕЛЬЦА · ЗАКРЫТЬ"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Режим владельца открыт до выхода из программы."));
    EXPECT_TRUE(w.require_owner());  // asks nothing now

    // Closing owner mode on the reports page goes back to the orders page.
    w.switch_page(PAGE_REPORTS);
    w.toggle_owner();
    EXPECT_FALSE(w.owner_unlocked);
    EXPECT_EQ(w.stack->currentIndex(), PAGE_ORDERS);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Режим владельца закрыт."));
    // On another page it stays.
    f.asker->passwords = {QStringLiteral("секрет")};
    w.toggle_owner();
    w.switch_page(PAGE_STOCK);
    w.toggle_owner();
    EXPECT_EQ(w.stack->currentIndex(), PAGE_STOCK);
}

TEST(MainWindow, RecoveryCodeOpensOwnerMode) {
    Fixture f;
    const QString code = f.s->set_owner_password(QStringLiteral("секрет"));
    MainWindow& w = f.open();
    f.asker->passwords = {code.toLower()};
    EXPECT_TRUE(w.require_owner());
}

TEST(MainWindow, CloseWritesOrderAndBackupOutsideDemo) {
    Fixture f;
    MainWindow& w = f.open();
    w.f_client->setText(QStringLiteral("Клиент"));
    w._mark_dirty();
    EXPECT_TRUE(f.close_window());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("backup"))).entryList(QDir::Files).isEmpty());
}

TEST(MainWindow, DemoCloseMakesNoBackupAndLeavingRelaunches) {
    Fixture f;
    MainWindow& w = f.open(true);
    w.f_client->setText(QStringLiteral("Клиент"));
    w._mark_dirty();
    w._leave_demo();
    EXPECT_EQ(f.relaunched, QStringList{QStringLiteral("[]")});
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("backup"))).exists());
}

TEST(MainWindow, RestartAfterRestoreWritesNothing) {
    Fixture f;
    MainWindow& w = f.open(true);
    w.f_client->setText(QStringLiteral("Клиент"));
    w._mark_dirty();
    w.restart_after_restore();
    EXPECT_EQ(f.relaunched, QStringList{QStringLiteral("[--demo]")});
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
}

TEST(MainWindow, FailedWriteOnCloseKeepsTheWindowOpen) {
    Fixture f;
    MainWindow& w = f.open();
    QStringList boxes;
    set_error_box([&](const QString&, const QString& t) { boxes << t; });
    _install_error_handler();
    set_error_log_dir([&f] { return f.dir.path(); });
    w.f_client->setText(QStringLiteral("Клиент"));
    w._mark_dirty();
    // Another connection holds a write lock: the save fails after the wait.
    f.s->exec("CREATE TRIGGER refuse BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_FALSE(f.close_window());
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(w.dirty);
    f.s->exec("DROP TRIGGER refuse");
    EXPECT_TRUE(f.close_window());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    set_error_box(nullptr);
    set_error_log_dir(nullptr);
}
