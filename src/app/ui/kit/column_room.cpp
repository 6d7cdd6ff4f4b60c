#include "app/ui/kit/column_room.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace malvek::ui {

namespace {

class ColumnRoom : public QObject {
public:
    ColumnRoom(QTableView* table, int stretch, const QList<int>& donors, Room room)
        : QObject(table), table(table), stretch(stretch), room(room) {
        for (int d : donors) this->donors.push_back({d, table->columnWidth(d)});
        table->viewport()->installEventFilter(this);
        if (room == Room::Contents) {
            QAbstractItemModel* m = table->model();
            connect(m, &QAbstractItemModel::modelReset, this, &ColumnRoom::later);
            connect(m, &QAbstractItemModel::rowsInserted, this, &ColumnRoom::later);
            connect(m, &QAbstractItemModel::dataChanged, this, &ColumnRoom::later);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) fit();
        return false;
    }

private:
    struct Donor {
        int column;
        int design;
    };
    QTableView* table;
    int stretch;
    Room room;
    std::vector<Donor> donors;
    bool pending = false;

    // A table is filled cell by cell: measure once it is whole.
    void later() {
        if (pending) return;
        pending = true;
        QTimer::singleShot(0, this, [this] {
            pending = false;
            fit();
        });
    }

    int needs(int column) const {
        const int title = table->horizontalHeader()->sectionSizeHint(column);
        if (room == Room::Title) return title;
        return std::max(title, static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column));
    }

    void fit() {
        const QHeaderView* h = table->horizontalHeader();
        int others = 0;
        for (int i = 0; i < h->count(); ++i) {
            const bool donor = std::any_of(donors.begin(), donors.end(), [i](const Donor& d) { return d.column == i; });
            if (i != stretch && !donor && !h->isSectionHidden(i)) others += h->sectionSize(i);
        }
        int spare = table->viewport()->width() - others - needs(stretch);
        for (const Donor& d : donors) spare -= d.design;
        for (const Donor& d : donors) {
            const int least = std::min(d.design, needs(d.column));
            const int give = spare < 0 ? std::min(-spare, d.design - least) : 0;
            spare += give;
            table->setColumnWidth(d.column, d.design - give);
        }
    }
};

}  // namespace

void keep_column_room(QTableView* table, int stretch, const QList<int>& donors, Room room) {
    new ColumnRoom(table, stretch, donors, room);
}

}  // namespace malvek::ui
