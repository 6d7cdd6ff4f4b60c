#pragma once

#include <QString>

#include <functional>

class QPoint;
class QWidget;

namespace malvek::bench {

// The main window's size in the measurements: what the program's users have.
inline constexpr int WINDOW_WIDTH = 1480;
inline constexpr int WINDOW_HEIGHT = 940;

// The main of a benchmark that builds widgets: an offscreen application set up as the program
// sets itself up (faces, font, style sheet, Russian locale, numbers in the C locale); `prepare`
// runs once before the timings, `finish` after them while the application still exists (widgets
// kept by the benchmark must go before it).
int widget_bench_main(int argc, char** argv, const std::function<void()>& prepare,
                      const std::function<void()>& finish = {});

// Shows w as a user has it: a top-level window of the main window's size, laid out and painted.
void show_window(QWidget& w);

// Shows w as a user has it, until its first paint is done (what showing caused after it is left
// for settle).
void show_until_painted(QWidget& w);

// A left click at a point of w, as the mouse gives it: press and release.
void click(QWidget* w, const QPoint& at);
// One key pressed and released on w, with its text when it has one.
void key(QWidget* w, int key, const QString& text = {});

// Lets the application finish what an action started, as its event loop would before the next
// one: posted events (layout, painting) and the widgets deleted later.
void settle();

}  // namespace malvek::bench
