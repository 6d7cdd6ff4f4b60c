#include "support/widget_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>

#include "app/ui/kit/style.h"

namespace malvek::bench {

int widget_bench_main(int argc, char** argv, const std::function<void()>& prepare,
                      const std::function<void()>& finish) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    app.setStyleSheet(ui::QSS());
    benchmark::Initialize(&argc, argv);
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish) finish();
    return 0;
}

}  // namespace malvek::bench
