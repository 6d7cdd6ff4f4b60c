/*
 * Computes the values of a sheet's formulas, for arithmetic, ROUND and SUM over numbers and
 * references. Stored cells and formulas are handed over first; compute then compiles each
 * formula's text to reverse Polish operations, lists the formulas it reads, and runs the programs
 * in dependency order on a small value stack. A formula that does not compile, fails, or reads a
 * failed one keeps a result without a value. Compiling, range walks and runs all draw on one step
 * budget, counted in steps_, which bounds the work a sheet can cause.
 */
#include "app/importer/read/xlsx_formulas.h"

#include <algorithm>
#include <unordered_map>

namespace malvek::xlsx_read {

namespace {

// The size of an XLSX sheet, 2^20 rows and 2^14 columns, the last one XFD. References count rows
// and columns from 1, so the cells handed in must do the same to be found.
constexpr long long kRows = 1048576;
constexpr long long kCols = 16384;
// Past these a formula is not one a goods table holds.
constexpr qsizetype kFormulaChars = 8192;
// Counts the calls of expr inside one another, the outermost included, so brackets and arguments
// can take only a bounded depth of call stack.
constexpr int kNesting = 64;
constexpr int kRoundDigits = 15;

// Unique while col lies between 0 and kCols, since the factor is one more than kCols: row 1,
// column 16384 gives 32769 and row 2, column 1 gives 32771.
long long key(long long row, long long col) { return row * (kCols + 1) + col; }

// For a ref, r0 and c0 are its cell; for a range they are the top left corner, and r1 and c1 the
// bottom right one, which belongs to the range.
struct Op {
    enum Kind { number, ref, range, add, sub, mul, div, neg, round, sum };
    Kind kind = number;
    int n = 0;  // the number's index, or the count of a sum's arguments
    long long r0 = 0, c0 = 0, r1 = 0, c1 = 0;
};

// The operations in the order they run: "A1+2*3" becomes ref, number, number, mul, add, with 2 and
// 3 at indexes 0 and 1 of `numbers`.
struct Program {
    std::vector<Op> ops;
    std::vector<Decimal> numbers;
};

// A formula's text into the operations that compute it, the reverse Polish way; none for a form
// this reader does not compute. References move by (dr, dc) unless fixed by "$".
class Compiler {
public:
    // Only a view of the text is kept, so the text must outlive the compiler.
    Compiler(QStringView text, long long dr, long long dc) : t_(text), dr_(dr), dc_(dc) {}

