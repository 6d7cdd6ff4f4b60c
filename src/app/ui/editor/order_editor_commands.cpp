// The work-order editor: the commands over an order's life.
#include "app/ui/editor/order_editor.h"

#include <QLineEdit>
#include <QToolButton>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/model/paths.h"
#include "app/store/storage.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/order_list/order_list.h"

namespace malvek::ui {

// Writes pending edits without asking. It throws UserError when commit_cells refuses a figure, and
// whatever the store throws passes through, leaving dirty set so that the edits still count as
// unsaved.
void OrderEditor::autosave() {
    // A typed figure makes the order dirty only once its cell has stored it; one it refused would
    // be written as the value the cell kept, unseen.
    if (const QString refused = commit_cells(); !refused.isEmpty()) throw UserError(refused);
    if (!dirty || order.is_closed()) return;
    _collect();
    // A new order with nothing in it gets no record. An order that already has an id is written
    // even when it has been emptied, since its stored copy would otherwise keep the old data.
    if (!order.db_id && order.is_empty()) return;
    storage.save_order(order);
    dirty = false;
    more_btn->setEnabled(true);
    _refresh();  // the state and the window's title say it is saved
    // _phone_note starts with a space for joining to a sentence; here it stands alone, so the
    // space is trimmed.
    if (const QString note = _phone_note(); !note.isEmpty()) Q_EMIT notice(trim(note), 8000, true);
}

// The form of autosave for commands about to replace the open order: false tells them to stop,
// with the order still on screen. Only UserError is turned into a warning; other exceptions go on
// to the caller.
bool OrderEditor::autosave_or_say() {
    try {
        autosave();
        return true;
    } catch (const UserError& e) {
        asker->warning(this, QStringLiteral("Наряд не сохранён"), e.text());
        return false;
    }
}

// Builds a tail to append to a sentence: a leading space, a closing point, and the old number in
// brackets if there was one. An old phone of 123 gives " Телефон клиента обновлён (был 123)."; an
// old phone that was present but empty gives no brackets. It reads the store's last link, so it is
// asked for right after the write it tells about.
QString OrderEditor::_phone_note() const {
    const std::optional<QString>& was = storage.last_link().replaced_phone;
    if (!was) return {};
    return QStringLiteral(" Телефон клиента обновлён") +
           (was->isEmpty() ? QString() : QStringLiteral(" (был ") + *was + QLatin1Char(')')) + QLatin1Char('.');
}

// Stores the open order, then shows a fresh one. Of a template only the client, phone, car and
// plate are taken, so copying an order brings neither its works nor its parts. The template is
// held by value because the open order it may come from is replaced below.
void OrderEditor::new_order(std::optional<Order> tmpl) {
    if (!autosave_or_say()) return;
    Order o;
    // The number is asked for before the list or the form is touched, so a failure here leaves the
    // current order on screen.
    try {
        o.number = storage.peek_next_number();
    } catch (const UserError& e) {
        asker->warning(this, QStringLiteral("Новый наряд"), e.text());
        return;
    }
    o.date = _today();
    o.hour_rate = as_decimal(settings().at(QStringLiteral("hour_rate")));
    o.warranty = setting_text(settings(), QStringLiteral("warranty_default"));
    o.master = setting_text(settings(), QStringLiteral("master_default"));
    if (tmpl) {
        o.client = tmpl->client;
        o.phone = tmpl->phone;
        o.car = tmpl->car;
        o.plate_vin = tmpl->plate_vin;
    }
    orders.show_status(QStringLiteral("open"));
    orders.current_id = std::nullopt;
    orders.reload();
    _load_suggestions_once();
    _show_order(o);
    // Carried-over data counts as an edit, so leaving this order stores it. A blank new order is
    // not marked.
    if (tmpl) _mark_dirty();
    f_plate->setFocus();
}

void OrderEditor::open_order(long long order_id) {
    if (!autosave_or_say()) return;
    orders.reload();
    _load_suggestions_once();
    // Read only after the autosave above: when order_id is the order already open, this brings
    // back the edits just written.
    _show_order(storage.load_order(order_id));
}

void OrderEditor::copy_order(long long order_id) {
    // The open order is copied as the screen shows it, written first as leaving it writes it.
    if (order.db_id && *order.db_id == order_id) {
        // new_order saves again on its own, but after this call the order is clean and that second
        // pass writes nothing.
        if (!autosave_or_say()) return;
        new_order(Order(order));
        return;
    }
    new_order(storage.load_order(order_id));
}

// Asks for the owner check first, then for confirmation. The order is loaded from the store, not
// taken from the screen, because any order of the list can be deleted, not just the open one.
void OrderEditor::delete_order(long long order_id) {
    if (!owner_check()) return;
    const Order o = storage.load_order(order_id);
    const QString number = order_title(settings(), o.number);
    // The question names the order by its plate, failing that by its client, failing that by a
    // fixed phrase.
    QString name = o.plate_vin;
    if (name.isEmpty()) name = o.client;
    if (name.isEmpty()) name = QStringLiteral("без номера");
    QString text = QStringLiteral("Удалить заказ-наряд № ") + number + QStringLiteral(" (") + name +
                   QStringLiteral(")?\n\nОтменить удаление будет нельзя. Файлы Excel и PDF на диске останутся.");
    // Only closing writes parts off, so the return to stock is mentioned for a closed order with
    // stock items alone.
    if (o.is_closed() && !o.stock_needs().empty())
        text += QStringLiteral("\nЗапчасти, списанные по этому наряду, вернутся на склад.");
    if (!asker->question(this, QStringLiteral("Удалить наряд"), text)) return;
    storage.delete_order(order_id);
    // The open order itself is gone. The mark is cleared and the order and both tables are emptied
    // before open_first, because that runs autosave, which would otherwise try to store the
    // deleted order again.
    if (order.db_id && *order.db_id == order_id) {
        dirty = false;
        order = Order();
        works->set_lines(order.works, order.hour_rate);
        parts->set_lines(order.parts, order.hour_rate);
        open_first(orders.status());
    } else {
        orders.reload();
    }
}

// Opens the first order the store lists under this status. With none there it starts a new order,
// which switches the list to "open" whatever status was asked for.
void OrderEditor::open_first(const QString& status) {
    // Ids alone: the list reads the rows it shows when open_order or new_order reloads it.
    const std::vector<OrderSlot> places = storage.list_order_slots(status, QString());
    if (places.empty())
        new_order();
    else
        open_order(places.front().id);
}

bool OrderEditor::save() {
    return _save_with([this] { storage.save_order(order); });
}

// The shared path of saving, with the write itself passed in, so that an order made from a booking
// goes through the same checks. True means the caller may go on: a closed order returns it at once
// without a write, which lets export and print work on archived orders. A UserError from write
// becomes a warning and false; other exceptions leave here before dirty is cleared.
bool OrderEditor::_save_with(const std::function<void()>& write) {
    if (order.is_closed()) return true;
    if (const QString refused = commit_cells(); !refused.isEmpty()) {
        asker->warning(this, QStringLiteral("Наряд не сохранён"), refused);
        return false;
    }
    _collect();
    works->set_lines(order.works, order.hour_rate);
    // Nothing here reads the stock figures again: the availability shown stays as it is.
    parts->set_lines(order.parts, order.hour_rate, false);
    if (order.is_empty()) {
        asker->information(this, QStringLiteral("Пустой наряд"),
                           QStringLiteral("Наряд пока пустой. Введите хотя бы госномер или клиента."));
        return false;
    }
    // Noted before the write, since afterwards the order may have its id and a first save could no
    // longer be told from a later one.
    const bool added = !order.db_id;
    try {
        write();
    } catch (const UserError& e) {
        asker->warning(this, QStringLiteral("Наряд не сохранён"), e.text());
        return false;
    }
    dirty = false;
    // As the store keeps it (the plate in its one form).
    if (f_plate->text() != order.plate_vin) f_plate->setText(order.plate_vin);
    more_btn->setEnabled(true);
    orders.reload_after_write(added);
    orders.mark_current(order.db_id);
    _refresh();
    const QString note = _phone_note();
    Q_EMIT notice(QStringLiteral("Наряд № ") + order_title(settings(), order.number) + QStringLiteral(" сохранён") +
                      (note.isEmpty() ? QString() : QLatin1Char('.') + note),
                  note.isEmpty() ? 4000 : 8000, !note.isEmpty());
    return true;
}

// Checks run from cheap to final: cells, required data, stock, the user's consent, then the store.
// Each early return leaves dirty as it is, so a closing that was stopped does not lose edits.
void OrderEditor::close_order() {
    if (const QString refused = commit_cells(); !refused.isEmpty()) {
        asker->warning(this, QStringLiteral("Наряд не закрыт"), refused);
        return;
    }
    _collect();
    // Both gaps are gathered and told in one message. One work or part is enough, and so is either
    // the client or the plate.
    QStringList problems;
    if (order.works.empty() && order.parts.empty())
        problems << QStringLiteral("• нет ни одной работы и ни одной запчасти");
    if (order.client.isEmpty() && order.plate_vin.isEmpty())
        problems << QStringLiteral("• не указан ни клиент, ни госномер");
    if (!problems.isEmpty()) {
        asker->warning(this, QStringLiteral("Рано закрывать"),
                       QStringLiteral("Наряд не заполнен:\n") + problems.join(QLatin1Char('\n')));
        return;
    }
    const QString number = order_title(settings(), order.number);
    // Asked before the question, so the user does not confirm a closing that the stock already
    // rules out. The store reports shortages of its own at closing, and those stop it in the same
    // way.
    if (_show_shortages(storage.shortages(order))) return;
    const auto count = order.stock_needs().size();
    QString text = QStringLiteral("Закрыть заказ-наряд № ") + number + QStringLiteral(" на ") +
                   fmt_money(order.total()) +
                   QStringLiteral(" ₽?\n\nОн уйдёт в архив. При необходимости его можно вернуть в работу.");
    if (count != 0)
        text += QStringLiteral("\nСо склада будет списано позиций: ") + QString::number(count) + QLatin1Char('.');
    if (!asker->question(this, QStringLiteral("Закрыть наряд"), text)) return;
    try {
        if (_show_shortages(storage.close_order(order, _today()))) return;
    } catch (const UserError& e) {
        // The store put the order in memory back as open.
        asker->warning(this, QStringLiteral("Наряд не закрыт"), e.text());
        return;
    }
    dirty = false;
    const QString note = _phone_note();
    Q_EMIT notice(QStringLiteral("Наряд № ") + number + QStringLiteral(" закрыт и перенесён в архив") +
                      (note.isEmpty() ? QString() : QLatin1Char('.') + note),
                  note.isEmpty() ? 6000 : 8000, true);
    orders.show_status(QStringLiteral("open"));
    open_first(QStringLiteral("open"));
}

// Returns true when something is lacking, which callers take as the sign to stop. A need of 5 with
// 3 in stock and a lack of 2 makes one line with all three figures. A shortage without an item
// still shows its figures, with the name and unit blank.
bool OrderEditor::_show_shortages(const std::vector<Shortage>& list) {
    if (list.empty()) return false;
    QStringList lines;
    for (const Shortage& s : list) {
        const QString name = s.item ? s.item->name : QString();
        const QString unit = s.item ? s.item->unit : QString();
        lines << QStringLiteral("• ") + name + QStringLiteral(": нужно ") + fmt_num(s.need) +
                     QStringLiteral(", на складе ") + fmt_num(s.have) + QStringLiteral(" — не хватает ") +
                     fmt_num(s.lack) + QLatin1Char(' ') + unit;
    }
    asker->warning(this, QStringLiteral("Не хватает на складе"),
                   QStringLiteral("Наряд нельзя закрыть — на складе не хватает:\n\n") + lines.join(QLatin1Char('\n')) +
                       QStringLiteral("\n\nОформите приход на вкладке «Склад» или уменьшите количество."));
    parts->refresh_all();
    return true;
}

void OrderEditor::reopen_order() {
    // The question is about parts going back to stock, so an order without stock items is reopened
    // without asking.
    if (!order.stock_needs().empty() &&
        !asker->question(this, QStringLiteral("Вернуть в работу"),
                         QStringLiteral("Вернуть наряд в работу?\nЗапчасти, списанные по нему, вернутся на склад и "
                                        "снова будут в резерве.")))
        return;
    // On a failure the store leaves the order in memory closed, as it still holds it.
    storage.reopen_order(order);
    orders.show_status(QStringLiteral("open"));
    // Needs an order that has an id. It is loaded afresh, so the form shows it as the store now
    // holds it.
    open_order(*order.db_id);
    Q_EMIT notice(QStringLiteral("Наряд снова в работе"), 4000);
}

}  // namespace malvek::ui
