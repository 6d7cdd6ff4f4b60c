/*
 * Serves the client table's cells on demand from a vector it points to but does not own. set_rows
 * swaps the pointer within a model reset, and a null pointer counts as zero rows, which also stops
 * data from dereferencing it. ClientsPage uses this to pass null, replace its vector and pass it
 * again.
 */
#include "app/ui/clients/clients_model.h"

#include "app/base/money.h"

namespace malvek::ui {

const QStringList ClientsModel::COLS{QStringLiteral("Клиент"), QStringLiteral("Телефон"), QStringLiteral("Машины"),
                                     QStringLiteral("Визитов"), QStringLiteral("Потратил, ₽")};

ClientsModel::ClientsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ClientsModel::set_rows(const std::vector<ClientRow>* rows) {
    beginResetModel();
    // Swapped between begin and end of the reset, so views drop their indexes into the old rows.
    rows_ = rows;
    endResetModel();
}

int ClientsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a flat table has none.
    return parent.isValid() || !rows_ ? 0 : int(rows_->size());
}

int ClientsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(COLS.size()); }

QVariant ClientsModel::data(const QModelIndex& index, int role) const {
    // Called from the view's paint: a stored value it cannot show is shown as such, never thrown.
    try {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ClientRow& r = (*rows_)[size_t(index.row())];
        const int c = index.column();
        if (role == Qt::DisplayRole) {
            switch (c) {
            case 0: return r.name.isEmpty() ? QStringLiteral("без имени") : r.name;
            case 1: return r.phone;
            case 2: return r.plates.value_or(QString()).toUpper();
            // Zero visits show as a blank cell.
            case 3: return r.visits == 0 ? QString() : QString::number(r.visits);
            default: return shown_money(r.spent);
            }
        }
        if (role == Qt::TextAlignmentRole && c >= 3) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::UserRole && c == 0) return r.id;
        return {};
    } catch (const Error&) {
        // Only the display text gets the marker; other roles return nothing.
        return role == Qt::DisplayRole ? QVariant(UNSHOWN) : QVariant();
    }
}

QVariant ClientsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < COLS.size())
        return COLS[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace malvek::ui
