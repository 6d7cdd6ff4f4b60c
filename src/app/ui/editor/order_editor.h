#pragma once

#include <QFrame>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/model/models.h"
#include "app/model/settings.h"
#include "app/store/storage.h"
#include "app/ui/editor/add_bar.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/editor/related_bar.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/stock/item_search.h"
#include "app/ui/kit/page.h"

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QUrl;
class QVBoxLayout;

class EditorFixture;
class EditorBench;
class SettingsWindowFixture;
class MainWindowFixture;

namespace malvek {
struct Appointment;
}

namespace malvek::ui {

class CellRefusal;
struct DesktopOpener;
struct DialogRunner;

class OrderList;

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

// The work-order editor: the open order, whether it has unsaved changes, its form (a header
// with the title, status chip and menu, the scrolling form, the footer with the totals and the
// commands) and the commands over an order's life. It works with the order list beside it.
class OrderEditor : public QWidget {
    Q_OBJECT
    friend class ::EditorFixture;
    friend class ::EditorBench;
    friend class ::MainWindowFixture;
    friend class ::SettingsWindowFixture;

public:
    OrderEditor(Storage& storage, SettingsSource settings, OrderList& list, bool demo = false,
                QWidget* parent = nullptr);

    // The order shown; changes of the form reach it when it is saved.
    const Order& current_order() const { return order; }

    // Writes the open order when it has unsaved changes, is not closed and is not a new order
    // with nothing entered. A figure its cell refused, in this command or in the click that runs
    // it, is a UserError with the refusal's text: nothing is written.
    void autosave();
    // The same; such a refusal, or a refusal of the store (a number another order holds), is shown,
    // and false given: the caller stays on the order, whose form keeps everything typed.
    bool autosave_or_say();
    // Stores the lines' cells still open for typing; the refusal of a figure that gave, or that the
    // click running the caller gave, and that nothing has shown in a box yet; empty when none.
    QString commit_cells();
    // While held, showing an order does not read the works and parts suggestions: the window
    // shows its first order before it reads every stock card for them, then loads them (or the
    // next order shown or the first work or part added does).
    void hold_suggestions(bool hold);
    void load_suggestions();
    // A new, unsaved order from the settings' defaults; a template gives its client and car.
    void new_order(std::optional<Order> tmpl = std::nullopt);
    void open_order(long long order_id);
    // The first order of the list with this status, or a new one when it has none.
    void open_first(const QString& status);
    // The save command: false when a never-saved order has nothing entered, or the store refused it
    // (which is shown).
    bool save();
    void print_order();
    // Stock figures, part availability and suggestions read again, for the orders page coming forward.
    void refresh_from_store();
    // After the settings dialog's save: the mechanics, the offer of the new hour rate (old_rate
    // the one before the dialog), a new order's number, the suggestions and the totals.
    void settings_saved(const Decimal& old_rate);

    // Requests of the other pages, once the orders page is in front: a new order from an
    // appointment, saved and written into the appointment; a new order for a client's car.
    void start_from_appointment(Appointment appt);
    void start_for(const OrderFields& values);

    // Asked before an order is deleted; allows everything until set.
    void set_owner_check(std::function<bool()> check) { owner_check = std::move(check); }
    void set_asker(Asker* answering) { asker = answering; }
    // Opening a written file or its folder with the desktop's program.
    void set_opener(DesktopOpener* opening);
    // Running its modal dialogs (the works picker, the stock picker, the print preview).
    void set_dialog_runner(DialogRunner* runner);

Q_SIGNALS:
    // A short notice for the window's status bar, shown for ms milliseconds; one the user must
    // read (a refusal, a line left without a price, what closing did) outlives a later one.
    void notice(const QString& text, int ms, bool must_read = false);
    // The window title for the order shown.
    void title_changed(const QString& title);

private:
    Storage& storage;
    SettingsSource settings_source;
    OrderList& orders;
    bool demo = false;
    Asker* asker = nullptr;
    DesktopOpener* opener = nullptr;
    DialogRunner* dialogs = nullptr;
    std::function<bool()> owner_check = [] { return true; };
    const Settings& settings() const { return settings_source(); }

    Order order;
    bool dirty = false;
    bool loading = false;
    CellRefusal* cell_refusal = nullptr;  // why a lines cell's text was refused, until it is told
    std::map<QString, CatalogEntry> catalog;  // by lower-cased work name
    ItemsByKey items_by_key;                  // parts suggestion key (lower-cased) -> item
    std::vector<CatalogEntry> catalog_rows;   // the works suggestions, in their order
    std::vector<Item> suggested_items;        // the parts suggestions, in their order
    bool suggestions_loaded = false;
    bool suggestions_held = false;
    // Balances of the items asked for since the last refresh; the whole journal is summed only
    // when a list of every card needs it (the suggestions, the picker).
    mutable StockMap stock;
    mutable bool stock_whole = false;
    StockMap reserved_other;

