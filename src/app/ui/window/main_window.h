#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

#include "app/model/settings.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/outside.h"
#include "app/ui/kit/page.h"
#include "app/ui/window/lock_wait_box.h"
#include "app/ui/window/top_bar.h"

class QCloseEvent;
class QStackedWidget;

class MainWindowFixture;
class EditorFixture;
class EditorBench;
class SettingsWindowFixture;

namespace malvek {
class DailyCopy;
struct BackupResult;
class Storage;
struct Appointment;
}

namespace malvek::ui {

class OrderEditor;
class OrderList;
class OrdersPage;
class Notices;

// The least size a main window's pages need, within the free room of its screen; before the window
// is shown, its first size too: the drawn 1480 x 940, or what the screen leaves of it.
void fit_main_window(QWidget& window);

// The program's one main window, on its open store: the top bar, the stack of pages (the orders
// page with the order list and the editor first, the others made when first shown), owner mode
// and shut-down.
class MainWindow : public QMainWindow {
    Q_OBJECT
    // The window's tests and the editor's bench drive its own widgets and pages.
    friend class ::MainWindowFixture;
    friend class ::EditorFixture;
    friend class ::EditorBench;
    friend class ::SettingsWindowFixture;

public:
    // The orders page shows the oldest open order, or a new one.
    explicit MainWindow(Storage& storage, bool demo = false, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The day's first copy, under way: a restore's relaunch waits for it.
    void keep_day_copy(DailyCopy* copy);
    // Writes the open order under the editor's rules (before a restore, for one).
    void autosave();
    // After a backup was restored into the open database: start anew without writing anything.
    void restart_after_restore();
    // Once the event loop has ended and the window has left the screen (closed, not yet destroyed):
    // the day's copies, made on a worker and waited for, when the close asked for them (not on the
    // demo database, after a restore or after a failed write), and only when the database changed
    // since the last copy. A failed copy is told in a box.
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
    Storage& storage_;
    const bool demo_;
    Settings settings_;
    bool owner_unlocked_ = false;
    QPointer<DailyCopy> day_copy_;
    bool clock_told_ = false;
    bool no_autosave_ = false;
    bool copy_on_exit_ = false;

    TopBar* bar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    OrdersPage* orders_page_ = nullptr;
    std::array<Page*, PAGE_COUNT> pages_{};  // none until made
    Notices* notices_ = nullptr;

    std::unique_ptr<Asker> asker_;
    std::unique_ptr<DesktopOpener> opener_;
    std::unique_ptr<DialogRunner> dialogs_;
    std::unique_ptr<Relauncher> relauncher_;
    // While the window is there, a locked database is waited for with the window answering.
    std::unique_ptr<LockWaitBox> lock_wait_;
    void release_lock_wait();
    // Hands them to the editor and the pages made so far.
    void hand_outside();
    void hand_outside(Page* page);

    OrderEditor& editor() const;
    OrderList& orders() const;
    SettingsSource settings_source() const;
    // The page of a stack index other than the orders page, made.
    Page* make_page(int index);
    // The page of a stack index, made the first time it is asked for: until it is shown, a page
    // reads nothing, and the window's first paint waits for none of them.
    Page* page(int index);
    void connect_requests(Page* page);

    void switch_page(int index);
    void add_shortcuts();
    // The owner's command and the reports' page as the password and owner mode have them.
    void apply_access();
    void apply_access(bool has_password);

    bool require_owner();
    void toggle_owner();
    void open_settings();
    void leave_demo();

    // Page requests (main_window_requests.cpp).
    void open_from_warehouse(long long order_id);
    void open_any_order(long long order_id);
    void arrive_from_booking(const Appointment& appt);
    void new_order_for(const OrderFields& values);
};

}  // namespace malvek::ui
