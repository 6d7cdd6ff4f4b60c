#include "app/ui/kit/progress.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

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
    if (can_cancel) box->setCancelButton(_btn(QStringLiteral("ОТМЕНА"), {}, QStringLiteral("Ghost")));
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
                       const std::function<void(const Tell& tell)>& work) {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> over{false};
    std::exception_ptr failure;
    const std::unique_ptr<QProgressDialog> box = progress_box(parent, title, text, can_cancel);
    box->show();

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (box->wasCanceled()) stopped = true;
        if (over) {
            loop.quit();
            return;
        }
        if (box->maximum() != total) box->setRange(0, total);
        if (total > 0) box->setValue(std::min<int>(done, total));
    });
    std::thread worker([&] {
        try {
            work([&](int d, int t) {
                done = d;
                total = t;
                return !stopped;
            });
        } catch (...) {
            failure = std::current_exception();
        }
        over = true;
    });
    poll.start();
    loop.exec();
    worker.join();
    box->hide();
    if (failure) std::rethrow_exception(failure);
    return !stopped;
}

}  // namespace malvek::ui
