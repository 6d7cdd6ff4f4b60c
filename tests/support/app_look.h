#pragma once

// The program's own look for one test: the faces and the style sheet decide how wide texts are
// and how tall a dialog must be. The plain look comes back when it goes out of scope.

#include <QApplication>
#include <QFont>

#include "app/ui/kit/style.h"

struct AppLook {
    QFont old_font = QApplication::font();
    AppLook() {
        malvek::ui::substitute_faces();
        QFont font(malvek::ui::BODY_FONT);
        font.setPointSize(11);
        QApplication::setFont(font);
        qApp->setStyleSheet(malvek::ui::QSS());
    }
    ~AppLook() {
        qApp->setStyleSheet(QString());
        QApplication::setFont(old_font);
    }
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;
};
