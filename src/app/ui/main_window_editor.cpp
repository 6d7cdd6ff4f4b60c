// The editor half of the main window: the open order's form and its commands.
#include "app/ui/main_window.h"

#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/money.h"
#include "app/paths.h"
#include "app/storage.h"
#include "app/ui/order_list.h"

namespace malvek {

namespace {

// A key that is absent and a value that is not a string both come back as an empty string, so
// callers need no check of their own.
QString setting_str(const Settings& s, const char* key) {
    auto it = s.find(QString::fromLatin1(key));
    if (it == s.end() || !it->second.is_string()) return {};
    return it->second.to_string();
}

}  // namespace

QWidget* MainWindow::_build_editor() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page"));
    auto* form = new QFormLayout(page);
    f_number = new QSpinBox;
    // The box also clamps what the program sets: a number outside this range is shown, and later
    // collected, as the nearest limit.
    f_number->setRange(1, 9999999);
    f_client = new QLineEdit;
    f_phone = new QLineEdit;
    f_plate = new QLineEdit;
    f_car = new QLineEdit;
    f_mileage = new QLineEdit;
    f_mileage->setPlaceholderText(QStringLiteral("км"));
    f_reason = new QPlainTextEdit;
    form->addRow(QStringLiteral("№"), f_number);
    form->addRow(QStringLiteral("Клиент"), f_client);
    form->addRow(QStringLiteral("Телефон"), f_phone);
    form->addRow(QStringLiteral("Госномер / VIN"), f_plate);
    form->addRow(QStringLiteral("Автомобиль"), f_car);
    form->addRow(QStringLiteral("Пробег"), f_mileage);
    form->addRow(QStringLiteral("Причина обращения"), f_reason);
    // textEdited comes from the user's typing and not from setText, so filling these fields does
    // not mark the order changed.
    for (QLineEdit* e : {f_client, f_phone, f_plate, f_car, f_mileage})
        connect(e, &QLineEdit::textEdited, this, [this](const QString&) { _mark_dirty(); });
    // These two signals also fire when the program sets the value, which is why _show_order raises
    // _loading around its filling.
    connect(f_reason, &QPlainTextEdit::textChanged, this, [this] { _mark_dirty(); });
    connect(f_number, &QSpinBox::valueChanged, this, [this](int) { _mark_dirty(); });
    return page;
}

// Copies the form into the order; what the form has no field for keeps its value. A closed order
// is never overwritten.
void MainWindow::_collect() {
    if (order.is_closed()) return;
    order.number = f_number->value();
    order.client = f_client->text();
    order.phone = f_phone->text();
    order.plate_vin = f_plate->text();
    order.car = f_car->text();
    order.mileage = f_mileage->text();
    order.reason = f_reason->toPlainText();
}

void MainWindow::_show_order() {
    _loading = true;
    f_number->setValue(int(order.number));
    f_client->setText(order.client);
    f_phone->setText(order.phone);
    f_plate->setText(order.plate_vin);
    f_car->setText(order.car);
    f_mileage->setText(order.mileage);
    f_mileage->setPlaceholderText(QStringLiteral("км"));
    f_reason->setPlainText(order.reason);
    for (QWidget* w : std::initializer_list<QWidget*>{f_number, f_client, f_phone, f_plate, f_car, f_mileage, f_reason})
        w->setEnabled(!order.is_closed());
    _loading = false;
    orders->mark_current(order.db_id);
    _refresh();
}

// Runs before another order takes the place of the open one. The form is collected first, because
// is_empty() must see what was just typed. A new order still empty is not stored. The list is not
// reloaded here: new_order and open_order do that afterwards.
void MainWindow::_autosave() {
    if (!dirty || order.is_closed()) return;
    _collect();
    if (!order.db_id && order.is_empty()) return;
    storage.save_order(order);
    dirty = false;
}

void MainWindow::new_order(std::optional<Order> tmpl) {
    _autosave();
    Order o;
    o.number = storage.peek_next_number();
    o.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    o.hour_rate = D(settings.at(QStringLiteral("hour_rate")));
    o.warranty = setting_str(settings, "warranty_default");
    o.master = setting_str(settings, "master_default");
    if (tmpl) {
        o.client = tmpl->client;
        o.phone = tmpl->phone;
        o.car = tmpl->car;
        o.plate_vin = tmpl->plate_vin;
    }
    order = std::move(o);
    dirty = false;
    orders->show_status(QStringLiteral("open"));
    // reload() marks current_id again, so without this reset the previous order's card would stay
    // selected. The status is set before it because the list is read by status.
    orders->current_id.reset();
    orders->reload();
    _reload_suggestions();
    _show_order();
    // A copied client is already content worth saving, so the order starts as changed; a plain new
    // one starts unchanged. This comes after _show_order, which ends with _loading off.
    if (tmpl) _mark_dirty();
    f_plate->setFocus();
}

// Saving comes before loading, so opening the same order again brings back its latest edits
// instead of losing them.
void MainWindow::open_order(long long order_id) {
    _autosave();
    orders->reload();
    _reload_suggestions();
    order = storage.load_order(order_id);
    dirty = false;
    _show_order();
}

// Just the client, phone, car and plate carry over; the number, date, rate and the rest are set
// afresh by new_order.
void MainWindow::copy_order(long long order_id) { new_order(storage.load_order(order_id)); }

void MainWindow::delete_order(long long order_id) {
    if (!require_owner()) return;
    if (!asker->question(this, QStringLiteral("Удалить наряд"), QStringLiteral("Удалить наряд?"))) return;
    storage.delete_order(order_id);
    if (order.db_id && *order.db_id == order_id) {
        // Cleared first, since open_order and new_order both begin with _autosave, which would
        // otherwise write the deleted order back.
        dirty = false;
        const auto rows = storage.list_orders(orders->status(), QString());
        if (!rows.empty())
            open_order(rows.front().id);
        else
            new_order();
    } else {
        orders->reload();
    }
}

// False means just one thing: a new order with nothing in it. A closed order counts as saved and
// is left unwritten, so a caller may go on with it.
bool MainWindow::save() {
    if (order.is_closed()) return true;
    _collect();
    if (!order.db_id && order.is_empty()) {
        asker->information(this, QStringLiteral("Пустой наряд"),
                           QStringLiteral("Наряд пока пустой. Введите хотя бы госномер или клиента."));
        return false;
    }
    storage.save_order(order);
    dirty = false;
    orders->reload();
    // The reload marks the id that was current before, so the order's own id is marked after it.
    orders->mark_current(order.db_id);
    _reload_suggestions();
    _refresh();
    statusBar()->showMessage(QStringLiteral("Наряд № ") + order_title(settings, order.number) +
                                 QStringLiteral(" сохранён"),
                             4000);
    return true;
}

void MainWindow::print_() {
    if (!save()) return;
}

void MainWindow::_mark_dirty() {
    if (_loading) return;
    dirty = true;
    _refresh();
}

// With no organisation name, a changed order in the demo base ends its title with " * — СТО —
// ДЕМО-БАЗА".
void MainWindow::_refresh() {
    QString org = setting_str(settings, "org_name");
    if (org.isEmpty()) org = QStringLiteral("СТО");
    QString title = QStringLiteral("Заказ-наряд № ") + order_title(settings, order.number);
    if (dirty) title += QStringLiteral(" *");
    title += QStringLiteral(" — ") + org;
    if (demo) title += QStringLiteral(" — ДЕМО-БАЗА");
    setWindowTitle(title);
}

void MainWindow::_refresh_stock_cache() {}

void MainWindow::_reload_suggestions() {}

}  // namespace malvek
