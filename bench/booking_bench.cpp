// The booking page on a large workshop database (20,000 bookings over six years), shown at the
// main window's size: rebuilding a week of six posts holding 150 bookings, one paint of the
// calendar as laid out, pointer moves inside one block and across blocks, and the booking
// dialog's clash check on a busy day.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <memory>

#include "app/store/storage.h"
#include "app/ui/booking/appointment_dialog.h"
#include "app/ui/booking/booking_grid.h"
#include "app/ui/booking/booking_page.h"
#include "support/bigdb.h"
#include "support/widget_bench.h"

using namespace malvek;
using namespace malvek::bench;

namespace {

const QDate MONDAY(2023, 6, 5);
const QDate BUSY_DAY = MONDAY.addDays(2);
constexpr int WEEK_BOOKINGS = 150;

const Settings& six_posts() {
    static const Settings s = [] {
        Settings m = DEFAULT_SETTINGS.map();
        std::vector<Json> names;
        for (int i = 1; i <= 6; ++i) names.push_back(QStringLiteral("Пост %1").arg(i));
        m["posts"] = Json::array(names);
        return m;
    }();
    return s;
}

// The working copy with the week filled up to 150 bookings across six posts.
Storage& store() {
    static std::unique_ptr<Storage> s = [] {
        auto st = std::make_unique<Storage>(working_copy(cached_big_db(), QStringLiteral("booking-bench.db")));
        const int have = static_cast<int>(st->appointments(MONDAY, MONDAY.addDays(6)).size());
        for (int i = have; i < WEEK_BOOKINGS; ++i) {
            Appointment a;
            a.day = MONDAY.addDays(i % 7).toString(Qt::ISODate);
            a.post = (i / 7) % 6;
            a.start = 540 + 60 * ((i / 42) % 11);
            a.minutes = 60;
            a.plate = QStringLiteral("А%1ВС77").arg(i, 3, 10, QLatin1Char('0'));
            a.client = QStringLiteral("Клиент %1").arg(i);
            a.reason = QStringLiteral("ТО, стук спереди справа");
            a.status = i % 5 == 0 ? QStringLiteral("arrived") : i % 7 == 0 ? QStringLiteral("no_show")
                                                                         : QStringLiteral("planned");
            st->save_appointment(a);
        }
        return st;
    }();
    return *s;
}

// Made on first use; gone before the application object is.
std::unique_ptr<ui::BookingPage> made;
ui::BookingPage& page() {
    if (!made) {
        made = std::make_unique<ui::BookingPage>(store(), []() -> const Settings& { return six_posts(); });
        made->cursor_day = MONDAY;
        made->reload();
        show_window(*made);
    }
    return *made;
}

void BM_ReloadWeek(benchmark::State& state) {
    for (auto _ : state) {
        page().reload();
        settle();
    }
    state.counters["bookings"] = double(page().grid->appts.size());
}
BENCHMARK(BM_ReloadWeek)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintWeek(benchmark::State& state) {
    ui::BookingGrid& g = *page().grid;
    QImage img(g.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        g.render(&img);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_PaintWeek)->Unit(benchmark::kMillisecond)->UseRealTime();

void move(ui::BookingGrid& g, QPointF p) {
    QMouseEvent e(QEvent::MouseMove, p, g.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&g, &e);
}

// Two points of the last block, and the centres of the last and the first block.
std::pair<QPointF, QPointF> points(bool across) {
    ui::BookingGrid& g = *page().grid;
    const QRectF last = *g._appt_rect(g.appts.back());
    if (!across) return {last.center(), last.center() + QPointF(2, 2)};
    for (const Appointment& a : g.appts) {
        if (const auto r = g._appt_rect(a); r && a.id != g.appts.back().id) return {last.center(), r->center()};
    }
    return {last.center(), last.center()};
}

void BM_PointerMove(benchmark::State& state) {
    ui::BookingGrid& g = *page().grid;
    const auto [a, b] = points(state.range(0) != 0);
    bool flip = false;
    for (auto _ : state) {
        move(g, (flip = !flip) ? a : b);
        settle();
    }
}
BENCHMARK(BM_PointerMove)->Arg(0)->Arg(1)->ArgNames({"across"})->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DialogCheckBusyDay(benchmark::State& state) {
    Appointment a;
    a.day = BUSY_DAY.toString(Qt::ISODate);
    a.start = 720;
    ui::AppointmentDialog d(store(), six_posts(), a);
    state.counters["that_day"] = double(store().appointments(BUSY_DAY, BUSY_DAY).size());
    std::size_t clashes = 0;
    for (auto _ : state) clashes = d._check().size();
    state.counters["clashes"] = double(clashes);
}
BENCHMARK(BM_DialogCheckBusyDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Generated, filled and shown once, outside the timings.
    return widget_bench_main(argc, argv, [] { page(); }, [] { made.reset(); });
}
