#include "app/importer/read/pdf/pdf_file.h"

#include <QFile>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <TextOutputDev.h>
#include <UTF.h>
#include <goo/gmem.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "app/base/errors.h"
#include "app/base/text.h"
#include "app/importer/reading.h"
#include "app/importer/records.h"
#include "app/importer/read/pdf/alignment.h"
#include "app/importer/read/pdf/grid.h"
#include "app/importer/read/pdf/row_rules.h"
#include "app/importer/read/pdf/rulings.h"
#include "app/importer/read/pdf/text_lines.h"

namespace malvek::pdf {

namespace {

// Poppler reports every oddity of a damaged file; what matters reaches the user as the refusal.
void drop_message(ErrorCategory, Goffset, const char*) {}

// What the pages read so far have cost.
struct Costs {
    long long steps = 0;
    long long chars = 0;
    long long words = 0;
};

// One pass over a page's content: the text device gathers the characters in the order they are
// drawn (Poppler's own reading order costs the square of the blocks on a page), and the straight
// pieces of every stroked or filled path are kept as ruling pieces. The page's work is counted as
// it goes: past its share of the document's budget, no more forms are unrolled, Poppler is told
// to stop and the page is refused.
class PageScanner final : public TextOutputDev {
public:
    explicit PageScanner(Costs& spent) : TextOutputDev(nullptr, false, 0, true, false), spent_(spent) {}

    Rulings pieces{};

    bool over() const { return over_; }
    // Poppler's abort check, made about once in eleven operators.
    static bool step(void* self) { return static_cast<PageScanner*>(self)->count_step(); }
    static bool show_annotation(Annot*, void* self) { return !static_cast<PageScanner*>(self)->over_; }

    bool needNonText() override { return true; }
    // A form is counted each time it is drawn; once the page is over its budget, forms are
    // handed to drawForm, which draws nothing, instead of being unrolled.
    bool useDrawForm() override { return over_; }
    void drawForm(Ref) override {}
    void beginForm(Ref) override { count_step(kFormSteps); }
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double ox, double oy, CharCode c,
                  int n, const Unicode* u, int len) override {
        if (count_chars(1)) TextOutputDev::drawChar(state, x, y, dx, dy, ox, oy, c, n, u, len);
    }
    // Every drawing of a form with fonts makes them anew, and Poppler's text layout looks for a
    // page's fonts one by one.
    void updateFont(GfxState* state) override {
        const GfxFont* f = state->getFont().get();
        if (f && fonts_.insert(f).second && qsizetype(fonts_.size()) > kPageFonts) over_ = true;
        TextOutputDev::updateFont(state);
    }
    void beginActualText(GfxState* state, const GooString* text) override {
        if (count_chars(text ? text->getLength() : 0)) TextOutputDev::beginActualText(state, text);
    }
    // Shadings and patterns are backgrounds: told they are drawn, Gfx does not cut them into
    // the many small fills that would pass for a grid.
    bool useShadedFills(int) override { return true; }
    bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return true; }
    bool axialShadedFill(GfxState*, GfxAxialShading*, double, double) override { return true; }
    bool radialShadedFill(GfxState*, GfxRadialShading*, double, double) override { return true; }
    bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override { return true; }
    bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return true; }
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState*, Gfx*, Catalog*, GfxTilingPattern*, const double*, int, int, int, int, double,
                           double) override {
        return true;
    }

    void startPage(int page, GfxState* state, XRef* xref) override {
        width_ = state->getPageWidth();
        height_ = state->getPageHeight();
        TextOutputDev::startPage(page, state, xref);
    }
    void stroke(GfxState* state) override { take_path(state, false); }
    void fill(GfxState* state) override { take_path(state, true); }
    void eoFill(GfxState* state) override { take_path(state, true); }

