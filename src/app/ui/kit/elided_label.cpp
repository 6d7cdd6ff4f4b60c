/*
 * Paints a label and a line edit with their text shortened to the room they have, leaving text()
 * untouched. Painting and tool tips measure the text against the same rectangle, so the whole text
 * is offered as a tip just when it is drawn cut.
 */
#include "app/ui/kit/elided_label.h"

#include "app/ui/kit/kit.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace malvek::ui {

// Width 0 lets a layout shrink the label below its text; QLabel's own hint would hold it open.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawFrame(&p);  // the style sheet's border, which QLabel's own painting draws
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QLabel::event(e);
    if (fontMetrics().horizontalAdvance(text()) > contentsRect().width())
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
    else
        QToolTip::hideText();
    // The event ends here even when the text fits, so QLabel never handles a tool tip itself.
    return true;
}

QRect ElidedLineEdit::_text_rect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Qt's own margin of a line edit's text, two pixels on each side.
    constexpr int edge = 2;
    // A contents rectangle 100 px wide, with no text margins, leaves 96 px for the text.
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins()).adjusted(
        edge, 0, -edge, 0);
}

bool ElidedLineEdit::_cut() const {
    return !text().isEmpty() && fontMetrics().horizontalAdvance(text()) > _text_rect().width();
}

void ElidedLineEdit::paintEvent(QPaintEvent* e) {
    // While typing, the base class must paint: it draws the cursor and selection and scrolls the
    // text.
    if (hasFocus() || !_cut()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = _text_rect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, int(Qt::AlignLeft | Qt::AlignVCenter), palette(), isEnabled(), shown, QPalette::Text);
}

bool ElidedLineEdit::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip || !_cut()) return QLineEdit::event(e);
    QString tip = text();
    // The edit's own tip wins; the parent's is used only when that is empty.
    const QString own = !toolTip().isEmpty() ? toolTip() : parentWidget() ? parentWidget()->toolTip() : QString();
    if (!own.isEmpty()) tip += QStringLiteral("\n\n") + own;
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), plain_tip(tip), this);
    return true;
}

// Focus switches between the two ways of painting, so each change of it asks for a repaint.
void ElidedLineEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    update();
}

void ElidedLineEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    update();
}

}  // namespace malvek::ui
