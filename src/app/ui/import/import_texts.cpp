/*
 * Gives the caller's asker, or one shared fallback for null.
 */
#include "app/ui/import/import_texts.h"

#include "app/ui/kit/asker.h"

namespace malvek::ui {

Asker& asker_or_boxes(Asker* asker) {
    static Asker boxes;
    return asker ? *asker : boxes;
}

}  // namespace malvek::ui
