#include "app/ui/kit/open_cell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMetaObject>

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

}  // namespace malvek::ui
