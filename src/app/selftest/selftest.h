#pragma once

// A check of an installed program without a window: a scratch database, a receipt, a closed order
// that takes stock, the order as XLSX and PDF, a Word table, all three read back by the document
// parser, and a one-line report.

#include <QString>

#include <functional>

#include "app/model/settings.h"

namespace malvek {

struct Order;

// How the order's two documents are written; tests replace them.
struct SelftestWriters {
    using Writer = std::function<void(const Order&, const Settings&, const QString&)>;
    Writer xlsx;
    Writer pdf;
};

// The program's own writers.
SelftestWriters default_selftest_writers();

// Runs every step in `folder` (created with its parents) and writes "selftest.txt". 0 when every
// check passed, else 1. An error in any step escapes: the caller ends the run with 1, no report.
int selftest(const QString& folder, bool ru_ok, const SelftestWriters& writers = default_selftest_writers());

}  // namespace malvek
