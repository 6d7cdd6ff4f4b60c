// The work-order editor: the open order in the form and back.
#include "app/ui/editor/order_editor.h"

#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include "app/base/money.h"
#include "app/model/paths.h"
#include "app/store/crm_plate.h"
#include "app/store/storage.h"
#include "app/base/text.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/order_list/order_list.h"
#include "app/ui/kit/date_field.h"
#include "app/ui/kit/open_cell.h"

#include <algorithm>

namespace malvek::ui {

namespace {

// Carries the open order between the order member and the form's widgets, and redraws what is
// derived from it. _show_order copies an order in and fills the fields, _collect reads them back
// trimmed, and _refresh recomputes the totals, the chip and the window title. Header text stays in
// the widgets until _collect runs, while the discount of an order that is not closed enters it at
// every _refresh. The loading flag keeps the filling of the form from counting as an edit, and
// dirty feeds the state label and the title's star.
const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy");

// Lines whose name is blank go; true when any went.
template <class L>
bool drop_nameless(std::vector<L>& lines) {
    const auto before = lines.size();
    // Names are trimmed before the test, so one of spaces alone counts as blank; the lines kept
    // stay in their order.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const L& l) { return trim(l.name).isEmpty(); }),
                lines.end());
    return lines.size() != before;
}

}  // namespace

QString _today() { return QDate::currentDate().toString(DATE_FORMAT); }

void OrderEditor::_show_order(const Order& o) {
    related->offer(QString(), {});
    f_mileage->setPlaceholderText(QStringLiteral("км"));
    // Another order is read from its top; the same one shown again keeps the place.
    if (!o.db_id || o.db_id != order.db_id) form_scroll->verticalScrollBar()->setValue(0);
    // The setters below can emit change signals; while this is set, _mark_dirty ignores them.
    loading = true;
    // Replaced only after the scroll test above, which needs the id of the order shown before.
    order = o;
    _refresh_stock_cache();

    // Clamped as long long before narrowing to int: 0 shows as 1 and 12000000 as 9999999.
    // order.number keeps its own value until _collect reads the box.
    f_number->setValue(static_cast<int>(std::clamp<long long>(order.number, 1, 9999999)));
    const QDate d = QDate::fromString(order.date, DATE_FORMAT);
    // A date that does not parse, such as "2026-03-05", shows as today, and _collect would then
    // write today into the order.
    f_date->show_date(d.isValid() ? d : QDate::currentDate());
    f_client->setText(order.client);
    f_phone->setText(order.phone);
    f_car->setText(order.car);
    f_plate->setText(order.plate_vin);
    f_mileage->setText(order.mileage);
    f_warranty->setText(order.warranty);
    f_next->setText(order.next_visit);
    f_master->setText(order.master);
    f_reason->setPlainText(order.reason);
    f_recs->setPlainText(order.recommendations);
    // Index 1 means percent; _collect and _refresh read the box by the same rule.
    f_disc_kind->setCurrentIndex(order.discount_percent ? 1 : 0);
    f_discount->setValue(order.discount.is_finite() ? order.discount.to_double() : 0.0);

    works->set_lines(order.works, order.hour_rate);
    parts->set_lines(order.parts, order.hour_rate);
    // Both flags are cleared after the last setter and before _refresh, which reads dirty for the
    // title and the state label.
    loading = false;
    dirty = false;

    const bool closed = order.is_closed();
    form_page->setEnabled(!closed);
    works_bar->setVisible(!closed);
    parts_bar->setVisible(!closed);
    f_discount->setEnabled(!closed);
    f_disc_kind->setEnabled(!closed);
    b_save->setEnabled(!closed);
    b_close->setVisible(!closed);
    b_reopen->setVisible(closed);
    more_btn->setEnabled(order.db_id.has_value());
    orders.mark_current(order.db_id);
    _refresh();
}

QString OrderEditor::commit_cells() { return cell_refusal->commit({works, parts}); }

