#pragma once

// The clients page: the list of the workshop's clients with a delayed search on the left, the
// card of the chosen client (contacts, note, cars, repair history) on the right. Clients come
// from saved work orders only, so the page shows, edits and merges them but never adds one.

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/store/crm.h"
#include "app/ui/kit/sliced_reading.h"
#include "app/ui/kit/page.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QGridLayout;
class QTimer;
class QVBoxLayout;

namespace malvek {

class Storage;

namespace ui {

struct Asker;
class ClientsModel;

// Titles of the work-order statuses in the history.
inline const QMap<QString, QString> STATUS{{QStringLiteral("open"), QStringLiteral("в работе")},
                                           {QStringLiteral("closed"), QStringLiteral("закрыт")}};

// A mileage of digits (spaces allowed) regrouped by three with plain spaces; anything else as typed.
QString _km(const std::optional<QString>& text);

// A read-only cell: empty text for no value, false and 0; data, when given, under Qt::UserRole.
QTableWidgetItem* _cell(const QVariant& text, bool right = false, const QVariant& data = QVariant());

// Asks the window to open a client's order or to start one (the Page signals
// open_order_requested and new_order_requested); never opens one itself.
class ClientsPage : public Page {
    Q_OBJECT
public:
    explicit ClientsPage(Storage& storage);
    ~ClientsPage() override;

    Storage& storage;
    std::optional<long long> client_id;
    // Who answers the merge picker and its question: the page's own boxes until the window
    // (or a test) puts its own in place; kept by the caller.
    void set_asker(Asker* asker) override;

    QLineEdit* search = nullptr;
    QTableView* list = nullptr;
    QLabel* count = nullptr;

    QLabel* card_title = nullptr;
    QLineEdit* f_name = nullptr;
    QLineEdit* f_phone = nullptr;
    QPlainTextEdit* f_note = nullptr;
    QPushButton* merge_btn = nullptr;
    QPushButton* save_btn = nullptr;
    QTableWidget* cars = nullptr;
    QTableWidget* history = nullptr;
    QLabel* summary = nullptr;
    QPushButton* open_btn = nullptr;
    QPushButton* new_btn = nullptr;

    // Reads the clients for the search text again; the shown client stays chosen while listed.
    // The first reading of the whole list reads the rows a screen shows first and the rest once
    // they are painted.
    void reload() override;
    // Shown again: read again only when clients, cars or orders changed since the last reading.
    void refresh() override;

    void _picked();
    void _show_card();
    void _save();
    void _merge();
    void _open_row(int row, int column = 0);
    void _open_selected();
    void _new_order();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct ClientsPageTest;

    Asker* asker_ = nullptr;
    std::vector<ClientRow> _rows;
    ClientsModel* model_ = nullptr;
    long long read_stamp_ = -1;  // the store's stamp of what the last reload read
    bool partial_ = false;       // only the first rows are read, the rest is on its way
    QTimer* _search_timer = nullptr;

    static constexpr int CARS_SHOWN = 3;
    static constexpr int CARS_LEAST = 2;  // in view whatever the card's height, of the cars there are
    static constexpr int HISTORY_SHOWN = 5;

    // Shows the rows read: the shown client stays chosen while listed; its card is shown anew
    // unless `keep_card` and it stays the one shown.
    void _show_rows(std::vector<ClientRow> rows, bool keep_card);
    void _read_rest();
    // The rest of a first reading on its way.
    std::unique_ptr<SlicedReading<ClientListReader>> rest_;
    int rest_chunk_ = 1000;
    std::chrono::milliseconds rest_slice_{20};
    int _current_row() const;
    QWidget* _build_list();
    QWidget* _build_card();
    void _fit_cars();
    // The card's gaps, as drawn or tight: a short card (a laptop's screen) tightens them before
    // its history shows fewer than five rows.
    void _tighten_card(bool tight);
    int _tightening_saves() const;
    QVBoxLayout* card_box_ = nullptr;
    QGridLayout* card_grid_ = nullptr;
    bool card_tight_ = false;
};

}  // namespace ui
}  // namespace malvek
