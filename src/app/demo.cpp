/*
 * Accepts a store and a day and changes neither.
 */
#include "app/demo.h"

#include "app/storage.h"

namespace malvek {

void fill_demo(Storage& storage, const QDate& today) {
    Q_UNUSED(storage);
    Q_UNUSED(today);
}

}  // namespace malvek
