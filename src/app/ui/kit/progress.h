#pragma once

// The box that shows how long work goes on while the program cannot answer otherwise.

#include <QFuture>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/base/worker.h"

class QProgressDialog;
class QWidget;

namespace malvek::ui {

// A modal progress box over `parent` in the program's colours (a busy bar while its maximum is
// 0), with the button ОТМЕНА when the work can be stopped. It is not shown yet.
std::unique_ptr<QProgressDialog> progress_box(QWidget* parent, const QString& title, const QString& text,
                                              bool can_cancel);

// Shows how far the box's work has come (a busy bar while total is 0), without the events that
// QProgressDialog::setValue handles itself for a modal box: the window's own loop runs already.
void show_progress(QProgressDialog& box, int done, int total);

// Tells how far work has come (total 0 while not known); false once the user pressed ОТМЕНА.
using ProgressReporter = std::function<bool(int done, int total)>;

namespace detail {

// What a worker tells its box; the box reads it on a timer, as a phase may count from 0 again.
struct ProgressNews {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> stopped{false};
};
ProgressReporter reporter(const std::shared_ptr<ProgressNews>& news);
// Shows the box over parent until `running` has ended, the window answering; whether the user
// let it run. An exception of the work is thrown here.
bool follow_progress(QWidget* parent, const QString& title, const QString& text, bool can_cancel,
                     const std::shared_ptr<ProgressNews>& news, const QFuture<void>& running);

}  // namespace detail

// Runs work(report_progress) on a worker (app/base/worker.h) while the window answers and a
// progress box over parent shows how far it has come; returns once work has ended. The worker
// owns `work`: it holds what it needs by value (nothing of the store's, nor a widget: it opens
// what it needs itself). An exception of work is thrown here. For work that makes nothing,
// whether the user let it run (false after ОТМЕНА, whatever work made of it); for work that makes
// something, what it made, none after ОТМЕНА. ОТМЕНА (or Escape, or closing the box) only makes
// report_progress answer false: the box stays, saying it stops, until work has returned.
template <class Work>
auto run_with_progress(QWidget* parent, const QString& title, const QString& text, bool can_cancel, Work work) {
    using Made = std::invoke_result_t<Work&, const ProgressReporter&>;
    const auto news = std::make_shared<detail::ProgressNews>();
    auto running = run_off_thread([news, work = std::move(work)]() mutable { return work(detail::reporter(news)); });
    const bool let = detail::follow_progress(parent, title, text, can_cancel, news, QFuture<void>(running));
    if constexpr (std::is_void_v<Made>) {
        return let;
    } else {
        Made made = take_result(std::move(running));
        return let ? std::optional<Made>(std::move(made)) : std::nullopt;
    }
}

}  // namespace malvek::ui
