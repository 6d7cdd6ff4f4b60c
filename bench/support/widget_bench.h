#pragma once

#include <functional>

namespace malvek::bench {

// The main of a benchmark that builds widgets: an offscreen application with the program's style
// sheet and numbers in the C locale; `prepare` runs once before the timings, `finish` after them
// while the application still exists (widgets kept by the benchmark must go before it).
int widget_bench_main(int argc, char** argv, const std::function<void()>& prepare,
                      const std::function<void()>& finish = {});

}  // namespace malvek::bench
