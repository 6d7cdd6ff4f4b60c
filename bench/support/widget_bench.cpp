/*
 * Sets up a widget application without a screen, runs the registered benchmarks inside it and
 * gives them the means to act as a user. Clicks and keys are sent straight to a widget, so its
 * handlers have run when the call returns; what they posted for later waits for settle. A
 * benchmark that wants the whole cost of an action therefore calls settle within its timing.
 */
#include "support/widget_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLocale>
#include <QWidget>

#include <clocale>

#include "app/ui/kit/style.h"

namespace malvek::bench {

namespace {

QtMessageHandler qt_default = nullptr;

// The offscreen platform cannot grab the keyboard for a pop-up or raise a window, and says so
// each time: that is no fault of the program and would bury the figures.
void quiet_platform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_default(type, context, text);
}

}  // namespace

int widget_bench_main(int argc, char** argv, const std::function<void()>& prepare,
                      const std::function<void()>& finish) {
    // Before QApplication, which picks its platform as it is constructed. A platform already set
    // in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qt_default = qInstallMessageHandler(quiet_platform);
    // After QApplication, which on Unix takes the user's locale and would undo this.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ui::substitute_faces();
    QFont font(ui::BODY_FONT);
    font.setPointSize(11);
    QApplication::setFont(font);
    app.setStyleSheet(ui::QSS());
    benchmark::Initialize(&argc, argv);
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish) finish();
    // Widgets that finish left to deleteLater go here, while the application still exists.
    settle();
    return 0;
}

void show_window(QWidget& w) {
    w.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    w.show();
    settle();
}

namespace {

// Notes the first paint of anything in one window.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& w) : w_(w) {}
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The filter sits on the application and sees the events of all its widgets; comparing
        // window() lets a paint of any child count too.
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == &w_) painted = true;
        return false;
    }

private:
    QWidget& w_;
};

}  // namespace

void show_until_painted(QWidget& w) {
    PaintWatch watch(w);
    // Installed before show, so a paint during show itself is not missed and the loop below ends.
    qApp->installEventFilter(&watch);
    w.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    w.show();
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&watch);
}

void click(QWidget* w, const QPoint& at) {
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The button is already up at a release, so it is named as the cause but not among the buttons
    // held.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void key(QWidget* w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void settle() {
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions to an outer event loop, and a benchmark has none;
    // without this line deleted widgets would pile up between iterations.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace malvek::bench
