#pragma once

#include "app/base/decimal.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CatalogPickerTest;

namespace malvek::ui {

// What the works catalogue picker shows of one catalogue work.
struct CatalogPick {
    QString category{};  // empty: the work has no group
    QString name{};
    Decimal hours{};
};

// Modal picker of standard works: the catalogue as a tree of groups, searchable, several
// works at once. The result refers back to the caller's own rows by position.
class CatalogPicker : public QDialog {
    Q_OBJECT
public:
    CatalogPicker(std::vector<CatalogPick> catalog, const Decimal& rate, QWidget* parent = nullptr);

    // The picker's view of any rows that have category, name and hours (the store's catalogue).
    template <class Rows>
    static std::vector<CatalogPick> picks_of(const Rows& rows) {
        std::vector<CatalogPick> out;
        out.reserve(rows.size());
        for (const auto& r : rows) out.push_back(CatalogPick{r.category, r.name, r.hours});
        return out;
    }

    // Positions in the catalogue given to the constructor of the chosen works, in the order they
    // were selected; empty until the dialog is accepted.
    std::vector<int> chosen;

private:
    friend class ::CatalogPickerTest;
    QLineEdit* search = nullptr;
    QTreeWidget* tree = nullptr;
    QPushButton* add_btn = nullptr;
    bool filtering_ = false;
    // The selected works in the order they were selected, those a search hides included: a work
    // chosen before the search changed stays chosen.
    std::vector<int> picked_;
    void _filter(const QString& text);
    void _selection_changed();
    void _accept(const QList<QTreeWidgetItem*>& items = {});

    std::vector<CatalogPick> catalog_;
};

}  // namespace malvek::ui