    QLabel* doc_title = nullptr;
    QLabel* chip = nullptr;
    QLabel* state = nullptr;
    QToolButton* more_btn = nullptr;
    QScrollArea* form_scroll = nullptr;
    QWidget* form_page = nullptr;
    QSpinBox* f_number = nullptr;
    DateField* f_date = nullptr;
    QLineEdit* f_plate = nullptr;
    QLineEdit* f_client = nullptr;
    QLineEdit* f_phone = nullptr;
    QLineEdit* f_car = nullptr;
    QLineEdit* f_mileage = nullptr;
    QPlainTextEdit* f_reason = nullptr;
    LinesTable* works = nullptr;
    AddBar* works_bar = nullptr;
    RelatedBar* related = nullptr;
    LinesTable* parts = nullptr;
    AddBar* parts_bar = nullptr;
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
    QFrame* footer_bar = nullptr;
    QGridLayout* footer = nullptr;
    QHBoxLayout* footer_sums = nullptr;
    QGridLayout* footer_buttons = nullptr;
    // Where the buttons stand: beside the sums in one row or in two, or in one row under them.
    enum class Buttons { OneRow, TwoRows, Under };
    Buttons buttons = Buttons::TwoRows;
    // A short editor gets a tighter footer with a smaller amount, so that more of the form shows.
    bool footer_compact = false;
    static constexpr int COMPACT_BELOW = 800;  // the editor's height

    // order_editor.cpp
    QWidget* _build_form();
    QWidget* _build_footer();
    // The footer's shape for the editor's size: compact when it is short; the buttons beside the
    // sums in two rows where they fit (a compact footer tries one row first), else under them.
    void _fit_footer();
    // The footer's width that holds the sums and the buttons placed so beside them.
    int _footer_width(Buttons placed) const;
    void _place_buttons(Buttons placed);
    void _set_footer_compact(bool compact);

    // order_editor_binding.cpp
    void _show_order(const Order& o);
    // A cell of the works or parts still open for typing is stored before the form is read:
    // every command reading the form calls commit_cells first, and stops on a refusal it gives;
    // _collect does it too.
    Order& _collect();
    void _refresh();
    void _mark_dirty();
    void _lookup_plate();

    // order_editor_commands.cpp
    // The save command with the write given: the form collected, an empty order refused.
    bool _save_with(const std::function<void()>& write);
    // " Телефон клиента обновлён (был …)." when the write just made gave the client's card the
    // order's new phone, else empty.
    QString _phone_note() const;
    // The first order of a view ("open" or "closed") as its list shows it without a search.
    void copy_order(long long order_id);
    void delete_order(long long order_id);
    void close_order();
    bool _show_shortages(const std::vector<Shortage>& list);
    void reopen_order();

    // order_editor_lines.cpp
    QString _default_master() const;
    void _add_work(const QString& text);
    void _add_catalog_work(const CatalogEntry& row, const Decimal& qty);
    void _offer_related(const QString& work_name);
    void _add_related(const QVariantList& chosen);
    void _pick_works();
    Avail _avail(const PartLine& line) const;
    void add_stock_item(const Item& it, const Decimal& qty);
    void _add_part(const QString& text);
    void _pick_stock();
    void _refresh_stock_cache();
    Decimal _balance(const std::optional<long long>& item_id) const;
    Decimal _free_for_order(const Item& it, const std::optional<Decimal>& free_in_db = std::nullopt) const;
    // The catalogue and the stock cards read again for both bars' suggestions.
    void _reload_suggestions();
    // The first time only: the suggestions follow the open order by themselves.
    void _load_suggestions_once();

    // order_editor_export.cpp
    using Writer = std::function<void(const Order&, const Settings&, const QString&)>;
    void export_xlsx();
    void export_pdf();
    void _export(const QString& ext, const Writer& writer);
    QString _out_folder() const;  // the setting output_dir, else the default folder
    QString _out_path(const QString& ext) const;
    void _after_export(const QString& path);
    // What a full disk's box adds about the order: that it was saved, only when it was.
    QString _kept_note() const;
};

}  // namespace malvek::ui

Q_DECLARE_METATYPE(malvek::ui::RelatedChoice)
