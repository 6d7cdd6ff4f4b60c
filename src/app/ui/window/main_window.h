#pragma once

#include <QFrame>
#include <QMainWindow>
#include <QMetaType>
#include <QVariant>
#include <QString>

#include <functional>
#include <memory>
#include <vector>
#include <map>
#include <optional>

#include "app/model/models.h"
#include "app/store/storage.h"
#include "app/ui/stock/item_search.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/kit/date_field.h"
#include "app/store/settings.h"

class QButtonGroup;
class QCloseEvent;
class QLabel;
class QVBoxLayout;
class QUrl;
class QToolButton;
class QDoubleSpinBox;
class QDialog;
class QComboBox;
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
    // The box after an export: which of its buttons closed it.
    enum { EXPORT_OK = 0, EXPORT_OPEN_FILE = 1, EXPORT_OPEN_FOLDER = 2 };
    virtual int export_done(QWidget* parent, const QString& path);
};

// A titled section of the order form; callers add its content to lay.
class Card : public QFrame {
public:
    explicit Card(const QString& title, const QString& hint = {});
    QVBoxLayout* lay = nullptr;
};

// Today as day.month.year with two-digit day and month ("05.03.2026").
QString _today();

// One option of the related offer: a catalogue work with its quantity, or a part with its
// stock item (none when the stock has no such part), name, quantity and unit.
struct RelatedChoice {
    QString tag;
    CatalogEntry row{};
    Decimal qty{};
    std::optional<Item> item{};
    QString name{};
    QString unit{};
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

    // ---- editor (main_window_editor*.cpp)
    Order order;
    bool dirty = false;
    bool _loading = false;
    std::map<QString, CatalogEntry> _catalog;  // by lower-cased work name
    ui::ItemsByKey _items_by_key;              // parts suggestion key (lower-cased) -> item
    StockMap _stock;
    StockMap _reserved_other;

    QLabel* doc_title = nullptr;
    QLabel* chip = nullptr;
    QLabel* state = nullptr;
    QToolButton* more_btn = nullptr;
    QWidget* form_page = nullptr;
    QSpinBox* f_number = nullptr;
    ui::DateField* f_date = nullptr;
    QLineEdit* f_plate = nullptr;
    QLineEdit* f_client = nullptr;
    QLineEdit* f_phone = nullptr;
    QLineEdit* f_car = nullptr;
    QLineEdit* f_mileage = nullptr;
    QPlainTextEdit* f_reason = nullptr;
    ui::LinesTable* works = nullptr;
    ui::AddBar* works_bar = nullptr;
    ui::RelatedBar* related = nullptr;
    ui::LinesTable* parts = nullptr;
    ui::AddBar* parts_bar = nullptr;
    QLineEdit* f_warranty = nullptr;
    QLineEdit* f_next = nullptr;
    QLineEdit* f_master = nullptr;
    QPlainTextEdit* f_recs = nullptr;
    QLabel* s_hours = nullptr;
    QLabel* s_works = nullptr;
    QLabel* s_parts = nullptr;
    QLabel* s_disc_label = nullptr;
    QDoubleSpinBox* f_discount = nullptr;
    QComboBox* f_disc_kind = nullptr;
    QLabel* s_total = nullptr;
    QPushButton* b_excel = nullptr;
    QPushButton* b_pdf = nullptr;
    QPushButton* b_print = nullptr;
    QPushButton* b_save = nullptr;
    QPushButton* b_close = nullptr;
    QPushButton* b_reopen = nullptr;

    // Seams for tests: opening a file or folder with the desktop's program, running a modal
    // dialog (the works picker, the print preview).
    static void _open_url(const QUrl& url);
    static int _exec_modal(QDialog& dialog);
    std::function<void(const QUrl&)> open_url_fn = &MainWindow::_open_url;
    std::function<int(QDialog&)> exec_dialog = &MainWindow::_exec_modal;

    QWidget* _build_editor();
    QWidget* _build_form();
    QWidget* _build_footer();

    void _show_order(const Order& o);
    Order& _collect();
    void _refresh();
    void _mark_dirty();
    void _lookup_plate();

    void _autosave();
    void new_order(std::optional<Order> tmpl = std::nullopt);
    void open_order(long long order_id);
    void copy_order(long long order_id);
    void delete_order(long long order_id);
    bool save();
    void close_order();
    bool _show_shortages(const std::vector<Shortage>& list);
    void reopen_order();

    QString _default_master() const;
    void _add_work(const QString& text);
    void _add_catalog_work(const CatalogEntry& row, const Decimal& qty);
    void _offer_related(const QString& work_name);
    void _add_related(const QVariantList& chosen);
    void _pick_works();

    ui::Avail _avail(const PartLine& line) const;
    void add_stock_item(const Item& it, const Decimal& qty);
    void _add_part(const QString& text);

    void _refresh_stock_cache();
    Decimal _free_for_order(const Item& it, const std::optional<Decimal>& free_in_db = std::nullopt) const;
    void _reload_suggestions();

    using Writer = std::function<void(const Order&, const Settings&, const QString&)>;
    void export_xlsx();
    void export_pdf();
    void print_();
    void _export(const QString& ext, const Writer& writer);
    QString _out_path(const QString& ext) const;
    void _after_export(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace malvek

Q_DECLARE_METATYPE(malvek::RelatedChoice)
