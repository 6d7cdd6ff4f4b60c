/*
 * Packs a DocContent or a Refusal into one frame of bytes and unpacks it again. Encoding goes over
 * the data twice: the first pass adds up the exact body size, the second has Writer fill a buffer
 * of that size without checking bounds, so the two passes must agree field by field. Decoding
 * checks the header, then lets Reader walk the body, testing each count against the bytes left and
 * the content limits before anything is resized to it. A new field therefore needs the same place
 * in the size sum, the writes and decode_content, and its share in within_limits.
 */
#include "app/importer/read/reader_frame.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace malvek::reader_frame {

namespace {

constexpr char MAGIC[4] = {'M', 'L', 'V', 'R'};
// Magic, kind and body length make 13 bytes, so the kind sits at offset 4 and the length at offset
// 5.
constexpr qint64 HEAD = 4 + 1 + 8;

// Must match what Writer::text writes: "ab" takes 4 + 4 = 8 bytes, an empty string still takes 4.
qint64 text_size(const QString& s) { return 4 + 2 * qint64(s.size()); }

// Holds a raw cursor into its own buffer. Nothing checks that the writes stop at the end, so
// `body` has to be the exact sum of what follows.
class Writer {
public:
    explicit Writer(char kind, qint64 body) : out_(HEAD + body, Qt::Uninitialized), at_(out_.data()) {
        std::memcpy(at_, MAGIC, 4);
        at_[4] = kind;
        qToLittleEndian<quint64>(quint64(body), at_ + 5);
        at_ += HEAD;
    }
    // Keeps the low 32 bits only; larger tallies have to be clamped by the caller beforehand.
    void count(qsizetype n) {
        qToLittleEndian<quint32>(quint32(n), at_);
        at_ += 4;
    }
    void text(const QString& s) {
        count(s.size());
        qToLittleEndian<quint16>(s.utf16(), s.size(), at_);
        at_ += 2 * s.size();
    }
    QByteArray done() { return std::move(out_); }

private:
    QByteArray out_;
    char* at_;
};

// A cursor over bytes it does not own, which must outlive it. After the first false the position
// means nothing and the decoding has to be given up. The tallies run over the whole content, not
// per table.
class Reader {
public:
    explicit Reader(QByteArrayView b) : at_(b.data()), end_(b.data() + b.size()) {}
    // For a number of entries about to be read: with 40 bytes left, 10 passes and 11 fails, so a
    // forged count cannot make the caller allocate far beyond the frame's own size.
    bool count(quint32& n) {
        if (end_ - at_ < 4) return false;
        n = qFromLittleEndian<quint32>(at_);
        at_ += 4;
        // every entry counted takes at least four bytes of what follows
        return qint64(n) <= (end_ - at_) / 4;
    }
    // Counts what a content holds against the limits as it is read: false past any of them.
    bool tables(quint32 n) { return qint64(n) <= MAX_TABLES; }
    // Adds up over all tables: two of 40,000 rows each fail at the second, as 80,000 is past
    // 65,536.
    bool rows(quint32 n) { return (rows_ += n) <= MAX_ROWS; }
    bool cells(quint32 n) { return (cells_ += n) <= MAX_CELLS; }
    bool cell_text(const QString& s) {
        if (!s.isEmpty() && ++text_cells_ > MAX_TEXT_CELLS) return false;
        return chars(s.size());
    }
    bool chars(qint64 n) { return (chars_ += n) <= MAX_CHARS; }
    // a span is a cell wider than one column
    bool spans(quint32 n) { return (spans_ += n) <= MAX_CELLS; }
    // For a plain value, such as a row index, which may rightly be larger than the bytes left;
    // count() would refuse it.
    bool number(quint32& n) {
        if (end_ - at_ < 4) return false;
        n = qFromLittleEndian<quint32>(at_);
        at_ += 4;
        return true;
    }
    // The length is in two-byte units, so 7 bytes left admit at most 3. An empty text leaves `s`
    // as it was, so callers pass a fresh string.
    bool text(QString& s) {
        if (end_ - at_ < 4) return false;
        const quint32 units = qFromLittleEndian<quint32>(at_);
        at_ += 4;
        if (qint64(units) > (end_ - at_) / 2) return false;
        if (units > 0) {
            s = QString(qsizetype(units), Qt::Uninitialized);
            qFromLittleEndian<quint16>(at_, units, s.data());
            at_ += 2 * qint64(units);
        }
        return true;
    }
    bool at_end() const { return at_ == end_; }

private:
    const char* at_;
    const char* end_;
    qint64 rows_ = 0;
    qint64 cells_ = 0;
    qint64 text_cells_ = 0;
    qint64 chars_ = 0;
    qint64 spans_ = 0;
};

// Reads the fields in the order encode writes them. On false `out` stays half filled, and decode
// drops it.
bool decode_content(Reader& r, DocContent& out) {
    quint32 tables = 0;
    if (!r.count(tables) || !r.tables(tables)) return false;
    out.tables.resize(tables);
    for (Table& t : out.tables) {
        quint32 rows = 0;
        if (!r.count(rows) || !r.rows(rows)) return false;
        t.resize(rows);
        for (Row& row : t) {
            quint32 cells = 0;
            if (!r.count(cells) || !r.cells(cells)) return false;
            row.resize(cells);
            for (QString& c : row)
                if (!r.text(c) || !r.cell_text(c)) return false;
        }
    }
    if (!r.text(out.text) || !r.chars(out.text.size())) return false;
    quint32 infos = 0;
    if (!r.count(infos) || !r.tables(infos)) return false;
    out.table_info.resize(infos);
    for (TableInfo& info : out.table_info) {
        quint32 spans = 0;
        if (!r.count(spans) || !r.spans(spans)) return false;
        info.spans.resize(spans);
        for (CellSpan& s : info.spans) {
            quint32 row = 0, col = 0, cols = 0;
            if (!r.number(row) || !r.number(col) || !r.number(cols)) return false;
            // Checked before the casts, as a larger value would not fit an int.
            if (row > INT_MAX || col > INT_MAX || cols > INT_MAX) return false;
            s = {int(row), int(col), int(cols)};
        }
        quint32 from = 0, size = 0;
        if (!r.number(from) || !r.number(size)) return false;
        info.text_from = from;
        // Undoes the + 1 of encode, which lets a size of -1 travel as an unsigned number: 0 gives
        // -1, 1 gives 0.
        info.text_size = qsizetype(size) - 1;
        quint32 uncomputed = 0;
        // Uncomputed cells share one tally with the spans, as within_limits adds the two together.
        if (!r.count(uncomputed) || !r.spans(uncomputed)) return false;
        info.uncomputed.resize(uncomputed);
        for (UncomputedCell& u : info.uncomputed) {
            quint32 row = 0, col = 0;
            if (!r.number(row) || !r.number(col) || !r.text(u.name) || !r.chars(u.name.size())) return false;
            if (row > INT_MAX || col > INT_MAX) return false;
            u.row = int(row);
            u.col = int(col);
        }
        if (!r.text(info.sheet_name) || !r.chars(info.sheet_name.size())) return false;
    }
    quint32 hidden = 0;
    if (!r.number(hidden)) return false;
    out.hidden_rows = hidden;
    // the tracked changes, written only by a file that has them or states a title
    if (r.at_end()) return true;
    quint32 changes = 0, emptied = 0;
    if (!r.number(changes) || !r.number(emptied)) return false;
    out.tracked_changes = changes;
    out.emptied_rows = emptied;
    // A frame may end here: changes without a title are whole.
    if (r.at_end()) return true;
    // encode writes no title field for an empty title, so an empty one here marks a frame it did
    // not make.
    return r.text(out.stated_title) && !out.stated_title.isEmpty() && out.stated_title.size() <= MAX_STATED_TITLE &&
           r.chars(out.stated_title.size());
}

bool decode_refusal(Reader& r, Refusal& out) {
    quint32 n = 0;
    // At least one text is required because the receiver raises texts[0] as the refusal's
    // sentence.
    if (!r.count(n) || n == 0) return false;
    for (quint32 i = 0; i < n; ++i) {
        QString t;
        if (!r.text(t)) return false;
        out.texts << t;
    }
    return true;
}

}  // namespace