private:
    Costs& spent_;
    long long page_steps_ = 0;
    long long page_chars_ = 0;
    std::unordered_set<const GfxFont*> fonts_;
    bool over_ = false;
    double width_ = 0;
    double height_ = 0;

    bool count_step(long long n = 1) {
        spent_.steps += n;
        page_steps_ += n;
        if (page_steps_ > kPageSteps || spent_.steps > kDocumentSteps) over_ = true;
        return over_;
    }
    // False when the characters are past the budget and are not to be kept.
    bool count_chars(long long n) {
        spent_.chars += n;
        page_chars_ += n;
        if (page_chars_ > kPageChars || spent_.chars > kDocumentChars) over_ = true;
        return !over_;
    }

    static Box extent(const GfxState* state, const GfxSubpath* sub) {
        Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
              std::numeric_limits<double>::lowest()};
        for (int i = 0; i < sub->getNumPoints(); ++i) {
            double x = 0, y = 0;
            state->transform(sub->getX(i), sub->getY(i), &x, &y);
            b = {std::min(b.x0, x), std::min(b.top, y), std::max(b.x1, x), std::max(b.bottom, y)};
        }
        return b;
    }
    // One box inside the other, no further than a line's width from it on every side: the two
    // outlines of a stroke that was filled.
    static bool ring(const Box& a, const Box& b) {
        auto inside = [](const Box& outer, const Box& inner) {
            return inner.x0 >= outer.x0 && inner.top >= outer.top && inner.x1 <= outer.x1 &&
                   inner.bottom <= outer.bottom && inner.x0 - outer.x0 <= kBar && inner.top - outer.top <= kBar &&
                   outer.x1 - inner.x1 <= kBar && outer.bottom - inner.bottom <= kBar;
        };
        return inside(a, b) || inside(b, a);
    }

    // The straight pieces of the path. A filled area thicker than a line both ways is a background
    // (a shaded header, a zebra stripe, a page's colour), whose edges rule no cells, unless it is
    // the outline of a stroke drawn as a fill: a thin bar, or a ring of an outer and an inner
    // outline one after the other.
    void take_path(GfxState* state, bool filled) {
        const GfxPath* path = state->getPath();
        std::vector<Box> boxes;
        if (filled)
            for (int s = 0; s < path->getNumSubpaths(); ++s) boxes.push_back(extent(state, path->getSubpath(s)));
        for (int s = 0; s < path->getNumSubpaths(); ++s) {
            const GfxSubpath* sub = path->getSubpath(s);
            if (filled) {
                const Box& b = boxes[size_t(s)];
                const bool thin = b.x1 - b.x0 <= kBar || b.bottom - b.top <= kBar;
                const bool outline = (s > 0 && ring(b, boxes[size_t(s - 1)])) ||
                                     (s + 1 < path->getNumSubpaths() && ring(b, boxes[size_t(s + 1)]));
                if (!thin && !outline) continue;
            }
            const int n = sub->getNumPoints();
            double px = 0, py = 0;
            for (int i = 0; i < n; ++i) {
                double x = 0, y = 0;
                state->transform(sub->getX(i), sub->getY(i), &x, &y);
                // A piece is straight when neither end is a curve's control point.
                if (i > 0 && !sub->getCurve(i) && !sub->getCurve(i - 1)) take_piece(px, py, x, y);
                px = x;
                py = y;
            }
            // A fill closes every subpath; a stroke only those closed in the file.
            if (n > 2 && (filled || sub->isClosed())) {
                double x = 0, y = 0;
                state->transform(sub->getX(0), sub->getY(0), &x, &y);
                take_piece(px, py, x, y);
            }
        }
    }

    // Keeps a horizontal or vertical piece, cut to the page.
    void take_piece(double x0, double y0, double x1, double y1) {
        if (std::fabs(y1 - y0) <= kAxisSlack && std::fabs(x1 - x0) > std::fabs(y1 - y0)) {
            const double y = (y0 + y1) / 2;
            const double from = std::max(std::min(x0, x1), 0.0), to = std::min(std::max(x0, x1), width_);
            if (y >= -kSnap && y <= height_ + kSnap && to > from) pieces.horizontal.push_back({y, from, to});
        } else if (std::fabs(x1 - x0) <= kAxisSlack && std::fabs(y1 - y0) > 0) {
            const double x = (x0 + x1) / 2;
            const double from = std::max(std::min(y0, y1), 0.0), to = std::min(std::max(y0, y1), height_);
            if (x >= -kSnap && x <= width_ + kSnap && to > from) pieces.vertical.push_back({x, from, to});
        }
    }
};

