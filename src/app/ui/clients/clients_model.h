#pragma once

// The clients list as a model over the rows the page read, so that years of clients never make
// a cell object each.

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "app/store/crm.h"

namespace malvek::ui {

class ClientsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QStringList COLS;

    explicit ClientsModel(QObject* parent = nullptr);

    // rows must outlive the next call.
    void set_rows(const std::vector<ClientRow>* rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The client's id under Qt::UserRole of the first column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<ClientRow>* rows_ = nullptr;
};

}  // namespace malvek::ui
