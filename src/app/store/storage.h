#pragma once

// The one store object over the workshop's database file. Its operations live in separate
// source files by subject: storage.cpp (opening, schema, folders), storage_settings.cpp,
// storage_orders.cpp, storage_archive.cpp (listing), storage_catalog.cpp, stock_*.cpp (the stock
// ledger), booking_rows.cpp, owner.cpp, crm*.cpp, report_rows.cpp (the reports' readings).

#include "app/store/booking_rows.h"
#include "app/store/crm.h"
#include "app/base/decimal.h"
#include "app/model/models.h"
#include "app/store/owner.h"
#include "app/model/settings.h"
#include "app/stock/stock.h"
#include "app/store/file_connection.h"
#include "app/store/storage_base.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace malvek {

inline const QString APP_NAME = QStringLiteral("Brenhold");

// The data folder or the database cannot be written: the program must not start on it.
class UnwritableData : public Error {
public:
    explicit UnwritableData(const QString& text, const QString& db_path = QString()) : Error(text), db_path_(db_path) {}
    // The database the refusal names.
    const QString& db_path() const noexcept { return db_path_; }

private:
    QString db_path_;
};
// The message of that refusal, naming the database file.
QString unwritable_database_text(const QString& db_path);

// The data folder, created when missing: "data" beside the built program when it can be
// written there, else APP_NAME under APPDATA (the home folder when APPDATA is unset or empty).
QString data_dir();
// The same folder, named only: nothing is made.
QString data_dir_path();
// Where exported files go when the setting output_dir is empty; not created here.
QString default_output_dir();
// Where exported files go: the setting output_dir, or the default folder when it is empty.
QString output_dir(const Settings& settings);
// The built program's folder when its "data" subfolder can be written; decided once per run.
// UnwritableData when that subfolder cannot be written but already holds data.db.
std::optional<QString> install_root();
// The folder install_root() asks instead of the built program's, when set before its first use: a
// test run keeps what it writes in a folder of its own.
void set_program_folder(const QString& folder);
// The same for a given program folder.
std::optional<QString> _install_root_in(const QString& exe_dir);
// Whether the folder can be created and a file written and deleted in it.
bool _writable(const QString& folder);
// The same choices for a given install root (the functions above pass install_root()).
QString _data_dir_in(const std::optional<QString>& root);
QString _data_dir_path_in(const std::optional<QString>& root);
QString _default_output_dir_in(const std::optional<QString>& root);

// The order counter's value as a whole number: an integer, a fraction cut toward zero, or the
// text of an integer; anything else is an Error.
long long _next_number_of(const Json& v);
// The number the order counter stands at (past the highest number given when the counter is
// unusable), up to MAX_ORDER_NUMBER + 1 when the numbers are used up.
long long _order_counter(sqlite3* db);
// Storage::reset_unusable_settings on a connection of the caller's (a restore's).
QStringList reset_unusable_settings(const FileConnection& file);
// The plate key by which orders are found (the clients' plate rule).
QString _norm_plate(const QString& s);

// A stored order beyond the orders' bounds (limits.h): only a file made or changed outside the
// program holds one, and reading it whole would hold the program for minutes.
class OrderBeyondBounds : public UserError {
public:
    OrderBeyondBounds(long long db_id, std::optional<long long> number, const QString& excess);
    long long db_id;
    std::optional<long long> number;  // when the stored document tells it
    QString excess;                   // what is beyond the bounds, a lower-case fragment
};
// The stored document of the order db_id read into the order, held to the orders' bounds;
// throws OrderBeyondBounds, or JsonError for a document that is no order.
Order _stored_order(const QString& data, long long db_id);
// The same bounds for an order about to be written: UserError beyond them.
void _check_order_bounds(const Order& order);

// as_decimal of a settings value: a text through its text, a number by value, anything else 0.
Decimal _json_decimal(const Json& v);