Box box_of(const TextWord& w) {
    Box b;
    w.getBBox(&b.x0, &b.top, &b.x1, &b.bottom);
    return b;
}

// Where a word starts and ends along the direction of its text.
std::pair<double, double> span_along(const TextWord& w) {
    const Box b = box_of(w);
    switch (w.getRotation()) {
    case 0: return {b.x0, b.x1};
    case 1: return {b.top, b.bottom};
    case 2: return {-b.x1, -b.x0};
    default: return {-b.bottom, -b.top};
    }
}

// Text drawn twice in nearly one place (fake bold, a drop shadow) is kept once, as Poppler's own
// layout keeps it: the same characters within a tenth of the font size along the text and a fifth
// across it. Words are looked up by their place rounded to those steps, so a page of many equal
// words costs no more than a page of different ones.
class Duplicates {
public:
    // True when an equal word was already kept within reach of this one.
    bool repeats(const TextWord& w, const QString& text) {
        const double size = w.getFontSize();
        if (!(size > 0)) return false;
        const bool upright = w.getRotation() % 2 == 0;
        const Box b = box_of(w);
        const double along = 0.1 * size, across = 0.2 * size;
        const double step_x = upright ? along : across, step_y = upright ? across : along;
        const double fx = std::floor(b.x0 / step_x), fy = std::floor(b.top / step_y);
        if (!(std::fabs(fx) < 1e15 && std::fabs(fy) < 1e15)) return false;
        const auto qx = static_cast<long long>(fx), qy = static_cast<long long>(fy);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto it = kept_.find({text, w.getRotation(), size, qx + dx, qy + dy});
                if (it == kept_.end()) continue;
                for (const Box& k : it->second)
                    if (std::fabs(k.x0 - b.x0) < step_x && std::fabs(k.x1 - b.x1) < step_x &&
                        std::fabs(k.top - b.top) < step_y && std::fabs(k.bottom - b.bottom) < step_y)
                        return true;
            }
        kept_[{text, w.getRotation(), size, qx, qy}].push_back(b);
        return false;
    }

private:
    struct Key {
        QString text;
        int rotation = 0;
        double size = 0;
        long long qx = 0, qy = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return qHashMulti(0, k.text, k.rotation, k.size, k.qx, k.qy);
        }
    };
    std::unordered_map<Key, std::vector<Box>, KeyHash> kept_;
};

// Poppler's words, in the order they are drawn, made into the page's words: cut further at white
// space and where characters of an upright word stand apart, and joined where Poppler's layout
// joins them: a word drawn right after the previous one, in its font and size, on its line, after
// it and touching it (or, for single characters set apart, no further off than letter spacing
// goes).
class WordMaker {
public:
    explicit WordMaker(std::vector<Word>& out) : out_(out) {}

    void add(const TextWord& tw) {
        if (!prev_ || !continues(*prev_, tw)) flush();
        for (int i = 0; i < tw.getLength(); ++i) {
            const char32_t u = *tw.getChar(i);
            Box b;
            tw.getCharBBox(i, &b.x0, &b.top, &b.x1, &b.bottom);
            if (is_space(u) || u < 0x20) {
                flush();
                continue;
            }
            if (!cur_.text.isEmpty() && tw.getRotation() == 0 && b.x0 - last_x1_ > kWordGap * b.height()) flush();
            if (cur_.text.isEmpty()) cur_.box = b;
            cur_.box.x0 = std::min(cur_.box.x0, b.x0);
            cur_.box.top = std::min(cur_.box.top, b.top);
            cur_.box.x1 = std::max(cur_.box.x1, b.x1);
            cur_.box.bottom = std::max(cur_.box.bottom, b.bottom);
            cur_.text += QString::fromUcs4(&u, 1);
            if (u == U',' || u == U'.') cur_.point = b.x0;
            last_x1_ = b.x1;
        }
        prev_ = &tw;
    }

    void flush() {
        if (!cur_.text.isEmpty()) out_.push_back(cur_);
        cur_ = Word{};
    }

private:
    // Poppler's limits for joining words of a line, as fractions of the font size.
    static constexpr double kCharSpacing = 0.03, kWideCharSpacing = 0.4, kSizeDelta = 0.05, kBaseDelta = 0.5;

