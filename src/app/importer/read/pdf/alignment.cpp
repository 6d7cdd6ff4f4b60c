#include "app/importer/read/pdf/alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <optional>
#include <utility>

#include "app/importer/read/pdf/header_band.h"
#include "app/importer/read/pdf/text_lines.h"
#include "app/importer/read/pdf/wrapped_rows.h"

namespace malvek::pdf {

namespace {

using Run = std::vector<const Box*>;

Box bounds(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.top, b.top), std::max(a.x1, b.x1), std::max(a.bottom, b.bottom)};
}

Box bounds(const Run& run) {
    Box b = *run.front();
    for (const Box* p : run) b = bounds(b, *p);
    return b;
}

// The indices of values that lie within kAlign of the first value of their run, run by run.
std::vector<std::vector<size_t>> runs_by(const std::vector<double>& values) {
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<std::vector<size_t>> runs;
    for (size_t i : order) {
        if (runs.empty() || values[i] - values[runs.back().front()] > kAlign) runs.emplace_back();
        runs.back().push_back(i);
    }
    return runs;
}

// The runs of at least kMinColumnWords boxes whose `edge` lines up.
template <typename Edge>
std::vector<Run> column_runs(const std::vector<Box>& boxes, Edge edge) {
    std::vector<double> values;
    for (const Box& b : boxes) values.push_back(edge(b));
    std::vector<Run> out;
    for (const std::vector<size_t>& run : runs_by(values)) {
        if (run.size() < size_t(kMinColumnWords)) continue;
        out.emplace_back();
        for (size_t i : run) out.back().push_back(&boxes[i]);
    }
    return out;
}

// Areas that share more than a single point.
bool overlap(const Box& a, const Box& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w >= 0 && h >= 0 && w + h > 0;
}

// The strip of a run that each of its texts covers: where its column surely lies.
Box core(const Run& run) {
    Box b = bounds(run);
    for (const Box* p : run) {
        b.x0 = std::max(b.x0, p->x0);
        b.x1 = std::min(b.x1, p->x1);
    }
    return b;
}

// A number as documents print it: digits, with points and commas, a sign before them or a percent
// sign after them; a dash between digits («671-44-76», «03-15») makes a phone or a code, and a
// comma after them is the sentence's («ИНН 2820036112,»): no figure.
bool is_number(const QString& t) {
    if (t.endsWith(u',')) return false;
    bool digit = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) digit = true;
        else if ((c == u'-' || c == u'+') && (i > 0 || digit)) return false;
        else if (c == u'%' && i + 1 < t.size()) return false;
        else if (c != u',' && c != u'.' && c != u'-' && c != u'+' && c != u'%') return false;
    }
    return digit;
}

bool all_digits(QStringView t) {
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

// Three digits, decimals after them or not: a group of a number whose thousands stand apart.
bool is_group(const QString& t) {
    if (t.size() < 3 || !all_digits(QStringView(t).left(3))) return false;
    return t.size() == 3 || ((t[3] == u',' || t[3] == u'.') && all_digits(QStringView(t).mid(4)));
}

bool close_enough(const Word& a, const Word& b) {
    return b.box.x0 - a.box.x1 <= kPhraseGap * std::min(a.box.height(), b.box.height());
}

// Words no further apart than a word space, about a quarter of their height: a number's groups of
// thousands, a phrase's words. Figures set further apart («68  276») stand in two cells, the kopecks
// of one column beside the code of the next.
constexpr double kWordSpace = 0.4;
bool word_space_apart(const Word& a, const Word& b) {
    return b.box.x0 - a.box.x1 <= kWordSpace * std::min(a.box.height(), b.box.height());
}

// A run of a line's words, [first, end).
struct Part {
    size_t line = 0;
    size_t first = 0;
    size_t end = 0;
    Box box{};
};

// A number of one or more words ("1 184,00"), and where its decimal point stands (its right edge
// when it has none).
struct Number {
    Part part;
    double point = 0;
};

std::vector<Number> numbers_of(const std::vector<WordLine>& lines) {
    std::vector<Number> out;
    for (size_t l = 0; l < lines.size(); ++l) {
        const WordLine& line = lines[l];
        for (size_t i = 0; i < line.size();) {
            if (!is_number(line[i]->text)) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < line.size() && all_digits(line[end - 1]->text) && line[end - 1]->text.size() <= 3 &&
                   is_group(line[end]->text) && word_space_apart(*line[end - 1], *line[end]))
                ++end;
            Number n{{l, i, end, line[i]->box}, 0};
            for (size_t k = i; k < end; ++k) n.part.box = bounds(n.part.box, line[k]->box);
            n.point = line[end - 1]->point >= 0 ? line[end - 1]->point : n.part.box.x1;
            out.push_back(n);
            i = end;
        }
    }
    return out;
}