// One work of the catalogue as the workshop keeps it.
struct CatalogEntry {
    long long id = 0;
    QString category{};
    QString name{};
    Decimal hours{};
};

// One work handed to replace_catalog; any part may be missing. Hours are a decimal, or a
// text read like any typed number (a decimal comma allowed, unreadable text as 0); hours that
// are no norm_hours (below 0, above 1000, not finite) are stored as 0.
struct CatalogItem {
    std::optional<QString> category{};
    std::optional<QString> name{};
    std::variant<std::monostate, QString, Decimal> hours{};
};

// One row of the order list, as stored (a NULL text is a null QString).
struct OrderRow {
    long long id = 0;
    std::optional<long long> number{};
    QString date{};
    QString client{};
    QString phone{};
    QString car{};
    QString plate{};
    QString total{};
    QString status{};
    QString closed{};
};

// Where a listing row stands in the order list, and whether its card has a car line.
struct OrderSlot {
    long long id = 0;
    bool has_car = false;
};

// The mark in the header of the program's database file (SQLite's application_id), written when
// the store first opens it.
inline constexpr int FILE_MARK = 0x4D4C564B;
// Why the open file is not the program's, in Russian, for refusing it untouched; empty for the
// program's own: a file with the mark, a new or empty one, or one that holds nothing but the
// program's tables with their columns (an earlier version's, made before the mark).
QString foreign_database(sqlite3* db);

// What the window shows before the store is open, read from the file alone: nothing is written or
// upgraded. None for a file that is missing or is not read so (the store's opening tells why).
struct DatabasePeek {
    Settings settings;
    bool owner_password_set = false;
    // Set up by the first-run wizard, or kept by an earlier version that had no wizard.
    bool set_up = true;
    // The file takes a write now: it is not read-only, and no other program holds a write on it.
    bool takes_writes = true;
};
std::optional<DatabasePeek> peek_database(const QString& path);
// Whether another program holds the file locked against this one's writes (or against every
// reader), still so after `wait_ms`.
bool write_held(const QString& path, int wait_ms = 0);

class Storage final : public BookingMixin, public CrmMixin, public OwnerMixin {
public:
    // Opens (creating when missing) the file, empty path: data.db in data_dir().
    // Every failure -- a foreign or corrupt file, a locked one after the wait -- is thrown;
    // a file or folder that cannot be written is UnwritableData. The upgrade of an older file
    // can take a while: progress hears of it, and is not called for a file that is up to date.
    explicit Storage(const QString& path = QString(), const Progress& progress = {});
    ~Storage() override = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // ---- settings ----
    // Every key of DEFAULT_SETTINGS, its stored value where a row holds one the program can use
    // (is_usable_setting), else its default: no stored value stops a start.
    Settings settings() const;
    // Writes the defaults over the rows settings() passes over (is_usable_setting, settings_at_odds),
    // in one transaction with a note of them that stays until settings_reset_shown. Gives the titles
    // (setting_title) of every setting that note names, set back now or by an earlier run whose
    // notice was not shown. The counter of order numbers goes on past the highest number given,
    // so that no number repeats.
    QStringList reset_unusable_settings();
    // The user has seen which settings were set back: the note of them goes.
    void settings_reset_shown();
    // Writes only keys of DEFAULT_SETTINGS, as JSON text, in one transaction.
    void save_settings(const Settings& values);
    // The settings dialog's save: the settings, then the whole catalogue, then the mechanics
    // (replace_catalog, replace_masters), all in one transaction.
    void save_setup(const Settings& values, const std::vector<CatalogItem>& catalog, std::vector<Master>& masters);
    // True when the first-run wizard is needed; upgrades a database of an earlier version.
    bool needs_setup();
    Decimal hour_rate() const;