    static bool continues(const TextWord& a, const TextWord& b) {
        const double size = a.getFontSize();
        if (a.getRotation() != b.getRotation() || b.getCharPos() != a.getCharPos() + a.getCharLen() ||
            a.getFontInfo(a.getLength() - 1) != b.getFontInfo(0) ||
            std::fabs(a.getFontSize() - b.getFontSize()) >= kSizeDelta * size ||
            std::fabs(a.getBaseline() - b.getBaseline()) > kBaseDelta * size)
            return false;
        const auto [a_start, a_end] = span_along(a);
        const double b_start = span_along(b).first;
        const bool letters = a.getLength() == 1 && b.getLength() == 1;
        return b_start >= a_start && b_start - a_end < (letters ? kWideCharSpacing : kCharSpacing) * size;
    }

    std::vector<Word>& out_;
    Word cur_;
    double last_x1_ = 0;
    const TextWord* prev_ = nullptr;
};

std::vector<Word> words_of(TextWordList& list) {
    std::vector<Word> out;
    Duplicates seen;
    WordMaker maker(out);
    for (int i = 0; i < list.getLength(); ++i) {
        const TextWord& tw = *list.get(i);
        const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(tw.getChar(0)), tw.getLength());
        if (!seen.repeats(tw, text)) maker.add(tw);
    }
    maker.flush();
    return out;
}

// One character standing as a word of its own.
bool single(const Word& w) {
    return w.text.size() == 1 || (w.text.size() == 2 && w.text[0].isHighSurrogate());
}

// Whether two single characters of a line stand as letters of one spaced-out text may: on one
// line, of about one height, no further apart than that height.
bool spaced_pair(const Word& a, const Word& b) {
    const double h = std::min(a.box.height(), b.box.height());
    const double gap = b.box.x0 - a.box.x1;
    return h > 0 && gap > -0.2 * h && gap <= h && std::max(a.box.height(), b.box.height()) <= 1.5 * h &&
           std::fabs(a.box.cy() - b.box.cy()) < 0.3 * h;
}

// Whether a vertical ruling (a drawn line, a cell's edge) stands between two words of a line, across
// their height: then they are in two cells, however close. The vertical rulings are sorted by
// their position.
bool ruled_between(const Word& a, const Word& b, const std::vector<Line>& vertical) {
    const double y = (std::max(a.box.top, b.box.top) + std::min(a.box.bottom, b.box.bottom)) / 2;
    auto it = std::lower_bound(vertical.begin(), vertical.end(), a.box.cx(),
                               [](const Line& l, double x) { return l.at < x; });
    for (; it != vertical.end() && it->at <= b.box.cx(); ++it)
        if (it->from <= y && y <= it->to) return true;
    return false;
}

