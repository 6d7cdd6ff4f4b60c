#include <QApplication>
#include <QMainWindow>

#include <clocale>

#include "app/version.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt sets the C locale from the environment; C libraries must keep writing "1.5".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(malvek::PRODUCT_NAME);
    QApplication::setApplicationVersion(malvek::APP_VERSION);
    QMainWindow window;
    window.setWindowTitle(malvek::PRODUCT_NAME + QStringLiteral(" ") + malvek::APP_VERSION);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
