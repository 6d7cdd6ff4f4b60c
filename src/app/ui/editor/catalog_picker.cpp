/*
 * Fills a tree of works once, grouped by category, and turns the user's selection into catalogue
 * positions. Each work row carries its position in the catalogue under Qt::UserRole, and group
 * rows carry none, which is how the two are told apart on acceptance. Searching hides and expands
 * rows but never rebuilds them, so positions and selection survive it. Selection changes update a
 * running pick list; the button hands over that list, a double click just the row under it, and
 * the dialog closes as accepted if that yields at least one work.
 */
#include "app/ui/editor/catalog_picker.h"

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/crm_keys.h"
#include "app/model/settings.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace malvek::ui {

// The rows are moved into the member, so the body must read catalog_, as the parameter no longer
// holds them.
CatalogPicker::CatalogPicker(std::vector<CatalogPick> catalog, const Decimal& rate, QWidget* parent)
    : QDialog(parent), catalog_(std::move(catalog)) {
    setWindowTitle(QStringLiteral("Справочник работ"));
    fit_to_screen(this, {760, 620});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 18, 18, 18);
    lay->setSpacing(10);
    lay->addWidget(_title(QStringLiteral("Справочник работ")));
    lay->addWidget(hint_label(QStringLiteral("Щелчок по группе — раскрыть. Двойной щелчок по работе — добавить. "
                                        "Несколько работ — выделяйте с Ctrl. Ставка: ") +
                         fmt_money(setting_number(rate)) + QStringLiteral(" ₽ за нормочас.")));

    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Поиск: например, «амортизатор» или «фара»"));
    search->setClearButtonEnabled(true);
    lay->addWidget(search);

    tree = new QTreeWidget;
    tree->setColumnCount(3);
    tree->setHeaderLabels({QStringLiteral("Работа"), QStringLiteral("Н/ч"), QStringLiteral("Цена, ₽")});
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setRootIsDecorated(true);
    tree->setAlternatingRowColors(true);
    QHeaderView* h = tree->header();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    h->setSectionResizeMode(1, QHeaderView::Fixed);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    tree->setColumnWidth(1, 70);
    tree->setColumnWidth(2, 100);

    // Groups in the order their categories first occur; told apart by the exact text.
    std::map<QString, QTreeWidgetItem*> groups;
    // The exact category is kept beside its row, whose own text is already in upper case, for the
    // title written once the works are counted.
    std::vector<std::pair<QTreeWidgetItem*, QString>> order;
    for (int i = 0; i < static_cast<int>(catalog_.size()); ++i) {
        const CatalogPick& row = catalog_[static_cast<size_t>(i)];
        const QString cat = row.category.isEmpty() ? QStringLiteral("Без группы") : row.category;
        // A reference into the map: a category met for the first time gives a null pointer here,
        // and the assignment below stores the new group in the map itself.
        QTreeWidgetItem*& group = groups[cat];
        if (!group) {
            group = new QTreeWidgetItem({cat.toUpper()});
            // Groups cannot be selected, so a Ctrl or Shift selection marks works alone.
            group->setFlags(group->flags() & ~Qt::ItemIsSelectable);
            QFont f = group->font(0);
            f.setBold(true);
            group->setFont(0, f);
            tree->addTopLevelItem(group);
            order.emplace_back(group, cat);
        }
        // Stored hours no work takes read as 0, as in the settings.
        const Decimal hours = norm_hours(row.hours);
        // The price is worked out from the rate for display only: 1.5 hours at a rate of 2000 give
        // 3000.
        auto* work = new QTreeWidgetItem({row.name, fmt_num(hours), fmt_money(hours * setting_number(rate))});
        work->setTextAlignment(1, Qt::AlignCenter);
        work->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The loop index is the caller's row position too, since the vector was taken over in its
        // order; sorting catalog_ would break what chosen refers to.
        work->setData(0, Qt::UserRole, i);
        group->addChild(work);
    }
    // The title counts all works of the group, so a search that hides some of them leaves the
    // number as it was.
    for (const auto& [group, cat] : order)
        group->setText(0, cat.toUpper() + QStringLiteral("   ·   ") + QString::number(group->childCount()));
    tree->collapseAll();
    connect(tree, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item, int) {
        // A work has no children, so a click on it toggles nothing.
        if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
    });
    // An opened group shows its works: its last one is brought into view first, then the
    // group row itself, so a group taller than the view opens from its top.
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* group) {
        if (filtering_) return;
        // Counts back from the end, because a search may have hidden the group's last works.
        for (int c = group->childCount() - 1; c >= 0; --c)
            if (!group->child(c)->isHidden()) {
                tree->scrollToItem(group->child(c));
                break;
            }
        tree->scrollToItem(group);
    });
    lay->addWidget(tree, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("ОТМЕНА"));
    cancel->setObjectName(QStringLiteral("Ghost"));
    add_btn = new QPushButton(QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ"));
    add_btn->setObjectName(QStringLiteral("Primary"));
    buttons->addWidget(cancel);
    buttons->addWidget(add_btn);
    lay->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_btn, &QPushButton::clicked, this, [this] { _accept(); });
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &CatalogPicker::_selection_changed);
    // Passes the clicked row alone: works selected elsewhere are not added with it.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { _accept({item}); });
    connect(search, &QLineEdit::textChanged, this, &CatalogPicker::_filter);
    search->setFocus();
}