// Letters placed one by one with gaps between them (an OCR layer, a heading set as «Н А К Л А Д Н
// А Я») are joined into the words a person reads: in a run of three or more single characters of
// a line, the gaps near the run's usual one join its letters and the wider ones part its words. A
// word of two letters («о т») is joined when a run beside it on the line is spaced as it is.
// Letters with a ruling between them stand in cells of their own and are never joined.
void join_spaced_letters(std::vector<Word>& words, const Rulings& rulings) {
    std::vector<const Word*> all;
    all.reserve(words.size());
    for (const Word& w : words) all.push_back(&w);
    std::vector<char> dropped(words.size(), 0);
    std::vector<std::pair<size_t, Word>> joined;  // the index of its first letter, the word
    struct Run {
        size_t from, to;
        double usual = -1;  // the usual gap between its letters; for three letters or more
    };
    for (const WordLine& line : text_lines(std::move(all))) {
        const auto gap = [&](size_t k) { return line[k + 1]->box.x0 - line[k]->box.x1; };
        std::vector<Run> runs;
        for (size_t i = 0; i < line.size();) {
            size_t j = i + 1;
            if (single(*line[i]))
                while (j < line.size() && single(*line[j]) && spaced_pair(*line[j - 1], *line[j]) &&
                       !ruled_between(*line[j - 1], *line[j], rulings.vertical))
                    ++j;
            if (j - i >= 2) runs.push_back({i, j});
            i = j;
        }
        for (Run& r : runs) {
            if (r.to - r.from < 3) continue;
            std::vector<double> sorted;
            for (size_t k = r.from; k + 1 < r.to; ++k) sorted.push_back(gap(k));
            std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
            r.usual = std::max(0.0, sorted[sorted.size() / 2]);
        }
        const auto join = [&](size_t a, size_t b) {
            Word w = *line[a];
            for (size_t k = a + 1; k < b; ++k) {
                const Word& n = *line[k];
                w.text += n.text;
                w.box.x0 = std::min(w.box.x0, n.box.x0);
                w.box.top = std::min(w.box.top, n.box.top);
                w.box.x1 = std::max(w.box.x1, n.box.x1);
                w.box.bottom = std::max(w.box.bottom, n.box.bottom);
                if (n.point >= 0) w.point = n.point;
                dropped[size_t(line[k] - words.data())] = 1;
            }
            joined.emplace_back(size_t(line[a] - words.data()), std::move(w));
        };
        for (size_t n = 0; n < runs.size(); ++n) {
            const Run& r = runs[n];
            double h = line[r.from]->box.height();
            for (size_t k = r.from + 1; k < r.to; ++k) h = std::min(h, line[k]->box.height());
            if (r.usual < 0) {
                // two letters: spaced as the run just before or after them, and near it
                const double g = gap(r.from);
                const auto alike = [&](const Run& o, double apart) {
                    return o.usual > 0 && std::fabs(g - o.usual) <= 0.25 * o.usual + 0.05 * h &&
                           apart <= 3 * o.usual + h;
                };
                const bool before = n > 0 && runs[n - 1].to == r.from &&
                                    alike(runs[n - 1], line[r.from]->box.x0 - line[r.from - 1]->box.x1);
                const bool after = n + 1 < runs.size() && runs[n + 1].from == r.to &&
                                   alike(runs[n + 1], line[r.to]->box.x0 - line[r.to - 1]->box.x1);
                if (before || after) join(r.from, r.to);
                continue;
            }
            const double parts = std::max(1.6 * r.usual, r.usual + 0.12 * h);
            for (size_t a = r.from; a < r.to;) {
                size_t b = a + 1;
                while (b < r.to && gap(b - 1) <= parts) ++b;
                if (b - a >= 2) join(a, b);
                a = b;
            }
        }
    }
    if (joined.empty()) return;
    for (auto& [at, w] : joined) words[at] = std::move(w);
    size_t kept = 0;
    for (size_t k = 0; k < words.size(); ++k)
        if (!dropped[k]) {
            if (kept != k) words[kept] = std::move(words[k]);
            ++kept;
        }
    words.resize(kept);
}

// CMaps a CMap may use in a chain before the file counts as damaged: fonts use one, two at most.
constexpr int kCMapChain = 16;
// Objects looked at for CMaps, far above any document's.
constexpr long long kObjectsLooked = 4000000;

// Poppler loads a CMap by loading the CMap it uses first, a call deeper each time: a CMap that
// uses itself, or a ring of them, would go on until the stack is gone. Every CMap stream of the
// file is followed down its chain before any font is loaded.
void refuse_cmap_loops(XRef& xref) {
    std::unordered_set<int> ending;  // CMaps whose chains are known to end
    long long looked = 0;
    for (int num = 0; num < xref.getNumObjects(); ++num) {
        const XRefEntry* e = xref.getEntry(num, false);
        if (!e || e->type == xrefEntryFree || e->type == xrefEntryNone || ending.count(num)) continue;
        if (++looked > kObjectsLooked) over_budget();
        std::vector<int> chain;  // the CMaps followed from this object
        int at = num;
        for (Object cmap = xref.fetch(num, e->type == xrefEntryCompressed ? 0 : e->gen); cmap.isStream();) {
            const Object next = cmap.streamGetDict()->lookupNF("UseCMap").copy();
            if (!next.isRef()) break;
            chain.push_back(at);
            at = next.getRef().num;
            if (ending.count(at)) break;
            if (std::find(chain.begin(), chain.end(), at) != chain.end() || int(chain.size()) > kCMapChain)
                refuse_damaged(QStringLiteral("a CMap uses itself through its /UseCMap chain (object %1)").arg(at));
            cmap = xref.fetch(next.getRef());
        }
        ending.insert(chain.begin(), chain.end());
    }
}

}  // namespace

