/*
 * Lets the user add lines to a table, either by a typed or suggested text or by ticking offered
 * options, and reports the choice through signals without touching the table itself. In the add
 * bar the Enter key, the button and a pick from the suggestions all meet in _submit, which trims,
 * emits and then clears the field. The offer strip keeps its options and their boxes as two
 * parallel lists: offer() fills both and _accept() reads them by the same index.
 */
#include "app/ui/lines_table.h"

#include "app/text.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace malvek::ui {

// ---------------------------------------------------------------- AddBar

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
    // The typed text is matched against this role, and the same role fills the field, while the
    // popup shows the display text. Words found in the shown text alone therefore bring up no
    // suggestion.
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

// While the popup is open nothing is sent, so Enter on a suggestion does not also send the
// half-typed text. Receivers connected directly run before the field is cleared. The clearing also
// stops a second send: after "Oil" has gone out, the queued check of a pick compares an empty
// field with "Oil" and does nothing. Blank text just puts the cursor in the field.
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
    // Created without a parent, so the caller must place or own it; the layout makes both
    // arguments its children.
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(table);
    col->addWidget(bar);
    return w;
}

// ---------------------------------------------------------------- RelatedBar

RelatedBar::RelatedBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Related"));
    // The selector names this frame alone, so the labels, boxes and buttons inside do not get the
    // dashed border too.
    setStyleSheet(QStringLiteral("#Related { border: 1px dashed #e8892b; border-radius: 4px; }"));

    title = new QLabel;
    title->setObjectName(QStringLiteral("FieldLabel"));
    title->setWordWrap(true);
    box = new QVBoxLayout;
    box->setSpacing(2);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 8, 12, 10);
    lay->setSpacing(6);
    lay->addWidget(title);
    lay->addLayout(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* no = new QPushButton(QStringLiteral("НЕ НАДО"));
    no->setObjectName(QStringLiteral("Ghost"));
    auto* add = new QPushButton(QStringLiteral("ДОБАВИТЬ ОТМЕЧЕННОЕ"));
    add->setObjectName(QStringLiteral("Primary"));
    buttons->addWidget(no);
    buttons->addWidget(add);
    lay->addLayout(buttons);

    connect(no, &QPushButton::clicked, this, &QWidget::hide);
    connect(add, &QPushButton::clicked, this, &RelatedBar::_accept);
    hide();
}

void RelatedBar::offer(const QString& work_name, const QList<std::pair<QString, QVariant>>& opts) {
    // takeAt hands the layout item over, so it is deleted here, while its box goes once control is
    // back in the event loop.
    while (box->count() > 0) {
        QLayoutItem* item = box->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    options = opts;
    checks.clear();
    title->setText(QStringLiteral("ОБЫЧНО ВМЕСТЕ С «") + work_name.toUpper() + QStringLiteral("»"));
    for (const auto& [label, value] : options) {
        auto* cb = new QCheckBox(label);
        cb->setChecked(true);
        box->addWidget(cb);
        checks.append(cb);
    }
    setVisible(!options.isEmpty());
}

// Options A, B and C with B unticked give [A, C]. The bar hides before the signal, so a receiver
// that answers with a new offer() keeps it on screen. With nothing ticked the bar just closes, as
// if declined.
void RelatedBar::_accept() {
    QVariantList values;
    for (qsizetype i = 0; i < options.size() && i < checks.size(); ++i)
        if (checks[i]->isChecked()) values.append(options[i].second);
    hide();
    if (!values.isEmpty()) Q_EMIT accepted(values);
}

}  // namespace malvek::ui
