#pragma once

// Drawn pieces made into ruling lines: snapped to shared positions, joined along their run.

#include "app/importer/read/pdf/layout.h"

namespace malvek::pdf {

// Pieces of one direction whose positions lie within kSnap of a run's first one take the run's
// mean position; pieces at one position that overlap or stand within kJoin of each other become
// one line; lines shorter than kMinRuling are dropped. Each direction comes back sorted by
// position, then by start.
Rulings normalise(Rulings pieces);

}  // namespace malvek::pdf
