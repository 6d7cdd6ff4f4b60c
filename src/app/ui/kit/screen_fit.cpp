/*
 * Sizes a window to the free area of its screen, less the frame the window system will put around
 * it. fit_to_screen finds the screen, has screen_room take off the estimated frame, then limits
 * the designed size to that room.
 */
#include "app/ui/kit/screen_fit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace malvek::ui {

namespace {

// The window system's frame is known only once a window is shown: that of the parent or of
// another shown window, else a title bar's height as the style draws one.
QMargins frame_of(const QWidget* parent, const QWidget* window) {
    const QWidget* shown = parent && parent->isVisible() ? parent : nullptr;
    if (!shown)
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != window && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
                shown = w;
                break;
            }
    if (shown) {
        const QRect outer = shown->frameGeometry();
        const QRect inner = shown->geometry();
        // Equal rectangles tell of no frame to measure, so the style's figures below are used
        // instead.
        if (outer != inner)
            return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom()};
    }
    const int side = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    return {side, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + side, side, side};
}

const QWidget* parent_of(const QWidget* window) {
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

QScreen* screen_of(const QWidget* window) {
    const QWidget* parent = parent_of(window);
    QScreen* screen = parent ? parent->screen() : window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QSize screen_room(const QWidget* window) {
    QScreen* screen = screen_of(window);
    // Without a screen nothing limits the size.
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return screen->availableGeometry().size().shrunkBy(frame_of(parent_of(window), window));
}

void fit_to_screen(QWidget* window, QSize design) {
    QScreen* screen = screen_of(window);
    if (!screen) {
        window->resize(design);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize room = screen_room(window);
    // The minimum is applied last and so wins over the room: a 1200x900 design, 1000x700 of room
    // and a 1100x600 minimum give 1100x700.
    QSize size = design.boundedTo(room).expandedTo(window->minimumSize());
    // expandedTo may have raised a height of 0 to the minimum; restoring it leaves the comparison
    // with design below to the width alone.
    if (design.height() <= 0) size.setHeight(design.height());
    window->resize(size);
    if (!parent_of(window) && size != design) window->move(area.topLeft());
}

}  // namespace malvek::ui
