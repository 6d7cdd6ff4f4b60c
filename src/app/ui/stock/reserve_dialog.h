#pragma once

// What the open work orders hold of the stock, by order or by item, and whether the stock covers it.

#include <QDialog>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/model/models.h"
#include "app/stock/stock.h"
#include "app/model/settings.h"

class QButtonGroup;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace malvek {
class Storage;
}

namespace malvek::ui {

class ReserveDialog : public QDialog {
    Q_OBJECT
public:
    ReserveDialog(const Storage& storage, const Settings& settings, QWidget* parent = nullptr);

    // The order chosen to be opened; no value unless the dialog was accepted.
    std::optional<long long> open_order_id;

private:
    friend class ReserveDialogTest;

    QString _num(long long n) const;
    std::pair<QString, QString> _status(long long item_id, const Decimal& qty) const;
    static QTreeWidgetItem* _row(QTreeWidget* tree, QTreeWidgetItem* parent, const QStringList& texts,
                                 std::optional<long long> order_id = std::nullopt, bool bold = false,
                                 const QString& color = {});
    void _fill();
    void _open(QTreeWidgetItem* it);
    void _open_selected();

    Decimal stock_of(long long item_id) const;
    std::optional<Item> item_of(long long item_id) const;
    QString unit_of(long long item_id) const;

    long long width_n_ = 1;
    std::vector<ReserveReportRow> report_;
    StockMap stock_;
    std::unordered_map<long long, Item> items_;
    QtyByItem total_res_;  // in order of first occurrence
    QButtonGroup* view_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* open_btn_ = nullptr;
};

}  // namespace malvek::ui
