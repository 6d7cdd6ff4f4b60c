/*
 * Keeps one box up for overlapping waits on a locked database by counting them, and sleeps between
 * tries off the window's thread.
 */
#include "app/ui/window/lock_wait_box.h"

#include <QProgressDialog>
#include <QThread>

#include "app/base/worker.h"
#include "app/model/version.h"
#include "app/ui/kit/error_hook.h"
#include "app/ui/kit/progress.h"

namespace malvek::ui {

namespace {

constexpr int ANSWER_MS = 50;  // the window answers this long between two tries

}  // namespace

LockWaitBox::LockWaitBox(QWidget* window) : window_(window) {}

LockWaitBox::~LockWaitBox() = default;

void LockWaitBox::started() {
    if (waits_++ > 0 || box_) return;
    // A hidden window is not passed as the box's parent.
    box_ = progress_box(window_ && window_->isVisible() ? window_ : nullptr, PRODUCT_NAME,
                        locked_database_waiting_text(), false);
    box_->show();
}

void LockWaitBox::wait_a_while() {
    wait_answering(run_off_thread([] { QThread::msleep(ANSWER_MS); }));
}

void LockWaitBox::over() {
    // Needs one call per started(): two nested waits count down 2, 1, 0, and the box goes at 0.
    if (--waits_ == 0) box_.reset();
}

}  // namespace malvek::ui
