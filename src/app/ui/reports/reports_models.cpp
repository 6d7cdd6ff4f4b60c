/*
 * Serves report data to Qt table views, making each cell's text at the moment it is asked for.
 * ReportModel::data turns a role into a call to the text, right, bold or user_data hook, which the
 * derived models answer from report data they only point to. That data must therefore stay alive
 * and unchanged in size until another pointer is set, which happens inside a model reset. The
 * second half gathers a small set of texts for measuring the works table: step goes over the works
 * in slices, and result is taken once step has returned true.
 */
#include "app/ui/reports/reports_models.h"

#include "app/base/money.h"
#include "app/reports/report_facts.h"
#include "app/ui/reports/reports_page.h"

#include <QFont>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>

namespace malvek::ui {

QVariant ReportModel::headerData(int section, Qt::Orientation o, int role) const {
    // Row headers and sections past the titles fall through to Qt's default, which numbers
    // sections from 1 for the display role.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
        return titles_[section];
    return QAbstractTableModel::headerData(section, o, role);
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    // Called from the view's paint: a stored value it cannot show is shown as such, never thrown.
    try {
        // The row is checked against the derived model's own count, because the text functions
        // index their vectors unchecked. The column is not checked here: each switch gives a
        // column beyond its cases the text of the last one.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        switch (role) {
        case Qt::DisplayRole: return text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            if (right(index.column())) return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::FontRole:
            if (bold(index.row(), index.column())) {
                // Only the weight: the rest comes from the table's own font.
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::UserRole: return user_data(index.row(), index.column());
        default: return {};
        }
    } catch (const Error&) {
        // Only the display role gets the substitute text; for other roles an empty value leaves
        // the view its defaults.
        return role == Qt::DisplayRole ? QVariant(UNSHOWN) : QVariant();
    }
}

MastersModel::MastersModel(QObject* parent) : ReportModel(OUTPUT_TITLES, parent) {}

// Null is allowed and empties the table. The rows are not copied, and the reset makes the view
// drop indexes into the former ones.
void MastersModel::set_rows(const std::vector<MasterRow>* rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int MastersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !rows_ ? 0 : int(rows_->size());
}

QString MastersModel::text(int row, int col) const {
    const MasterRow& m = (*rows_)[size_t(row)];
    switch (col) {
    case 0: return m.master;
    case 1: return m.pay_text.isEmpty() ? QStringLiteral("ставка не задана") : m.pay_text;
    case 2: return QString::number(m.orders.size());
    case 3: return QString::number(m.lines);
    case 4: return shown_num(m.hours);
    case 5: return shown_money(m.works_sum);
    default: return shown_money(m.pay);
    }
}

QVariant MastersModel::user_data(int row, int col) const {
    if (col != 0) return {};
    return (*rows_)[size_t(row)].master;
}

WorksModel::WorksModel(QObject* parent) : ReportModel(WORK_TITLES, parent) {}

// An unset kept_ means every work is shown, while a set but empty one means none is. With a
// performer's works at places 0, 3 and 5, kept_ is {0, 3, 5} and table row 1 reads work 3.
void WorksModel::set_works(const WorkDetails* details, const std::optional<QString>& master) {
    beginResetModel();
    details_ = details;
    kept_.reset();
    if (master && details && details->facts()) {
        const ReportFacts& f = *details->facts();
        // Texts are kept once each: the performer is one place among them.
        const auto it = std::find(f.texts.begin(), f.texts.end(), *master);
        // A name absent from the texts gives -1, which equals no work's place among them, so the
        // table comes out empty.
        const int who = it == f.texts.end() ? -1 : int(it - f.texts.begin());
        kept_.emplace();
        for (size_t i = 0; i < f.works.size(); ++i)
            if (f.works[i].master == who) kept_->push_back(int(i));
    } else if (master) {
        // A performer was asked for but there are no facts to filter by: the empty list keeps
        // rowCount from falling back to all the details.
        kept_.emplace();
    }
    endResetModel();
}

int WorksModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !details_) return 0;
    return kept_ ? int(kept_->size()) : int(details_->size());
}

