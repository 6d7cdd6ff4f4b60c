// The work-order editor after the settings were saved.
#include "app/ui/editor/order_editor.h"

#include <QSpinBox>

#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/editor/lines_table.h"

namespace malvek::ui {

void OrderEditor::settings_saved(const Decimal& old_rate) {
    works->set_masters(storage.master_names());
    const Decimal fresh = as_decimal(settings().at(QStringLiteral("hour_rate")));
    // Compared with the new rate: an order made under an even older rate is offered it too.
    if (fresh != old_rate && !order.is_closed() && order.hour_rate != fresh) {
        const bool go = order.works.empty() ||
                        asker->question(this, QStringLiteral("Новая стоимость нормочаса"),
                                         QStringLiteral("Нормочас теперь ") + fmt_money(fresh) +
                                             QStringLiteral(" ₽ (был ") + fmt_money(old_rate) +
                                             QStringLiteral(" ₽).\nПересчитать работы в открытом наряде по новой "
                                                            "ставке?\nЦены, вписанные вручную, не изменятся."));
        if (go) {
            order.hour_rate = fresh;
            works->set_rate(fresh);
            _mark_dirty();
        }
    }
    if (!order.db_id) {
        // The number the new order will get, even when the counter was changed, without a change mark.
        loading = true;
        try {
            f_number->setValue(int(storage.peek_next_number()));
        } catch (const UserError&) {
            // Used up: the next new order says so; this one keeps the number it shows.
        }
        loading = false;
    }
    _reload_suggestions();
    _refresh();
}

}  // namespace malvek::ui
