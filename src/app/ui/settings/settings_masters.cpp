// The settings dialog's mechanics tab.
#include "app/ui/settings/settings_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/base/text.h"
#include "app/store/storage.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/settings/settings_parts.h"

namespace malvek::ui {

namespace {

// Set on a rate field whose way of paying was switched in this dialog.
constexpr const char* PAY_SWITCHED = "pay_switched";

// The most a rate reaches in each way of paying: all of the works, or roubles a norm hour.
constexpr int MAX_PERCENT = 100;
constexpr int MAX_PER_HOUR = 100000;

bool is_percent(const QComboBox* mode) { return mode->currentData().toString() == PAY_PERCENT; }

// A rate as its field shows it: to kopecks or hundredths of a percent, a stored one beyond the
// mode's range at its end.
QString rate_text(const Decimal& stored, bool percent) {
    const Decimal top(percent ? MAX_PERCENT : MAX_PER_HOUR);
    return fmt_num(money(min(setting_number(stored), top)));
}

// The rate typed into a row's field, or why it is none: every digit typed is kept up to kopecks
// (hundredths of a percent) or the value is refused, never made into another.
struct RateRead {
    std::optional<Decimal> value;
    QString refusal;
};

RateRead read_rate(const QString& typed, bool percent, const QString& name) {
    const QString t = trim(typed);
    const QString head = QStringLiteral("Ставка «%1» мастера «%2» не принята: ").arg(t, name);
    const std::optional<Decimal> v = t.size() > MAX_NUMBER_CHARS ? std::nullopt : typed_number(t);
    if (!v || !v->is_finite()) return {std::nullopt, head + QStringLiteral("впишите число, например 40 или 1250,50.")};
    if (v->is_signed() && !v->is_zero()) return {std::nullopt, head + QStringLiteral("ставка не бывает отрицательной.")};
    const Decimal top(percent ? MAX_PERCENT : MAX_PER_HOUR);
    if (*v > top)
        return {std::nullopt, head + (percent ? QStringLiteral("процент от суммы работ — от 0 до 100.")
                                              : QStringLiteral("рублей за нормочас — от 0 до 100 000."))};
    if (money(*v) != *v)
        return {std::nullopt, head + (percent ? QStringLiteral("процент пишется не точнее сотых, например 12,75.")
                                              : QStringLiteral("рубли пишутся не точнее копеек, например 1250,50."))};
    return {v->copy_abs(), QString()};
}

}  // namespace

QWidget* SettingsDialog::_tab_masters() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 14, 14, 14);
    v->addWidget(hint_label(QStringLiteral(
        "Исполнитель выбирается в каждой строке работы наряда. По ставке считается начисление в отчёте «Выработка "
        "ремзоны»: процент от суммы работ или рубли за нормочас. Уволенного мастера снимите с галочки «работает» — "
        "его прежние наряды останутся в отчётах.")));

    masters_table = new QTableWidget(0, 4);
    masters_table->setHorizontalHeaderLabels({QStringLiteral("Мастер"), QStringLiteral("Как платим"), QStringLiteral("Ставка"),
                                       QStringLiteral("Работает")});
    QHeaderView* h = masters_table->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    const int widths[] = {210, 110, 90};
    for (int c = 1; c <= 3; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Fixed);
        masters_table->setColumnWidth(c, widths[c - 1]);
    }
    masters_table->verticalHeader()->setVisible(false);
    masters_table->verticalHeader()->setDefaultSectionSize(36);
    widgets_fill_cells(masters_table, {1, 2});
    // The cell editors are narrower than the fields of a form: the pay mode's text must show whole.
    masters_table->setStyleSheet(QStringLiteral(
        "QComboBox { padding: 2px 4px 2px 6px; border-radius: 0; } QLineEdit { padding: 2px 6px; border-radius: 0; }"));
    v->addWidget(masters_table, 1);

    master_ids.clear();
    for (const Master& m : storage.masters(true)) _add_master_row(m);

    auto* row = new QHBoxLayout;
    row->addWidget(push_button(QStringLiteral("+ МАСТЕР"), [this] {
        Master m;
        m.pay_value = as_decimal(40);
        _add_master_row(m);
    }));
    row->addStretch(1);
    v->addLayout(row);
    return page;
}

