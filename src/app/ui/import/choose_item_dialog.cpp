/*
 * Lets the user settle one document line by picking a stock item, asking for a new card or
 * skipping the line. The items are read once in the constructor, and _fill() redraws the list from
 * that copy on every change of the search text. Each list entry carries only an item id, which
 * _choose() turns back into the full record. Every accepting button ends in _done(), while
 * cancelling leaves both results without a value.
 */
#include "app/ui/import/choose_item_dialog.h"

#include "app/store/storage.h"
#include "app/ui/import/import_texts.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/screen_fit.h"
#include "app/ui/stock/item_search.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace malvek::ui {

ChooseItemDialog::ChooseItemDialog(Storage& storage, const QString& query, QWidget* parent)
    : QDialog(parent), items(storage.items()) {
    setWindowTitle(QStringLiteral("Позиция на складе"));
    fit_to_screen(this, {720, 560});

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 18, 20, 18);
    root->setSpacing(10);
    root->addWidget(_title(QStringLiteral("Куда загрузить строку")));
    root->addWidget(plain(hint_label(QStringLiteral("Из документа: ") + query)));
    search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Поиск по складу: название, артикул, производитель"));
    search->setClearButtonEnabled(true);
    root->addWidget(search);
    list = new QListWidget;
    list->setUniformItemSizes(true);  // one line each: laid out without measuring thousands
    root->addWidget(list, 1);
    root->addWidget(hint_label(QStringLiteral("Если выбрать позицию, программа запомнит: этот артикул поставщика — это "
                                         "она. В следующий раз сопоставит сама.")));

    auto* buttons = new QHBoxLayout;
    QPushButton* skip = push_button(QStringLiteral("НЕ ЗАГРУЖАТЬ"), [this] { _done(QStringLiteral("skip")); },
                             QStringLiteral("Ghost"));
    QPushButton* fresh = push_button(QStringLiteral("+ НОВАЯ КАРТОЧКА"), [this] { _done(QStringLiteral("new")); });
    QPushButton* cancel = push_button(QStringLiteral("ОТМЕНА"), [this] { reject(); }, QStringLiteral("Ghost"));
    QPushButton* pick = push_button(QStringLiteral("ВЫБРАТЬ"), [this] { _choose(); }, QStringLiteral("Primary"));
    // Enter in the search field picks the current entry, and nothing else does.
    for (QPushButton* b : {skip, fresh, cancel}) b->setAutoDefault(false);
    // A push button in a QDialog is auto-default from the start and would take Enter over while
    // focused; with that switched off for the other three, the default stays here.
    pick->setDefault(true);
    buttons->addWidget(skip);
    buttons->addWidget(fresh);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(pick);
    root->addLayout(buttons);

    connect(search, &QLineEdit::textChanged, this, &ChooseItemDialog::_fill);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { _choose(); });
    _fill(QString());
    search->setFocus();
}

void ChooseItemDialog::_fill(const QString& q) {
    // One batch for the list, its entries' ids set after: thousands of single inserts would be
    // felt on every keystroke.
    QStringList texts;
    // Runs parallel to texts: both grow in the same pass, so row i of the list belongs to ids[i].
    std::vector<long long> ids;
    for (const Item& it : items) {
        if (!matches(it, q)) continue;
        const QString ab = it.article_brand();
        texts << (ab.isEmpty() ? it.name : it.name + QStringLiteral("   ·   ") + ab);
        ids.push_back(it.id ? *it.id : -1);
    }
    // Clearing and refilling moves the current row several times; the blocker keeps the list from
    // signalling it, and the paused updates keep it from repainting halfway.
    const QSignalBlocker blocker(list);
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(texts);
    for (int i = 0; i < list->count(); ++i) list->item(i)->setData(Qt::UserRole, ids[static_cast<size_t>(i)]);
    // Keeps a current row after each filtering, so Enter takes the top match without a visit to
    // the list.
    if (list->count() > 0) list->setCurrentRow(0);
    list->setUpdatesEnabled(true);
}

void ChooseItemDialog::_choose() {
    const QListWidgetItem* current = list->currentItem();
    // When the search leaves no entries there is no current one, and the dialog stays open.
    if (!current) return;
    // Looks the id up in items, not in the filtered rows, whose numbers change with the search.
    const long long id = current->data(Qt::UserRole).toLongLong();
    for (const Item& it : items) {
        if (it.id && *it.id == id) {
            item_ = it;
            break;
        }
    }
    _done(QStringLiteral("item"));
}

void ChooseItemDialog::_done(const QString& kind) {
    // Set before accept(), which ends the dialog's run, so the caller finds the kind in place.
    result_kind_ = kind;
    accept();
}

}  // namespace malvek::ui
