/*
 * Sets a minimum width on the combo box's list view, once at the call and again whenever the model
 * gains or loses rows, is reset or changes data. The connections go to the model the box holds at
 * the call, so a model set later needs another call.
 */
#include "app/ui/kit/combo_popup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace malvek::ui {

namespace {

void fit(QComboBox* box) {
    QAbstractItemView* view = box->view();
    view->ensurePolished();
    int width = std::max(0, view->sizeHintForColumn(box->modelColumn())) + 2 * view->frameWidth();
    // With 12 entries and 10 visible, the list scrolls and the bar would cover part of the
    // entries' width.
    if (box->count() > box->maxVisibleItems()) width += view->verticalScrollBar()->sizeHint().width();
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    if (screen) width = std::min(width, screen->availableGeometry().width());
    if (view->minimumWidth() != width) view->setMinimumWidth(width);
}

}  // namespace

void fit_popup_to_entries(QComboBox* box) {
    QAbstractItemModel* model = box->model();
    const auto again = [box] { fit(box); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, again);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, again);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, again);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, again);
    fit(box);
}

}  // namespace malvek::ui