QString WorksModel::text(int row, int col) const {
    const WorkDetail d = (*details_)[work_at(row)];
    switch (col) {
    case 0: return ru_date(d.date);
    case 1: return QString::number(d.number);
    case 2: return car_and_plate(d);
    case 3: return d.work;
    case 4: return d.master;
    case 5: return shown_num(d.hours);
    default: return shown_money(d.sum);
    }
}

// Gives the id of the order the work belongs to, so rows of one order carry the same id.
QVariant WorksModel::user_data(int row, int col) const {
    if (col != 0) return {};
    const ReportFacts& f = *details_->facts();
    return f.closed[size_t(f.works[work_at(row)].order)].id;
}

int ColumnTexts::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    qsizetype most = 0;
    for (const QStringList& c : columns_) most = std::max(most, c.size());
    return int(most);
}

QVariant ColumnTexts::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const QStringList& c = columns_[size_t(index.column())];
    // Columns may differ in length; the rows below a shorter one read as empty text.
    return index.row() < c.size() ? c[index.row()] : QString();
}

namespace {

// Zero counts as one digit, as it is written.
int digits(std::uint64_t c) {
    int n = 1;
    for (; c >= 10; c /= 10) ++n;
    return n;
}

// What the width of a number's text depends on: its sign, its whole digits and its fraction's
// digits (texts of one shape differ only in their digits, measured alike). None for a number
// whose text has to be made to know it.
using Shape = std::tuple<bool, int, int>;

// As fmt_num shows it: the fraction without its trailing zeros.
std::optional<Shape> hours_shape(const ReportFacts::Num& n) {
    if (n.big) return std::nullopt;
    std::uint64_t c = n.coef;
    int e = n.exp;
    // Zero is settled before the exponent and sign are looked at: 0 with exponent 3 would
    // otherwise count as four digits.
    if (c == 0) return Shape{false, 1, 0};
    while (e < 0 && c % 10 == 0) c /= 10, ++e;
    if (e >= 0) return Shape{n.neg, digits(c) + e, 0};
    // 150 with exponent -2 is reduced to 15 and -1, so 1.5 has one whole digit and one of
    // fraction. For 5 with exponent -2 the digits less the exponent give -1, raised to 1 for the
    // zero written before the point in 0.05.
    return Shape{n.neg, std::max(1, digits(c) + e), -e};
}

// As fmt_money shows it: kopecks, none when whole. A sum finer than kopecks is rounded first.
std::optional<Shape> money_shape(const ReportFacts::Num& n) {
    if (n.big || n.exp < -2) return std::nullopt;
    if (n.coef == 0) return Shape{false, 1, 0};
    // The remainder tells whether kopecks are left: 1250 with exponent -2 leaves 50, giving two
    // whole digits and two of fraction, while 1200 leaves none and gives two whole digits only.
    // One decimal place still takes two digits of kopecks.
    const bool cents = n.exp < 0 && n.coef % (n.exp == -1 ? 10 : 100) != 0;
    return Shape{n.neg, std::max(1, digits(n.coef) + n.exp), cents ? 2 : 0};
}

}  // namespace

// What is gathered between calls of step. Names and performers are marked in separate tables, both
// indexed by place in the facts' texts, since one text may stand in both columns. The maps hold,
// for each shape, the first work that has it.
struct WidestWorkTexts::State {
    const WorkDetails& details;
    const ReportFacts* f = nullptr;
    std::vector<QStringList> out = std::vector<QStringList>(WORK_TITLES.size());
    std::vector<char> name_seen, master_seen;
    std::unordered_set<std::uint64_t> cars;
    std::map<Shape, size_t> hours, sums;
    size_t low = 0, high = 0;  // the works with the least and the greatest order number
    size_t next = 0;

    // Without facts size() is 0, so step finishes at once and result returns empty lists.
    explicit State(const WorkDetails& d) : details(d), f(d.facts()) {
        if (!f) return;
        name_seen.assign(f->texts.size(), 0);
        master_seen.assign(f->texts.size(), 0);
    }
    size_t size() const { return f ? f->works.size() : 0; }

