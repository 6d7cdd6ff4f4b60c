// What the main window does around the settings dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "app/store/storage.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/settings/settings_dialog.h"
#include "app/ui/window/main_window.h"
#include "settings_fixture.h"
#include "support/outside_fns.h"

using namespace malvek;
using namespace malvek::ui;

// Runs the real MainWindow code around a dialog that is never executed: where the window would run
// it, the runner calls in_dialog and hands its return code back as the dialog's result. A test
// sets in_dialog to write to the store as a user would, calls open_settings(), and checks what the
// window and its open order made of it.
class SettingsWindowFixture {
public:
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    std::unique_ptr<MainWindow> w;
    // Borrowed: the window owns the asker. It is null until open() creates it, so scripted answers
    // can only be set after that.
    settings_test::ScriptedAsker* asker = nullptr;
    QStringList relaunched;
    int dialogs = 0;
    // What the "user" does in the dialog: writes to the store and says how it was closed.
    std::function<int(SettingsDialog&)> in_dialog = [](SettingsDialog&) { return int(QDialog::Rejected); };

    SettingsWindowFixture() { s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db"))); }
    MainWindow& open(bool demo = false) {
        w = std::make_unique<MainWindow>(*s, demo);
        auto a = std::make_unique<settings_test::ScriptedAsker>();
        asker = a.get();
        w->set_asker(std::move(a));
        w->set_relauncher(std::make_unique<test::RelauncherFn>(
            [this](const QStringList& args) { relaunched << QStringLiteral("[") + args.join(' ') + "]"; }));
        w->set_dialog_runner(std::make_unique<test::DialogRunnerFn>([this](QDialog& d) {
            ++dialogs;
            // The cast holds because the settings dialog is the one these tests run through the
            // window.
            return in_dialog(static_cast<SettingsDialog&>(d));
        }));
        return *w;
    }
    void open_settings() { w->open_settings(); }
    // Saves this one key. Tests follow it with a second save_settings() for other keys and still
    // expect the new rate, so a save must leave absent keys alone.
    void save_rate(const QString& rate) {
        Settings v;
        v[QStringLiteral("hour_rate")] = Json(rate);
        s->save_settings(v);
    }
    OrderEditor& editor() const { return w->editor(); }
    const Order& order() const { return editor().current_order(); }
    bool dirty() const { return editor().dirty; }
    int f_number() const { return editor().f_number->value(); }
    void add_work(const QString& name) { editor()._add_work(name); }
    QPushButton* settings_btn() const { return w->bar_->settings_button_; }
    QPushButton* owner_btn() const { return w->bar_->owner_button_; }
    QLabel* brand() const { return w->bar_->brand_; }
    bool no_autosave() const { return w->no_autosave_; }
    // What the dialog does once a restore has put its copy in place.
    static void relaunch_after_restore(SettingsDialog& d) { d.restore_hooks.relaunch(); }
};

using Fixture = SettingsWindowFixture;

TEST(SettingsWindow, ButtonShownAndTheDialogOnlyInOwnerMode) {
    Fixture f;
    f.s->set_owner_password(QStringLiteral("пароль-владельца"));
    f.open();
    // isVisibleTo() tells whether the button would appear once the window does, so the window need
    // not be on screen.
    EXPECT_TRUE(f.settings_btn()->isVisibleTo(f.w.get()));
    f.open_settings();  // employee mode: the prompt is cancelled
    EXPECT_EQ(f.dialogs, 0);
}

TEST(SettingsWindow, PasswordRemovedInACancelledDialogHidesTheOwnerButton) {
    Fixture f;
    f.s->set_owner_password(QStringLiteral("пароль-владельца"));
    f.open();
    f.asker->owner_answer = QStringLiteral("пароль-владельца");
    // Two writes with different fates under a cancelled dialog: the removed password must show at
    // once in the owner button, while the new name must not reach the brand label.
    f.in_dialog = [&f](SettingsDialog&) {
        f.s->remove_owner_password();
        Settings v;
        v[QStringLiteral("org_name")] = Json(QStringLiteral("Не сохранено"));
        f.s->save_settings(v);
        return int(QDialog::Rejected);
    };
    f.open_settings();
    EXPECT_EQ(f.dialogs, 1);
    EXPECT_FALSE(f.owner_btn()->isVisibleTo(f.w.get()));
    EXPECT_NE(f.brand()->text(), QStringLiteral("НЕ СОХРАНЕНО"));  // a cancelled dialog re-reads nothing
}

TEST(SettingsWindow, SavedSettingsReachTheWindowAndTheOpenOrder) {
    Fixture f;
    f.open();
    f.add_work(QStringLiteral("Диагностика"));
    ASSERT_EQ(f.order().works.size(), 1u);
    // The price at the old rate, kept to prove that declining the offer leaves the existing line
    // alone.
    const Decimal before = f.order().works[0].price;
    f.in_dialog = [&f](SettingsDialog&) {
        f.save_rate(QStringLiteral("3000.0"));
        Settings v;
        v[QStringLiteral("org_name")] = Json(QStringLiteral("Гараж"));
        v[QStringLiteral("next_number")] = Json(77);
        f.s->save_settings(v);
        return int(QDialog::Accepted);
    };
    // The answers queue is empty, so the repricing question gets No; the name and next number must
    // be taken over regardless.
    f.open_settings();  // No to repricing
    ASSERT_EQ(f.asker->questions.size(), 1);
    EXPECT_TRUE(f.asker->questions[0].startsWith(QStringLiteral("Новая стоимость нормочаса|Нормочас теперь 3\u00a0000 ₽ (был 1\u00a0500 ₽).\n")));
    EXPECT_EQ(f.order().works[0].price, before);
    EXPECT_EQ(f.brand()->text(), QStringLiteral("ГАРАЖ"));
    EXPECT_EQ(f.f_number(), 77);

    f.in_dialog = [&f](SettingsDialog&) {
        f.save_rate(QStringLiteral("2000.0"));
        return int(QDialog::Accepted);
    };
    // One Yes, used up by the next question. The line is then repriced as hours times the new
    // rate: 1.5 hours at 2000 would give 3000.
    f.asker->answers = {true};
    f.open_settings();
    EXPECT_EQ(f.asker->questions.size(), 2);
    EXPECT_EQ(f.order().hour_rate, as_decimal("2000.0"));
    EXPECT_EQ(f.order().works[0].price, money(f.order().works[0].hours * as_decimal(2000)));
    EXPECT_TRUE(f.dirty());

    // The same rate again: nothing is offered.
    f.open_settings();
    EXPECT_EQ(f.asker->questions.size(), 2);
}

// With no work lines there is no price to recalculate, so the new rate is applied without a
// question.
TEST(SettingsWindow, NewOrderWithoutLinesTakesTheRateSilentlyAndStaysUnchanged) {
    Fixture f;
    f.open();
    f.in_dialog = [&f](SettingsDialog&) {
        f.save_rate(QStringLiteral("1800.0"));
        Settings v;
        v[QStringLiteral("next_number")] = Json(500);
        f.s->save_settings(v);
        return int(QDialog::Accepted);
    };
    f.open_settings();
    EXPECT_TRUE(f.asker->questions.isEmpty());
    EXPECT_EQ(f.order().hour_rate, as_decimal("1800.0"));
    EXPECT_EQ(f.f_number(), 500);
    // Autosave is called by hand to show that taking the rate and number did not count as an edit:
    // an untouched order must not be stored.
    f.editor().autosave();
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 0);
}

TEST(SettingsWindow, RestoreRelaunchesOnTheSameDatabaseWithoutWritingTheOrder) {
    for (bool demo : {false, true}) {
        Fixture f;
        f.open(demo);
        // Calls the relaunch hook directly, without a real restore, then closes as rejected. The
        // window must pass its demo mode on to the relaunch and switch autosave off, so that the
        // old order is not written into the restored database.
        f.in_dialog = [](SettingsDialog& d) {
            Fixture::relaunch_after_restore(d);
            return int(QDialog::Rejected);
        };
        f.open_settings();
        EXPECT_EQ(f.relaunched, QStringList{demo ? QStringLiteral("[--demo]") : QStringLiteral("[]")});
        EXPECT_TRUE(f.no_autosave());
    }
}
