#pragma once

// The reports over closed work orders: each order counts on the day it was closed, so an order
// still in work (whose money has not come in) is in no report. Everything here only reads.

#include "app/base/decimal.h"
#include "app/model/models.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace malvek {

class Storage;
struct ReportFacts;

inline const Decimal Z = Decimal(0);
// The performer of work lines that name no mechanic.
inline const QString NO_MASTER = QStringLiteral("Без исполнителя");

struct ReportChoice {
    QString key;
    QString label;
};

// The sales groupings, in the order the page offers them.
inline const std::vector<ReportChoice> GROUPS{
    {QStringLiteral("day"), QStringLiteral("по дням")},
    {QStringLiteral("week"), QStringLiteral("по неделям")},
    {QStringLiteral("month"), QStringLiteral("по месяцам")},
};

inline const QStringList _MONTHS{
    QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),    QStringLiteral("апрель"),
    QStringLiteral("май"),    QStringLiteral("июнь"),    QStringLiteral("июль"),    QStringLiteral("август"),
    QStringLiteral("сентябрь"), QStringLiteral("октябрь"), QStringLiteral("ноябрь"), QStringLiteral("декабрь"),
};

// The period choices of the reports page, in the order shown there.
inline const std::vector<ReportChoice> PRESETS{
    {QStringLiteral("today"), QStringLiteral("Сегодня")},
    {QStringLiteral("week"), QStringLiteral("Эта неделя")},
    {QStringLiteral("month"), QStringLiteral("Этот месяц")},
    {QStringLiteral("prev_month"), QStringLiteral("Прошлый месяц")},
    {QStringLiteral("year"), QStringLiteral("Этот год")},
    {QStringLiteral("custom"), QStringLiteral("Свой период")},
};

// Both days belong to the period.
struct ReportPeriod {
    QDate first;
    QDate last;
    bool operator==(const ReportPeriod&) const = default;
};

// The dates of a preset around `today` (the local date when none). "custom" and unknown names
// are refused with an Error whose text is the name.
ReportPeriod preset(const QString& name, std::optional<QDate> today = std::nullopt);

// A closing date as stored, day.month.year (one or two digits for day and month, four for the
// year, white space around allowed); anything else, an impossible day included, gives none.
std::optional<QDate> parse_ru(QStringView s);
// A closing date as the store holds it (its UTF-8 bytes; no data for none), as parse_ru reads it.
std::optional<QDate> stored_closing_date(std::string_view stored);

struct ClosedOrder {
    QDate date;
    Order order;
};

// The closed orders whose closing date lies in [first, last], by date and then number.
std::vector<ClosedOrder> closed_orders(const Storage& st, const QDate& first, const QDate& last);

// The sales period of a day: the key orders the periods, the title is what people see.
struct SalesPeriod {
    QDate key;
    QString title;
};
SalesPeriod _period(const QDate& d, const QString& group);

// ---- workshop output

struct MasterRow {
    QString master;
    Decimal hours = Z;      // norm hours times quantity, never rounded
    Decimal works_sum = Z;  // line totals before the order's discount
    Decimal pay = Z;        // by the mechanic's rule on the period's totals; zero for an unknown name
    long long lines = 0;
    std::set<long long> orders{};  // ids of the orders with a counted line
    QString pay_text{};          // empty for an unknown name
};

// One counted work line.
struct WorkDetail {
    QDate date;
    long long number = 0;
    long long order_id = 0;
    QString work{};    // as stored
    QString master{};  // as in MasterRow::master
    Decimal hours = Z;
    Decimal sum = Z;
    QString car{};
    QString plate{};
};

// The counted work lines of a period, in their order, each made a WorkDetail when asked for:
// years of them are held in the report's compact reading (report_facts.h), not one record each.
class WorkDetails {
public:
    WorkDetails() = default;
    explicit WorkDetails(std::shared_ptr<const ReportFacts> facts) : facts_(std::move(facts)) {}

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    WorkDetail operator[](std::size_t i) const;
    const ReportFacts* facts() const { return facts_.get(); }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = WorkDetail;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = WorkDetail;
        const_iterator(const WorkDetails* d, std::size_t i) : d_(d), i_(i) {}
        WorkDetail operator*() const { return (*d_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const WorkDetails* d_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::shared_ptr<const ReportFacts> facts_;
};

struct OutputReport {
    std::vector<MasterRow> rows{};  // by falling works sum, NO_MASTER last
    WorkDetails details{};
    Decimal hours = Z;
    Decimal works_sum = Z;
    Decimal pay = Z;
    long long orders = 0;  // every closed order of the period, with counted lines or not
};

// Car and plate as one text, without a dangling space when either is missing.
QString car_and_plate(const WorkDetail& d);

OutputReport workshop_output(const Storage& st, const QDate& first, const QDate& last);

// ---- sales

struct SalesRow {
    QString period;
    long long orders = 0;
    Decimal works = Z;
    Decimal parts = Z;
    Decimal discount = Z;
    Decimal revenue = Z;
    Decimal parts_cost = Z;     // purchase cost of what the closing wrote off from stock
    Decimal parts_no_cost = Z;  // part lines not from stock: no purchase price known
    Decimal master_pay = Z;     // paid line by line

    Decimal parts_margin() const;  // markup on the stock parts
    Decimal earned() const;        // revenue less purchase cost less mechanics' pay
    void add(const SalesRow& other);
};

struct SalesReport {
    std::vector<SalesRow> rows{};  // by period, only periods with a closed order
    SalesRow total{QStringLiteral("Итого")};
};

// Purchase cost of the stock written off for an order, rounded once to kopecks.
Decimal order_parts_cost(const Storage& st, long long order_id);

SalesReport sales(const Storage& st, const QDate& first, const QDate& last,
                  const QString& group = QStringLiteral("day"));

// Day.month.year with two-digit day and month, as closing dates are shown and stored.
QString ru_date(const QDate& d);

}  // namespace malvek
