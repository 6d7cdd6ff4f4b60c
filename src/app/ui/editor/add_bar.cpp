/*
 * Builds the quick-add row and the list model behind its suggestions. The model holds one key per
 * row and answers the completion role with that key, while the display and edit roles go through a
 * function called per row. Both set_suggestions overloads end in the model's reset. A submitted
 * text leaves through one signal, whether it was entered in the box or sent by the button.
 */
#include "app/ui/editor/add_bar.h"

#include "app/base/text.h"
#include "app/ui/kit/placeholder_fit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace malvek::ui {

void Suggestions::reset(QStringList keys, ShownFn shown) {
    beginResetModel();
    keys_ = std::move(keys);
    shown_ = std::move(shown);
    endResetModel();
}

// The list is flat, so a valid parent, being one of its rows, has no children.
int Suggestions::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(keys_.size()); }

QVariant Suggestions::data(const QModelIndex& index, int role) const {
    // The bound is the number of keys, so the shown function must be able to answer for every
    // key's row.
    if (!index.isValid() || index.row() >= keys_.size()) return {};
    if (role == COMPLETE_ROLE) return keys_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return shown_ ? shown_(index.row()) : keys_[index.row()];
    return {};
}

AddBar::AddBar(const QString& placeholder, const QString& extra_button, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    edit = new SearchBox(placeholder);
    completer = edit->comp;
    model = new Suggestions(this);
    completer->setModel(model);
    // One line per suggestion: the list measures one row, not every row that matches.
    if (auto* list = qobject_cast<QListView*>(completer->popup())) list->setUniformItemSizes(true);

    add_btn = new QPushButton(QStringLiteral("+ ДОБАВИТЬ"));
    add_btn->setCursor(Qt::PointingHandCursor);

    row->addWidget(edit, 1);
    row->addWidget(add_btn);

    if (!extra_button.isEmpty()) {
        extra_btn = new QPushButton(extra_button);
        extra_btn->setObjectName(QStringLiteral("Ghost"));
        extra_btn->setCursor(Qt::PointingHandCursor);
        row->addWidget(extra_btn);
    }

    // Enter and a chosen suggestion are the box's own; the button submits like Enter and
    // points back to the empty field.
    connect(edit, &SearchBox::picked, this, &AddBar::submitted);
    connect(add_btn, &QPushButton::clicked, this, [this] {
        // A field holding nothing but spaces counts as empty here and gets the focus instead of
        // being submitted.
        if (trim(edit->text()).isEmpty()) edit->setFocus();
        else edit->_submit(edit->text());
    });
}

void AddBar::set_suggestions(const QList<std::pair<QString, QString>>& pairs) {
    QStringList keys;
    QStringList shown;
    for (const auto& [key, text] : pairs) {
        keys << key;
        shown << text;
    }
    // The texts are captured by value because the model calls this function after the local list
    // is gone.
    model->reset(keys, [shown](int row) { return shown[row]; });
}

void AddBar::set_suggestions(const QStringList& keys, const Suggestions::ShownFn& shown) { model->reset(keys, shown); }

void AddBar::set_shorter_hints(const QStringList& shorter) { fit_placeholder(edit, shorter); }

// The new widget has no parent, so the caller must place or delete it; its layout makes the table
// and the bar its children.
QWidget* card_table(QWidget* table, AddBar* bar) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(table);
    col->addWidget(bar);
    return w;
}

}  // namespace malvek::ui
