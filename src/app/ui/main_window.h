#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "app/models.h"
#include "app/settings.h"

class QButtonGroup;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace malvek {

class Storage;
class OrderList;
struct Appointment;

inline constexpr int PAGE_ORDERS = 0;
inline constexpr int PAGE_STOCK = 1;
inline constexpr int PAGE_BOOKING = 2;
inline constexpr int PAGE_CLIENTS = 3;
inline constexpr int PAGE_REPORTS = 4;

// The questions the window asks the user, replaceable by tests.
struct Asker {
    virtual ~Asker() = default;
    // The owner prompt: the typed text, or no value when cancelled.
    virtual std::optional<QString> owner_password(QWidget* parent);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
};

// The program's one main window: the frame (top bar, pages, owner mode, shut-down) and the
// work-order editor, one class whose editor half lives in main_window_editor*.cpp.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Storage& storage, bool demo = false, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- frame
    Storage& storage;
    Settings settings;
    bool demo = false;
    bool _no_autosave = false;
    bool owner_unlocked = false;

    QStackedWidget* stack = nullptr;
    OrderList* orders = nullptr;
    QWidget* warehouse = nullptr;
    QWidget* booking = nullptr;
    QWidget* clients = nullptr;
    QWidget* reports = nullptr;

    QLabel* logo = nullptr;
    QLabel* brand = nullptr;
    QLabel* brand_sub = nullptr;
    QButtonGroup* nav = nullptr;
    QPushButton* owner_btn = nullptr;
    QPushButton* settings_btn = nullptr;

    void switch_page(int index);
    QWidget* _build_topbar();
    void _apply_branding();
    void _shortcuts();
    void _apply_access();
    bool require_owner();
    void toggle_owner();
    void open_settings();
    void _leave_demo();
    void restart_after_restore();

    // Page requests.
    void open_from_warehouse(long long order_id);
    void open_any_order(long long order_id);
    void arrive_from_booking(Appointment appt);
    void new_order_for(const std::map<QString, QString>& values);

    // Seams for tests: questions, and starting a new instance of the program.
    std::unique_ptr<Asker> asker;
    std::function<void(const QStringList&)> relaunch_fn;

    // ---- editor
    Order order;
    bool dirty = false;
    bool _loading = false;

    QWidget* _build_editor();
    void _autosave();
    void new_order(std::optional<Order> tmpl = std::nullopt);
    void open_order(long long order_id);
    void copy_order(long long order_id);
    void delete_order(long long order_id);
    bool save();
    void print_();
    void _mark_dirty();
    void _refresh();
    void _refresh_stock_cache();
    void _reload_suggestions();
    void _collect();
    void _show_order();

    QLineEdit* f_client = nullptr;
    QLineEdit* f_phone = nullptr;
    QLineEdit* f_plate = nullptr;
    QLineEdit* f_car = nullptr;
    QLineEdit* f_mileage = nullptr;
    QPlainTextEdit* f_reason = nullptr;
    QSpinBox* f_number = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace malvek
