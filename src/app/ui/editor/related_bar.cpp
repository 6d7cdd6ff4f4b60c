/*
 * Builds a framed strip of ticked check boxes and reports which ones the user kept. offer()
 * empties the box layout, keeps the options and adds one check box for each, so options and checks
 * run in step by index. The add button leads to _accept(), which pairs them by that index and
 * emits the values; the other button only hides the strip.
 */
#include "app/ui/editor/related_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace malvek::ui {

RelatedBar::RelatedBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Related"));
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
    while (box->count() > 0) {
        // takeAt() hands over the layout item but not its widget, so the item is deleted here and
        // the check box separately, through the event loop.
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
    // With an empty list the loops above have already cleared the old boxes, so only hiding is
    // left.
    setVisible(!options.isEmpty());
}

void RelatedBar::_accept() {
    QVariantList values;
    for (qsizetype i = 0; i < options.size() && i < checks.size(); ++i)
        if (checks[i]->isChecked()) values.append(options[i].second);
    // Hidden before the signal goes out, so a slot that calls offer() again can show the strip and
    // have it stay visible.
    hide();
    if (!values.isEmpty()) Q_EMIT accepted(values);
}

}  // namespace malvek::ui
