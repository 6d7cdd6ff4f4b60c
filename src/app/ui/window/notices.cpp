#include "app/ui/window/notices.h"

#include <QEvent>
#include <QStatusBar>

#include "app/ui/kit/elided_label.h"

namespace malvek::ui {

Notices::Notices(QStatusBar* bar) : QObject(bar), bar_(bar), aside_(new ElidedLabel) {
    aside_->setObjectName(QStringLiteral("NoticeAside"));
    aside_->hide();
    bar_->addPermanentWidget(aside_);
    bar_->installEventFilter(this);
    aside_timer_.setSingleShot(true);
    connect(&aside_timer_, &QTimer::timeout, this, [this] { _clear_aside(); });
    // The bar clears its message by itself when the time is up: the held notice goes with it.
    connect(bar_, &QStatusBar::messageChanged, this, [this](const QString& now) {
        if (now != held_) held_.clear();
    });
}

bool Notices::eventFilter(QObject* watched, QEvent* event) {
    // Half the bar at most: the newer notice keeps the room it needs on the left.
    if (watched == bar_ && event->type() == QEvent::Resize) aside_->setMaximumWidth(bar_->width() / 2);
    return QObject::eventFilter(watched, event);
}

void Notices::show(const QString& text, int ms, bool must_read) {
    if (!held_.isEmpty() && held_ != text && bar_->currentMessage() == held_) {
        const qint64 left = held_ms_ - held_clock_.elapsed();
        if (left > 0) _set_aside(held_, int(left));
    }
    if (text == aside_->text()) _clear_aside();
    held_.clear();  // before the bar reports its new message
    bar_->showMessage(text, ms);
    if (must_read) {
        held_ = text;
        held_ms_ = ms;
        held_clock_.start();
    }
}

void Notices::_set_aside(const QString& text, int ms) {
    aside_->setText(text);
    aside_->show();
    aside_timer_.start(ms);
}

void Notices::_clear_aside() {
    aside_timer_.stop();
    aside_->clear();
    aside_->hide();
}

}  // namespace malvek::ui
