// Reading the closed orders of a period into the reports' facts. An order of the form our own
// writer gives is read straight from its stored text with small exact numbers; any other order,
// or one whose figures leave their range, is loaded in full and counted with Decimal, so both
// ways give the same figures to the last digit.
#include "app/reports/report_facts.h"

#include "app/base/json_scan.h"
#include "app/base/money.h"
#include "app/base/text.h"
#include "app/store/report_rows.h"
#include "app/store/storage.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace malvek {

using report_numbers::Num;
using report_numbers::Sum;
namespace rn = report_numbers;

namespace {

constexpr int COST_SCAN_ROWS = 20000;


// A text member as stored: its bytes when it has no escapes, else its decoded text.
struct Text {
    std::string_view raw;
    QString decoded;
    bool is_decoded = false;
};

// A number member: its Num, or none when the full reader must decide.
struct ScannedWork {
    Text name, master;
    Num hours{0, 0, false}, qty{1, 0, false}, price{0, 0, false};
};
struct ScannedPart {
    Num qty{1, 0, false}, price{0, 0, false};
    bool from_stock = false;
};
struct ScannedOrder {
    long long number = 1;
    Text car, plate;
    std::vector<ScannedWork> works;
    std::vector<ScannedPart> parts;
    Num discount{0, 0, false};
    bool discount_percent = false;
};

// The members of an order the reports read, of the plain form (json_scan.h); anything else
// gives false and the order is loaded in full.
class OrderScanner : public JsonScanner {
public:
    using JsonScanner::JsonScanner;

