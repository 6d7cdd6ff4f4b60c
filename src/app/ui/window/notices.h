#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QStatusBar;

namespace malvek::ui {

class ElidedLabel;

// The main window's notices, in its status bar. A later notice takes the bar's message at once,
// so what it says is never stale; a notice the user must read that it would cut short stays
// beside it, at the bar's right, for the rest of its own time, in the room the newer one leaves:
// where that room is too small it gives way until the newer one goes. A notice shown cut ends
// in "…" and shows whole as its tooltip.
class Notices : public QObject {
public:
    explicit Notices(QStatusBar* bar);

    void show(const QString& text, int ms, bool must_read);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _set_aside(const QString& text, int ms);
    void _clear_aside();
    // Gives the notice set aside the room the bar's message leaves, or hides it.
    void _fit();
    void _paint_bar();

    QStatusBar* bar_;
    // The bar's message as drawn: the bar's own drawing neither cuts it with "…" nor explains it.
    ElidedLabel* message_;
    ElidedLabel* aside_label_;
    QTimer aside_timer_;
    // The must-read notice in the bar's message, and since when.
    QString must_read_text_;
    int must_read_ms_ = 0;
    QElapsedTimer must_read_clock_;
};

}  // namespace malvek::ui
