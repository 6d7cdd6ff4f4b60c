#include "app/ui/window/notices.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyleOption>

#include <algorithm>

#include "app/ui/kit/elided_label.h"
#include "app/ui/kit/style.h"

namespace malvek::ui {

namespace {

// The least a held notice is shown in, in average characters: less says nothing readable.
constexpr int ASIDE_LEAST_CHARS = 16;

}  // namespace

Notices::Notices(QStatusBar* bar) : QObject(bar), bar_(bar), message_(new ElidedLabel), aside_(new ElidedLabel) {
    message_->setObjectName(QStringLiteral("NoticeText"));
    // As the bar drew its message: in its muted colour, a little in from its edge.
    message_->setStyleSheet(QStringLiteral("color: ") + C.muted + QStringLiteral("; padding-left: 4px;"));
    aside_->setObjectName(QStringLiteral("NoticeAside"));
    aside_->hide();
    bar_->addPermanentWidget(message_, 1);
    bar_->addPermanentWidget(aside_);
    bar_->installEventFilter(this);
    aside_timer_.setSingleShot(true);
    connect(&aside_timer_, &QTimer::timeout, this, [this] { _clear_aside(); });
    // The bar clears its message by itself when the time is up: the held notice goes with it.
    connect(bar_, &QStatusBar::messageChanged, this, [this](const QString& now) {
        if (now != held_) held_.clear();
        message_->setText(now);
        _fit();
    });
}

bool Notices::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) _fit();
    // The message is drawn by its label; the bar draws only its panel.
    if (event->type() == QEvent::Paint && !bar_->currentMessage().isEmpty()) {
        _paint_bar();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Notices::_paint_bar() {
    QPainter p(bar_);
    QStyleOption opt;
    opt.initFrom(bar_);
    bar_->style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, bar_);
    for (QWidget* item : {static_cast<QWidget*>(message_), static_cast<QWidget*>(aside_)}) {
        if (!item->isVisible()) continue;
        QStyleOption frame(0);
        frame.rect = item->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = bar_->palette();
        frame.state = QStyle::State_None;
        bar_->style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &p, item);
    }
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

void Notices::_fit() {
    // A bar not yet laid out has no width to go by.
    if (!aside_timer_.isActive() || !bar_->isVisible()) {
        if (aside_timer_.isActive()) aside_->show();
        return;
    }
    // What the bar keeps besides its two texts: its margins, the gap between them, the size grip.
    int chrome = 2 + 6 + 4;
    if (const auto* grip = bar_->findChild<QSizeGrip*>(); grip && grip->isVisible()) chrome += grip->width();
    const int message = message_->text().isEmpty() ? 0 : message_->sizeHint().width();
    const int room = bar_->width() - chrome - message;
    const int whole = aside_->sizeHint().width();
    const int least = std::min(whole, aside_->fontMetrics().averageCharWidth() * ASIDE_LEAST_CHARS +
                                          aside_->contentsMargins().left() + aside_->contentsMargins().right());
    if (room < least) {
        aside_->hide();
        return;
    }
    aside_->setMaximumWidth(room);
    aside_->show();
}

void Notices::_set_aside(const QString& text, int ms) {
    aside_->setText(text);
    aside_timer_.start(ms);
    _fit();
}

void Notices::_clear_aside() {
    aside_timer_.stop();
    aside_->clear();
    aside_->hide();
}

}  // namespace malvek::ui