    // ---- work orders ----
    // The number a new order gets (the counter next_number, or past the highest number given
    // when the counter is unusable), passing over the numbers orders hold; writes nothing. A
    // number beyond MAX_ORDER_NUMBER is refused with UserError: the program would have to give
    // one again.
    long long peek_next_number() const;
    // The smallest number from `from` on that no order holds.
    long long free_number_from(long long from) const;
    // Why no order but the one of `except` may take this number: the refusal naming the orders that
    // hold it, or an empty text when it is free.
    QString number_taken(long long number, std::optional<long long> except = std::nullopt) const;
    // Writes the order in one transaction; a new one gets its id and advances the counter.
    // On failure the order in memory keeps the id it had. A number another order holds is refused
    // (UserError, number_taken), unless the order held it already (a file of an earlier version may
    // hold one number twice); the plate is kept in its one form (plate_text).
    long long save_order(Order& order);
    // Closes and writes the stock off in one transaction, or returns the shortages and changes
    // nothing. On failure inside the transaction the order is open again with its previous id.
    // The write-off is stamped now, or at `stamp` ("2024-03-05 18:00") when given: a demo's
    // history is written off on the days of its orders.
    std::vector<Shortage> close_order(Order& order, const QString& closed_date, const QString& stamp = QString());
    // Back to work, the write-off returned to stock; on failure the order in memory is as it was.
    void reopen_order(Order& order);
    Order load_order(long long db_id) const;  // an id with no row is an Error
    bool order_exists(long long db_id) const;
    // The order started for an arrived appointment and the appointment, now "arrived" with the
    // order's id, in one transaction: after a failure neither is stored and both records in
    // memory are as they were, so pressing again cannot make a second order for the same visit.
    void save_arrival(Order& order, Appointment& appt);
    void delete_order(long long db_id);
    // The newest order whose plate key equals that of plate, or none.
    std::optional<Order> find_by_plate(const QString& plate) const;
    // Listing rows, oldest first for "open", newest first otherwise; the query is matched
    // against number, date, client, phone, car and plate, without reading the stored JSON;
    // the query is trimmed, lower-cased with "ё" as "е", and so is each of those columns
    // (lower_contains); a phone typed with 8 or +7 in front is also found without it.
    std::vector<OrderRow> list_orders(const std::optional<QString>& status = std::nullopt,
                                      const QString& query = QString()) const;
    // The same selection and order as list_orders, without the rows' texts: the order list
    // keeps these for years of orders and reads the rows of the cards in sight by order_rows.
    std::vector<OrderSlot> list_order_slots(const std::optional<QString>& status = std::nullopt,
                                            const QString& query = QString()) const;
    // The listing rows of these ids, in that order; an id with no row is left out.
    std::vector<OrderRow> order_rows(const std::vector<long long>& ids) const;
    long long count_orders(const QString& status) const;

    // ---- the reports' readings: report_rows.h ----
    // One read transaction over several readings, unless one is already open: every look-up
    // would otherwise take and drop the file's lock. Kept short, so that writes never wait.
    class Reading {
    public:
        explicit Reading(const Storage& store);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        const Storage& store_;
        bool began_;
    };

