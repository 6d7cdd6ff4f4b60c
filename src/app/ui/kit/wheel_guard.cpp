#include "app/ui/kit/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace malvek::ui {

namespace {

bool is_field(QObject* o) { return qobject_cast<QComboBox*>(o) || qobject_cast<QAbstractSpinBox*>(o); }

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QApplication& app) : QObject(&app) { app.installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Polish && is_field(o)) {
            // Nor does the wheel give it the focus, for the keys to turn it then.
            auto* field = static_cast<QWidget*>(o);
            if (field->focusPolicy() == Qt::WheelFocus) field->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (e->type() != QEvent::Wheel || !is_field(o)) return false;
        // A field inside an open list (the calendar's year) is the list's own.
        if (static_cast<QWidget*>(o)->window()->windowType() == Qt::Popup) return false;
        // Unhandled and not accepted: the event goes on to the parents, the table or the page among them.
        e->ignore();
        return true;
    }
};

}  // namespace

void guard_fields_from_wheel(QApplication& app) { new WheelGuard(app); }

}  // namespace malvek::ui