void SettingsDialog::_add_master_row(const Master& m) {
    const int r = masters_table->rowCount();
    masters_table->insertRow(r);
    master_ids.push_back(m.id);
    masters_table->setItem(r, 0, new QTableWidgetItem(m.name));

    auto* mode = new QComboBox;
    mode->addItem(QStringLiteral("% от суммы работ"), PAY_PERCENT);
    mode->addItem(QStringLiteral("₽ за нормочас"), PAY_HOUR);
    mode->setCurrentIndex(m.pay_mode == PAY_PERCENT ? 0 : 1);
    masters_table->setCellWidget(r, 1, mode);

    // The rate as typed, read at the save: a box of its own would drop a digit it does not take
    // ("150" into a percentage became 15) or the kopecks past its decimals, in silence.
    auto* value = new QLineEdit(rate_text(as_decimal(m.pay_value), is_percent(mode)));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setToolTip(QStringLiteral("Процент от суммы работ (до 100) или рублей за нормочас, до копеек"));
    // A rate means nothing in the other way of paying (500 ₽ an hour is no percentage): it is
    // cleared and asked for, never carried over or cut to the new range.
    connect(mode, &QComboBox::currentIndexChanged, value, [mode, value] {
        value->setText(QStringLiteral("0"));
        value->setProperty(PAY_SWITCHED, true);
        const QString ask = is_percent(mode)
                                ? QStringLiteral("Способ оплаты сменился: впишите ставку — процент от суммы работ.")
                                : QStringLiteral("Способ оплаты сменился: впишите ставку — рублей за нормочас.");
        value->setToolTip(ask);
        value->setFocus();
        value->selectAll();
        if (value->isVisible()) QToolTip::showText(value->mapToGlobal(QPoint(0, value->height())), ask, value);
    });
    masters_table->setCellWidget(r, 2, value);

    auto* works = new QTableWidgetItem;
    works->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    works->setCheckState(m.active ? Qt::Checked : Qt::Unchecked);
    masters_table->setItem(r, 3, works);

    if (m.name.isEmpty()) masters_table->editItem(masters_table->item(r, 0));
}

bool SettingsDialog::_switched_rates_confirmed() {
    QStringList names;
    QLineEdit* first = nullptr;
    for (int r = 0; r < masters_table->rowCount(); ++r) {
        auto* value = static_cast<QLineEdit*>(masters_table->cellWidget(r, 2));
        const QString name = trim(masters_table->item(r, 0)->text());
        if (name.isEmpty() || !value->property(PAY_SWITCHED).toBool() || !as_decimal(value->text()).is_zero()) continue;
        names << QStringLiteral("• ") + name;
        if (!first) first = value;
    }
    if (names.isEmpty()) return true;
    if (asker->question(this, QStringLiteral("Ставка мастера"),
                        QStringLiteral("Способ оплаты сменился, а ставка не вписана:\n") + names.join(QLatin1Char('\n')) +
                            QStringLiteral("\n\nСохранить со ставкой 0?")))
        return true;
    tabs->setCurrentWidget(masters_table->parentWidget());
    first->setFocus();
    first->selectAll();
    return false;
}

bool SettingsDialog::_rates_taken() {
    for (int r = 0; r < masters_table->rowCount(); ++r) {
        const QString name = trim(masters_table->item(r, 0)->text());
        if (name.isEmpty()) continue;  // not saved
        auto* value = static_cast<QLineEdit*>(masters_table->cellWidget(r, 2));
        const RateRead read =
            read_rate(value->text(), is_percent(static_cast<QComboBox*>(masters_table->cellWidget(r, 1))), name);
        if (read.value) continue;
        asker->warning(this, QStringLiteral("Ставка мастера"), read.refusal);
        tabs->setCurrentWidget(masters_table->parentWidget());
        masters_table->scrollTo(masters_table->model()->index(r, 2));
        value->setFocus();
        value->selectAll();
        return false;
    }
    return true;
}

bool SettingsDialog::_master_names_apart() {
    const auto clash = storage.master_name_clash(_collect_masters());
    if (!clash) return true;
    asker->warning(this, QStringLiteral("Мастера"), clash->text);
    tabs->setCurrentWidget(masters_table->parentWidget());
    const int row = int(clash->row);
    masters_table->setCurrentCell(row, 0);
    masters_table->scrollToItem(masters_table->item(row, 0));
    masters_table->setFocus();
    return false;
}

std::vector<Master> SettingsDialog::_collect_masters() const {
    std::vector<Master> out;
    for (int r = 0; r < masters_table->rowCount(); ++r) {
        Master m;
        m.id = master_ids.at(std::size_t(r));
        m.name = trim(masters_table->item(r, 0)->text());
        m.pay_mode = static_cast<QComboBox*>(masters_table->cellWidget(r, 1))->currentData().toString();
        // Read by _rates_taken before the save: a row left without a name is not saved.
        const RateRead rate = read_rate(static_cast<QLineEdit*>(masters_table->cellWidget(r, 2))->text(),
                                        m.pay_mode == PAY_PERCENT, m.name);
        m.pay_value = rate.value.value_or(Decimal());
        m.active = masters_table->item(r, 3)->checkState() == Qt::Checked;
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace malvek::ui