struct Column {
    Box area;  // all the run's texts
    Box core;
    bool values = false;  // a run of numbers
};

// Numbers that line up by their right edges or their decimal points, at least half as many as the
// longest run of whole texts (`longest`): the values of a column, each a text of its own however
// close its neighbours stand (`value`). Fewer are likelier the figures of like names ("… G12 1 кг",
// "… G12 5 кг") than a column. Their runs are columns too; they point into `boxes`, the numbers'.
std::vector<Run> number_runs(const std::vector<Number>& numbers, const std::vector<Box>& boxes, size_t longest,
                             std::vector<char>& value) {
    std::vector<Run> out;
    for (std::vector<Run> runs : {column_runs(boxes, [](const Box& b) { return b.x1; }),
                                  column_runs(boxes, [&](const Box& b) { return numbers[size_t(&b - boxes.data())].point; })})
        for (Run& run : runs)
            if (run.size() * 2 >= longest) out.push_back(std::move(run));
    for (const Run& run : out)
        for (const Box* b : run) value[size_t(b - boxes.data())] = 1;
    return out;
}

// Two lines whose numbers line up in pairs, by their right edges or decimal points, in three
// columns or more are two goods rows of one table, however few its rows: each pair is a column's
// values. Fewer pairs are likelier figures of like lines of text.
constexpr size_t kPairedColumns = 3;
std::vector<Run> paired_runs(const std::vector<Number>& numbers, const std::vector<Box>& boxes) {
    std::map<std::pair<size_t, size_t>, std::set<std::pair<size_t, size_t>>> by_lines;  // pairs of numbers by their lines
    for (int edge = 0; edge < 2; ++edge) {
        std::vector<double> values;
        for (size_t i = 0; i < numbers.size(); ++i) values.push_back(edge == 0 ? boxes[i].x1 : numbers[i].point);
        for (const std::vector<size_t>& run : runs_by(values)) {
            if (run.size() != 2) continue;
            const size_t a = std::min(run[0], run[1]), b = std::max(run[0], run[1]);
            const size_t la = numbers[a].part.line, lb = numbers[b].part.line;
            if (la != lb) by_lines[{std::min(la, lb), std::max(la, lb)}].insert({a, b});
        }
    }
    std::vector<Run> out;
    for (const auto& [lines, pairs] : by_lines)
        if (pairs.size() >= kPairedColumns)
            for (const auto& [a, b] : pairs) out.push_back({&boxes[a], &boxes[b]});
    return out;
}

// Whether a run has a text on the lines from the first number lining up with others to the last
// (`band`; with none, every run has).
bool among(const Run& run, const std::optional<Box>& band) {
    return !band || std::any_of(run.begin(), run.end(), [&](const Box* b) { return b->cy() >= band->top && b->cy() <= band->bottom; });
}

// Where runs of numbers stand, from the first to the last.
std::optional<Box> band_of(const std::vector<Run>& runs) {
    std::optional<Box> out;
    for (const Run& run : runs) out = out ? bounds(*out, bounds(run)) : bounds(run);
    return out;
}

// Where the table's values begin: on the first line holding two of the runs' numbers, as a
// table's rows hold values of several columns; a number lining up with a column by chance above
// the table (the title's date, set to the right) stands alone on its line. Where no line holds
// two, at the first number.
std::optional<double> first_values(const std::vector<Run>& runs) {
    std::vector<const Box*> boxes;
    for (const Run& run : runs) boxes.insert(boxes.end(), run.begin(), run.end());
    if (boxes.empty()) return std::nullopt;
    // a column's numbers lining up both by their right edges and by their points are in two runs
    std::sort(boxes.begin(), boxes.end());
    boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
    std::sort(boxes.begin(), boxes.end(), [](const Box* a, const Box* b) { return a->cy() < b->cy(); });
    for (size_t i = 0; i + 1 < boxes.size(); ++i)
        if (boxes[i + 1]->cy() - boxes[i]->cy() < kSameLine * boxes[i]->height())
            return std::min(boxes[i]->top, boxes[i + 1]->top);
    return band_of(runs)->top;
}

// The size of the longest run of texts lining up by their left edges, right edges or centres, of
// those among the numbers' `band`: the paragraphs above and below a table (its parties, its
// signatures) line up at the page's margin however few the table's rows.
size_t longest_run(const std::vector<Box>& texts, const std::optional<Box>& band) {
    size_t out = 0;
    for (auto edge : {+[](const Box& b) { return b.x0; }, +[](const Box& b) { return b.x1; },
                      +[](const Box& b) { return b.cx(); }})
        for (const Run& run : column_runs(texts, edge))
            if (among(run, band)) out = std::max(out, run.size());
    return out;
}