void over_budget() { throw ImportRefusal(unreadable_file_text()); }

void refuse_damaged(const QString& detail) { refuse(open_failed_text(QStringLiteral("файл повреждён или это не PDF.")), detail); }

QString PdfPage::text() const {
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    return block_text(std::move(all));
}

std::vector<PdfTable> PdfPage::ruled_tables(FinderBudget& budget, std::vector<std::vector<CellSpan>>* spans,
                                            std::vector<Box>* areas, std::vector<char>* open_feet) const {
    return grid_tables(complete_row_rulings(rulings, words, budget), words, budget, spans, areas, open_feet);
}

std::vector<PdfTable> PdfPage::aligned_tables(FinderBudget& budget) const {
    std::vector<Word> shown;
    const Rulings rulings = normalise(alignment_rulings(words, budget, &shown));
    return grid_tables(rulings, shown, budget);
}

struct PdfFile::Poppler {
    QByteArray bytes;  // the document reads from memory: any path the platform can name opens alike
    GlobalParamsIniter params{&drop_message};
    std::unique_ptr<PDFDoc> doc;
    Costs spent{};
    bool pages_missing = false;
};

PdfFile::PdfFile(const QString& path) : d_(std::make_unique<Poppler>()) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) refuse_unopened(f);
    d_->bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) refuse_unopened(f);
    d_->doc = std::make_unique<PDFDoc>(new MemStream(d_->bytes.constData(), 0, d_->bytes.size(), Object(objNull)));
    if (!d_->doc->isOk()) {
        const int code = d_->doc->getErrorCode();
        if (code == errEncrypted)
            refuse(open_failed_text(QStringLiteral("PDF защищён паролем — попросите у поставщика файл без пароля.")),
                   QStringLiteral("Poppler: the document is encrypted"));
        refuse_damaged(QStringLiteral("Poppler could not open the document (error code %1)").arg(code));
    }
    // A page tree without its root, or whose count is missing or none while it lists pages, reads
    // as no pages at all: say the file is damaged rather than that it holds no text.
    const Object pages = d_->doc->getXRef()->getCatalog().dictLookup("Pages");
    if (!pages.isDict()) refuse_damaged(QStringLiteral("the catalogue has no page tree"));
    const Object count = pages.dictLookup("Count");
    const Object kids = pages.dictLookup("Kids");
    const bool listed = kids.isArray() && kids.arrayGetLength() > 0;
    if (count.isNum() ? count.getNum() < 1 && listed : !pages.dictIs("Page"))
        refuse_damaged(QStringLiteral("the page tree has no page count"));
    refuse_cmap_loops(*d_->doc->getXRef());
}

PdfFile::~PdfFile() = default;

int PdfFile::page_count() const { return d_->doc->getNumPages(); }

bool PdfFile::pages_missing() const { return d_->pages_missing; }

QString PdfFile::stated_title() const {
    const std::unique_ptr<GooString> title = d_->doc->getDocInfoTitle();
    // a text string of the document: UTF-16 after its byte order mark, else the PDF's own encoding
    if (!title || title->getLength() > 4 * MAX_STATED_TITLE + 4) return {};
    Unicode* units = nullptr;
    const int n = TextStringToUCS4(title->toStr(), &units);
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(units), n);
    gfree(units);
    return stated_title_of(text);
}

PdfPage PdfFile::page(int index) const {
    if (!d_->doc->getPage(index + 1)) {
        d_->pages_missing = true;
        return {};
    }
    PageScanner scan(d_->spent);
    d_->doc->displayPage(&scan, index + 1, 72, 72, 0, false, true, false, &PageScanner::step, &scan,
                         &PageScanner::show_annotation, &scan);
    if (scan.over()) over_budget();
    const std::unique_ptr<TextWordList> list = scan.makeWordList();
    d_->spent.words += list->getLength();
    if (d_->spent.words > kDocumentWords) over_budget();
    PdfPage out;
    out.words = words_of(*list);
    out.rulings = normalise(std::move(scan.pieces));
    join_spaced_letters(out.words, out.rulings);
    return out;
}

}  // namespace malvek::pdf
