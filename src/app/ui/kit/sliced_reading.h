#pragma once

// The rest of a long list, after the first rows a page showed at once, read on the window's
// thread a slice at a time so that the window answers between the slices: reading ten years of
// clients or of stock at once takes a tenth of a second or more. The store's connection is the
// window's, so this stays on its thread; a reader of the store (ClientListReader,
// StockListReader) does the reading.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace malvek::ui {

// `Reader` has `bool step(std::chrono::milliseconds budget)`, true once all is read, and
// `take()`, the rows then.
template <class Reader>
class SlicedReading {
public:
    using Rows = decltype(std::declval<Reader&>().take());
    // Reads from the event loop's next turn on; then `done` gets the rows, or none when the
    // store's stamp() is no longer `read_at`, the stamp of what the reader started from: the
    // slices read before and after a change do not add up. Nothing is read or told once this
    // is gone.
    SlicedReading(QObject* context, std::unique_ptr<Reader> reader, std::chrono::milliseconds slice,
                  std::function<long long()> stamp, long long read_at, std::function<void(std::optional<Rows>)> done)
        : context_(context), reader_(std::move(reader)), slice_(slice), stamp_(std::move(stamp)), started_at_(read_at),
          done_(std::move(done)) {
        _next();
    }
    ~SlicedReading() { *alive_ = false; }
    SlicedReading(const SlicedReading&) = delete;
    SlicedReading& operator=(const SlicedReading&) = delete;

    const Reader& reader() const { return *reader_; }

private:
    void _next() {
        QTimer::singleShot(0, context_, [this, alive = alive_] {
            if (*alive) _slice();
        });
    }
    void _slice() {
        if (!reader_->step(slice_)) {
            _next();
            return;
        }
        std::optional<Rows> rows;
        if (stamp_() == started_at_) rows = reader_->take();
        // `done` may end this reading: nothing of it is used after the call.
        const auto done = std::move(done_);
        done(std::move(rows));
    }

    QObject* context_;
    std::unique_ptr<Reader> reader_;
    std::chrono::milliseconds slice_;
    std::function<long long()> stamp_;
    long long started_at_;
    std::function<void(std::optional<Rows>)> done_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace malvek::ui
