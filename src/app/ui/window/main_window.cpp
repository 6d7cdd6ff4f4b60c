#include "app/ui/window/main_window.h"

#include <algorithm>
#include <chrono>

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QProgressDialog>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/backup/restore_job.h"
#include "app/backup/daily_copy.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/ui/booking/booking_page.h"
#include "app/ui/settings/settings_dialog.h"
#include "app/ui/kit/error_hook.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/clients/clients_page.h"
#include "app/ui/stock/warehouse_page.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/import/run_import.h"
#include "app/ui/window/notices.h"
#include "app/ui/order_list/order_list.h"
#include "app/ui/window/orders_page.h"
#include "app/ui/reports/reports_page.h"
#include "app/model/version.h"

namespace malvek::ui {

namespace {
constexpr int SUGGESTIONS_AFTER_PAINT_MS = 40;
}  // namespace

void fit_main_window(QWidget& window) {
    // A laptop's screen less its taskbar is lower than the drawn minimum: the window takes
    // what it leaves, down to what its pages need, so the editor's commands and the status bar
    // stay in view; on a screen just as wide as the drawn minimum the frame stays on it too.
    const QSize room = screen_room(&window);
    const int area = window.screen() ? window.screen()->availableGeometry().width() : 0;
    window.setMinimumSize(area >= 1200 ? std::min(1200, room.width()) : 1200,
                          std::max(std::min(760, room.height()), window.minimumSizeHint().height()));
    if (!window.isVisible()) fit_to_screen(&window, {1480, 940});
}

MainWindow::MainWindow(Storage& storage, bool demo, QWidget* parent)
    : QMainWindow(parent),
      storage_(storage),
      demo_(demo),
      settings_(storage.settings()),
      asker_(std::make_unique<Asker>()),
      opener_(std::make_unique<DesktopOpener>()),
      dialogs_(std::make_unique<DialogRunner>()),
      relauncher_(std::make_unique<Relauncher>()),
      lock_wait_(std::make_unique<LockWaitBox>(this)) {
    storage_.set_lock_wait(lock_wait_.get());
    setWindowTitle(PRODUCT_NAME + QStringLiteral(" ") + APP_VERSION);
    // The icon's picture is read once the first frame is on the screen: the frame does not show it.
    after_next_paint(this, [this] { setWindowIcon(QIcon(logo_path(settings_))); });
    // Each holder is in its place before it is filled: a widget put in its place has the style
    // sheet applied again to everything it holds.
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Page"));
    setCentralWidget(central);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    bar_ = new TopBar(demo_);
    v->addWidget(bar_);
    bar_->show_workshop(settings_);
    connect(bar_, &TopBar::page_chosen, this, [this](int index) { switch_page(index); });
    connect(bar_, &TopBar::owner_clicked, this, [this] { toggle_owner(); });
    connect(bar_, &TopBar::settings_clicked, this, [this] { open_settings(); });
    connect(bar_, &TopBar::leave_demo_clicked, this, [this] { leave_demo(); });

    stack_ = new QStackedWidget;
    v->addWidget(stack_, 1);
    orders_page_ = new OrdersPage(storage_, settings_source(), demo_);
    pages_[PAGE_ORDERS] = orders_page_;
    stack_->addWidget(orders_page_);
    // Each other place of the stack waits for its page, made when it is first shown.
    for (int i = PAGE_ORDERS + 1; i < PAGE_COUNT; ++i) stack_->addWidget(new QWidget);
    // Made now, so the first message does not push the layout up by its height.
    notices_ = new Notices(statusBar());

    connect_requests(orders_page_);
    connect(&editor(), &OrderEditor::notice, this,
            [this](const QString& text, int ms, bool must_read) { notice(text, ms, must_read); });
    connect(&editor(), &OrderEditor::title_changed, this, [this](const QString& title) { setWindowTitle(title); });
    editor().set_owner_check([this] { return require_owner(); });
    hand_outside();
    apply_access(storage_.owner_password_set());
    add_shortcuts();

    // The first order is on screen at the page's first paint; the suggestions are read a moment
    // after it.
    editor().hold_suggestions(true);
    editor().open_first(QStringLiteral("open"));
    editor().hold_suggestions(false);
    stack_->setCurrentIndex(PAGE_ORDERS);
    orders_page_->mark_read();
    central->installEventFilter(this);
    fit_main_window(*this);
    bar_->take_logo();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // After a pause in which the window answers what came meanwhile: the first order's
        // showing and the suggestions' reading together would hold it up longer than either.
        QTimer::singleShot(SUGGESTIONS_AFTER_PAINT_MS, this, [this] { editor().load_suggestions(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

MainWindow::~MainWindow() { release_lock_wait(); }

void MainWindow::release_lock_wait() {
    // Another window may have taken the store since (a test's next run of the window).
    if (storage_.lock_wait() == lock_wait_.get()) storage_.set_lock_wait(nullptr);
}

Page* MainWindow::make_page(int index) {
    switch (index) {
    case PAGE_STOCK:
    {
        auto* stock = new WarehousePage(storage_, settings_source());
        stock->owner_check = [this] { return require_owner(); };
        // The store's settings, not the window's map: that one is not read again after an import
        // saved its folder, and the next import must start in that folder.
        stock->set_import([this](QWidget* parent, const QString& path, Asker& asker, std::unique_ptr<ReadingChild> started) {
            return run_import(parent, storage_, storage_.settings(), path, &asker, std::move(started));
        });
        return stock;
    }
    case PAGE_BOOKING:
        return new BookingPage(storage_, settings_source());
    case PAGE_CLIENTS:
        return new ClientsPage(storage_);
    case PAGE_REPORTS:
        return new ReportsPage(storage_, settings_source());
    default:
        throw Error(QStringLiteral("Нет страницы с номером %1").arg(index));
    }
}

Page* MainWindow::page(int index) {
    Page*& made = pages_.at(std::size_t(index));
    if (made) return made;
    made = make_page(index);
    QWidget* stand_in = stack_->widget(index);
    stack_->insertWidget(index, made);
    stack_->removeWidget(stand_in);
    delete stand_in;
    hand_outside(made);
    connect_requests(made);
    return made;
}

OrderEditor& MainWindow::editor() const { return orders_page_->editor(); }

OrderList& MainWindow::orders() const { return orders_page_->list(); }

SettingsSource MainWindow::settings_source() const {
    return [this]() -> const Settings& { return settings_; };
}

void MainWindow::set_asker(std::unique_ptr<Asker> a) {
    asker_ = std::move(a);
    hand_outside();
}

void MainWindow::set_opener(std::unique_ptr<DesktopOpener> opener) {
    opener_ = std::move(opener);
    hand_outside();
}

void MainWindow::set_dialog_runner(std::unique_ptr<DialogRunner> runner) {
    dialogs_ = std::move(runner);
    hand_outside();
}

void MainWindow::set_relauncher(std::unique_ptr<Relauncher> relauncher) { relauncher_ = std::move(relauncher); }

void MainWindow::hand_outside() {
    editor().set_asker(asker_.get());
    editor().set_opener(opener_.get());
    editor().set_dialog_runner(dialogs_.get());
    for (Page* made : pages_)
        if (made) hand_outside(made);
}

void MainWindow::hand_outside(Page* page) {
    page->set_asker(asker_.get());
    if (auto* stock = qobject_cast<WarehousePage*>(page)) {
        stock->set_opener(opener_.get());
        stock->set_dialog_runner(dialogs_.get());
    } else if (auto* booking = qobject_cast<BookingPage*>(page)) {
        booking->set_dialog_runner(dialogs_.get());
    } else if (auto* reports = qobject_cast<ReportsPage*>(page)) {
        reports->set_opener(opener_.get());
    }
}

void MainWindow::autosave() { editor().autosave(); }

void MainWindow::switch_page(int index) {
    Page* shown = page(index);
    // Leaving the orders page writes the open order before the next page reads the store; an order
    // the store refuses (told) keeps the orders page in front.
    if (shown != orders_page_ && !editor().autosave_or_say()) {
        bar_->show_page(stack_->currentIndex());
        return;
    }
    if (shown->reloads_order_list()) orders_page_->refresh_list();
    shown->refresh();
    bar_->show_page(index);
    stack_->setCurrentIndex(index);
}

void MainWindow::add_shortcuts() {
    auto* s = new QShortcut(QKeySequence::Save, this);
    connect(s, &QShortcut::activated, this, [this] { editor().save(); });
    auto* p = new QShortcut(QKeySequence::Print, this);
    connect(p, &QShortcut::activated, this, [this] { editor().print_order(); });
    auto* n = new QShortcut(QKeySequence::New, this);
    connect(n, &QShortcut::activated, this, [this] { editor().new_order(); });
}

// ---- owner mode

void MainWindow::apply_access() { apply_access(storage_.owner_password_set()); }

void MainWindow::apply_access(bool has_password) {
    if (!has_password) owner_unlocked_ = true;
    bar_->show_access(has_password, owner_unlocked_);
    if (!owner_unlocked_ && stack_->currentIndex() == PAGE_REPORTS) switch_page(PAGE_ORDERS);
}

void MainWindow::notice(const QString& text, int ms, bool must_read) { notices_->show(text, ms, must_read); }

bool MainWindow::require_owner() {
    if (owner_unlocked_) return true;
    const std::optional<QString> answer = asker_->owner_password(this);
    if (!answer) return false;
    if (!storage_.check_owner(*answer)) {
        asker_->warning(this, QStringLiteral("Пароль"), QStringLiteral("Пароль неверный."));
        return false;
    }
    owner_unlocked_ = true;
    apply_access();
    notice(QStringLiteral("Режим владельца открыт до выхода из программы."), 6000);
    return true;
}

void MainWindow::toggle_owner() {
    if (owner_unlocked_) {
        owner_unlocked_ = false;
        apply_access();
        notice(QStringLiteral("Режим владельца закрыт."), 4000);
        return;
    }
    require_owner();
}

// ---- settings, relaunch and shut-down

void MainWindow::open_settings() {
    if (!require_owner()) return;
    const Decimal old_rate = as_decimal(settings_.at(QStringLiteral("hour_rate")));
    bool accepted = false;
    {
        SettingsDialog dialog(storage_, this, asker_.get(), demo_);
        dialog.set_restore_hooks({.save_open_order = [this] { autosave(); },
                                  .relaunch = [this] { restart_after_restore(); }});
        dialog.set_opener(opener_.get());
        accepted = dialogs_->run(dialog) == QDialog::Accepted;
    }
    if (accepted) {
        settings_ = storage_.settings();
        orders().set_settings(settings_);
        bar_->show_workshop(settings_);
        bar_->take_logo();
    }
    // The owner password may have been set or removed, whatever the dialog's result; the top bar
    // is measured anew for the new texts too.
    apply_access();
    if (!accepted) return;
    setWindowIcon(QIcon(logo_path(settings_)));
    editor().settings_saved(old_rate);
    orders().reload();
    // The orders page is up to date; any other page shown reads the new settings now.
    if (const int shown = stack_->currentIndex(); shown != PAGE_ORDERS) pages_.at(std::size_t(shown))->reload();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (no_autosave_) {
        event->accept();
        return;
    }
    // A figure its cell has just refused would go with the window unseen, the order written with
    // the value the cell kept.
    if (const QString refused = editor().commit_cells();
        !refused.isEmpty() &&
        !asker_->question(this, QStringLiteral("Закрыть программу?"),
                          refused + QStringLiteral("\n\nЗакрыть программу? Наряд сохранится с прежним значением."))) {
        event->ignore();
        return;
    }
    try {
        autosave();
    } catch (...) {
        // One question with its reason: a locked or full disk must not keep the user in the
        // program. Leaving makes no copy of the day from a state whose last write failed.
        const QString log = log_error(std::current_exception(), QStringLiteral("while closing the main window"));
        // A reason told in sentences of its own ends with its own full stop.
        QString reason = user_reason(std::current_exception());
        while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        const bool leave = asker_->question(
            this, QStringLiteral("Закрыть без сохранения?"),
            QStringLiteral("Открытый наряд не удалось сохранить: %1.\n\nЗакрыть программу без сохранения? "
                           "Изменения этого наряда пропадут.")
                    .arg(reason) +
                details_line(log));
        if (leave) event->accept();
        else event->ignore();
        return;
    }
    // The copy is made by finish_closing, after the window has gone from the screen.
    copy_on_exit_ = !demo_;
    event->accept();
}

void MainWindow::finish_closing() {
    if (!copy_on_exit_) return;
    copy_on_exit_ = false;
    QGuiApplication::sync();  // the hidden window leaves the screen before the copy holds the program
    // No box waits over a window that is gone: a locked file is waited for inside the store.
    release_lock_wait();
    const auto not_made = [this](const QString& why, const QString& then) {
        const QString log = log_error(std::current_exception(), QStringLiteral("copying the database at closing"));
        asker_->warning(nullptr, QStringLiteral("Резервная копия"),
                        QStringLiteral("Копия базы при выходе не сделана: ") + why + QStringLiteral(".\n\n") + then +
                            details_line(log));
    };
    std::optional<CryptoPair> crypto;
    try {
        // A file put in the database's place is not the workshop's: nothing of it is copied.
        storage_.check_own_file();
        crypto = storage_.backup_crypto();
    } catch (const FileReplaced& e) {
        not_made(e.reason(), QStringLiteral("С чужого файла программа копию не делает. Запустите её снова: она откроет "
                                            "тот файл, что лежит на месте базы."));
        return;
    } catch (...) {
        not_made(user_reason(std::current_exception()),
                 QStringLiteral("Данные в базе целы. Копию можно сделать в настройках, на вкладке «Резервные копии»."));
        return;
    }
    DailyCopy copy(DailyCopy::When::IfChanged, storage_.path, setting_text(settings_, QStringLiteral("backup_dir2")),
                   crypto);
    copy.start();
    copy.wait();
    const BackupResult& result = copy.outcome().result;
    tell_clock_behind(result);
    if (!result.damaged.isEmpty())
        asker_->warning(nullptr, DAMAGED_TITLE, damaged_copy_text(storage_.path, result, copy.outcome().last_good, log_copy_damage(result)));
    else if (!result.ok()) {
        log_copy_failures(result, QStringLiteral("copying the database at closing"));
        asker_->warning(nullptr, QStringLiteral("Резервная копия"),
                       result.main_failed
                           ? QStringLiteral("Копия базы при выходе не сделана:\n") + backup_failures_text(result) +
                                 QStringLiteral("\n\nДанные в базе целы. Копию можно сделать в настройках, "
                                                "на вкладке «Резервные копии».")
                           : QStringLiteral("Копия на второй диск не сделана: ") + backup_failures_text(result) +
                                 QStringLiteral("\n\nКопия рядом с базой сделана, данные в базе целы. Копию на второй "
                                                "диск можно сделать в настройках, на вкладке «Резервные копии»."));
    }
}

void MainWindow::leave_demo() {
    if (!editor().autosave_or_say()) return;
    relauncher_->relaunch({});
    close();
}

void MainWindow::keep_day_copy(DailyCopy* copy) { day_copy_ = copy; }

void MainWindow::tell_clock_behind(const BackupResult& result) {
    if (!result.clock_behind || clock_told_) return;
    clock_told_ = true;
    asker_->warning(isVisible() ? this : nullptr, QStringLiteral("Часы компьютера"), clock_behind_text(*result.clock_behind));
}

void MainWindow::restart_after_restore() {
    no_autosave_ = true;
    // The day's first copy, still under way, would hold the data folder while the new program
    // waits for it: the relaunch waits for it here, its box over the window.
    if (day_copy_ && day_copy_->started() && !day_copy_->done()) {
        const std::unique_ptr<QProgressDialog> box =
            progress_box(this, PRODUCT_NAME, QStringLiteral("Дописывается копия базы за сегодня…"), false);
        box->show();
        day_copy_->wait_answering();
    }
    relauncher_->relaunch(RestoreJob::relaunch_args(demo_));
    close();
}

}  // namespace malvek::ui
