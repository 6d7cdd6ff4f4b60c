// The client card of the clients page: filling it from the store, saving it, merging a
// duplicate into it, and the requests for opening or starting a work order.
#include "app/ui/clients/clients_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/crm_plate.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"

namespace malvek::ui {

namespace {

QString or_else(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

}  // namespace

// Refills the whole card from the store by client_id. With no client, or an id the store does not
// find, the fields are emptied and disabled, both tables get zero rows and the summary is blank.
void ClientsPage::_show_card() {
    const std::optional<ClientRecord> c = client_id ? storage.client(*client_id) : std::nullopt;
    const bool on = c.has_value();
    for (QWidget* w : std::initializer_list<QWidget*>{f_name, f_phone, f_note, save_btn, new_btn, open_btn, merge_btn})
        w->setEnabled(on);

    f_name->setText(on ? c->name : QString());
    f_phone->setText(on ? c->phone : QString());
    f_note->setPlainText(on ? c->note : QString());
    const QString heading =
        on ? QStringLiteral("Клиент: ") + client_title(*c)
           : QStringLiteral("Карточка клиента");
    card_title->setText(heading.toUpper());

    const std::vector<CarRecord> car_list = on ? storage.client_cars(*client_id) : std::vector<CarRecord>{};
    cars->setRowCount(static_cast<int>(car_list.size()));
    for (int i = 0; i < static_cast<int>(car_list.size()); ++i) {
        const CarRecord& car = car_list[size_t(i)];
        cars->setItem(i, 0, _cell(car.plate.toUpper(), false, car.id));
        cars->setItem(i, 1, _cell(car.model));
        cars->setItem(i, 2, _cell(_km(car.mileage), true));
    }
    // Starts on the first car, the same one _new_order falls back to when no row is current.
    if (!car_list.empty()) cars->selectRow(0);
    // Needs the row count set above, from which it works out the table's height.
    _fit_cars();

    const std::vector<HistoryRow> orders = on ? storage.client_history(*client_id) : std::vector<HistoryRow>{};
    history->setRowCount(static_cast<int>(orders.size()));
    Decimal paid;
    for (int i = 0; i < static_cast<int>(orders.size()); ++i) {
        const HistoryRow& o = orders[size_t(i)];
        // The order's id goes under Qt::UserRole of the first column, where _open_row reads it.
        history->setItem(i, 0, _cell(o.date, false, o.id));
        history->setItem(i, 1, _cell(o.number, true));
        history->setItem(i, 2, _cell(trim(o.car + QLatin1Char(' ') + o.plate.toUpper())));
        history->setItem(i, 3, _cell(_km(o.mileage), true));
        QTableWidgetItem* works = _cell(o.works);
        // replace changes a string in place, so it works on a copy; "A; B" becomes two lines in
        // the tooltip.
        works->setToolTip(plain_tip(QString(o.works).replace(QStringLiteral("; "), QStringLiteral("\n"))));
        history->setItem(i, 4, works);
        history->setItem(i, 5, _cell(shown_money(o.total), true));
        // A status missing from STATUS is shown as stored.
        history->setItem(i, 6, _cell(STATUS.value(o.status, o.status)));
        // Only closed orders count as paid, while the visits below count each order: closed 5000,
        // open 3000 and closed 1500 give 3 visits and 6500 paid.
        if (o.status == QLatin1String("closed")) paid = paid + o.total;
    }

    QString line;
    if (on) {
        line = QStringLiteral("Визитов: ") + QString::number(orders.size()) + QStringLiteral(" · оплачено ") +
               shown_money(paid) + QStringLiteral(" ₽");
        // Takes the first row as the latest visit, so it depends on client_history giving the
        // newest first.
        if (!orders.empty()) line += QStringLiteral(" · последний визит ") + orders.front().date;
    }
    summary->setText(line);
}

void ClientsPage::_save() {
    if (!client_id) return;
    // The fields are handed over before reload, which can refill them from the store.
    storage.update_client(*client_id, f_name->text(), f_phone->text(), f_note->toPlainText());
    reload();
}

void ClientsPage::_merge() {
    if (!client_id) return;
    const std::optional<ClientRecord> me = storage.client(*client_id);
    if (!me) return;
    // Asked without the search text, so a duplicate hidden by the current filter can still be
    // picked.
    std::vector<ClientRow> candidates = storage.clients();
    std::erase_if(candidates, [this](const ClientRow& r) { return r.id == *client_id; });
    if (candidates.empty()) return;

    QStringList labels;
    labels.reserve(static_cast<qsizetype>(candidates.size()));
    // Labels are built in the order of candidates, and neither may be reordered afterwards: the
    // position chosen in one indexes the other.
    for (const ClientRow& r : candidates)
        labels << or_else(r.name, QStringLiteral("без имени")) + QStringLiteral(" · ") +
                      or_else(r.phone, QStringLiteral("без телефона")) + QStringLiteral(" · ") +
                      r.plates.value_or(QStringLiteral("без машины")).toUpper();
    const QString title = QStringLiteral("Объединить клиентов");
    const QString prompt = QStringLiteral("С кем объединить «") + or_else(me->name, me->phone) +
                           QStringLiteral("»?\nЕго машины и наряды перейдут в эту карточку, вторая карточка исчезнет.");
    // Two people can be listed alike: the one picked is the one at the picked position.
    const std::optional<int> at = asker_->choose(this, title, prompt, labels);
    // No value means nothing was chosen; the range check protects both lookups by position below.
    if (!at || *at < 0 || *at >= static_cast<int>(candidates.size())) return;
    if (!asker_->question(this, title,
                         QStringLiteral("Объединить с «") + labels[*at] + QStringLiteral("»? Отменить будет нельзя.")))
        return;
    // The open client comes first and the picked one second; the prompt promises that the second
    // card disappears. client_id is untouched, so reload can find the open client's row again.
    storage.merge_clients(*client_id, candidates[size_t(*at)].id);
    reload();
}

void ClientsPage::_open_row(int row, int /*column*/) {
    // A row without a first cell has no item, and then nothing is emitted.
    if (QTableWidgetItem* item = history->item(row, 0)) Q_EMIT open_order_requested(item->data(Qt::UserRole).toLongLong());
}

void ClientsPage::_open_selected() {
    const int r = history->currentRow();
    if (r >= 0) _open_row(r);
}

void ClientsPage::_new_order() {
    if (!client_id) return;
    // Read from the store, not from the edit fields, so unsaved changes do not enter the new
    // order.
    const std::optional<ClientRecord> c = storage.client(*client_id);
    if (!c) return;
    const std::vector<CarRecord> car_list = storage.client_cars(*client_id);
    const int r = cars->currentRow();
    const CarRecord* car = nullptr;
    // The table was filled in the order of client_cars, so its row indexes the fresh list. The
    // bound covers a list that has become shorter since; then the first car is taken, and with no
    // cars the plate, model and mileage go out empty.
    if (r >= 0 && r < static_cast<int>(car_list.size()))
        car = &car_list[size_t(r)];
    else if (!car_list.empty())
        car = &car_list.front();
    Q_EMIT new_order_requested({{QStringLiteral("client"), c->name},
                              {QStringLiteral("phone"), c->phone},
                              {QStringLiteral("plate"), car ? car->plate : QString()},
                              {QStringLiteral("car"), car ? car->model : QString()},
                              {QStringLiteral("mileage"), car ? car->mileage : QString()}});
}

}  // namespace malvek::ui