// The texts of the lines: words no further apart than a word space, never joined across a number
// that is a column's value.
std::vector<Part> phrases(const std::vector<WordLine>& lines, const std::vector<Number>& numbers,
                          const std::vector<char>& value) {
    std::vector<std::vector<char>> cut(lines.size());  // before word i of a line
    for (size_t l = 0; l < lines.size(); ++l) cut[l].assign(lines[l].size() + 1, 0);
    for (size_t k = 0; k < numbers.size(); ++k)
        if (value[k]) cut[numbers[k].part.line][numbers[k].part.first] = cut[numbers[k].part.line][numbers[k].part.end] = 1;
    std::vector<Part> out;
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t i = 0; i < lines[l].size(); ++i) {
            if (i > 0 && !cut[l][i] && close_enough(*lines[l][i - 1], *lines[l][i])) {
                out.back().end = i + 1;
                out.back().box = bounds(out.back().box, lines[l][i]->box);
            } else {
                out.push_back({l, i, i + 1, lines[l][i]->box});
            }
        }
    return out;
}

// Columns of the texts and the values' runs. Where values stand, the texts lining up with none
// of the lines between the first value and the last are the page's paragraphs above and below
// the table (its parties, its sum in words), lined up at the margin, not a column.
std::vector<Column> columns_of(const std::vector<Box>& texts, std::vector<Run> runs, bool bare, FinderBudget& budget) {
    std::optional<Box> values = band_of(runs);
    // with no rule between them, a header's lines alone line up as a column would: a column reaches the values
    if (values && bare) values->top = *first_values(runs);
    const size_t value_runs = runs.size();
    // a number lining up with a column by chance above the table (the title's date) widens no
    // column up to the title, whose words would then count as that column's texts
    std::vector<Box> chance;
    if (values && bare)
        for (Run& run : runs) {
            const auto above = [&](const Box* b) { return b->bottom < values->top - kAlign; };
            if (std::none_of(run.begin(), run.end(), above) || std::all_of(run.begin(), run.end(), above)) continue;
            for (const Box* b : run)
                if (above(b)) chance.push_back(*b);
            std::erase_if(run, above);
        }
    std::sort(chance.begin(), chance.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    const auto is_chance = [&](const Box* b) {
        const auto from = std::partition_point(chance.begin(), chance.end(), [&](const Box& c) { return c.top < b->top - kAlign; });
        for (auto it = from; it != chance.end() && it->top <= b->top + kAlign; ++it)
            if (std::abs(it->x0 - b->x0) <= kAlign && std::abs(it->x1 - b->x1) <= kAlign) return true;
        return false;
    };
    std::vector<const Box*> first_of_values;
    for (const Run& run : runs) first_of_values.push_back(run.front());
    std::sort(first_of_values.begin(), first_of_values.end());
    for (auto edge : {+[](const Box& b) { return b.x0; }, +[](const Box& b) { return b.x1; },
                      +[](const Box& b) { return b.cx(); }})
        for (Run& run : column_runs(texts, edge)) {
            // the same number as a text of its own: it lines up with the column's texts by chance too
            if (!chance.empty() && std::erase_if(run, is_chance) > 0 && run.size() < size_t(kMinColumnWords)) continue;
            if (among(run, values)) runs.push_back(std::move(run));
        }
    // The longest runs first; a run whose strip overlaps a longer one's is the same column seen
    // by another edge, or text running across columns.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.size() > b.size(); });
    // Without rules, a run holding two texts of a column kept is that column's texts lining up by
    // another edge too (names centred alike by chance), however apart its strip.
    std::vector<char> taken(texts.size(), 0);
    const auto of_texts = [&](const Box* b) { return !texts.empty() && b >= texts.data() && b < texts.data() + texts.size(); };
    std::vector<Column> out;
    for (const Run& run : runs) {
        const Column c{bounds(run), core(run), value_runs > 0 && std::binary_search(first_of_values.begin(), first_of_values.end(), run.front())};
        budget.spend(qsizetype(out.size()));
        if (std::any_of(out.begin(), out.end(), [&](const Column& k) { return overlap(c.core, k.core); })) continue;
        if (bare && std::count_if(run.begin(), run.end(), [&](const Box* b) { return of_texts(b) && taken[size_t(b - texts.data())]; }) > 1)
            continue;
        out.push_back(c);
        for (const Box* b : run)
            if (of_texts(b)) taken[size_t(b - texts.data())] = 1;
    }
    std::stable_sort(out.begin(), out.end(), [](const Column& a, const Column& b) { return a.core.x0 < b.core.x0; });
    return out;
}

bool across(const Box& b, const Box& core) { return b.x1 > core.x0 && b.x0 < core.x1; }

// The columns' strips, looked up by where they are across: columns come sorted by where their
// strips begin; strips of one table do not overlap across, those of tables above one another may.
class Strips {
public:
    explicit Strips(const std::vector<Column>& columns) : columns_(columns) {
        double reach = std::numeric_limits<double>::lowest();
        for (const Column& c : columns) {
            starts_.push_back(c.core.x0);
            reach_.push_back(reach = std::max(reach, c.core.x1));
            ends_.push_back({c.core.x1, ends_.size()});
        }
        std::sort(ends_.begin(), ends_.end());
    }

    // The columns whose strips `b` stands over, each spent from `budget`.
    std::vector<size_t> under(const Box& b, FinderBudget& budget) const {
        std::vector<size_t> out;
        // from the last strip beginning before b ends, back while some strip still reaches past b's start
        for (size_t k = first_after(b.x1); k-- > 0 && reach_[k] > b.x0;) {
            budget.spend(1);
            if (across(b, columns_[k].core)) out.push_back(k);
        }
        return out;
    }

    // The first column whose strip begins at or after x, or the number of columns.
    size_t first_after(double x) const { return size_t(std::lower_bound(starts_.begin(), starts_.end(), x) - starts_.begin()); }

    // True when a strip of a column that `piece` does not stand over begins or ends within [a, b].
    bool edge_between(double a, double b, const Box& piece, FinderBudget& budget) const {
        for (size_t k = first_after(a); k < starts_.size() && starts_[k] <= b; ++k) {
            budget.spend(1);
            if (!across(piece, columns_[k].core)) return true;
        }
        const auto from = std::lower_bound(ends_.begin(), ends_.end(), std::pair{a, size_t(0)});
        for (auto it = from; it != ends_.end() && it->first <= b; ++it) {
            budget.spend(1);
            if (!across(piece, columns_[it->second].core)) return true;
        }
        return false;
    }

private:
    const std::vector<Column>& columns_;
    std::vector<double> starts_;
    std::vector<double> reach_;                   // the furthest any strip so far reaches
    std::vector<std::pair<double, size_t>> ends_;  // where each strip ends, in order
};

// A text as the columns part it: cut where the strip of a column it does not stand over begins
// or ends between two of its words (a header's words standing close over two columns), the
// pieces appended to `out`. Words over no strip a word space before the next are its phrase's
// («Цена, руб» over prices set to the right of their cells).
void cut(const WordLine& line, const Part& t, const Strips& strips, std::vector<Box>& out, FinderBudget& budget) {
    Box piece = line[t.first]->box;
    bool alone = true;  // the piece may stand over no strip: once over one, it stays over it
    for (size_t i = t.first + 1; i < t.end; ++i) {
        if (alone && word_space_apart(*line[i - 1], *line[i])) alone = strips.under(piece, budget).empty();
        const bool phrase = alone && word_space_apart(*line[i - 1], *line[i]);
        if (!phrase && strips.edge_between(line[i - 1]->box.x1 - kAlign, line[i]->box.x0 + kAlign, piece, budget)) {
            out.push_back(piece);
            piece = line[i]->box;
            alone = true;
        } else {
            piece = bounds(piece, line[i]->box);
        }
    }
    out.push_back(piece);
}

// How far each column's texts reach to the left, a header's words among them: every text of the
// columns' height that stands over one column's strip alone, and on the highest line of as many
// texts as there are columns, each over no strip but its own (a header whose words are set apart
// from the numbers under them), its texts in order. A text is first cut where the strip of a column
// it does not stand over begins or ends between two of its words, so that a header's words standing
// close over two columns count apart.
std::vector<double> reach(const std::vector<WordLine>& lines, const std::vector<Part>& texts,
                          const std::vector<Column>& columns, const Box& span, FinderBudget& budget) {
    const Strips strips(columns);
    std::vector<double> left;
    for (const Column& c : columns) left.push_back(c.area.x0);
    std::vector<std::vector<Box>> pieces(lines.size());  // by line, left to right
    for (const Part& t : texts) cut(lines[t.line], t, strips, pieces[t.line], budget);
    bool header = false;
    for (const std::vector<Box>& line : pieces) {
        if (line.empty() || line.front().cy() < span.top || line.front().cy() > span.bottom) continue;
        std::vector<std::vector<size_t>> over;
        for (const Box& b : line) {
            over.push_back(strips.under(b, budget));
            if (over.back().size() == 1) left[over.back()[0]] = std::min(left[over.back()[0]], b.x0);
            // over the gap between two columns' texts, above those of the right one, and set in the
            // middle of a cell reaching to where they end without reaching the left one's: the
            // right one's header, over values set to the right of their cells
            const size_t next = strips.first_after(b.x1);
            if (over.back().empty() && next < columns.size() && b.bottom <= columns[next].area.top &&
                (next == 0 || b.x0 - (columns[next].area.x1 - b.x1) >= columns[next - 1].area.x1))
                left[next] = std::min(left[next], b.x0);
        }
        // a word over no strip, a word space before one over a single strip (a sub-header's «без
        // НДС» centred over values set to the right), is that column's text
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (over[i].empty() && over[i + 1].size() == 1 &&
                line[i + 1].x0 - line[i].x1 <= kPhraseGap * std::min(line[i].height(), line[i + 1].height()) &&
                (over[i + 1][0] == 0 || line[i].x0 >= columns[over[i + 1][0] - 1].area.x1))
                left[over[i + 1][0]] = std::min(left[over[i + 1][0]], line[i].x0);
        if (header || line.size() != columns.size()) continue;
        bool own = true;
        for (size_t k = 0; k < line.size() && own; ++k)
            own = over[k].empty() || (over[k].size() == 1 && over[k][0] == k);
        if (!own) continue;
        header = true;
        for (size_t k = 0; k < line.size(); ++k) left[k] = std::min(left[k], line[k].x0);
    }
    return left;
}

// Where the table's header begins: the lines right above its columns' texts, each set close over
// the next and made of texts narrower than a third of the columns' width (the words of a header
// over two lines, «Цена за ед.» over «без НДС» and «с НДС»), a few at most; a title or a party's
// line is wider, or stands apart, or begins left of the columns reaching over two of them (the
// page's paragraph set at its margin, «Валюта: RUB»).
constexpr int kHeaderLinesAbove = 3;
double header_top(const std::vector<WordLine>& lines, const std::vector<Part>& texts, const std::vector<Column>& columns,
                  const Box& span, bool bare, FinderBudget& budget) {
    const Strips strips(columns);
    std::vector<Box> line_box(lines.size());
    std::vector<char> narrow(lines.size(), 1), seen(lines.size(), 0);
    for (const Part& t : texts) {
        line_box[t.line] = seen[t.line] ? bounds(line_box[t.line], t.box) : t.box;
        seen[t.line] = 1;
        if ((t.box.x1 - t.box.x0) * 3 > span.x1 - span.x0) narrow[t.line] = 0;
        if (bare && t.box.x0 < span.x0 - kAlign && t.box.bottom <= span.top + kAlign && strips.under(t.box, budget).size() > 1)
            narrow[t.line] = 0;
    }
    double top = span.top;
    size_t first = lines.size();  // the first line at the span's top
    for (size_t l = 0; l < lines.size(); ++l)
        if (seen[l] && line_box[l].top >= span.top - kAlign) {
            first = l;
            break;
        }
    for (size_t l = first, taken = 0; l-- > 0 && taken < size_t(kHeaderLinesAbove); ++taken) {
        if (!seen[l] || !narrow[l] || top - line_box[l].bottom > line_box[l].height()) break;
        if (line_box[l].x1 < span.x0 || line_box[l].x0 > span.x1) break;
        top = line_box[l].top;
    }
    return top;
}

// Where a header broken over lines begins, as one row: the lines right above the first value's
// row, each set close over the next, whose texts each stand over one strip at most of the columns
// beside the first value (cut as the columns part them) and within the columns. A text over two
// strips, outside the columns (a party's line), or over two texts of a line below it (a group's
// «Цена за ед.» over its «без НДС» and «с НДС») ends it: such a line is a row of its own.
std::optional<double> unruled_header_band(const std::vector<WordLine>& lines, const std::vector<Part>& texts,
                                  const std::vector<Column>& columns, const TextColumns& found, double values_row,
                                  FinderBudget& budget) {
    // the columns beside the first value, not those of the totals below it
    std::vector<Column> beside;
    for (const Column& c : columns)
        if (c.area.top <= values_row + kAlign) beside.push_back(c);
    const Strips strips(beside);
    std::vector<char> in_cells(lines.size(), 1);
    std::vector<std::vector<Box>> whole(lines.size()), pieces(lines.size());  // the header's texts by line
    for (const Part& t : texts) {
        if (t.box.cy() >= values_row || t.box.bottom < found.span.top - kAlign) continue;
        whole[t.line].push_back(t.box);
        const size_t from = pieces[t.line].size();
        cut(lines[t.line], t, strips, pieces[t.line], budget);
        for (size_t k = from; k < pieces[t.line].size(); ++k) {
            const Box& b = pieces[t.line][k];
            if (b.x0 < found.lefts.front() - kAlign || b.x1 > found.right + kAlign || strips.under(b, budget).size() > 1)
                in_cells[t.line] = 0;
        }
    }
    // the lines of one cell line up as the cell sets them, left, right or centred: a text over the
    // nearest text below it lining up with none of those (a group's name centred over its
    // columns' own names) is no line of theirs
    std::vector<size_t> band;  // the lines taken, nearest the values first
    const auto apart = [&](size_t l) {
        for (const Box& t : whole[l])
            for (size_t m : band) {
                bool over = false, lined_up = false;
                budget.spend(qsizetype(pieces[m].size()));
                for (const Box& b : pieces[m]) {
                    if (!across(b, t)) continue;
                    over = true;
                    lined_up = lined_up || std::abs(b.x0 - t.x0) <= kAlign || std::abs(b.x1 - t.x1) <= kAlign ||
                               std::abs(b.cx() - t.cx()) <= kAlign;
                }
                if (over && !lined_up) return true;
                if (over) break;
            }
        return false;
    };
    std::optional<double> top;
    size_t taken = 0;
    for (size_t l = lines.size(); l-- > 0;) {
        const Box& first = lines[l].front()->box;
        if (first.cy() >= values_row) continue;
        double line_top = first.top, line_bottom = first.bottom;
        for (const Word* w : lines[l]) {
            line_top = std::min(line_top, w->box.top);
            line_bottom = std::max(line_bottom, w->box.bottom);
        }
        const double below = top ? *top : values_row;
        if (!in_cells[l] || line_top < found.span.top - kAlign || below - line_bottom > line_bottom - line_top || apart(l))
            break;
        band.insert(band.begin(), l);
        top = line_top;
        ++taken;
    }
    if (taken < 2) return std::nullopt;
    return top;
}

// Columns the header names over texts that line up with nothing: the header's line right above
// the first value (`values_top`), each text of it over no column's strip standing over texts of
// two lines or more below it, down to `bottom`, that stand over none either (a table of few rows
// whose names and articles have no third line to line up with). Each such text and those under it
// make a column; the texts under a header's word are what says there is one.
std::vector<Column> header_columns(const std::vector<Part>& texts,
                                   const std::vector<Column>& columns, double values_top, double bottom,
                                   FinderBudget& budget) {
    const Strips strips(columns);
    std::optional<size_t> header;  // the line right above the values
    for (const Part& t : texts)
        if (t.box.cy() < values_top && (!header || t.line > *header)) header = t.line;
    std::vector<Column> out;
    if (!header) return out;
    std::vector<const Part*> free;  // the values' texts over no strip
    for (const Part& t : texts)
        if (t.box.cy() >= values_top && t.box.cy() <= bottom && strips.under(t.box, budget).empty()) free.push_back(&t);
    for (const Part& h : texts) {
        if (h.line != *header || !strips.under(h.box, budget).empty()) continue;
        Column c{h.box, {}, false};
        std::set<size_t> rows;
        std::optional<Box> core_box;
        budget.spend(qsizetype(free.size()));
        for (const Part* t : free) {
            if (!across(t->box, h.box)) continue;
            rows.insert(t->line);
            c.area = bounds(c.area, t->box);
            if (!core_box) core_box = t->box;
            core_box->x0 = std::max(core_box->x0, t->box.x0);
            core_box->x1 = std::min(core_box->x1, t->box.x1);
            core_box->top = std::min(core_box->top, t->box.top);
            core_box->bottom = std::max(core_box->bottom, t->box.bottom);
        }
        if (rows.size() < 2 || core_box->x1 <= core_box->x0) continue;
        c.core = *core_box;
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::optional<TextColumns> text_columns(const std::vector<Word>& words, FinderBudget& budget, bool bare) {
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    const std::vector<WordLine> lines = text_lines(std::move(all));
    const std::vector<Number> numbers = numbers_of(lines);
    std::vector<Box> number_boxes;
    for (const Number& n : numbers) number_boxes.push_back(n.part.box);
    // the texts as they stand, numbers and all
    std::vector<Box> whole;
    for (const Part& t : phrases(lines, numbers, std::vector<char>(numbers.size(), 0))) whole.push_back(t.box);
    std::vector<char> value(numbers.size(), 0);
    std::vector<Run> lined_up = column_runs(number_boxes, [](const Box& b) { return b.x1; });
    for (Run& run : column_runs(number_boxes, [&](const Box& b) { return numbers[size_t(&b - number_boxes.data())].point; }))
        lined_up.push_back(std::move(run));
    std::vector<Run> runs = number_runs(numbers, number_boxes, longest_run(whole, band_of(lined_up)), value);
    if (bare)
        for (Run& run : paired_runs(numbers, number_boxes)) {
            for (const Box* b : run) value[size_t(b - number_boxes.data())] = 1;
            runs.push_back(std::move(run));
        }
    const std::vector<Part> texts = phrases(lines, numbers, value);
    std::vector<Box> boxes;
    for (const Part& t : texts) boxes.push_back(t.box);
    const std::vector<Run> runs_kept = runs;
    std::vector<Column> columns = columns_of(boxes, std::move(runs), bare, budget);
    if (columns.empty()) return std::nullopt;
    if (const std::optional<double> values_top = first_values(runs_kept); bare && values_top) {
        double bottom = *values_top;
        for (const Column& c : columns)
            if (c.values) bottom = std::max(bottom, c.area.bottom);
        const std::vector<Column> named = header_columns(texts, columns, *values_top, bottom, budget);
        columns.insert(columns.end(), named.begin(), named.end());
        std::stable_sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.core.x0 < b.core.x0; });
    }
    TextColumns out;
    out.span = columns.front().area;
    for (const Column& c : columns) out.span = bounds(out.span, c.area);
    out.all = out.span;
    for (const Box& b : boxes) out.all = bounds(out.all, b);
    out.span.top = header_top(lines, texts, columns, out.span, bare, budget);
    const std::vector<double> left = reach(lines, texts, columns, out.span, budget);
    for (size_t k = 0; k < columns.size(); ++k) {
        double at = left[k];
        // never into the strip of the column before, nor through the values of a column of them
        if (k > 0 && columns[k - 1].core.x1 <= columns[k].core.x0) at = std::max(at, columns[k - 1].core.x1);
        if (k > 0 && columns[k - 1].values && columns[k - 1].area.x1 <= columns[k].core.x0) at = std::max(at, columns[k - 1].area.x1);
        out.lefts.push_back(at);
    }
    out.right = out.span.x1;
    for (const Column& c : columns) out.cores.push_back({c.core.x0, c.core.x1});
    out.values_top = first_values(runs_kept);
    // rows by the texts as they stand: a value in a smaller font starts no row
    std::vector<double> tops;
    for (const Box& b : whole) tops.push_back(b.top);
    for (const std::vector<size_t>& row : runs_by(tops)) out.row_tops.push_back(tops[row.front()]);
    std::vector<PlacedText> placed;
    for (const Part& t : texts) {
        const WordLine& line = lines[t.line];
        placed.push_back({t.box, std::all_of(line.begin() + std::ptrdiff_t(t.first), line.begin() + std::ptrdiff_t(t.end),
                                             [](const Word* w) { return is_number(w->text); })});
    }
    out.row_tops = wrapped_rows(out.row_tops, placed, out.lefts, out.right);
    // the header ends where the row of the first value begins, the lines its cells wrap onto above it included
    const auto first_row = out.values_top ? std::upper_bound(out.row_tops.begin(), out.row_tops.end(), *out.values_top + kAlign)
                                          : out.row_tops.begin();
    if (bare && first_row != out.row_tops.begin())
        if (const std::optional<double> band = unruled_header_band(lines, texts, columns, out, *std::prev(first_row), budget)) {
            const double values_row = *std::prev(first_row);
            // a row the wrapped lines already made stays whole, within the columns' reach
            const auto within = std::upper_bound(out.row_tops.begin(), out.row_tops.end(), *band + kAlign);
            const double top =
                within == out.row_tops.begin() ? *band : std::max(out.span.top, std::min(*band, *std::prev(within)));
            std::vector<double> tops{top};
            for (double t : out.row_tops)
                if (t < top - kAlign || t >= values_row - kAlign) tops.push_back(t);
            std::sort(tops.begin(), tops.end());
            out.row_tops = std::move(tops);
        }
    return out;
}

namespace {

// The words as the table shows them (see alignment_rulings).
std::vector<Word> shown_words(const std::vector<Word>& words, const TextColumns& columns) {
    std::vector<Word> out;
    if (!columns.values_top) return words;
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    std::vector<double> edges;  // where the strips begin and end, in order
    for (const auto& [x0, x1] : columns.cores) edges.insert(edges.end(), {x0, x1});
    std::sort(edges.begin(), edges.end());
    // one text as reach() takes it: cut where a strip begins or ends between two words
    const auto edge_between = [&](double a, double b) {
        const auto it = std::lower_bound(edges.begin(), edges.end(), a);
        return it != edges.end() && *it <= b;
    };
    for (const WordLine& line : text_lines(std::move(all))) {
        const double cy = line.front()->box.cy();
        if (cy >= *columns.values_top || cy < columns.span.top - kAlign) {
            for (const Word* w : line) out.push_back(*w);
            continue;
        }
        for (size_t i = 0; i < line.size();) {
            size_t end = i + 1;
            Box box = line[i]->box;
            while (end < line.size() && close_enough(*line[end - 1], *line[end]) &&
                   !edge_between(line[end - 1]->box.x1 - kAlign, line[end]->box.x0 + kAlign))
                box = bounds(box, line[end++]->box);
            // a column's start inside it, and the first strip it stands over (strips come in order)
            const auto left = std::upper_bound(columns.lefts.begin() + 1, columns.lefts.end(), box.x0 + kAlign);
            const bool crosses = left != columns.lefts.end() && *left < box.x1 - kAlign;
            const auto over = std::partition_point(columns.cores.begin(), columns.cores.end(),
                                                   [&](const std::pair<double, double>& c) { return c.second <= box.x0; });
            if (end - i < 2 || !crosses || over == columns.cores.end() || over->first >= box.x1) {
                for (size_t k = i; k < end; ++k) out.push_back(*line[k]);
                i = end;
                continue;
            }
            Word whole{line_text(WordLine(line.begin() + std::ptrdiff_t(i), line.begin() + std::ptrdiff_t(end))), box, -1};
            // placed by its centre within the strip it goes to
            const auto& [x0, x1] = *over;
            whole.box.x0 = x0;
            whole.box.x1 = x1;
            out.push_back(std::move(whole));
            i = end;
        }
    }
    return out;
}

}  // namespace

// Lines a header over two storeys is looked for in, above the values.
constexpr size_t kBandLines = 5;

Rulings alignment_rulings(const std::vector<Word>& words, FinderBudget& budget, std::vector<Word>* shown) {
    const std::optional<TextColumns> columns = text_columns(words, budget, true);
    if (shown) *shown = columns ? shown_words(words, *columns) : words;
    if (!columns) return {};
    const Box& span = columns->span;
    const Box& all = columns->all;
    Rulings out;
    // a header over two storeys, a group's name over the names of its own columns, is cut into the
    // cells a person sees, the group one cell across its columns, as between rules
    double columns_top = span.top;
    std::vector<double> tops = columns->row_tops;
    if (columns->values_top) {
        const auto first_row = std::upper_bound(tops.begin(), tops.end(), *columns->values_top + kAlign);
        const double values_row = first_row != tops.begin() ? *std::prev(first_row) : *columns->values_top;
        const double from = columns->lefts.front();
        // the header's lines: right above the values, each close over the next, of texts narrower
        // than a third of the columns (a party's line is wider), no field among them
        std::vector<const Word*> above;
        for (const Word& w : words)
            if (w.box.top >= span.top - kAlign && w.box.cy() < values_row && w.box.cx() > from && w.box.cx() < columns->right)
                above.push_back(&w);
        const std::vector<WordLine> lines = text_lines(std::move(above));
        double band_top = values_row;
        for (size_t l = lines.size(), taken = 0; l-- > 0 && taken < kBandLines; ++taken) {
            double top = lines[l].front()->box.top, bottom = lines[l].front()->box.bottom;
            bool narrow = true;
            for (size_t i = 0; i < lines[l].size();) {
                size_t end = i + 1;
                while (end < lines[l].size() && close_words(*lines[l][end - 1], *lines[l][end])) ++end;
                narrow = narrow && (lines[l][end - 1]->box.x1 - lines[l][i]->box.x0) * 3 <= columns->right - from;
                // a field's label and value («Оплата: наличные») is no header's name
                for (size_t k = i; k < end && narrow; ++k) {
                    const QString& t = lines[l][k]->text;
                    const qsizetype colon = t.indexOf(u':');
                    narrow = colon < 0 || (colon + 1 == t.size() && k + 1 == end);
                }
                for (; i < end; ++i) top = std::min(top, lines[l][i]->box.top), bottom = std::max(bottom, lines[l][i]->box.bottom);
            }
            if (!narrow || band_top - bottom > bottom - top) break;
            band_top = top;
        }
        std::vector<Word> band;
        for (const Word& w : words)
            if (w.box.top >= band_top - kAlign && w.box.cy() < values_row && w.box.cx() > from && w.box.cx() < columns->right)
                band.push_back(w);
        const std::vector<double> xs(columns->lefts.begin() + 1, columns->lefts.end());
        Rulings cells;
        if (band_top < values_row - kAlign &&
            header_band(band, from, xs, columns->right, band_top, values_row, cells) && !cells.horizontal.empty()) {
            out = std::move(cells);
            for (double x : {from, columns->right}) out.vertical.push_back({x, span.top, values_row});
            for (double x : columns->lefts) out.vertical.push_back({x, span.top, band_top});
            std::erase_if(tops, [&](double t) { return t > band_top + kAlign && t < values_row - kAlign; });
            if (std::none_of(tops.begin(), tops.end(), [&](double t) { return std::abs(t - band_top) <= kAlign; }))
                tops.insert(std::lower_bound(tops.begin(), tops.end(), band_top), band_top);
            columns_top = values_row;
        }
    }
    for (double x : columns->lefts) out.vertical.push_back({x, columns_top, span.bottom});
    out.vertical.push_back({columns->right, columns_top, span.bottom});
    for (double top : tops) out.horizontal.push_back({top, all.x0, all.x1});
    out.horizontal.push_back({span.bottom, all.x0, all.x1});  // closes the lowest row of the columns
    return out;
}

}  // namespace malvek::pdf
