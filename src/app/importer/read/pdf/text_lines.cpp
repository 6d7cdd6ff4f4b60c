#include "app/importer/read/pdf/text_lines.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace malvek::pdf {

std::vector<WordLine> text_lines(std::vector<const Word*> words) {
    std::stable_sort(words.begin(), words.end(), [](const Word* a, const Word* b) { return a->box.cy() < b->box.cy(); });
    std::vector<WordLine> lines;
    const Word* anchor = nullptr;  // the first word of the line being gathered: lines do not drift down the page
    for (const Word* w : words) {
        const double h = std::min(w->box.height(), anchor ? anchor->box.height() : 0.0);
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

}  // namespace malvek::pdf
