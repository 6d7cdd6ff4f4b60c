#pragma once

// A click whose press and release come together, as a touchpad's tap gives them: the press moves
// the focus out of an open cell, and the release clicks before anything the cell's refusal
// waits for has run.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace malvek::test {

enum class Tap {
    at_once,  // press and release sent in one go
    queued,   // both queued first, then run by the event loop with nothing between them
};

inline const char* tap_name(Tap how) { return how == Tap::at_once ? "press and release at once" : "press and release queued"; }

inline void tap(QWidget* target, Tap how) {
    if (how == Tap::at_once) {
        QTest::mouseClick(target, Qt::LeftButton);
        return;
    }
    const QPointer<QWidget> w(target);
    QMetaObject::invokeMethod(target, [w] { if (w) QTest::mousePress(w, Qt::LeftButton); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(target, [w] { if (w) QTest::mouseRelease(w, Qt::LeftButton); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

}  // namespace malvek::test
