#include "app/ui/stock/search_box.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTimer>

#include "app/base/text.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

SearchBox::SearchBox(const QString& placeholder) {
    setPlaceholderText(placeholder);
    setClearButtonEnabled(true);
    model = new QStandardItemModel(this);
    comp = new QCompleter(model, this);
    comp->setCaseSensitivity(Qt::CaseInsensitive);
    comp->setFilterMode(Qt::MatchContains);
    comp->setCompletionRole(KEY_ROLE);
    comp->setMaxVisibleItems(12);
    setCompleter(comp);

    connect(this, &QLineEdit::returnPressed, this, [this] { _submit(text()); });
    // A choice from the list is submitted once the completer and the field are done with it,
    // and only if the field still holds exactly that choice (Enter may already have sent it).
    connect(comp, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& key) {
        QTimer::singleShot(0, this, [this, key] {
            if (trim(text()) == trim(key)) _submit(key);
        });
    });
}

void SearchBox::set_pairs(const SuggestionPairs& pairs) {
    model->clear();
    for (const auto& [key, shown] : pairs) {
        auto* row = new QStandardItem(shown);
        row->setData(key, KEY_ROLE);
        row->setEditable(false);
        model->appendRow(row);
    }
}

void SearchBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QAbstractItemView* list = comp->popup();
    if (enter && list->isVisible()) {
        // The typed fragment is a free text only when the list points at nothing.
        QModelIndex at = list->currentIndex();
        if (!at.isValid() && comp->completionCount() == 1) at = comp->completionModel()->index(0, 0);
        if (at.isValid()) {
            const QString key = at.data(comp->completionRole()).toString();
            list->hide();
            setText(key);
            _submit(key);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SearchBox::_submit(const QString& t) {
    const QString settled = trim(t);
    if (settled.isEmpty() || comp->popup()->isVisible()) return;
    Q_EMIT picked(settled);
    clear();
}

}  // namespace malvek::ui