    std::optional<Program> compile() {
        if (t_.size() > kFormulaChars) return std::nullopt;
        // expr stops without failing at a character it does not know, so it is the text left over
        // that refuses forms such as "A1&B1" or "2^3". The program is moved out below, which makes
        // a compiler good for one call.
        if (!expr() || (skip(), i_ != t_.size())) return std::nullopt;
        return std::move(p_);
    }

private:
    void skip() {
        while (i_ < t_.size() && (t_[i_] == u' ' || t_[i_] == u'\n' || t_[i_] == u'\r' || t_[i_] == u'\t')) ++i_;
    }
    bool eat(char16_t c) {
        skip();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool emit(Op::Kind k, int n = 0) {
        p_.ops.push_back({k, n});
        return true;
    }

    // The loop makes operators of one rank group from the left: "8-3-2" emits 8, 3, sub, 2, sub
    // and gives 3. The depth is not taken back on failure, because a false from here ends the
    // whole compilation.
    bool expr() {
        if (++depth_ > kNesting) return false;
        if (!term()) return false;
        for (;;) {
            if (eat(u'+')) {
                if (!term()) return false;
                emit(Op::add);
            } else if (eat(u'-')) {
                if (!term()) return false;
                emit(Op::sub);
            } else {
                break;
            }
        }
        --depth_;
        return true;
    }
    bool term() {
        if (!unary()) return false;
        for (;;) {
            if (eat(u'*')) {
                if (!unary()) return false;
                emit(Op::mul);
            } else if (eat(u'/')) {
                if (!unary()) return false;
                emit(Op::div);
            } else {
                return true;
            }
        }
    }
    bool unary() {
        // a run of signs is read in a loop: "- - -1" takes no stack
        int minus = 0;
        for (;;) {
            if (eat(u'-')) ++minus;
            else if (!eat(u'+')) break;
        }
        if (!primary()) return false;
        // The sign is emitted before term sees a "*" or "/", so it binds tighter: "-2*3" becomes
        // 2, neg, 3, mul.
        if (minus % 2) emit(Op::neg);
        return true;
    }
    bool primary() {
        skip();
        if (i_ >= t_.size()) return false;
        const QChar c = t_[i_];
        if (c == u'(') {
            ++i_;
            return expr() && eat(u')');
        }
        if (c.isDigit() || c == u'.') return number();
        // Both references and functions start with letters. cell refuses "SUM(" for want of digits
        // and "LOG10(" for the bracket after them, and reference then puts i_ back so that
        // function reads the name from its start.
        if (std::optional<Op> r = reference()) {
            p_.ops.push_back(*r);
            return true;
        }
        return function();
    }
    bool number() {
        const qsizetype start = i_;
        while (i_ < t_.size() && (t_[i_].isDigit() || t_[i_] == u'.')) ++i_;
        // A sign is part of the number only after the E; in front of the number it is read by
        // unary.
        if (i_ < t_.size() && (t_[i_] == u'E' || t_[i_] == u'e')) {
            ++i_;
            if (i_ < t_.size() && (t_[i_] == u'+' || t_[i_] == u'-')) ++i_;
            while (i_ < t_.size() && t_[i_].isDigit()) ++i_;
        }
        const auto v = Decimal::parse(t_.mid(start, i_ - start));
        if (!v || !v->is_finite()) return false;
        p_.numbers.push_back(*v);
        return emit(Op::number, int(p_.numbers.size() - 1));
    }
    // "A1", "$B$12", and "A1:C3" after it: a range.
    std::optional<Op> reference() {
        const qsizetype start = i_;
        long long r0 = 0, c0 = 0;
        if (!cell(r0, c0)) {
            i_ = start;
            return std::nullopt;
        }
        Op op{Op::ref, 0, r0, c0, r0, c0};
        const qsizetype before_colon = i_;
        if (eat(u':')) {
            skip();
            if (!cell(op.r1, op.c1)) {
                i_ = before_colon;
                return std::nullopt;
            }
            op.kind = Op::range;
            // The corners are put in order after the move, because moving can cross them: "A$5:A6"
            // moved up three rows names rows 5 and 3. each_in relies on the order.
            if (op.r1 < op.r0) std::swap(op.r0, op.r1);
            if (op.c1 < op.c0) std::swap(op.c0, op.c1);
        }
        return op;
    }
    bool cell(long long& row, long long& col) {
        const bool fixed_col = i_ < t_.size() && t_[i_] == u'$';
        if (fixed_col) ++i_;
        int letters = 0;
        col = 0;
        // Letters count in base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28. A fourth letter is
        // read only so that the test below can refuse it.
        while (i_ < t_.size() && letters < 4) {
            const char16_t u = t_[i_].unicode();
            if (u >= u'A' && u <= u'Z') col = col * 26 + (u - u'A' + 1);
            else if (u >= u'a' && u <= u'z') col = col * 26 + (u - u'a' + 1);
            else break;
            ++i_, ++letters;
        }
        if (letters == 0 || letters > 3) return false;
        const bool fixed_row = i_ < t_.size() && t_[i_] == u'$';
        if (fixed_row) ++i_;
        int digits = 0;
        row = 0;
        // Eight digits at most keep `row` far from overflow; a ninth is refused below as a
        // character that goes on.
        while (i_ < t_.size() && t_[i_].isDigit() && digits < 8) {
            row = row * 10 + t_[i_].digitValue();
            ++i_, ++digits;
        }
        if (digits == 0) return false;
        // a name, a function or another sheet goes on where a reference ends
        if (i_ < t_.size() && (t_[i_].isLetterOrNumber() || t_[i_] == u'(' || t_[i_] == u'!' || t_[i_] == u'_' ||
                               t_[i_] == u'.'))
            return false;
        if (!fixed_col) col += dc_;
        if (!fixed_row) row += dr_;
        // Tested after the move: "A1" moved up one row would be row 0, and refusing it leaves the
        // whole formula without a program.
        return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
    }
    bool function() {
        const qsizetype start = i_;
        while (i_ < t_.size() && ((t_[i_] >= u'A' && t_[i_] <= u'Z') || (t_[i_] >= u'a' && t_[i_] <= u'z'))) ++i_;
        const QString name = t_.mid(start, i_ - start).toString().toUpper();
        if (i_ >= t_.size() || t_[i_] != u'(') return false;
        ++i_;
        // The value and then the count of digits are left on the stack, so ROUND runs like any
        // operation of two operands.
        if (name == u"ROUND") {
            if (!expr() || !eat(u',') || !expr() || !eat(u')')) return false;
            return emit(Op::round);
        }
        if (name != u"SUM") return false;
        int args = 0;
        if (eat(u')')) return emit(Op::sum, 0);
        do {
            skip();
            // a reference alone is a range of one cell: SUM passes its text by
            const qsizetype at = i_;
            if (std::optional<Op> r = reference()) {
                skip();
                if (i_ < t_.size() && (t_[i_] == u',' || t_[i_] == u')')) {
                    r->kind = Op::range;
                    p_.ops.push_back(*r);
                    ++args;
                    // In a do loop this goes to the condition, so the comma after the argument is
                    // still eaten there.
                    continue;
                }
                // The reference only began an expression, as in "SUM(A1*2)", and is read again
                // from its first character.
                i_ = at;
            }
            if (!expr()) return false;
            ++args;
        } while (eat(u','));
        return eat(u')') && emit(Op::sum, args);
    }

    QStringView t_;
    long long dr_, dc_;
    qsizetype i_ = 0;
    int depth_ = 0;
    Program p_;
};

// What an operation works on while a program runs.
struct Val {
    // `empty` is a cell nothing was stored for. `failed` is a formula without a value or a stored
    // number that does not parse, and what reads it gets no value either.
    enum Kind { empty, number, text, failed };
    Kind kind = empty;
    Decimal d{};
    QString s{};
};

// A value as a number: an empty cell is 0, a text a number where it writes one.
std::optional<Decimal> as_number(const Val& v) {
    switch (v.kind) {
    case Val::empty: return Decimal(0);
    case Val::number: return v.d;
    case Val::text: {
        const auto d = Decimal::parse(QStringView(v.s).trimmed());
        if (d && d->is_finite()) return d;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// + − × ÷ and ROUND of two numbers; none for a division by zero or a count of digits out of bounds.
std::optional<Decimal> binary(Op::Kind kind, const Decimal& a, const Decimal& b) {
    if (kind == Op::add) return a + b;
    if (kind == Op::sub) return a - b;
    if (kind == Op::mul) return a * b;
    if (kind == Op::div) {
        if (b.is_zero()) return std::nullopt;
        return a / b;
    }
    // ROUND: half away from zero, to whole digits of the count given
    const long long digits = b.to_integral(Rounding::Down).to_long_long();
    if (digits < -kRoundDigits || digits > kRoundDigits) return std::nullopt;
    const Decimal step = Decimal::from_parts(false, 1, -digits);
    Decimal r = a.quantize(step, Rounding::HalfUp);
    // With -2 digits the step is 100 and 1250 becomes 13 hundreds; this writes it out in ones, as
    // 1300.
    if (digits < 0) r = r.quantize(Decimal(1));
    return r;
}

// A formula is open while it waits on the stack for those it needs, and done once finished, with
// or without a value.
enum State : unsigned char { fresh, open, done };

// A cell of a sheet by its column, then its row: `what` is its index in its list.
struct Entry {
    long long col, row;
    size_t what;
    // Column first, so that the cells a range takes from one column lie next to each other in the
    // sorted list.
    bool operator<(const Entry& o) const { return col != o.col ? col < o.col : row < o.row; }
};

template <class Cells>
std::vector<Entry> by_column(const Cells& cells) {
    std::vector<Entry> out;
    out.reserve(cells.size());
    for (size_t k = 0; k < cells.size(); ++k) out.push_back({cells[k].col, cells[k].row, k});
    std::sort(out.begin(), out.end());
    return out;
}

// Each formula after those it needs (`deps[dep_from[f]..dep_from[f + 1])`), depth first on a stack
// of its own: a chain of a million formulas takes no call stack, and a formula met again while open
// is a cycle, whose formulas get no value. Stops where `spend` or `spent` says the budget is gone.
template <class HasProgram, class Spend, class Compute, class Spent>
void in_dependency_order(size_t n, const std::vector<size_t>& dep_from, const std::vector<size_t>& deps,
                         std::vector<State>& state, HasProgram&& has_program, Spend&& spend, Compute&& compute,
                         Spent&& spent) {
    // `next` is the place in `deps` to look at next, so a formula goes on where it left off when
    // it is on top again.
    struct Frame {
        size_t f;
        size_t next;
    };
    std::vector<Frame> stack;
    for (size_t start = 0; start < n; ++start) {
        if (state[start] != fresh) continue;
        state[start] = open;
        stack.push_back({start, dep_from[start]});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const size_t f = top.f;
            if (has_program(f) && top.next < dep_from[f + 1]) {
                const size_t d = deps[top.next++];
                // Frames stay on the stack here, so `spent` must hold once `spend` has failed;
                // otherwise the next start would be pushed on top of them.
                if (!spend(1)) break;
                // A formula already open is not pushed again. With A needing B and B needing A, B
                // runs while A is open and fails, then A fails on B. After the push `top` must not
                // be used, as the vector may have moved its frames.
                if (state[d] == fresh) {
                    state[d] = open;
                    stack.push_back({d, dep_from[d]});
                }
                continue;
            }
            if (has_program(f)) compute(f);
            state[f] = done;
            stack.pop_back();
        }
        if (spent()) break;
    }
}

}  // namespace

// The number stays as raw text and is parsed when a formula reads the cell.
void FormulaSheet::number(long long row, long long col, const QString& raw) { known_.push_back({row, col, true, raw}); }

void FormulaSheet::text(long long row, long long col, const QString& text) { known_.push_back({row, col, false, text}); }

// `text` is written as seen from the cell (from_row, from_col), and compute moves its relative
// references from there to (row, col): "A1*2" written for B1 and used at B3 reads A3. Where the
// two cells are the same, nothing moves.
void FormulaSheet::formula(long long row, long long col, const QString& text, long long from_row, long long from_col) {
    formulas_.push_back({row, col, text, from_row, from_col});
}

// Gives one result per formula, in the order they were added; those the budget does not reach keep
// their position and no value.
std::vector<FormulaSheet::Result> FormulaSheet::compute() {
    // once past the budget, nothing more is spent: every later formula is left without a value
    const auto spend = [&](long long n) {
        if (steps_ + n > kFormulaSteps) {
            // Setting the count past the limit makes later, smaller requests fail too, and lets
            // the dependency walk see that the budget is gone.
            steps_ = kFormulaSteps + 1;
            return false;
        }
        steps_ += n;
        return true;
    };
    const size_t n = formulas_.size();
    std::vector<Result> out(n);
    std::vector<std::optional<Program>> programs(n);
    std::unordered_map<long long, size_t> formula_at, known_at;
    for (size_t f = 0; f < n; ++f) {
        const Pending& p = formulas_[f];
        out[f] = {p.row, p.col};
        // emplace keeps the first formula at a position, so a later one there does not change what
        // a reference reads.
        formula_at.emplace(key(p.row, p.col), f);
    }
    for (size_t k = 0; k < known_.size(); ++k) known_at.emplace(key(known_[k].row, known_[k].col), k);
    // Cells by column, then row, for the ranges: the stored ones, and the formulas by their index.
    const std::vector<Entry> known_by_col = by_column(known_), formulas_by_col = by_column(formulas_);
    // Calls `visit` with each entry of `list` inside the range while the budget lasts; false when it
    // ran out. A column of the range that holds no entry costs one step.
    const auto each_in = [&](const std::vector<Entry>& list, const Op& op, auto&& visit) {
        // For B5:C9 over cells at B2, B6, B20 and C7, the search starts at B6 and visits it, meets
        // B20 below the range, jumps to the first entry from C5 on and visits C7: three steps,
        // with B2 never looked at.
        auto it = std::lower_bound(list.begin(), list.end(), Entry{op.c0, op.r0, 0});
        while (it != list.end() && it->col <= op.c1) {
            if (!spend(1)) return false;
            if (it->row < op.r0) {
                it = std::lower_bound(it, list.end(), Entry{it->col, op.r0, 0});
                continue;
            }
            if (it->row > op.r1) {
                it = std::lower_bound(it, list.end(), Entry{it->col + 1, op.r0, 0});
                continue;
            }
            visit(*it);
            ++it;
        }
        return true;
    };

    // Each formula's program and the formulas it needs first.
    std::vector<size_t> dep_from(n + 1, 0);
    std::vector<size_t> deps;
    for (size_t f = 0; f < n; ++f) {
        // Set before any `continue`, so a formula without a program still closes the list of the
        // one before it.
        dep_from[f] = deps.size();
        const Pending& p = formulas_[f];
        // Compiling costs one step per character of the text.
        if (!spend(p.text.size())) continue;
        programs[f] = Compiler(p.text, p.row - p.from_row, p.col - p.from_col).compile();
        if (!programs[f]) continue;
        bool within = true;
        for (const Op& op : programs[f]->ops) {
            if (op.kind == Op::ref) {
                // Stored cells need no place in the order, as their values are there from the
                // start; only formulas become dependencies.
                if (const auto it = formula_at.find(key(op.r0, op.c0)); it != formula_at.end()) deps.push_back(it->second);
            } else if (op.kind == Op::range) {
                within = each_in(formulas_by_col, op, [&](const Entry& e) { deps.push_back(e.what); });
                if (!within) break;
            }
        }
        // The budget ran out partway through a range, so the list of dependencies is cut short and
        // the program must not run on it.
        if (!within) programs[f].reset();
    }
    dep_from[n] = deps.size();

    std::vector<State> state(n, fresh);

    const auto value_of = [&](long long row, long long col) -> Val {
        if (const auto it = formula_at.find(key(row, col)); it != formula_at.end()) {
            const Result& r = out[it->second];
            // Dependencies run first, so a formula that is not done when it is read here lies on a
            // cycle with its reader.
            if (state[it->second] != done || !r.value) return {Val::failed};
            if (const auto* d = std::get_if<Decimal>(&*r.value)) return {Val::number, *d};
            return {Val::text, {}, std::get<QString>(*r.value)};
        }
        if (const auto it = known_at.find(key(row, col)); it != known_at.end()) {
            const Known& k = known_[it->second];
            if (!k.is_number) return {Val::text, {}, k.raw};
            const auto d = Decimal::parse(k.raw);
            if (!d || !d->is_finite()) return {Val::failed};
            return {Val::number, *d};
        }
        return {};
    };

    // Runs one program, which must exist, on its own stack of values. The budget is charged for
    // all its operations before the first one runs, and range walks are charged on top.
    const auto run = [&](size_t f) -> std::optional<FormulaValue> {
        const Program& prog = *programs[f];
        if (!spend(qsizetype(prog.ops.size()))) return std::nullopt;
        std::vector<Val> stack;
        try {
            for (const Op& op : prog.ops) {
                switch (op.kind) {
                case Op::number: stack.push_back({Val::number, prog.numbers[size_t(op.n)]}); break;
                case Op::ref: stack.push_back(value_of(op.r0, op.c0)); break;
                case Op::range: {
                    Decimal total;
                    bool failed = false;
                    const auto add = [&](const Entry& e) {
                        const Val v = value_of(e.row, e.col);
                        // Texts and empty cells in a range are passed by, while a single reference
                        // turns a text into a number where it can: with the text "5" in A1, "A1+1"
                        // gives 6 but "SUM(A1)" gives 0.
                        if (v.kind == Val::failed) failed = true;
                        else if (v.kind == Val::number) total += v.d;
                    };
                    const bool within = each_in(known_by_col, op, add) && each_in(formulas_by_col, op, add);
                    if (!within || failed) return std::nullopt;
                    stack.push_back({Val::number, total});
                    break;
                }
                case Op::neg: {
                    const auto a = as_number(stack.back());
                    if (!a) return std::nullopt;
                    stack.back() = {Val::number, a->copy_negate()};
                    break;
                }
                case Op::sum: {
                    Decimal total;
                    // The arguments lie on top of the stack, a range already as its total, so SUM
                    // takes off exactly as many values as the compiler counted.
                    for (int k = 0; k < op.n; ++k) {
                        const auto a = as_number(stack.back());
                        if (!a) return std::nullopt;
                        total += *a;
                        stack.pop_back();
                    }
                    stack.push_back({Val::number, total});
                    break;
                }
                default: {
                    // The right operand is on top. The compiler emits two operands before each of
                    // these operations, so both are there, and the result takes the left one's
                    // place.
                    const auto b = as_number(stack.back());
                    stack.pop_back();
                    const auto a = as_number(stack.back());
                    if (!a || !b) return std::nullopt;
                    const auto r = binary(op.kind, *a, *b);
                    if (!r) return std::nullopt;
                    stack.back() = {Val::number, *r};
                }
                }
            }
        } catch (const DecimalError&) {
            // An error thrown by the arithmetic costs this formula its value and leaves the rest
            // of the sheet to go on.
            return std::nullopt;
        }
        if (stack.size() != 1) return std::nullopt;
        const Val& v = stack.back();
        if (v.kind == Val::failed) return std::nullopt;
        // Reached by a formula that only names a text cell, such as "A1"; one that names an empty
        // cell goes on to as_number and gives 0.
        if (v.kind == Val::text) return FormulaValue(v.s);
        const auto d = as_number(v);
        if (!d) return std::nullopt;
        return FormulaValue(*d);
    };

    // A formula without a program is marked done with no value, so those that read it fail in turn
    // instead of waiting for it.
    in_dependency_order(n, dep_from, deps, state, [&](size_t f) { return programs[f].has_value(); }, spend,
                        [&](size_t f) { out[f].value = run(f); }, [&] { return steps_ > kFormulaSteps; });
    return out;
}

}  // namespace malvek::xlsx_read
