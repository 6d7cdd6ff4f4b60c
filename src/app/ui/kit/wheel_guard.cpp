#include "app/ui/kit/wheel_guard.h"

#include <QEvent>
#include <QWidget>

namespace malvek::ui {

namespace {

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QWidget* field) : QObject(field), field_(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Wheel || field_->hasFocus()) return false;
        // Unhandled and not accepted: the event goes on to the parents, the scroll area among them.
        e->ignore();
        return true;
    }

private:
    QWidget* field_;
};

}  // namespace

void wheel_only_when_focused(QWidget* field) {
    field->setFocusPolicy(Qt::StrongFocus);  // the wheel alone does not give it the focus
    new WheelGuard(field);
}

}  // namespace malvek::ui
