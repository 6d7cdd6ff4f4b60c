#pragma once

// Small pieces the settings dialog's tabs share.

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cmath>

#include "app/base/money.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

// A spin box's value taken to the nearest tenth, as an exact decimal (40 gives 40.0).
inline Decimal tenths(double value) { return as_decimal(std::round(value * 10.0) / 10.0); }

// A folder field with its "ОБЗОР…" button after it.
template <class Slot>
QWidget* folder_row(QLineEdit* field, Slot browse) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field, 1);
    h->addWidget(push_button(QStringLiteral("ОБЗОР…"), browse));
    return row;
}

// No push button of the widget presses itself on Enter.
inline void no_auto_default(QWidget* w) {
    for (QPushButton* b : w->findChildren<QPushButton*>()) b->setAutoDefault(false);
}

// The wait cursor while a key derivation or a copy holds the GUI thread.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { done(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Back to the normal cursor before a message box.
    void done() {
        if (on_) QApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = true;
};

}  // namespace malvek::ui
