#include "app/ui/editor/add_bar.h"

#include "app/base/text.h"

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

    edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);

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

    model = new QStandardItemModel(this);
    completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionRole(COMPLETE_ROLE);
    completer->setMaxVisibleItems(12);
    edit->setCompleter(completer);

    // A choice from the list is submitted once the completer and the field are done with it,
    // and only if the field still holds exactly that choice (Enter may already have sent it).
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& t) {
        QTimer::singleShot(0, this, [this, t] {
            if (trim(edit->text()) == trim(t)) _submit(t);
        });
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] { _submit(edit->text()); });
    connect(add_btn, &QPushButton::clicked, this, [this] { _submit(edit->text()); });
}

void AddBar::set_suggestions(const QList<std::pair<QString, QString>>& pairs) {
    model->clear();
    for (const auto& [insert, shown] : pairs) {
        auto* item = new QStandardItem(shown);
        item->setData(insert, COMPLETE_ROLE);
        model->appendRow(item);
    }
}

void AddBar::_submit(const QString& text) {
    const QString t = trim(text);
    if (!t.isEmpty()) {
        if (completer->popup()->isVisible()) return;
        Q_EMIT submitted(t);
        edit->clear();
    } else {
        edit->setFocus();
    }
}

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
