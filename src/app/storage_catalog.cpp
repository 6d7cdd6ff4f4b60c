#include "app/storage.h"

namespace malvek {

void Storage::_update_catalog() {}

}  // namespace malvek
