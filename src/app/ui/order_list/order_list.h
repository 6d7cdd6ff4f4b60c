#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QFrame>
#include <QString>

#include <optional>
#include <vector>

#include "app/model/settings.h"
#include "app/store/storage.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

class OrderListFixture;
class MainWindowBench;
class MainWindowFixture;

namespace malvek {
class Storage;
}

namespace malvek::ui {

// The age of an open order from its day.month.year date: "сегодня", "вчера", "N дн. в работе".
QString _days_text(const QString& d, const QDate& today = QDate::currentDate());

// The plate part of a plate field: up to the first "/", trimmed.
QString _plate_part(const QString& plate);

// One card of the list.
class OrderCard : public QFrame {
    Q_OBJECT
    friend class ::OrderListFixture;

public:
    OrderCard(const OrderRow& row, const Settings& settings, QWidget* parent = nullptr);
    void set_selected(bool on);
    // The listing row it shows.
    const OrderRow& row() const { return row_; }

private:
    OrderRow row_;
    bool selected_ = false;
    QLabel* num = nullptr;
    QLabel* when = nullptr;
    QLabel* head = nullptr;
    QLabel* car = nullptr;  // only when the order has a car text
    QLabel* who = nullptr;
    QLabel* total = nullptr;
};

// The places of the listed orders: ids and card shapes only, so that a reload over years of
// orders holds no texts; the view creates card widgets, each reading its row from the store,
// only for the rows in sight.
class OrderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void set_places(std::vector<OrderSlot> places, int height_plain, int height_with_car);
    // Whether these are the places listed now, in this order and of these shapes.
    bool same_places(const std::vector<OrderSlot>& places) const;
    long long id_at(int i) const { return places_[std::size_t(i)].id; }
    int find(std::optional<long long> id) const;

private:
    std::vector<OrderSlot> places_;
    int height_plain_ = 0;
    int height_car_ = 0;
};

// The orders page's list: the orders in work or the archive as cards, with a search field.
class OrderList : public QFrame {
    Q_OBJECT
    friend class ::OrderListFixture;
    friend class ::MainWindowBench;
    friend class ::MainWindowFixture;

public:
    OrderList(Storage& storage, Settings settings, QWidget* parent = nullptr);

    // The settings the cards' numbers are shown with; replaced when the settings change, and every
    // card is made anew at the next reload.
    void set_settings(Settings settings);
    const Settings& settings() const { return settings_; }
    // The card marked as the order open in the editor.
    std::optional<long long> current_id;

    // "open" or "closed": the view shown.
    QString status() const;
    // Reads the list again. When it lists the same orders as before, only the cards in sight
    // whose rows changed are made anew (after a save, the one saved).
    void reload();
    // The same after the open order was written: an order already stored keeps its state, so
    // the views' counts are read again only when the order is new.
    void reload_after_write(bool added);
    void mark_current(std::optional<long long> order_id);
    // Selects a view without reloading.
    void show_status(const QString& status);

Q_SIGNALS:
    void opened(long long order_id);
    void new_requested();
    void copy_requested(long long order_id);
    void delete_requested(long long order_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _reload(bool counts);
    Storage& storage;
    Settings settings_;
    // The day the cards were made for ("N дн. в работе" counts from it), and whether they show
    // the settings they were made with.
    QDate cards_day_;
    bool cards_stale_ = false;
    QPushButton* btn_open = nullptr;
    QPushButton* btn_closed = nullptr;
    QButtonGroup* group = nullptr;
    QLineEdit* search = nullptr;
    QListView* list = nullptr;
    OrderListModel* model = nullptr;
    QLabel* empty = nullptr;

    // The card shown for a row, when that row is in sight.
    OrderCard* card_at(int row) const;
    void _sync_cards();
    // Cards of the rows in sight whose listing rows differ from what they show are made anew.
    void _refresh_cards();
    // The heights of the two card shapes, measured once.
    void _measure_cards();
    int screenful() const;
    void _clicked(const QModelIndex& index);
    void _menu(const QPoint& pos);
    int height_plain_ = 0;
    int height_car_ = 0;
    std::vector<int> live_rows_;
};

}  // namespace malvek::ui