// Counts the same things as Reader's tallies; if the two drift apart, encode may send a content
// that decode refuses. A content at every limit stays far below MAX_FRAME: about 16 MiB of
// characters, 8 MiB of cell lengths and 24 MiB of spans.
bool within_limits(const DocContent& content) {
    if (qint64(content.tables.size()) > MAX_TABLES) return false;
    qint64 rows = 0, cells = 0, text_cells = 0, chars = content.text.size();
    for (const Table& t : content.tables) {
        rows += qint64(t.size());
        for (const Row& row : t) {
            cells += qint64(row.size());
            for (const QString& c : row) {
                text_cells += c.isEmpty() ? 0 : 1;
                chars += c.size();
            }
        }
    }
    qint64 spans = 0;
    for (const TableInfo& info : content.table_info) {
        spans += qint64(info.spans.size() + info.uncomputed.size());
        // the names the receiver counts with the characters
        chars += info.sheet_name.size();
        for (const UncomputedCell& u : info.uncomputed) chars += u.name.size();
    }
    chars += content.stated_title.size();
    return rows <= MAX_ROWS && cells <= MAX_CELLS && text_cells <= MAX_TEXT_CELLS && chars <= MAX_CHARS &&
           content.stated_title.size() <= MAX_STATED_TITLE &&
           qint64(content.table_info.size()) <= MAX_TABLES && spans <= MAX_CELLS;
}

