#include "app/ui/kit/open_cell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include <utility>

namespace malvek::ui {

namespace {

// Whether a cell is open for typing, the view tells only its own subclasses; a pointer to the
// member, taken through this never-made subclass, reads it of any view.
struct EditingView : QAbstractItemView {
    using QAbstractItemView::EditingState;
    using QAbstractItemView::state;
};

// The widget of the viewport that holds the focus, if any.
QWidget* focused_child(const QAbstractItemView& view) {
    QWidget* w = QApplication::focusWidget();
    const QWidget* port = view.viewport();
    if (!w || !port->isAncestorOf(w)) return nullptr;
    while (w->parentWidget() != port) w = w->parentWidget();
    return w;
}

}  // namespace

bool commit_open_cell(QAbstractItemView* view) {
    const auto state = &EditingView::state;
    if (!view || (view->*state)() != EditingView::EditingState) return false;
    // The user types into the editor that has the focus: a widget set into a cell cannot hold it
    // while a cell is open. Without the focus (the window not in front), the current cell's.
    QWidget* editor = focused_child(*view);
    if (!editor) editor = view->indexWidget(view->currentIndex());
    if (!editor) return false;
    // What Enter does: the view stores the editor's text through its delegate, then closes it.
    QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    return true;
}

CellRefusal::CellRefusal(QObject* parent, std::function<void(const QString&)> show)
    : QObject(parent), show_(std::move(show)) {}

void CellRefusal::refuse(const QString& text) {
    text_ = text;
    QTimer::singleShot(0, this, [this] { _settle(); });
}

QString CellRefusal::commit(std::initializer_list<QAbstractItemView*> views) {
    const QString earlier = _take();
    for (QAbstractItemView* view : views) commit_open_cell(view);
    const QString now = _take();
    return now.isEmpty() ? earlier : now;
}

bool CellRefusal::commit_or_show(std::initializer_list<QAbstractItemView*> views) {
    const QString refused = commit(views);
    if (refused.isEmpty()) return true;
    if (show_) show_(refused);
    return false;
}

QString CellRefusal::_take() {
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    return std::exchange(text_, QString());
}

void CellRefusal::_settle() {
    if (text_.isEmpty()) return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // The press that moved the focus out of the cell: its release may still click a command.
        if (!watching_) qApp->installEventFilter(this);
        watching_ = true;
        return;
    }
    const QString text = _take();
    if (show_) show_(text);
}

bool CellRefusal::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
        // After the release has reached its widget, and whatever it clicked has run.
        QTimer::singleShot(0, this, [this] { _settle(); });
    }
    return false;
}

}  // namespace malvek::ui
