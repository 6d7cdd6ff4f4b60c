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
    box->setStyleSheet(PROGRESS_BAR_QSS());
    return box;
}

}  // namespace malvek::ui