    // Every member starts at its default: the same record serves order after order.
    bool document(ScannedOrder& out) {
        out.number = 1;
        out.car = Text{};
        out.plate = Text{};
        out.works.clear();
        out.parts.clear();
        out.discount = Num{0, 0, false};
        out.discount_percent = false;
        ws();
        unsigned seen = 0;
        if (!members([&](std::string_view key) { return member(key, out, seen); })) return false;
        ws();
        return at_end();
    }

private:
    // Each member the reports read may stand once: which of two the full reader keeps is its own affair.
    static bool first_time(unsigned& seen, unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    // Keys are told apart by their length first: most members are skipped.
    bool member(std::string_view key, ScannedOrder& o, unsigned& seen) {
        switch (key.size()) {
        case 3:
            if (key == "car") return first_time(seen, 2) && text(o.car);
            break;
        case 5:
            if (key == "works") return first_time(seen, 32) && elements([&] { return work_line(o.works.emplace_back()); });
            if (key == "parts") return first_time(seen, 64) && elements([&] { return part_line(o.parts.emplace_back()); });
            break;
        case 6:
            if (key == "number") return first_time(seen, 1) && order_number(o.number);
            break;
        case 8:
            if (key == "discount") return first_time(seen, 8) && num(o.discount);
            break;
        case 9:
            if (key == "plate_vin") return first_time(seen, 4) && text(o.plate);
            break;
        case 16:
            if (key == "discount_percent") return first_time(seen, 16) && flag(o.discount_percent);
            break;
        default: break;
        }
        return value(1);
    }

    bool work_line(ScannedWork& w) {
        unsigned seen = 0;
        if (peek() != '{') return false;
        return members([&](std::string_view key) {
            switch (key.size()) {
            case 3:
                if (key == "qty") return first_time(seen, 8) && num(w.qty);
                break;
            case 4:
                if (key == "name") return first_time(seen, 1) && text(w.name);
                break;
            case 5:
                if (key == "hours") return first_time(seen, 4) && num(w.hours);
                if (key == "price") return first_time(seen, 16) && num(w.price);
                break;
            case 6:
                if (key == "master") return first_time(seen, 2) && text(w.master);
                break;
            default: break;
            }
            return value(3);
        });
    }

    bool part_line(ScannedPart& p) {
        unsigned seen = 0;
        if (peek() != '{') return false;
        return members([&](std::string_view key) {
            switch (key.size()) {
            case 3:
                if (key == "qty") return first_time(seen, 1) && num(p.qty);
                break;
            case 5:
                if (key == "price") return first_time(seen, 2) && num(p.price);
                break;
            case 7:
                if (key == "item_id") return first_time(seen, 4) && item_id(p.from_stock);
                break;
            default: break;
            }
            return value(3);
        });
    }

    // A falsy number is 1; a flag is 1 too.
    bool order_number(long long& n) {
        if (literal("null") || literal("false") || literal("true")) return true;
        if (!integer(&n)) return false;
        if (n == 0) n = 1;
        return true;
    }

    // Null and a missing member are empty text.
    bool text(Text& t) {
        t = Text{};
        if (peek() != '"') return literal("null");
        if (raw_string(t.raw)) return true;
        t.is_decoded = string(&t.decoded);
        return t.is_decoded;
    }

    bool num(Num& out) {
        if (peek() == '"') {
            std::string_view raw;
            if (raw_string(raw)) {
                if (const auto n = rn::parse_num(raw)) {
                    out = *n;
                    return true;
                }
                return by_decimal(as_decimal(QString::fromUtf8(raw.data(), qsizetype(raw.size()))), out);
            }
            QString decoded;
            return string(&decoded) && by_decimal(as_decimal(decoded), out);
        }
        if (literal("null") || literal("true") || literal("false")) {
            out = Num{0, 0, false};
            return true;
        }
        // A fraction goes through its float text, and -0 may be one: the full reader's affair.
        if (s_.substr(p_, 2) == "-0") return false;
        long long v = 0;
        if (!integer(&v)) return false;
        return by_decimal(Decimal(v), out);
    }

    static bool by_decimal(const Decimal& d, Num& out) {
        const auto n = rn::num_of(d);
        if (n) out = *n;
        return n.has_value();
    }

    bool flag(bool& out) {
        if (literal("true")) out = true;
        else if (literal("false") || literal("null")) out = false;
        else return false;
        return true;
    }

    // Whether the line names a stock card: a whole number or a flag does; null, a text or
    // nothing does not.
    bool item_id(bool& out) {
        out = true;
        if (literal("true") || literal("false")) return true;
        if (digit(peek()) || peek() == '-') return integer(nullptr);
        out = false;
        return peek() != '{' && peek() != '[' && value(3);
    }
};

// Write-off rows keep the quantity taken as negative thousandths; the sum is rounded once.
void add_cost(Sum& total, long long milli, std::string_view cost) {
    const bool returned = milli > 0;
    const Decimal::Coef magnitude = milli < 0 ? -Decimal::Coef(milli) : Decimal::Coef(milli);
    if (const auto price = rn::parse_num(cost); price && magnitude < Decimal::Coef(1'000'000'000'000'000'000ULL)) {
        const Num qty{static_cast<std::uint64_t>(magnitude), -3, returned};
        if (const auto line = rn::mul(qty, *price)) {
            total.add(*line);
            return;
        }
    }
    total.add(Decimal::from_parts(returned, magnitude, -3) * as_decimal(QString::fromUtf8(cost.data(), qsizetype(cost.size()))));
}

Decimal rounded(const Sum& s) {
    if (const auto n = s.num())
        if (const auto k = rn::kop(*n, false)) return rn::decimal_of(*k);
    return money(s.value());
}

// The write-offs of one order.
Decimal parts_cost(ReportReader& reader, long long order_id) {
    Sum total;
    reader.write_offs(order_id, [&total](const WriteOffRow& row) { add_cost(total, row.qty_milli, row.cost); });
    return rounded(total);
}

// A mechanic's rule as small numbers, when the rate fits one.
struct PayRule {
    const Master* master = nullptr;
    bool percent = false;
    std::optional<Num> value;
};

}  // namespace

struct FactsReader::State {
    const Storage& st;
    QDate first, last;
    int lookups;
    long long stamp = 0;

    std::shared_ptr<ReportFacts> facts;
    std::map<QString, PayRule> rules;
    struct Hit {
        QDate date;
        long long number;
        long long id;
    };
    std::vector<Hit> hits;  // by date, number column and id
    size_t next = 0;
    bool scan_costs = false;
    long long cost_after = 0;  // the journal scan's last row id
    long long cost_last = 0;   // its highest row id
    std::vector<Sum> costs;    // by closed order, while the journal is scanned
    std::unordered_map<long long, int> by_id;
    bool finished = false;

    // Texts kept once; the raw bytes of a text without escapes find it without decoding.
    QHash<QByteArray, int> by_raw;
    QHash<QString, int> by_text;
    struct Performer {
        int text = 0;            // the performer shown: the mechanic's name now, NO_MASTER for none
        const PayRule* rule = nullptr;  // by the trimmed name
    };
    // By text, as the raw master or the raw work name of a line; filled when first met.
    std::vector<std::optional<Performer>> performers;
    std::vector<signed char> blank;  // -1 not yet known

