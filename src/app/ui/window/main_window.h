#pragma once

#include <QFuture>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "app/store/settings.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/outside.h"
#include "app/ui/window/page.h"

class QButtonGroup;
class QCloseEvent;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

class MainWindowFixture;
class EditorFixture;
class EditorBench;
class SettingsWindowFixture;

namespace malvek {
class DailyCopy;
struct BackupResult;
class Storage;
struct Appointment;
struct DatabasePeek;
}

namespace malvek::ui {

class OrderEditor;
class OrderList;
class OrdersPage;
class Notices;
class TopBar;

// Each page's index in the stack and the id of its button in the top bar.
inline constexpr int PAGE_ORDERS = 0;
inline constexpr int PAGE_STOCK = 1;
inline constexpr int PAGE_BOOKING = 2;
inline constexpr int PAGE_CLIENTS = 3;
inline constexpr int PAGE_REPORTS = 4;
inline constexpr int PAGE_COUNT = 5;

// The program's one main window: the top bar, the stack of pages (the orders page with the
// order list and the editor first), owner mode and shut-down.
class MainWindow : public QMainWindow {
    Q_OBJECT
    // The window's tests and the editor's bench drive its own widgets and pages.
    friend class ::MainWindowFixture;
    friend class ::EditorFixture;
    friend class ::EditorBench;
    friend class ::SettingsWindowFixture;

public:
    MainWindow(Storage& storage, bool demo = false, QWidget* parent = nullptr);
    // The window before its store is open: the top bar as the file's settings have it and empty
    // pages, so it is on the screen while the store opens; attach then makes the pages.
    MainWindow(const DatabasePeek& look, bool demo, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Makes the pages on the store, now open, and opens the first order.
    void attach(Storage& storage);
    // The same in two steps with a pause between, in which the window answers; then `then`.
    void attach_in_steps(Storage& storage, std::function<void()> then);
    // Closed by the user before attach: the program ends once the store is open.
    bool closed_before_attach() const { return _closed_early; }

    // The day's first copy, under way: a restore's relaunch waits for it.
    void keep_day_copy(DailyCopy* copy);
    // Writes the open order under the editor's rules (before a restore, for one).
    void autosave();
    // After a backup was restored into the open database: start anew without writing anything.
    void restart_after_restore();
    // Once the event loop has ended and the window is gone: the day's copies, when the close
    // asked for them (not on the demo database, after a restore or after a failed write), and
    // only when the database changed since the last copy. A failed copy is told in a box.
    void finish_closing();
    // A clock set back behind the daily copies, as a copy found it: told once a run, in a box.
    void tell_clock_behind(const BackupResult& result);
    // A notice in the status bar for `ms`; one the user must read is not cut short by the next.
    void notice(const QString& text, int ms, bool must_read = false);

    // Who answers the questions, opens written files, runs the modal dialogs and starts the
    // program anew, for the window and all its pages; real ones until set.
    void set_asker(std::unique_ptr<Asker> asker);
    void set_opener(std::unique_ptr<DesktopOpener> opener);
    void set_dialog_runner(std::unique_ptr<DialogRunner> runner);
    void set_relauncher(std::unique_ptr<Relauncher> relauncher);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The first paint of the window lets the editor read what it waited with.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Storage* store_ = nullptr;  // none until attach
    Settings settings;
    bool demo = false;
    // The window is made before its store: until the first order is shown there is nothing to
    // act on, and the top bar's commands wait (_bar_command); a close then writes nothing.
    bool _closed_early = false;
    bool _ready = false;
    QPointer<DailyCopy> day_copy_;
    bool clock_told_ = false;
    bool _no_autosave = false;
    bool _copy_on_exit = false;
    bool owner_unlocked = false;

    QStackedWidget* stack = nullptr;
    OrdersPage* orders_page = nullptr;
    std::array<Page*, PAGE_COUNT> pages{};  // none until made

    TopBar* bar = nullptr;
    QLabel* logo = nullptr;
    QLabel* brand = nullptr;
    QLabel* brand_sub = nullptr;
    QButtonGroup* nav = nullptr;
    QPushButton* owner_btn = nullptr;
    QPushButton* settings_btn = nullptr;
    Notices* notices = nullptr;

    std::unique_ptr<Asker> asker;
    std::unique_ptr<DesktopOpener> opener_;
    std::unique_ptr<DialogRunner> dialogs_;
    std::unique_ptr<Relauncher> relauncher_;
    // Hands them to the editor and the pages made so far.
    void _hand_outside();
    void _hand_outside(Page* page);

    Storage& storage() const { return *store_; }
    OrderEditor& editor() const;
    OrderList& orders() const;
    SettingsSource settings_source() const;
    // The page of a stack index other than the orders page, made.
    Page* _make_page(int index);
    // The page of a stack index, made the first time it is asked for: until it is shown, a page
    // reads nothing, and the window's first paint waits for none of them.
    Page* _page(int index);
    void _connect_requests(Page* page);

    void switch_page(int index);
    QWidget* _build_topbar();
    // The logo and the names from the settings; _apply_access then measures the bar anew.
    void _apply_branding();
    // The logo _apply_branding began reading, in its place once read.
    void _take_logo();
    QFuture<QImage> logo_pending;
    // Chooses the top bar's look for its texts and width (main_window_topbar.cpp).
    void _fit_topbar();
    void _shortcuts();
    void _attach_store(Storage& storage);
    void _show_first_order();
    void _apply_access();
    void _apply_access(bool has_password);
    // The least size the pages need, within the screen's free room; the first size before the window is shown.
    void _fit_to_screen();

    bool require_owner();
    void toggle_owner();
    void open_settings();
    void _leave_demo();
    // A top bar command, dropped while the window waits for its store.
    template <class F>
    auto _bar_command(F command) {
        return [this, command] {
            if (_ready) command();
        };
    }

    // Page requests (main_window_requests.cpp).
    void open_from_warehouse(long long order_id);
    void open_any_order(long long order_id);
    void arrive_from_booking(const Appointment& appt);
    void new_order_for(const OrderFields& values);
};

}  // namespace malvek::ui
