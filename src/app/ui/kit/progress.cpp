#include "app/ui/kit/progress.h"

#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/base/worker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

namespace malvek::ui {

namespace {

// A box without ОТМЕНА stays until its work has ended: Escape or a close would hide it and free
// the window under it meanwhile.
class StaysOpen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

std::unique_ptr<QProgressDialog> progress_box(QWidget* parent, const QString& title, const QString& text,
                                              bool can_cancel) {
    auto box = std::make_unique<QProgressDialog>(parent);
    box->setWindowTitle(title);
    box->setLabelText(text);
    if (can_cancel) box->setCancelButton(push_button(QStringLiteral("ОТМЕНА"), {}, QStringLiteral("Ghost")));
    else {
        box->setCancelButton(nullptr);
        box->installEventFilter(new StaysOpen(box.get()));
    }
    box->setWindowModality(Qt::ApplicationModal);
    box->setMinimumDuration(0);
    box->setAutoReset(false);
    box->setAutoClose(false);
    box->setMinimumWidth(420);
    box->setRange(0, 0);
    box->setStyleSheet(PROGRESS_BAR_QSS());
    return box;
}

bool run_with_progress(QWidget* parent, const QString& title, const QString& text, bool can_cancel,
                       const std::function<void(const ProgressReporter& report_progress)>& work) {
    // The worker's news: the box reads it on a timer, as a phase may count from 0 again.
    struct News {
        std::atomic<int> done{0};
        std::atomic<int> total{0};
        std::atomic<bool> stopped{false};
    };
    const auto news = std::make_shared<News>();
    const std::unique_ptr<QProgressDialog> box = progress_box(parent, title, text, can_cancel);
    box->show();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, box.get(), [&box, news] {
        if (box->wasCanceled()) news->stopped = true;
        if (box->maximum() != news->total) box->setRange(0, news->total);
        if (news->total > 0) box->setValue(std::min<int>(news->done, news->total));
    });
    poll.start();
    // `work` outlives the worker: this call returns only once the worker has ended.
    const QFuture<void> running = run_off_thread([&work, news] {
        work([&news](int d, int t) {
            news->done = d;
            news->total = t;
            return !news->stopped;
        });
    });
    const struct Hide {
        QProgressDialog& box;
        ~Hide() { box.hide(); }
    } hide{*box};
    wait_answering(running);
    if (box->wasCanceled()) news->stopped = true;
    return !news->stopped;
}

}  // namespace malvek::ui
