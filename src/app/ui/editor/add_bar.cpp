#include "app/ui/editor/add_bar.h"

#include "app/base/text.h"
#include "app/ui/kit/placeholder_fit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace malvek::ui {

AddBar::AddBar(const QString& placeholder, const QString& extra_button, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    edit = new SearchBox(placeholder);
    fit_placeholder(edit);
    model = edit->model;
    completer = edit->comp;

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
        if (trim(edit->text()).isEmpty()) edit->setFocus();
        else edit->_submit(edit->text());
    });
}

void AddBar::set_suggestions(const QList<std::pair<QString, QString>>& pairs) { edit->set_pairs(pairs); }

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
