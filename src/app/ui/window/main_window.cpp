#include "app/ui/window/main_window.h"

#include <algorithm>
#include <chrono>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/backup/daily_copy.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/ui/booking/booking_page.h"
#include "app/ui/settings/settings_dialog.h"
#include "app/ui/window/error_hook.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/clients/clients_page.h"
#include "app/ui/stock/warehouse_page.h"
#include "app/ui/editor/order_editor.h"
#include "app/ui/window/notices.h"
#include "app/ui/window/order_list.h"
#include "app/ui/window/orders_page.h"
#include "app/ui/reports/reports_page.h"
#include "app/model/version.h"

namespace malvek::ui {

namespace {
constexpr int STEP_PAUSE_MS = 10;
constexpr int SUGGESTIONS_AFTER_PAINT_MS = 40;
}  // namespace

MainWindow::MainWindow(Storage& storage_, bool demo_, QWidget* parent)
    : MainWindow(DatabasePeek{storage_.settings(), storage_.owner_password_set()}, demo_, parent) {
    attach(storage_);
}

MainWindow::MainWindow(const DatabasePeek& look, bool demo_, QWidget* parent)
    : QMainWindow(parent), settings(look.settings), demo(demo_) {
    owner_unlocked = !look.owner_password_set;
    asker = std::make_unique<Asker>();
    opener_ = std::make_unique<DesktopOpener>();
    dialogs_ = std::make_unique<DialogRunner>();
    relauncher_ = std::make_unique<Relauncher>();

    setWindowTitle(PRODUCT_NAME + QStringLiteral(" ") + APP_VERSION);
    // The logo's picture is read once the first frame is on the screen: the frame does not show it.
    after_next_paint(this, [this] { setWindowIcon(QIcon(logo_path(settings))); });
    // Each holder is in its place before it is filled: a widget put in its place has the style
    // sheet applied again to everything it holds.
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Page"));
    setCentralWidget(central);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(_build_topbar());

    stack = new QStackedWidget;
    v->addWidget(stack, 1);
    // Each place of the stack waits for its page: the orders page comes with the store, the others
    // when they are first shown.
    for (int i = 0; i < PAGE_COUNT; ++i) stack->addWidget(new QWidget);
    // Made now, so the first message does not push the layout up by its height.
    notices = new Notices(statusBar());
    _apply_access(look.owner_password_set);
    _fit_to_screen();
    // The first frame does not wait for the picture: it comes with the next.
    if (logo_pending.isFinished())
        _take_logo();
    else
        after_next_paint(this, [this] { _take_logo(); });
}

void MainWindow::attach(Storage& storage_) {
    _attach_store(storage_);
    _show_first_order();
}

void MainWindow::attach_in_steps(Storage& storage_, std::function<void()> then) {
    _attach_store(storage_);
    // The first order is opened a moment later, not on the event loop's very next turn, which
    // takes posted work before the display's news: the window answers between making the orders
    // page and filling it.
    QTimer::singleShot(STEP_PAUSE_MS, this, [this, then = std::move(then)] {
        if (_closed_early) return;
        _show_first_order();
        if (then) then();
    });
}

void MainWindow::_attach_store(Storage& storage_) {
    store_ = &storage_;
    _take_logo();
    // The file may have changed between the first look and the opening (an upgrade, the demo
    // made anew): the bar shows what the store holds, measured again only then.
    bool bar_changed = false;
    if (Settings now = storage().settings(); now != settings) {
        settings = std::move(now);
        _apply_branding();
        _take_logo();
        bar_changed = true;
    }
    const bool has_password = storage().owner_password_set();
    if (owner_unlocked == has_password) {
        owner_unlocked = !has_password;
        bar_changed = true;
    }

    // Put in its place behind the empty one until it shows its first order.
    orders_page = new OrdersPage(storage(), settings_source(), demo);
    pages[PAGE_ORDERS] = orders_page;
    QWidget* stand_in = stack->widget(PAGE_ORDERS);
    stack->insertWidget(PAGE_ORDERS, orders_page);
    stack->setCurrentWidget(stand_in);
    _connect_requests(orders_page);

    connect(&editor(), &OrderEditor::notice, this,
            [this](const QString& text, int ms, bool must_read) { notice(text, ms, must_read); });
    connect(&editor(), &OrderEditor::title_changed, this, [this](const QString& title) { setWindowTitle(title); });
    editor().owner_check = [this] { return require_owner(); };
    _hand_outside();
    if (bar_changed) _apply_access(has_password);
    _shortcuts();
}

void MainWindow::_show_first_order() {
    // The first order is on screen at the page's first paint; the suggestions are read a moment
    // after it.
    editor().hold_suggestions(true);
    editor().open_first(QStringLiteral("open"));
    editor().hold_suggestions(false);
    QWidget* stand_in = stack->widget(PAGE_ORDERS + 1);
    stack->setCurrentIndex(PAGE_ORDERS);
    stack->removeWidget(stand_in);
    delete stand_in;
    _fit_to_screen();
    orders_page->mark_read();
    centralWidget()->installEventFilter(this);
    _ready = true;
}

void MainWindow::_fit_to_screen() {
    // A laptop's screen less its taskbar is lower than the drawn minimum: the window takes
    // what it leaves, down to what its pages need, so the editor's commands and the status bar
    // stay in view; on a screen just as wide as the drawn minimum the frame stays on it too.
    const QSize room = screen_room(this);
    const int area = screen() ? screen()->availableGeometry().width() : 0;
    setMinimumSize(area >= 1200 ? std::min(1200, room.width()) : 1200,
                   std::max(std::min(760, room.height()), minimumSizeHint().height()));
    if (!isVisible()) fit_to_screen(this, {1480, 940});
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

MainWindow::~MainWindow() = default;

Page* MainWindow::_make_page(int index) {
    switch (index) {
    case PAGE_STOCK:
    {
        auto* stock = new WarehousePage(storage(), settings_source());
        stock->owner_check = [this] { return require_owner(); };
        return stock;
    }
    case PAGE_BOOKING:
        return new BookingPage(storage(), settings_source());
    case PAGE_CLIENTS:
        return new ClientsPage(storage());
    case PAGE_REPORTS:
        return new ReportsPage(storage(), settings_source());
    default:
        throw Error(QStringLiteral("Нет страницы с номером %1").arg(index));
    }
}

Page* MainWindow::_page(int index) {
    Page*& page = pages.at(std::size_t(index));
    if (page) return page;
    page = _make_page(index);
    QWidget* stand_in = stack->widget(index);
    stack->insertWidget(index, page);
    stack->removeWidget(stand_in);
    delete stand_in;
    _hand_outside(page);
    _connect_requests(page);
    return page;
}

OrderEditor& MainWindow::editor() const { return orders_page->editor(); }

OrderList& MainWindow::orders() const { return orders_page->list(); }

SettingsSource MainWindow::settings_source() const {
    return [this]() -> const Settings& { return settings; };
}

void MainWindow::set_asker(std::unique_ptr<Asker> a) {
    asker = std::move(a);
    _hand_outside();
}

void MainWindow::set_opener(std::unique_ptr<DesktopOpener> opener) {
    opener_ = std::move(opener);
    _hand_outside();
}

void MainWindow::set_dialog_runner(std::unique_ptr<DialogRunner> runner) {
    dialogs_ = std::move(runner);
    _hand_outside();
}

void MainWindow::set_relauncher(std::unique_ptr<Relauncher> relauncher) { relauncher_ = std::move(relauncher); }

void MainWindow::_hand_outside() {
    if (orders_page) {
        editor().set_asker(asker.get());
        editor().set_opener(opener_.get());
        editor().set_dialog_runner(dialogs_.get());
    }
    for (Page* page : pages)
        if (page) _hand_outside(page);
}

void MainWindow::_hand_outside(Page* page) {
    page->set_asker(asker.get());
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
    Page* page = _page(index);
    // Leaving the orders page writes the open order before the next page reads the store; an order
    // the store refuses (told) keeps the orders page in front.
    if (page != orders_page && !editor().autosave_or_say()) {
        if (auto* b = nav->button(stack->currentIndex())) b->setChecked(true);
        return;
    }
    if (page->reloads_order_list()) orders_page->refresh_list();
    page->refresh();
    if (auto* b = nav->button(index)) b->setChecked(true);
    stack->setCurrentIndex(index);
}

void MainWindow::_shortcuts() {
    auto* s = new QShortcut(QKeySequence::Save, this);
    connect(s, &QShortcut::activated, this, [this] { editor().save(); });
    auto* p = new QShortcut(QKeySequence::Print, this);
    connect(p, &QShortcut::activated, this, [this] { editor().print_(); });
    auto* n = new QShortcut(QKeySequence::New, this);
    connect(n, &QShortcut::activated, this, [this] { editor().new_order(); });
}

// ---- owner mode

void MainWindow::_apply_access() { _apply_access(storage().owner_password_set()); }

void MainWindow::_apply_access(bool has_password) {
    if (!has_password) owner_unlocked = true;
    owner_btn->setVisible(has_password);
    owner_btn->setText(owner_unlocked ? QStringLiteral("РЕЖИМ ВЛАДЕЛЬЦА · ЗАКРЫТЬ")
                                      : QStringLiteral("ВОЙТИ КАК ВЛАДЕЛЕЦ"));
    owner_btn->setToolTip(QStringLiteral("Отчёты, настройки и удаление — только для владельца"));
    nav->button(PAGE_REPORTS)->setVisible(owner_unlocked);
    if (!owner_unlocked && stack && stack->currentIndex() == PAGE_REPORTS) switch_page(PAGE_ORDERS);
    _fit_topbar();
}

void MainWindow::notice(const QString& text, int ms, bool must_read) { notices->show(text, ms, must_read); }

bool MainWindow::require_owner() {
    if (owner_unlocked) return true;
    const std::optional<QString> answer = asker->owner_password(this);
    if (!answer) return false;
    if (!storage().check_owner(*answer)) {
        asker->warning(this, QStringLiteral("Пароль"), QStringLiteral("Пароль неверный."));
        return false;
    }
    owner_unlocked = true;
    _apply_access();
    notice(QStringLiteral("Режим владельца открыт до выхода из программы."), 6000);
    return true;
}

void MainWindow::toggle_owner() {
    if (owner_unlocked) {
        owner_unlocked = false;
        _apply_access();
        notice(QStringLiteral("Режим владельца закрыт."), 4000);
        return;
    }
    require_owner();
}

// ---- settings, relaunch and shut-down

void MainWindow::open_settings() {
    if (!require_owner()) return;
    const Decimal old_rate = D(settings.at(QStringLiteral("hour_rate")));
    bool accepted = false;
    {
        SettingsDialog dialog(storage(), this, asker.get(), demo);
        dialog.before_restore = [this] { autosave(); };
        dialog.after_restore = [this] { restart_after_restore(); };
        dialog.set_opener(opener_.get());
        accepted = dialogs_->run(dialog) == QDialog::Accepted;
    }
    if (accepted) {
        settings = storage().settings();
        orders().set_settings(settings);
        _apply_branding();
        _take_logo();
    }
    // The owner password may have been set or removed, whatever the dialog's result; the top bar
    // is measured anew for the new texts too.
    _apply_access();
    if (!accepted) return;
    setWindowIcon(QIcon(logo_path(settings)));
    editor().settings_saved(old_rate);
    orders().reload();
    // The orders page is up to date; any other page shown reads the new settings now.
    if (const int shown = stack->currentIndex(); shown != PAGE_ORDERS) pages.at(std::size_t(shown))->reload();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!_ready) {
        _closed_early = true;  // nothing is open yet to be written
        event->accept();
        return;
    }
    if (_no_autosave) {
        event->accept();
        return;
    }
    try {
        autosave();
    } catch (...) {
        // One question with its reason: a locked or full disk must not keep the user in the
        // program. Leaving makes no copy of the day from a state whose last write failed.
        const QString log = log_error(std::current_exception(), QStringLiteral("while closing the main window"));
        const bool leave = asker->question(
            this, QStringLiteral("Закрыть без сохранения?"),
            QStringLiteral("Открытый наряд не удалось сохранить: %1.\n\nЗакрыть программу без сохранения? "
                           "Изменения этого наряда пропадут.\n\nПодробности записаны в файл:\n%2")
                .arg(user_reason(std::current_exception()), QDir::toNativeSeparators(log)));
        if (leave) event->accept();
        else event->ignore();
        return;
    }
    // The copy is made by finish_closing, after the window has gone from the screen.
    _copy_on_exit = !demo;
    event->accept();
}

void MainWindow::finish_closing() {
    if (!_copy_on_exit || !_ready) return;
    _copy_on_exit = false;
    QGuiApplication::sync();  // the hidden window leaves the screen before the copy holds the program
    DailyCopy copy(DailyCopy::When::IfChanged, storage().path, setting_text(settings, QStringLiteral("backup_dir2")),
                   storage().backup_crypto());
    copy.start();
    copy.wait();
    const BackupResult& result = copy.outcome().result;
    if (!result.damaged.isEmpty())
        asker->warning(nullptr, DAMAGED_TITLE, damaged_copy_text(storage().path, result, copy.outcome().last_good, log_copy_damage(result)));
    else if (!result.ok()) {
        log_copy_failures(result, QStringLiteral("copying the database at closing"));
        asker->warning(nullptr, QStringLiteral("Резервная копия"),
                       result.main_failed
                           ? QStringLiteral("Копия базы при выходе не сделана:\n") + backup_failures_text(result) +
                                 QStringLiteral("\n\nДанные в базе целы. Копию можно сделать в настройках, "
                                                "на вкладке «Резервные копии».")
                           : QStringLiteral("Копия на второй диск не сделана: ") + backup_failures_text(result) +
                                 QStringLiteral("\n\nКопия рядом с базой сделана, данные в базе целы. Копию на второй "
                                                "диск можно сделать в настройках, на вкладке «Резервные копии»."));
    }
}

void MainWindow::_leave_demo() {
    if (!editor().autosave_or_say()) return;
    relauncher_->relaunch({});
    close();
}

void MainWindow::keep_day_copy(DailyCopy* copy) { day_copy_ = copy; }

void MainWindow::restart_after_restore() {
    _no_autosave = true;
    // The day's first copy, still under way, would hold the data folder while the new program
    // waits for it: the relaunch waits for it here, its box over the window.
    if (day_copy_ && day_copy_->started() && !day_copy_->done()) {
        const std::unique_ptr<QProgressDialog> box =
            progress_box(this, PRODUCT_NAME, QStringLiteral("Дописывается копия базы за сегодня…"), false);
        box->show();
        QEventLoop loop;
        connect(day_copy_.data(), &DailyCopy::finished, &loop, &QEventLoop::quit);
        connect(day_copy_.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        if (!day_copy_->done()) loop.exec();
        day_copy_->wait();
    }
    relauncher_->relaunch(demo ? QStringList{QStringLiteral("--demo")} : QStringList{});
    close();
}

}  // namespace malvek::ui