QByteArray encode(const DocContent& content) {
    if (!within_limits(content)) return encode(Refusal{{unreadable_file_text()}});
    const bool title = !content.stated_title.isEmpty();
    // A title alone also brings the two change numbers, zeros included: the decoder goes by
    // position and looks for a title only after them.
    const bool changes = content.tracked_changes > 0 || content.emptied_rows > 0 || title;
    // The fixed parts are the table count, the text, the info count and the hidden rows. An empty
    // content has a body of 4 + 4 + 4 + 4 = 16 bytes, a frame of 29.
    qint64 body = 4 + text_size(content.text) + 4 + 4 + (changes ? 8 : 0) + (title ? text_size(content.stated_title) : 0);
    for (const TableInfo& info : content.table_info) {
        // Per info: the span count, three numbers a span, the text part's start and size, and the
        // count of uncomputed cells.
        body += 4 + 12 * qint64(info.spans.size()) + 8 + 4;
        for (const UncomputedCell& u : info.uncomputed) body += 8 + text_size(u.name);
        body += text_size(info.sheet_name);
    }
    for (const Table& t : content.tables) {
        body += 4;
        for (const Row& row : t) {
            body += 4;
            for (const QString& c : row) body += text_size(c);
        }
    }
    Writer w('C', body);
    w.count(qsizetype(content.tables.size()));
    for (const Table& t : content.tables) {
        w.count(qsizetype(t.size()));
        for (const Row& row : t) {
            w.count(qsizetype(row.size()));
            for (const QString& c : row) w.text(c);
        }
    }
    w.text(content.text);
    w.count(qsizetype(content.table_info.size()));
    for (const TableInfo& info : content.table_info) {
        w.count(qsizetype(info.spans.size()));
        for (const CellSpan& s : info.spans) {
            w.count(s.row);
            w.count(s.col);
            w.count(s.cols);
        }
        w.count(info.text_from);
        w.count(info.text_size + 1);
        w.count(qsizetype(info.uncomputed.size()));
        for (const UncomputedCell& u : info.uncomputed) {
            w.count(u.row);
            w.count(u.col);
            w.text(u.name);
        }
        w.text(info.sheet_name);
    }
    // A tally past 32 bits is written as the largest number that fits instead of wrapping round to
    // a small one.
    w.count(qsizetype(std::min<long long>(content.hidden_rows, 0xffffffffLL)));
    if (changes)
        for (const long long n : {content.tracked_changes, content.emptied_rows})
            w.count(qsizetype(std::clamp<long long>(n, 0, 0xffffffffLL)));
    if (title) w.text(content.stated_title);
    return w.done();
}

// No content limits apply here. A refusal without texts would give a frame that decode turns down.
QByteArray encode(const Refusal& refusal) {
    qint64 body = 4;
    for (const QString& t : refusal.texts) body += text_size(t);
    Writer w('R', body);
    w.count(refusal.texts.size());
    for (const QString& t : refusal.texts) w.text(t);
    return w.done();
}

std::optional<std::variant<DocContent, Refusal>> decode(QByteArrayView bytes) {
    // The size test comes first, so that the magic, the kind and the length are read only from
    // bytes that are there.
    if (bytes.size() < HEAD || bytes.size() > MAX_FRAME || std::memcmp(bytes.data(), MAGIC, 4) != 0) return std::nullopt;
    // Compared unsigned and for equality: a huge length cannot turn negative, and neither a cut
    // frame nor one with bytes after it passes.
    if (qFromLittleEndian<quint64>(bytes.data() + 5) != quint64(bytes.size() - HEAD)) return std::nullopt;
    Reader r(bytes.sliced(HEAD));
    const char kind = bytes[4];
    if (kind == 'C') {
        DocContent c;
        // The body must also be used up exactly; bytes left over after the last field make it no
        // frame.
        if (decode_content(r, c) && r.at_end()) return c;
    } else if (kind == 'R') {
        Refusal f;
        if (decode_refusal(r, f) && r.at_end()) return f;
    }
    return std::nullopt;
}

}  // namespace malvek::reader_frame
