/*
 * Groups words into lines and writes them as text, mending figures and codes that wrapped inside a
 * cell. cell_break judges two lines by their characters alone; cell_text adds the geometry, asking
 * whether the cell had room for both pieces and, through TableLines::parted, whether other cells
 * show two rows there. For a table, add every cell, call finish once, and only then ask cell_text
 * for each cell. Lines hold pointers to the caller's words, which must outlive them.
 */
#include "app/importer/read/pdf/text_lines.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/text.h"
#include "app/importer/read/pdf/header_band.h"

namespace malvek::pdf {

namespace {

// ASCII digits only; QChar::isDigit would also accept those of other scripts.
bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// The width of a space at least, as a share of the words' height, for telling whether two pieces
// would have stood on one line.
constexpr double kSpaceShare = 0.2;

double extent(const WordLine& line) { return line.back()->box.x1 - line.front()->box.x0; }

}  // namespace

std::vector<WordLine> text_lines(std::vector<const Word*> words) {
    std::stable_sort(words.begin(), words.end(), [](const Word* a, const Word* b) { return a->box.cy() < b->box.cy(); });
    std::vector<WordLine> lines;
    const Word* anchor = nullptr;  // the first word of the line being gathered: lines do not drift down the page
    for (const Word* w : words) {
        const double h = std::min(w->box.height(), anchor ? anchor->box.height() : 0.0);
        // The smaller of the two heights sets the tolerance, so a tall word does not pull in small
        // ones standing well above or below its middle. A word of no height gets a line of its
        // own.
        if (!anchor || std::fabs(w->box.cy() - anchor->box.cy()) >= kSameLine * h) {
            lines.emplace_back();
            anchor = w;
        }
        lines.back().push_back(w);
    }
    for (WordLine& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const Word* a, const Word* b) { return a->box.x0 < b->box.x0; });
    return lines;
}

QString line_text(const WordLine& line) {
    QString out;
    const Word* prev = nullptr;
    for (const Word* w : line) {
        if (prev && w->box.x0 - prev->box.x1 > kWordGap * std::min(w->box.height(), prev->box.height())) out += u' ';
        out += w->text;
        prev = w;
    }
    return out;
}

QString block_text(std::vector<const Word*> words) {
    QStringList out;
    for (const WordLine& line : text_lines(std::move(words))) out << line_text(line);
    return out.join(u'\n');
}

CellBreak cell_break(QStringView above, QStringView below) {
    const qsizetype n = above.size();
    if (n == 0 || below.isEmpty()) return CellBreak::apart;
    // Has to come before the next test, which would call this ending apart because its last
    // character is no digit.
    if (n >= 2 && above[n - 1] == u'-' && is_digit(above[n - 2]) && is_digit(below[0])) return CellBreak::glued;
    if (!is_digit(above[n - 1])) return CellBreak::apart;
    const auto digits_from = [&](qsizetype i) {
        qsizetype k = i;
        while (k < below.size() && is_digit(below[k])) ++k;
        return k - i;
    };
    if ((below[0] == u',' || below[0] == u'.') && below.size() >= 2) {
        const qsizetype kopecks = digits_from(1);
        // «1450» over «,50» is glued; over «,500» it stays apart, three digits being no kopecks.
        return kopecks == 1 || kopecks == 2 ? CellBreak::glued : CellBreak::apart;
    }
    // above ends in a group of one to three digits standing alone, below begins with one of three
    // that the figure goes on from: another group, its kopecks, or nothing more
    qsizetype head = 0;
    while (head < n && is_digit(above[n - 1 - head])) ++head;
    // «12 345» passes with its last group of three; «1450» fails with four digits in a row, and
    // «A12» fails for the letter before its digits.
    if (head > 3 || (head < n && !is_group_space(above[n - 1 - head]))) return CellBreak::apart;
    if (digits_from(0) != 3) return CellBreak::apart;
    if (below.size() == 3 || is_group_space(below[3])) return CellBreak::grouped;
    // below[3] exists here: three digits were counted and the length is not three. «450,50» is
    // grouped, «450,5» is apart.
    const bool mark = below[3] == u',' || below[3] == u'.' || below[3] == u'-';
    return mark && digits_from(4) == 2 ? CellBreak::grouped : CellBreak::apart;
}

void TableLines::add(std::vector<const Word*> words) {
    const size_t cell = cells_.size();
    cells_.push_back(text_lines(std::move(words)));
    texts_.emplace_back();
    for (size_t i = 0; i < cells_.back().size(); ++i) {
        const WordLine& line = cells_.back()[i];
        texts_.back().push_back(line_text(line));
        if (is_figure(texts_.back().back())) figures_.push_back({line.front()->box.cy(), cell, i});
    }
}

