/*
 * Stands in for the main window with what was peeked from the database, and tracks through one
 * promise when it has been seen. The constructor starts the promise; the first paint, a one-second
 * limit or the user's close finishes it, and wait_until_seen waits on it. hand_place_to then gives
 * the frame's place to the next window and closes the frame, a flag keeping that close apart from
 * the user's.
 */
#include "app/ui/window/opening_frame.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/base/worker.h"
#include "app/model/paths.h"
#include "app/model/version.h"
#include "app/store/storage.h"
#include "app/ui/window/main_window.h"
#include "app/ui/window/top_bar.h"

namespace malvek::ui {

OpeningFrame::OpeningFrame(const DatabasePeek& peek, bool demo, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(PRODUCT_NAME + QStringLiteral(" ") + APP_VERSION);
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Page"));
    setCentralWidget(central);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    bar_ = new TopBar(demo);
    v->addWidget(bar_);
    v->addStretch(1);
    statusBar();  // where the window's has its notices: the page stands as high as the window's
    bar_->show_workshop(peek.settings);
    bar_->show_access(peek.owner_password_set, !peek.owner_password_set);
    // The orders page stays, and its button.
    connect(bar_, &TopBar::page_chosen, this, [this] { bar_->show_page(PAGE_ORDERS); });
    fit_main_window(*this);
    seen_.start();
    // The first frame does not wait for the pictures: they come with the next.
    after_next_paint(this, [this, icon = logo_path(peek.settings)] {
        bar_->take_logo();
        setWindowIcon(QIcon(icon));
        // The user may have closed the frame already; finishing the promise a second time does
        // nothing.
        seen_.finish();
    }, 1000);
}

OpeningFrame::~OpeningFrame() = default;

bool OpeningFrame::wait_until_seen() {
    wait_answering(seen_.future());
    return !closed_;
}

void OpeningFrame::hand_place_to(QWidget& window) {
    // The unmaximised rectangle goes first, then the state, so a maximised window can still be
    // restored to its earlier size.
    window.setGeometry(normalGeometry());
    window.setWindowState(windowState());
    after_next_paint(&window, [frame = QPointer<OpeningFrame>(this)] {
        if (!frame) return;
        frame->handing_over_ = true;
        frame->close();
    }, 1000);
}

void OpeningFrame::closeEvent(QCloseEvent* event) {
    if (!handing_over_) {
        closed_ = true;
        seen_.finish();
    }
    event->accept();
}

}  // namespace malvek::ui
