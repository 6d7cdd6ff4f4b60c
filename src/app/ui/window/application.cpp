/*
 * Wraps Qt's event delivery so that, once the error hook is on, an exception from a handler is
 * reported with the receiver's class and the event's name and goes no further.
 */
#include "app/ui/window/application.h"

#include <QMetaEnum>
#include <QString>

#include "app/ui/kit/error_hook.h"
#include "app/ui/kit/wheel_guard.h"

namespace malvek::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { guard_fields_from_wheel(*this); }

bool Application::notify(QObject* receiver, QEvent* event) {
    if (!error_hook_on()) return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const char* cls = receiver ? receiver->metaObject()->className() : "?";
        // A value outside the enum, such as a custom event type, gives null here, so its number is
        // printed.
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        QString where = QStringLiteral("while %1 handled event %2")
                            .arg(QString::fromLatin1(cls), type ? QString::fromLatin1(type)
                                                                 : QString::number(int(event->type())));
        hook(std::current_exception(), where);
        return false;
    }
}

}  // namespace malvek::ui
