#include "app/ui/kit/progress.h"

#include <QProgressDialog>
#include <QPushButton>

#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

namespace malvek::ui {

std::unique_ptr<QProgressDialog> progress_box(QWidget* parent, const QString& title, const QString& text,
                                              bool can_cancel) {
    auto box = std::make_unique<QProgressDialog>(parent);
    box->setWindowTitle(title);
    box->setLabelText(text);
    if (can_cancel) box->setCancelButton(_btn(QStringLiteral("ОТМЕНА"), {}, QStringLiteral("Ghost")));
    else box->setCancelButton(nullptr);
    box->setWindowModality(Qt::ApplicationModal);
    box->setMinimumDuration(0);
    box->setAutoReset(false);
    box->setAutoClose(false);
    box->setMinimumWidth(420);
    box->setRange(0, 0);
    // The application's style has no rule for a progress bar: this one takes its colours.
    box->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 3px;"
                                      " color: %3; text-align: center; min-height: 22px; }"
                                      " QProgressBar::chunk { background: %4; }")
                           .arg(C.panel2, C.line2, C.text, C.accent));
    return box;
}

}  // namespace malvek::ui
