#include "app/importer/pdf/pdf_file.h"

#include <QFile>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <TextOutputDev.h>

#include <algorithm>
#include <cmath>

#include "app/base/errors.h"
#include "app/base/text.h"
#include "app/importer/pdf/alignment.h"
#include "app/importer/pdf/grid.h"
#include "app/importer/pdf/rulings.h"
#include "app/importer/pdf/text_lines.h"

namespace malvek::pdf {

namespace {

// Poppler reports every oddity of a damaged file; what matters reaches the user as the refusal.
void drop_message(ErrorCategory, Goffset, const char*) {}

// One pass over a page's content: the text device gathers the characters, and the straight
// pieces of every stroked or filled path are kept as ruling pieces.
class PageScanner final : public TextOutputDev {
public:
    PageScanner() : TextOutputDev(nullptr, false, 0, false, false) {}

    Rulings pieces{};

    bool needNonText() override { return true; }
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
    double width_ = 0;
    double height_ = 0;

    void take_path(GfxState* state, bool filled) {
        const GfxPath* path = state->getPath();
        for (int s = 0; s < path->getNumSubpaths(); ++s) {
            const GfxSubpath* sub = path->getSubpath(s);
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

// Poppler's words cut further at white space and where characters of an upright word stand apart.
void add_words(const TextWord& tw, std::vector<Word>& out) {
    Word cur;
    double last_x1 = 0;
    auto flush = [&] {
        if (!cur.text.isEmpty()) out.push_back(cur);
        cur = Word{};
    };
    for (int i = 0; i < tw.getLength(); ++i) {
        const char32_t u = *tw.getChar(i);
        Box b;
        tw.getCharBBox(i, &b.x0, &b.top, &b.x1, &b.bottom);
        if (is_space(u) || u < 0x20) {
            flush();
            continue;
        }
        if (!cur.text.isEmpty() && tw.getRotation() == 0 && b.x0 - last_x1 > kWordGap * b.height()) flush();
        if (cur.text.isEmpty()) cur.box = b;
        cur.box.x0 = std::min(cur.box.x0, b.x0);
        cur.box.top = std::min(cur.box.top, b.top);
        cur.box.x1 = std::max(cur.box.x1, b.x1);
        cur.box.bottom = std::max(cur.box.bottom, b.bottom);
        cur.text += QString::fromUcs4(&u, 1);
        last_x1 = b.x1;
    }
    flush();
}

}  // namespace

QString PdfPage::text() const {
    std::vector<const Word*> all;
    for (const Word& w : words) all.push_back(&w);
    return block_text(std::move(all));
}

std::vector<PdfTable> PdfPage::ruled_tables() const { return grid_tables(rulings, words); }

std::vector<PdfTable> PdfPage::aligned_tables() const {
    return grid_tables(normalise(alignment_rulings(words)), words);
}

struct PdfFile::Poppler {
    QByteArray bytes;  // the document reads from memory: any path the platform can name opens alike
    GlobalParamsIniter params{&drop_message};
    std::unique_ptr<PDFDoc> doc;
};

PdfFile::PdfFile(const QString& path) : d_(std::make_unique<Poppler>()) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(f.errorString());
    d_->bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw Error(f.errorString());
    d_->doc = std::make_unique<PDFDoc>(new MemStream(d_->bytes.constData(), 0, d_->bytes.size(), Object(objNull)));
    if (!d_->doc->isOk()) {
        if (d_->doc->getErrorCode() == errEncrypted)
            throw Error(QStringLiteral("PDF защищён паролем. Попросите у поставщика файл без пароля."));
        throw Error(QStringLiteral("файл повреждён или это не PDF."));
    }
}

PdfFile::~PdfFile() = default;

int PdfFile::page_count() const { return d_->doc->getNumPages(); }

PdfPage PdfFile::page(int index) const {
    PdfPage out;
    if (!d_->doc->getPage(index + 1)) return out;
    PageScanner scan;
    d_->doc->displayPage(&scan, index + 1, 72, 72, 0, false, true, false);
    const std::unique_ptr<TextWordList> list = scan.makeWordList();
    for (int i = 0; i < list->getLength(); ++i) add_words(*list->get(i), out.words);
    out.rulings = normalise(std::move(scan.pieces));
    return out;
}

}  // namespace malvek::pdf
