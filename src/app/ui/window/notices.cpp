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

// The least a notice set aside is shown in, in average characters: less says nothing readable.
constexpr int ASIDE_LEAST_CHARS = 16;

}  // namespace

Notices::Notices(QStatusBar* bar) : QObject(bar), bar_(bar), message_(new ElidedLabel), aside_label_(new ElidedLabel) {
    message_->setObjectName(QStringLiteral("NoticeText"));
    // As the bar drew its message: in its muted colour, a little in from its edge.
    message_->setStyleSheet(QStringLiteral("color: ") + C.muted + QStringLiteral("; padding-left: 4px;"));
    aside_label_->setObjectName(QStringLiteral("NoticeAside"));
    aside_label_->hide();
    bar_->addPermanentWidget(message_, 1);
    bar_->addPermanentWidget(aside_label_);
    bar_->installEventFilter(this);
    aside_timer_.setSingleShot(true);
    connect(&aside_timer_, &QTimer::timeout, this, [this] { _clear_aside(); });
    // The bar clears its message by itself when the time is up: the must-read notice goes with it.
    connect(bar_, &QStatusBar::messageChanged, this, [this](const QString& now) {
        if (now != must_read_text_) must_read_text_.clear();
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
    for (QWidget* item : {static_cast<QWidget*>(message_), static_cast<QWidget*>(aside_label_)}) {
        if (!item->isVisible()) continue;
        QStyleOption frame(0);
        frame.rect = item->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = bar_->palette();
        frame.state = QStyle::State_None;
        bar_->style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &p, item);
    }
}

void Notices::show(const QString& text, int ms, bool must_read) {
    if (!must_read_text_.isEmpty() && must_read_text_ != text && bar_->currentMessage() == must_read_text_) {
        const qint64 left = must_read_ms_ - must_read_clock_.elapsed();
        if (left > 0) _set_aside(must_read_text_, int(left));
    }
    if (text == aside_label_->text()) _clear_aside();
    must_read_text_.clear();  // before the bar reports its new message
    bar_->showMessage(text, ms);
    if (must_read) {
        must_read_text_ = text;
        must_read_ms_ = ms;
        must_read_clock_.start();
    }
}

void Notices::_fit() {
    // A bar not yet laid out has no width to go by.
    if (!aside_timer_.isActive() || !bar_->isVisible()) {
        if (aside_timer_.isActive()) aside_label_->show();
        return;
    }
    // What the bar keeps besides its two texts: its margins, the gap between them, the size grip.
    int chrome = 2 + 6 + 4;
    if (const auto* grip = bar_->findChild<QSizeGrip*>(); grip && grip->isVisible()) chrome += grip->width();
    const int message = message_->text().isEmpty() ? 0 : message_->sizeHint().width();
    const int room = bar_->width() - chrome - message;
    const int whole = aside_label_->sizeHint().width();
    const int least = std::min(whole, aside_label_->fontMetrics().averageCharWidth() * ASIDE_LEAST_CHARS +
                                          aside_label_->contentsMargins().left() + aside_label_->contentsMargins().right());
    if (room < least) {
        aside_label_->hide();
        return;
    }
    aside_label_->setMaximumWidth(room);
    aside_label_->show();
}

void Notices::_set_aside(const QString& text, int ms) {
    aside_label_->setText(text);
    aside_timer_.start(ms);
    _fit();
}

void Notices::_clear_aside() {
    aside_timer_.stop();
    aside_label_->clear();
    aside_label_->hide();
}

}  // namespace malvek::ui
