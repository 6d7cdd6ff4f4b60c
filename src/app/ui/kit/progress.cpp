#include "app/ui/kit/progress.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "app/base/worker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

namespace malvek::ui {

namespace {

// A box stays until its work has ended: Escape or a close would hide it and free the window under
// it meanwhile. On a box with ОТМЕНА they press it.
class StaysOpen : public QObject {
public:
    StaysOpen(QProgressDialog* box, bool can_cancel) : QObject(box), box_(box), can_cancel_(can_cancel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool escape =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (event->type() == QEvent::Close || escape) {
            event->ignore();
            if (can_cancel_) Q_EMIT box_->canceled();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QProgressDialog* box_;
    bool can_cancel_;
};

const QString STOPPING = QStringLiteral("Останавливается…");

}  // namespace

std::unique_ptr<QProgressDialog> progress_box(QWidget* parent, const QString& title, const QString& text,
                                              bool can_cancel) {
    auto box = std::make_unique<QProgressDialog>(parent);
    box->setWindowTitle(title);
    box->setLabelText(text);
    if (can_cancel) box->setCancelButton(push_button(QStringLiteral("ОТМЕНА"), {}, QStringLiteral("Ghost")));
    else box->setCancelButton(nullptr);
    box->installEventFilter(new StaysOpen(box.get(), can_cancel));
    box->setWindowModality(Qt::ApplicationModal);
    box->setMinimumDuration(0);
    box->setAutoReset(false);
    box->setAutoClose(false);
    box->setMinimumWidth(420);
    box->setRange(0, 0);
    box->setStyleSheet(PROGRESS_BAR_QSS());
    return box;
}

void show_progress(QProgressDialog& box, int done, int total) {
    if (box.maximum() != total) box.setRange(0, total);
    if (total > 0)
        if (auto* bar = box.findChild<QProgressBar*>()) bar->setValue(std::clamp(done, 0, total));
}

namespace detail {

ProgressReporter reporter(const std::shared_ptr<ProgressNews>& news) {
    return [news](int done, int total) {
        news->done = done;
        news->total = total;
        return !news->stopped;
    };
}

bool follow_progress(QWidget* parent, const QString& title, const QString& text, bool can_cancel,
                     const std::shared_ptr<ProgressNews>& news, const QFuture<void>& running) {
    const std::unique_ptr<QProgressDialog> box = progress_box(parent, title, text, can_cancel);
    // ОТМЕНА asks the work to stop and the box says so until it has: the box's own cancel would
    // hide it at once and free the window under it while the work runs on.
    QObject::disconnect(box.get(), SIGNAL(canceled()), box.get(), SLOT(cancel()));
    QObject::connect(box.get(), &QProgressDialog::canceled, box.get(), [news, &box] {
        news->stopped = true;
        box->setLabelText(STOPPING);
        if (auto* stop = box->findChild<QPushButton*>()) stop->setEnabled(false);
    });
    box->show();
    // The figures are shown as they stand at each turn, not at each report.
    QTimer shows;
    shows.setInterval(50);
    QObject::connect(&shows, &QTimer::timeout, box.get(), [&box, news] { show_progress(*box, news->done, news->total); });
    shows.start();
    const struct Hide {
        QProgressDialog& box;
        ~Hide() { box.hide(); }
    } hide{*box};
    wait_answering(running);
    return !news->stopped;
}

}  // namespace detail

}  // namespace malvek::ui