    // ======== stock ledger (stock_*.cpp) ========
    // The records and their arithmetic are in stock/stock.h.
    // Item cards.
    long long save_item(Item& item);  // a new card's id is set on the record
    std::optional<Item> get_item(long long item_id) const;
    std::vector<Item> items(bool include_archived = false) const;  // by lower-cased name, stable
    std::optional<Item> find_duplicate_item(const QString& name, const QString& article,
                                            std::optional<long long> exclude_id) const;
    bool item_in_use(long long item_id) const;
    void delete_item(long long item_id);  // UserError for a card in use
    // The movement journal.
    void add_movement(long long item_id, const QString& type_, const Decimal& qty, const Decimal& price = Decimal(),
                      const QString& doc = QString(), const QString& comment = QString());
    StockMap stock() const;
    // The balances of these items alone (an item without movements is left out): from the kept
    // balances once the whole journal has been summed, else from the items' own rows.
    StockMap stock_of(const std::vector<long long>& item_ids) const;
    std::vector<Movement> movements(long long item_id) const;  // newest first
    MovementDocument movement_document(long long movement_id) const;
    Decimal stock_value() const;
    // Reserves of open orders and the warehouse table.
    StockMap reserves(std::optional<long long> exclude_order_id = std::nullopt) const;
    std::vector<ReserveDetail> reserve_details(long long item_id) const;
    std::vector<ReserveReportRow> reserve_report() const;
    std::vector<WarehouseRow> stock_table(bool include_archived = false) const;
    // The rows of stock_table for these cards only, in the order given; a card that is gone is left out.
    std::vector<WarehouseRow> stock_rows(const std::vector<long long>& item_ids) const;
    // Every card, archived ones too, as the store lists them.
    std::vector<ItemName> item_names() const;
    // Shortages of a closed order.
    std::vector<Shortage> shortages(const Order& order) const;
    // Receipts and imported documents.
    // Stamped now, or at `stamp` when given, as a closing's write-off.
    void receipt(const std::vector<ReceiptLine>& lines, const QString& doc, const QString& comment,
                 const Decimal& markup_percent, const QString& stamp = QString());
    std::optional<Item> match_item(const QString& article, const std::vector<QString>& alts, const QString& name,
                                   const QString& brand = QString()) const;
    // match_item for every line of a document, against one reading of the cards; in their order,
    // each found card marked when its name alone found it.
    std::vector<std::optional<ItemMatch>> match_items(const std::vector<MatchQuery>& lines) const;
    bool doc_imported(const QString& doc_ref) const;
    PostingResult post_import(const std::vector<PostingRow>& rows, const QString& doc, const QString& comment,
                              const Decimal& markup);

    // The owner rows (settings_row, write_settings_rows) and owner security come from OwnerMixin.

    // Column names of a table, in order.
    std::vector<QString> table_columns(const QString& table) const;

    // ---- works catalogue ----
    // Ordered by group, then name, by the bytes of their text; stored hours that are no
    // setting_number read as 0.
    std::vector<CatalogEntry> catalog() const;
    // Replaces the whole catalogue in one transaction; items without a name are dropped.
    void replace_catalog(const std::vector<CatalogItem>& items);

private:
    // The write-off of a closed order: gathered before the closing transaction, written inside
    // it, taken back inside a reopening or a deletion.
    WriteOffPlan prepare_write_off(const Order& order) const;
    void write_off(const WriteOffPlan& plan, long long order_id);
    void remove_write_off(long long order_id);
    // The journal's indexes; run by the schema steps, which may pass their reading of the orders.
    void init_stock(StoredOrders* stored = nullptr);
    // Makes the part-line index and its triggers when the file lacks them (a file of an earlier
    // version, or one restored into the open connection); checked once per schema change.
    void ensure_part_lines(StoredOrders* stored = nullptr) const;
    void replace_old_update_trigger() const;
    void fill_part_lines(StoredOrders& stored) const;
    stock_detail::StockCaches& stock_caches() const;
    // The caches with the cards for matching read, and their indexes made.
    stock_detail::StockCaches& match_cards() const;
    // The caches with the open orders' stock lines brought up to date.
    stock_detail::StockCaches& open_order_lines() const;

    // The write itself, inside the caller's transaction; links the client and car.
    void write_order(Order& order);
    // UnwritableData when nothing could be saved into the open file.
    void check_writable();
    void init(const Progress& progress);
    // The unique index of order numbers, where the file holds no number twice.
    void unique_numbers();
    // Seeds a new catalogue and adds the shipped catalogue's new works by its version; no commit.
    void update_catalog();

    mutable long long part_lines_schema_ = -1;
    mutable std::shared_ptr<stock_detail::StockCaches> stock_caches_;
    // The write of an existing order's row, prepared once: every save runs it.
    std::optional<Statement> update_order_;
};

}  // namespace malvek