    ScannedOrder scanned;
    std::optional<ReportReader> reader;

    State(const Storage& s, const QDate& a, const QDate& b, int n) : st(s), first(a), last(b), lookups(n) { start(); }

    void start() {
        reader.emplace(st);
        stamp = reports_stamp(st);
        facts = std::make_shared<ReportFacts>();
        facts->period = {first, last};
        facts->masters = st.master_by_any_name();
        rules.clear();
        for (const auto& [name, m] : facts->masters)
            rules[name] = PayRule{&m, m.pay_mode == PAY_PERCENT, rn::num_of(as_decimal(m.pay_value))};
        hits.clear();
        next = 0;
        costs.clear();
        by_id.clear();
        by_raw.clear();
        by_text.clear();
        performers.clear();
        blank.clear();
        finished = false;
        find_hits();
        scan_costs = int(hits.size()) > lookups;
        cost_after = 0;
        cost_last = 0;
        if (scan_costs) cost_last = reader->last_movement_id();
    }

    // The closing dates from the list's own index, in the order the reports count them; the
    // number column is the order's number as last written, checked against the stored text later.
    void find_hits() {
        reader->closed_orders([this](const ClosedOrderRow& row) {
            const std::optional<QDate> d = stored_closing_date(row.closed);
            if (d && *d >= first && *d <= last) hits.push_back({*d, row.number, row.id});
        });
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            if (a.date != b.date) return a.date < b.date;
            return a.number < b.number;
        });
        facts->closed.reserve(hits.size());
    }

    int intern(const QString& text) {
        const auto it = by_text.constFind(text);
        if (it != by_text.constEnd()) return *it;
        const int id = int(facts->texts.size());
        facts->texts.push_back(text);
        by_text.insert(text, id);
        return id;
    }
    int intern(const Text& t) {
        if (t.is_decoded) return intern(t.decoded);
        const QByteArray probe = QByteArray::fromRawData(t.raw.data(), qsizetype(t.raw.size()));
        const auto it = by_raw.constFind(probe);
        if (it != by_raw.constEnd()) return *it;
        QString text = QString::fromUtf8(t.raw.data(), qsizetype(t.raw.size()));
        if (text.isNull()) text = QStringLiteral("");
        const int id = intern(text);
        by_raw.insert(QByteArray(t.raw.data(), qsizetype(t.raw.size())), id);
        return id;
    }
    Performer performer(int raw_master) {
        if (size_t(raw_master) < performers.size() && performers[size_t(raw_master)])
            return *performers[size_t(raw_master)];
        const QString who = trim(facts->texts[size_t(raw_master)]);
        const auto r = rules.find(who);
        // A mechanic's work counts under the name he bears now, whichever of his names it was
        // written under; a name no mechanic bore stays as written.
        const QString shown = who.isEmpty() ? NO_MASTER : r == rules.end() ? who : r->second.master->name;
        const Performer p{intern(shown), r == rules.end() ? nullptr : &r->second};
        if (performers.size() <= size_t(raw_master)) performers.resize(facts->texts.size());
        performers[size_t(raw_master)] = p;
        return p;
    }
    bool is_blank(int raw_name) {
        if (blank.size() <= size_t(raw_name)) blank.resize(facts->texts.size(), -1);
        signed char& b = blank[size_t(raw_name)];
        if (b < 0) b = trim(facts->texts[size_t(raw_name)]).isEmpty() ? 1 : 0;
        return b == 1;
    }

    Num keep(const Decimal& d) {
        if (const auto n = rn::num_of(d)) return *n;
        facts->big.push_back(d);
        return Num{facts->big.size() - 1, 0, false, true};
    }

    // One order: from its text when it is of the plain form and its figures fit, else in full.
    void read_order(const Hit& h) {
        ReportFacts::Closed c;
        c.date = h.date;
        c.id = h.id;
        const size_t works_before = facts->works.size();
        bool done = false;
        reader->order_document(h.id, [&](std::string_view text) {
            done = OrderScanner(text).document(scanned) && from_scan(c);
        });
        if (!done) {
            facts->works.resize(works_before);
            from_order(c, st.load_order(h.id));
        }
        if (!scan_costs) c.parts_cost = keep(parts_cost_of(h.id));
        const int index = int(facts->closed.size());
        for (size_t i = works_before; i < facts->works.size(); ++i) facts->works[i].order = index;
        if (scan_costs) {
            by_id.emplace(h.id, index);
            costs.emplace_back();
        }
        facts->closed.push_back(c);
    }

    bool from_scan(ReportFacts::Closed& c) {
        const ScannedOrder& o = scanned;
        c.number = o.number;
        c.car = intern(o.car);
        c.plate = intern(o.plate);
        Num works{}, parts{}, no_cost{}, pay{};
        for (const ScannedWork& w : o.works) {
            const auto hours = rn::mul(w.hours, w.qty);
            const auto raw = rn::mul(w.qty, w.price);
            const auto total = raw ? rn::kop(*raw, false) : std::nullopt;
            if (!hours || !total) return false;
            const auto sum = rn::add(works, *total);
            if (!sum) return false;
            works = *sum;
            const int master = intern(w.master);
            const Performer who = performer(master);
            if (const PayRule* rule = who.rule) {
                if (!rule->value) return false;
                const auto base = rule->percent ? rn::mul(*total, *rule->value) : rn::mul(*hours, *rule->value);
                const auto line_pay = base ? rn::kop(rule->percent ? rn::hundredth(*base) : *base, true) : std::nullopt;
                const auto paid = line_pay ? rn::add(pay, *line_pay) : std::nullopt;
                if (!paid) return false;
                pay = *paid;
            }
            const int name = intern(w.name);
            if (!is_blank(name)) facts->works.push_back({0, name, who.text, *hours, *total});
        }
        for (const ScannedPart& p : o.parts) {
            const auto raw = rn::mul(p.qty, p.price);
            const auto total = raw ? rn::kop(*raw, false) : std::nullopt;
            const auto sum = total ? rn::add(parts, *total) : std::nullopt;
            if (!sum) return false;
            parts = *sum;
            if (!p.from_stock) {
                const auto nc = rn::add(no_cost, *total);
                if (!nc) return false;
                no_cost = *nc;
            }
        }
        const auto w_total = rn::kop(works, false), p_total = rn::kop(parts, false), nc = rn::kop(no_cost, false);
        if (!w_total || !p_total || !nc) return false;
        const auto subtotal = rn::add(*w_total, *p_total);
        if (!subtotal) return false;
        std::optional<Num> discount;
        if (o.discount_percent) {
            Num p = o.discount;
            if (rn::compare(p, Num{}) < 0) p = Num{};
            if (rn::compare(p, Num{100, 0, false}) > 0) p = Num{100, 0, false};
            const auto raw = rn::mul(*subtotal, p);
            if (raw) discount = rn::kop(rn::hundredth(*raw), false);
        } else if (const auto amount = rn::kop(o.discount, false)) {
            discount = rn::compare(*subtotal, *amount) < 0 ? *subtotal : *amount;
        }
        const auto revenue = discount ? rn::sub(*subtotal, *discount) : std::nullopt;
        if (!revenue) return false;
        c.works = *w_total;
        c.parts = *p_total;
        c.discount = *discount;
        c.revenue = *revenue;
        c.parts_no_cost = *nc;
        c.master_pay = pay;
        return true;
    }

    // The same figures from the order loaded in full, with Decimal.
    void from_order(ReportFacts::Closed& c, const Order& o) {
        c.number = o.number;
        c.car = intern(o.car);
        c.plate = intern(o.plate_vin);
        Decimal works = Z, parts = Z, no_cost = Z, pay = Z;
        for (const WorkLine& w : o.works) {
            const Decimal hours = w.hours * w.qty;
            const Decimal total = w.total();
            works += total;
            const auto r = rules.find(trim(w.master));
            if (r != rules.end()) pay += r->second.master->pay(total, hours);
            if (trim(w.name).isEmpty()) continue;
            const Performer who = performer(intern(w.master));
            facts->works.push_back({0, intern(w.name), who.text, keep(hours), keep(total)});
        }
        for (const PartLine& line : o.parts) {
            const Decimal total = line.total();
            parts += total;
            if (!line.item_id) no_cost += total;
        }
        const Decimal w_total = money(works), p_total = money(parts);
        const Decimal discount = o.discount_on(w_total + p_total);
        c.works = keep(w_total);
        c.parts = keep(p_total);
        c.discount = keep(discount);
        c.revenue = keep(w_total + p_total - discount);
        c.parts_no_cost = keep(money(no_cost));
        c.master_pay = keep(pay);
    }

    Decimal parts_cost_of(long long order_id) { return parts_cost(*reader, order_id); }

    // One slice of the journal's write-offs, for the orders read.
    void scan_cost_rows() {
        const int rows = reader->journal_slice(cost_after, COST_SCAN_ROWS, [this](const JournalCostRow& row) {
            cost_after = row.id;
            if (!row.order_id || row.type != "out") return;
            const auto it = by_id.find(*row.order_id);
            if (it != by_id.end()) add_cost(costs[size_t(it->second)], row.qty_milli, row.cost);
        });
        if (rows < COST_SCAN_ROWS) cost_after = cost_last;
    }

    void finish() {
        if (scan_costs) {
            for (size_t i = 0; i < facts->closed.size(); ++i) {
                ReportFacts::Closed& c = facts->closed[i];
                // A sum past the small numbers is summed again in the store's own order.
                c.parts_cost = keep(costs[i].num() ? rounded(costs[i]) : parts_cost_of(c.id));
            }
            costs.clear();
        }
        order_by_number();
        by_raw.clear();
        by_text.clear();
        reader.reset();
        finished = true;
    }

    // The reading went by the number column; where a stored text says another number the
    // orders are put in the order of the texts' numbers, as the reports count them.
    void order_by_number() {
        std::vector<ReportFacts::Closed>& closed = facts->closed;
        const auto before = [](const ReportFacts::Closed& a, const ReportFacts::Closed& b) {
            if (a.date != b.date) return a.date < b.date;
            return a.number < b.number;
        };
        if (std::is_sorted(closed.begin(), closed.end(), before)) return;
        // Back to the order the orders were first listed in (by id within a day), then sorted.
        std::vector<int> order(closed.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& x = closed[size_t(a)];
            const auto& y = closed[size_t(b)];
            if (x.date != y.date) return x.date < y.date;
            return x.id < y.id;
        });
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return before(closed[size_t(a)], closed[size_t(b)]); });
        std::vector<int> place(order.size());
        for (size_t k = 0; k < order.size(); ++k) place[size_t(order[k])] = int(k);
        std::vector<ReportFacts::Closed> sorted(closed.size());
        for (size_t i = 0; i < closed.size(); ++i) sorted[size_t(place[i])] = closed[i];
        closed = std::move(sorted);
        std::vector<size_t> count(closed.size() + 1, 0);
        for (ReportFacts::Work& w : facts->works) {
            w.order = place[size_t(w.order)];
            ++count[size_t(w.order) + 1];
        }
        for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
        std::vector<ReportFacts::Work> works(facts->works.size());
        for (const ReportFacts::Work& w : facts->works) works[count[size_t(w.order)]++] = w;
        facts->works = std::move(works);
    }
};