Order& OrderEditor::_collect() {
    commit_cells();
    // A closed order keeps its stored values, even where the form shows a substitute such as a
    // clamped number or today's date.
    if (order.is_closed()) return order;
    order.number = f_number->value();
    order.date = f_date->date().toString(DATE_FORMAT);
    order.client = trim(f_client->text());
    order.phone = trim(f_phone->text());
    order.car = trim(f_car->text());
    order.plate_vin = trim(f_plate->text());
    order.mileage = trim(f_mileage->text());
    order.warranty = trim(f_warranty->text());
    order.next_visit = trim(f_next->text());
    order.master = trim(f_master->text());
    order.reason = trim(f_reason->toPlainText());
    order.recommendations = trim(f_recs->toPlainText());
    order.discount = as_decimal(f_discount->value());
    order.discount_percent = f_disc_kind->currentIndex() == 1;
    // The table is refilled only when lines went, so that its rows match the order again.
    if (drop_nameless(order.works)) works->set_lines(order.works, order.hour_rate);
    if (drop_nameless(order.parts)) parts->set_lines(order.parts, order.hour_rate);
    return order;
}

void OrderEditor::_refresh() {
    // Taken from the widgets first so that the totals below follow the discount being typed; a
    // closed order keeps its stored one.
    if (!order.is_closed()) {
        order.discount = as_decimal(f_discount->value());
        order.discount_percent = f_disc_kind->currentIndex() == 1;
    }
    s_hours->setText(fmt_num(order.total_hours()));
    s_works->setText(fmt_money(order.works_total()));
    s_parts->setText(fmt_money(order.parts_total()));
    const Decimal amount = order.discount_amount();
    // A percentage does not show its sum in the field, so the label adds it in money; a zero
    // amount leaves the plain label.
    if (order.discount_percent && !amount.is_zero())
        s_disc_label->setText(QStringLiteral("СКИДКА  − ") + fmt_money(amount) + QStringLiteral(" ₽"));
    else
        s_disc_label->setText(QStringLiteral("СКИДКА"));
    s_total->setText(fmt_money(order.total()));

    // Read from the box, not from order.number, so both titles follow a number typed but not yet
    // collected.
    const QString number = order_title(settings(), f_number->value());
    doc_title->setText(QStringLiteral("ЗАКАЗ-НАРЯД № ") + number);
    QString kind = QStringLiteral("open");
    if (order.is_closed()) {
        chip->setText(QStringLiteral("ЗАКРЫТ ") + order.closed);
        kind = QStringLiteral("closed");
        state->setText(QStringLiteral("только просмотр"));
    } else if (!order.db_id) {
        chip->setText(QStringLiteral("НОВЫЙ"));
        state->setText(dirty ? QStringLiteral("есть изменения") : QString());
    } else {
        chip->setText(QStringLiteral("В РАБОТЕ"));
        state->setText(dirty ? QStringLiteral("есть изменения") : QStringLiteral("сохранён"));
    }
    // The style sheet is applied again only when the chip's kind changes: every keystroke and
    // every save pass through here.
    if (chip->property("kind").toString() != kind) {
        // The property must change before the polish, which matches the style rules against its
        // new value. A new order and one in work share the kind "open", so moving between them
        // costs no restyling.
        chip->setProperty("kind", kind);
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }

    QString org = setting_text(settings(), QStringLiteral("org_name"));
    if (org.isEmpty()) org = QStringLiteral("СТО");
    Q_EMIT title_changed(QStringLiteral("Заказ-наряд № ") + number + (dirty ? QStringLiteral(" *") : QString()) +
                   QStringLiteral(" — ") + org + (demo ? QStringLiteral(" — ДЕМО-БАЗА") : QString()));
}

void OrderEditor::_mark_dirty() {
    if (loading) return;
    dirty = true;
    _refresh();
}

void OrderEditor::_lookup_plate() {
    // Only a never-saved order with a blank client is filled, so a client already entered is not
    // replaced.
    if (order.db_id || !trim(f_client->text()).isEmpty()) return;
    const std::optional<PlateContact> known = plate_contact(storage, f_plate->text());
    if (!known) return;
    f_client->setText(known->client);
    f_phone->setText(known->phone);
    f_car->setText(known->car);
    _mark_dirty();
    QString from;
    if (known->owner)
        from = QStringLiteral("клиент из карточки «") + client_title(*known->owner) + QStringLiteral("»");
    // The order's part reads differently alone and after the card's: without an owner it says the
    // data came from that order, with one it follows a comma as the latest order.
    if (const std::optional<Order>& prev = known->last_order)
        from += (from.isEmpty() ? QStringLiteral("данные взяты из наряда № ") : QStringLiteral(", последний наряд № ")) +
                order_title(settings(), prev->number) + QStringLiteral(" от ") + prev->date;
    Q_EMIT notice(QStringLiteral("Машина уже была: ") + from, 8000, true);
}

}  // namespace malvek::ui