void CatalogPicker::_filter(const QString& text) {
    // The query and the names go through the same search_text, so they are compared in one form.
    const QString q = search_text(trim(text));
    // The search opens many groups at once: none of them should pull the view.
    filtering_ = true;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        int count = 0;
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* work = group->child(c);
            // Only the work's name is searched; a query matching just the group's title hides the
            // whole group.
            const bool match = q.isEmpty() || search_text(work->text(0)).contains(q);
            work->setHidden(!match);
            if (match) ++count;
        }
        group->setHidden(count == 0);
        // Clearing the search collapses every group, including those opened by hand before it.
        group->setExpanded(!q.isEmpty());
    }
    // Expansion signals arrive during setExpanded itself, so the flag can drop here and groups
    // opened by hand scroll into view again.
    filtering_ = false;
}

void CatalogPicker::_selection_changed() {
    // The tree's own selection, hidden rows included (a search hides rows without deselecting
    // them); the order is kept from before, newly selected works come last.
    std::vector<int> now;
    // Collects the positions in tree order, which says nothing of the order of selection; that
    // comes from picked_ below.
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c)
            if (group->child(c)->isSelected()) now.push_back(group->child(c)->data(0, Qt::UserRole).toInt());
    }
    std::vector<int> kept;
    // Earlier picks that are still selected keep their places: with picked_ 5, 2 and now 2, 3, 5
    // this gives 5, 2, and the next loop appends 3.
    for (int i : picked_)
        if (std::find(now.begin(), now.end(), i) != now.end()) kept.push_back(i);
    // Works selected in one go, as by a Shift range, are appended in tree order.
    for (int i : now)
        if (std::find(kept.begin(), kept.end(), i) == kept.end()) kept.push_back(i);
    picked_ = std::move(kept);
    add_btn->setText(picked_.empty() ? QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ")
                                     : QStringLiteral("ДОБАВИТЬ ВЫБРАННЫЕ (%1)").arg(picked_.size()));
}

// No items means the button was pressed and the running pick list is taken; otherwise the given
// rows alone count.
void CatalogPicker::_accept(const QList<QTreeWidgetItem*>& items) {
    chosen.clear();
    if (items.isEmpty()) chosen = picked_;
    for (QTreeWidgetItem* row : items) {
        const QVariant v = row->data(0, Qt::UserRole);
        // A double-clicked group has no position, so it adds nothing and the dialog stays open.
        if (v.isValid()) chosen.push_back(v.toInt());
    }
    // With nothing chosen the dialog stays open instead of returning an accepted but empty result.
    if (!chosen.empty()) accept();
}

}  // namespace malvek::ui