long long reports_stamp(const Storage& st) {
    return st.change_stamp({"orders", "movements", "masters", "master_former_names"});
}

FactsReader::FactsReader(const Storage& st, const QDate& first, const QDate& last, int lookups)
    : s_(std::make_unique<State>(st, first, last, lookups)) {}

FactsReader::~FactsReader() = default;

bool FactsReader::step(std::chrono::milliseconds budget) {
    State& s = *s_;
    if (s.finished) return true;
    if (reports_stamp(s.st) != s.stamp) s.start();
    // One read transaction for a slice, ended with it.
    const Storage::Reading reading(s.st);
    const auto until = std::chrono::steady_clock::now() + budget;
    do {
        if (s.next < s.hits.size()) {
            s.read_order(s.hits[s.next++]);
        } else if (s.scan_costs && s.cost_after < s.cost_last) {
            s.scan_cost_rows();
        } else {
            s.finish();
            return true;
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

int FactsReader::total() const {
    const int orders = int(s_->hits.size());
    return s_->scan_costs ? orders + orders / 4 : orders;
}

int FactsReader::done() const {
    const State& s = *s_;
    int n = int(s.next);
    if (s.scan_costs && s.cost_last > 0)
        n += int(double(s.hits.size() / 4) * double(s.cost_after) / double(s.cost_last));
    return s.finished ? total() : std::min(n, total());
}

std::shared_ptr<const ReportFacts> FactsReader::result() const { return s_->finished ? s_->facts : nullptr; }

Decimal order_parts_cost(const Storage& st, long long order_id) {
    ReportReader reader(st);
    return parts_cost(reader, order_id);
}

std::shared_ptr<const ReportFacts> read_facts(const Storage& st, const QDate& first, const QDate& last) {
    FactsReader r(st, first, last);
    while (!r.step(std::chrono::hours(1))) {
    }
    return r.result();
}

}  // namespace malvek
