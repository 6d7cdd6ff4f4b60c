#include "app/ui/kit/page.h"

#include <QEvent>
#include <QTimer>

namespace malvek::ui {

Page::Page(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Page")); }

namespace {

// Waits for one paint of the widget it watches, then runs its work once the frame is flushed.
class NextPaint : public QObject {
public:
    NextPaint(QWidget* watched, std::function<void()> then, int wait_ms) : QObject(watched), then_(std::move(then)) {
        watched->installEventFilter(this);
        // A widget whose paint never comes (never shown, covered, minimised) is not waited for long.
        QTimer::singleShot(wait_ms, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run() {
        if (done_) return;
        done_ = true;
        deleteLater();
        then_();
    }
    std::function<void()> then_;
    bool done_ = false;
};

}  // namespace

void after_next_paint(QWidget* watched, std::function<void()> then, int wait_ms) {
    new NextPaint(watched, std::move(then), wait_ms);
}

}  // namespace malvek::ui
