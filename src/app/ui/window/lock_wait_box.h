#pragma once

#include "app/store/storage_base.h"

#include <memory>

class QProgressDialog;
class QWidget;

namespace malvek::ui {

// The window's side of a wait for another program's lock on the database: a modal box over the
// window says what is waited for, and the window answers meanwhile.
class LockWaitBox final : public LockWait {
public:
    explicit LockWaitBox(QWidget* window);
    ~LockWaitBox() override;
    LockWaitBox(const LockWaitBox&) = delete;
    LockWaitBox& operator=(const LockWaitBox&) = delete;

    void started() override;
    void wait_a_while() override;
    void over() override;

private:
    QWidget* window_;
    std::unique_ptr<QProgressDialog> box_;
    int waits_ = 0;  // a wait begun while the window answered another's goes inside it
};

}  // namespace malvek::ui