void TableLines::finish() {
    std::sort(figures_.begin(), figures_.end(), [](const Mark& a, const Mark& b) { return a.cy < b.cy; });
}

// Looks in the other cells for a figure level with `upper` whose next line is a figure level with
// `lower`. Such a pair shows two rows only if it is not itself a broken figure: «5» over «7» parts
// the lines, while «2» over «300,00» may have wrapped as well and proves nothing.
bool TableLines::parted(size_t cell, const WordLine& upper, const WordLine& lower) const {
    const double up = upper.front()->box.cy(), down = lower.front()->box.cy();
    const double reach = kSameLine * std::min(upper.front()->box.height(), lower.front()->box.height());
    // The binary search relies on finish having sorted the marks by height.
    auto it = std::lower_bound(figures_.begin(), figures_.end(), up - reach, [](const Mark& m, double v) { return m.cy < v; });
    for (; it != figures_.end() && it->cy < up + reach; ++it) {
        if (it->cell == cell || it->line + 1 >= cells_[it->cell].size()) continue;
        const WordLine& next = cells_[it->cell][it->line + 1];
        const QString& above = texts_[it->cell][it->line];
        const QString& below = texts_[it->cell][it->line + 1];
        if (std::fabs(next.front()->box.cy() - down) < reach && is_figure(below) &&
            cell_break(above, below) == CellBreak::apart)
            return true;
    }
    return false;
}

QString cell_text(std::vector<const Word*> words, double left, double right) {
    TableLines one;
    // A lone cell has no neighbours to part its lines, so room alone decides a grouped join.
    one.add(std::move(words));
    return cell_text(one, 0, left, right);
}

QString cell_text(const TableLines& table, size_t cell, double left, double right) {
    const std::vector<WordLine>& lines = table.lines(cell);
    if (lines.empty()) return {};
    // The cell's padding is the margin on the side its lines are set to; lines centred or ragged
    // tell none, and the whole cell is taken as the line's room, so that no join is made on a guess.
    constexpr double none = std::numeric_limits<double>::max();
    double first_left = none, last_left = -none, first_right = none, last_right = -none;
    for (const WordLine& line : lines) {
        first_left = std::min(first_left, line.front()->box.x0);
        last_left = std::max(last_left, line.front()->box.x0);
        first_right = std::min(first_right, line.back()->box.x1);
        last_right = std::max(last_right, line.back()->box.x1);
    }
    double padding = none;
    if (last_left - first_left <= kAlign) padding = first_left - left;
    // When both edges line up, the smaller margin is taken: the larger may just be space the short
    // texts leave free.
    if (last_right - first_right <= kAlign) padding = std::min(padding, right - last_right);
    if (padding == none) padding = 0;
    // The same margin is assumed on both sides, and text sticking out of the cell counts as no
    // margin. A cell from 0 to 40 with lines starting at 3 has room for 34.
    const double room = right - left - 2 * std::max(padding, 0.0);
    QString out = line_text(lines.front());
    qsizetype last = 0;  // where the text's last line begins
    double width = extent(lines.front());
    for (size_t i = 1; i < lines.size(); ++i) {
        const WordLine& line = lines[i];
        const QString text = line_text(line);
        const Word& first = *line.front();
        const double space = kSpaceShare * first.box.height();
        // Compares with the last output line as joined so far, not with the line above alone, so a
        // text wrapped over three lines can be put together piece by piece.
        switch (cell_break(QStringView(out).mid(last), text)) {
        case CellBreak::glued:
            out += text;
            width += extent(line);
            continue;
        case CellBreak::grouped:
            // Only the lower line's first word is measured, as wrapping would have kept it above
            // had it fitted. With room 34, «1» 5 wide, a space of 2 and a word of 30 make 37, so
            // the figure wrapped and is joined; a word of 20 would have fitted, so the two stay
            // separate lines.
            if (width + space + (first.box.x1 - first.box.x0) > room && !table.parted(cell, lines[i - 1], line)) {
                out += u' ' + text;
                width += space + extent(line);
                continue;
            }
            break;
        case CellBreak::apart: break;
        }
        // Reached by apart lines and by grouped ones that had room or were parted; `last` and
        // `width` restart so that later lines are judged against this one only.
        out += u'\n';
        last = out.size();
        out += text;
        width = extent(line);
    }
    return out;
}

}  // namespace malvek::pdf