    void see(size_t i) {
        const ReportFacts::Work& w = f->works[i];
        const ReportFacts::Closed& c = f->closed[size_t(w.order)];
        if (!name_seen[size_t(w.name)]) name_seen[size_t(w.name)] = 1, out[3] << f->texts[size_t(w.name)];
        if (!master_seen[size_t(w.master)]) master_seen[size_t(w.master)] = 1, out[4] << f->texts[size_t(w.master)];
        // Car and plate places are packed into one key, car in the upper 32 bits. Going through
        // unsigned keeps a negative plate from spreading its sign bits over the car's half.
        if (cars.insert(std::uint64_t(unsigned(c.car)) << 32 | unsigned(c.plate)).second) out[2] << car_and_plate(details[i]);
        if (c.number < f->closed[size_t(f->works[low].order)].number) low = i;
        if (c.number > f->closed[size_t(f->works[high].order)].number) high = i;
        // try_emplace keeps the work already stored for a shape, and its text is made only in
        // result. A number without a shape has its text added right away, repeats included.
        if (const auto s = hours_shape(w.hours)) hours.try_emplace(*s, i);
        else out[5] << shown_num(f->value(w.hours));
        if (const auto s = money_shape(w.sum)) sums.try_emplace(*s, i);
        else out[6] << shown_money(f->value(w.sum));
    }
};

WidestWorkTexts::WidestWorkTexts(const WorkDetails& details) : s_(std::make_unique<State>(details)) {}

WidestWorkTexts::~WidestWorkTexts() = default;

// The budget is checked after a run, so even a zero budget makes progress and a call may overrun
// by up to one run. With 5000 works and no budget, three calls end at 2048, 4096 and 5000, and the
// third returns true.
bool WidestWorkTexts::step(std::chrono::milliseconds budget) {
    State& s = *s_;
    const auto until = std::chrono::steady_clock::now() + budget;
    // The clock is read once per run of works: seeing one takes far less than reading it.
    constexpr size_t RUN = 2048;
    while (s.next < s.size()) {
        const size_t end = std::min(s.size(), s.next + RUN);
        for (; s.next < end; ++s.next) s.see(s.next);
        if (std::chrono::steady_clock::now() >= until) break;
    }
    return s.next == s.size();
}

// Moves the lists out, so it can be called only once.
std::vector<QStringList> WidestWorkTexts::result() {
    State& s = *s_;
    // With no works, low and high would point at a work that does not exist.
    if (s.size() == 0) return std::move(s.out);
    const ReportFacts* f = s.f;
    for (const size_t i : {s.low, s.high}) s.out[1] << QString::number(f->closed[size_t(f->works[i].order)].number);
    for (const auto& [shape, i] : s.hours) s.out[5] << shown_num(f->value(f->works[i].hours));
    for (const auto& [shape, i] : s.sums) s.out[6] << shown_money(f->value(f->works[i].sum));
    return std::move(s.out);
}

std::vector<QStringList> widest_work_texts(const WorkDetails& details) {
    WidestWorkTexts w(details);
    // An hour's budget normally lets a single call finish; the loop covers the case when it does
    // not.
    while (!w.step(std::chrono::hours(1))) {
    }
    return w.result();
}

SalesModel::SalesModel(QObject* parent) : ReportModel(SALES_TITLES, parent) {}

void SalesModel::set_report(const SalesReport* report) {
    beginResetModel();
    report_ = report;
    endResetModel();
}

int SalesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !report_ || report_->rows.empty()) return 0;
    // The extra row is the total, placed after the last period: 12 periods make 13 rows, and row
    // 12 is the total. A report without periods shows no total either.
    return int(report_->rows.size()) + 1;
}

QString SalesModel::text(int row, int col) const {
    // row_at hands back the total for the last row, so periods and total share the same columns
    // below.
    const SalesRow& s = row_at(row);
    switch (col) {
    case 0: return s.period;
    case 1: return QString::number(s.orders);
    case 2: return shown_money(s.works);
    case 3: return shown_money(s.parts);
    case 4: return shown_money(s.discount);
    case 5: return shown_money(s.revenue);
    case 6: return shown_money(s.parts_cost);
    case 7: return shown_money(s.parts_margin());
    case 8: return shown_money(s.master_pay);
    default: return shown_money(s.earned());
    }
}

}  // namespace malvek::ui
