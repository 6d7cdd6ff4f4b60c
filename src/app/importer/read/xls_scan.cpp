#include "app/importer/read/xls_scan.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace malvek::xls_scan {

namespace {

constexpr quint32 END_OF_CHAIN = 0xFFFFFFFE;
constexpr quint32 FREE = 0xFFFFFFFF;
// A directory entry's name field: 32 UTF-16 units, its terminator included.
constexpr int NAME_FIELD = 64;
constexpr quint16 MAX_CELL_CHARS = 32767;  // the most a cell holds in Excel

quint32 u32(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 4 > b.size()) return FREE;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

quint8 u8(const QByteArray& b, qint64 at) { return at < 0 || at >= b.size() ? 0 : quint8(b[at]); }

// UTF-16LE text of `count` code units at any offset.
QString utf16(const QByteArray& b, qint64 at, qint64 count) {
    QString out;
    for (qint64 i = 0; i < count && at + 2 * i + 2 <= b.size(); ++i) out += QChar(u16(b, at + 2 * i));
    return out;
}

// Windows-1251's letters and signs above 0x7F, the code page Russian BIFF5 workbooks are written in.
const char16_t CP1251_HIGH[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Eight-bit text of a BIFF5 workbook in its code page; other code pages than 1251 as Latin-1.
QString eight_bit(const QByteArray& b, qint64 at, qint64 count, int codepage) {
    QString out;
    for (qint64 i = 0; i < count && at + i < b.size(); ++i) {
        const quint8 c = u8(b, at + i);
        if (codepage != 1251 || c < 0x80) out += QChar(char16_t(c));
        else if (c < 0xC0) out += QChar(CP1251_HIGH[c - 0x80]);
        else out += QChar(char16_t(0x0410 + (c - 0xC0)));
    }
    return out;
}

// BIFF8 characters: two bytes each, or one byte of Latin-1 ("compressed").
QString chars8(const QByteArray& b, qint64 at, qint64 count, bool wide) {
    if (wide) return utf16(b, at, count);
    QString out;
    for (qint64 i = 0; i < count && at + i < b.size(); ++i) out += QChar(char16_t(u8(b, at + i)));
    return out;
}

double f64(const QByteArray& b, qint64 at) {
    quint64 bits = 0;
    for (int k = 7; k >= 0; --k) bits = bits << 8 | u8(b, at + k);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An RK number: a whole number or the top of a double, either of them possibly a hundredth.
double rk_value(quint32 rk) {
    double d = 0;
    if (rk & 2) {
        d = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return rk & 1 ? d / 100 : d;
}

class Compound {
public:
    explicit Compound(const QByteArray& f) : f_(f) {}

    enum class Found { workbook, unknown, damaged };

    // The compound file's directory entries, its FAT read on the way.
    Found directory(QByteArray& entries) {
        if (!f_.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return Found::unknown;
        const int shift = u16(f_, 0x1E);
        if (shift != 9 && shift != 12) return Found::unknown;
        sector_ = qint64(1) << shift;
        if (const Found f = read_fat(); f != Found::workbook) return f;
        std::vector<qint64> dir;
        if (const Found f = chain(u32(f_, 0x30), fat_, dir, "directory"); f != Found::workbook) return f;
        entries = gather(dir, sector_, qint64(dir.size()) * sector_);
        return Found::workbook;
    }

    // The workbook stream's units (file offsets) and its size.
    Found find_workbook(std::vector<qint64>& units, qint64& unit, qint64& size) {
        QByteArray entries;
        if (const Found f = directory(entries); f != Found::workbook) return f;
        // FreeXL converts each entry's name up to the workbook's, trusting the name's length
        for (qint64 at = 0; at + 128 <= entries.size(); at += 128) {
            const int name_bytes = u16(entries, at + 0x40);
            if (name_bytes > NAME_FIELD) {
                damage_ = QStringLiteral("a directory entry's name is %1 bytes long, its field 64").arg(name_bytes);
                return Found::damaged;
            }
            const QString name = utf16(entries, at, std::max(0, name_bytes / 2 - 1));
            if (entries[at + 0x42] != 2 || (name != QLatin1String("Workbook") && name != QLatin1String("Book"))) continue;
            size = u32(entries, at + 0x78);
            const quint32 start = u32(entries, at + 0x74);
            if (size >= qint64(u32(f_, 0x38))) {
                unit = sector_;
                return chain(start, fat_, units, "workbook stream");
            }
            return mini_units(entries, start, units, unit);
        }
        return Found::unknown;
    }

    // The names of every entry of the directory.
    Found names(std::vector<QString>& out) {
        QByteArray entries;
        if (const Found f = directory(entries); f != Found::workbook) return f;
        for (qint64 at = 0; at + 128 <= entries.size(); at += 128)
            if (entries[at + 0x42] != 0) out.push_back(utf16(entries, at, std::clamp(u16(entries, at + 0x40) / 2 - 1, 0, 31)));
        return Found::workbook;
    }

    const QString& damage() const { return damage_; }

    // The bytes of a stream laid out in `units` of `unit` bytes.
    QByteArray gather(const std::vector<qint64>& units, qint64 unit, qint64 size) const {
        QByteArray out;
        out.reserve(std::min<qint64>(size, f_.size()));
        for (const qint64 at : units) {
            if (out.size() >= size) break;
            out += f_.mid(at, std::min(unit, size - out.size()));
        }
        return out;
    }

private:
    Found looped(const char* what) {
        damage_ = QStringLiteral("the %1's sector chain loops").arg(QLatin1String(what));
        return Found::damaged;
    }

    Found read_fat() {
        std::vector<quint32> fat_sectors;
        for (int i = 0; i < 109; ++i) fat_sectors.push_back(u32(f_, 0x4C + 4 * i));
        const qint64 sectors = f_.size() / sector_;
        std::vector<bool> seen(size_t(std::max<qint64>(sectors, 0)));
        for (quint32 difat = u32(f_, 0x44); difat < END_OF_CHAIN - 2 && difat < sectors;) {
            if (seen[difat]) return looped("DIFAT");
            seen[difat] = true;
            const qint64 at = (qint64(difat) + 1) * sector_;
            for (qint64 k = 0; k < sector_ / 4 - 1; ++k) fat_sectors.push_back(u32(f_, at + 4 * k));
            difat = u32(f_, at + sector_ - 4);
        }
        // each sector of the table once: a table that names one again and again would grow far
        // past the file
        std::fill(seen.begin(), seen.end(), false);
        for (const quint32 s : fat_sectors) {
            if (s >= END_OF_CHAIN - 2) continue;  // unused slots and the special values
            const qint64 at = (qint64(s) + 1) * sector_;
            if (at + sector_ > f_.size()) return Found::unknown;
            if (seen[s]) {
                damage_ = QStringLiteral("the allocation table names its sector %1 twice").arg(s);
                return Found::damaged;
            }
            seen[s] = true;
            for (qint64 k = 0; k < sector_ / 4; ++k) fat_.push_back(u32(f_, at + 4 * k));
        }
        return fat_.empty() ? Found::unknown : Found::workbook;
    }

    // The file offsets of a chain of regular sectors.
    Found chain(quint32 start, const std::vector<quint32>& table, std::vector<qint64>& out, const char* what) {
        std::vector<bool> seen(table.size());
        for (quint32 s = start; s != END_OF_CHAIN;) {
            if (s >= table.size()) return Found::unknown;  // damaged: FreeXL says so itself
            if (seen[s]) return looped(what);
            seen[s] = true;
            out.push_back((qint64(s) + 1) * sector_);
            s = table[s];
        }
        return Found::workbook;
    }

    Found mini_units(const QByteArray& entries, quint32 start, std::vector<qint64>& units, qint64& unit) {
        std::vector<qint64> root, mini_fat_sectors;
        if (const Found f = chain(u32(entries, 0x74), fat_, root, "mini stream"); f != Found::workbook) return f;
        if (const Found f = chain(u32(f_, 0x3C), fat_, mini_fat_sectors, "mini FAT"); f != Found::workbook) return f;
        const QByteArray mf = gather(mini_fat_sectors, sector_, qint64(mini_fat_sectors.size()) * sector_);
        std::vector<quint32> mini_fat;
        for (qint64 at = 0; at + 4 <= mf.size(); at += 4) mini_fat.push_back(u32(mf, at));
        unit = 64;
        std::vector<bool> seen(mini_fat.size());
        for (quint32 s = start; s != END_OF_CHAIN;) {
            if (s >= mini_fat.size()) return Found::unknown;
            if (seen[s]) return looped("workbook stream");
            seen[s] = true;
            const qint64 in_root = qint64(s) * 64;
            if (in_root / sector_ >= qint64(root.size())) return Found::unknown;
            units.push_back(root[size_t(in_root / sector_)] + in_root % sector_);
            s = mini_fat[s];
        }
        return Found::workbook;
    }

    const QByteArray& f_;
    qint64 sector_ = 512;
    std::vector<quint32> fat_;
    QString damage_;
};

void note_cells(SheetScan& s, long long row, long long first_col, long long last_col) {
    if (last_col < first_col) return;
    s.rows = std::max(s.rows, row + 1);
    s.cols = std::max(s.cols, last_col + 1);
    s.cells += last_col - first_col + 1;
}

// Whether a text that starts at `at` ends by `end`: its length in `cch_bytes` bytes, in BIFF8 then a
// byte whose lowest bit says the characters take two bytes each.
bool text_fits(const QByteArray& w, qint64 at, qint64 end, int cch_bytes, bool biff8) {
    if (at + cch_bytes + (biff8 ? 1 : 0) > end) return false;
    const qint64 cch = cch_bytes == 1 ? quint8(w[at]) : u16(w, at);
    at += cch_bytes;
    const qint64 width = biff8 && (w[at++] & 0x01) ? 2 : 1;
    return at + cch * width <= end;
}

// Whether the texts of a record that FreeXL reads lie within it: a number format (FORMAT), a
// sheet's name (BOUNDSHEET), a cell's text (LABEL). Other records it reads have fixed sizes, or a
// size it takes from the record's length.
bool texts_fit(const QByteArray& w, quint16 id, qint64 data, int len, bool biff8) {
    const qint64 end = data + len;
    switch (id) {
    case 0x041E: return text_fits(w, data + 2, end, biff8 ? 2 : 1, biff8);  // FORMAT
    case 0x0085: return text_fits(w, data + 6, end, 1, biff8);              // BOUNDSHEET
    case 0x0204: return text_fits(w, data + 6, end, 2, biff8);              // LABEL
    default: return true;
    }
}

// A record's data and that of the CONTINUE records after it, read as one run of bytes. BIFF8
// characters that go on in the next record begin there with a byte of their own saying whether
// they take two bytes each.
class Continued {
public:
    Continued(const QByteArray& w, qint64 data, int len) : w_(w) {
        pieces_.push_back({data, data + len});
        for (qint64 next = data + len; next + 4 <= w.size() && u16(w, next) == 0x003C;) {
            const qint64 from = next + 4, to = from + u16(w, next + 2);
            if (to > w.size()) break;
            pieces_.push_back({from, to});
            next = to;
        }
        at_ = pieces_.front().first;
    }

    bool done() { return !settle(); }
    // The record the next byte is read from: 0 the first.
    std::size_t piece() { return settle(), piece_; }
    quint8 byte() { return settle() ? u8(w_, at_++) : 0; }
    quint16 word() { const quint16 lo = byte(); return quint16(lo | byte() << 8); }
    quint32 dword() { const quint32 lo = word(); return lo | quint32(word()) << 16; }
    void skip(qint64 n) {
        while (n > 0 && settle()) {
            const qint64 step = std::min(n, pieces_[piece_].second - at_);
            at_ += step;
            n -= step;
        }
    }
    // `count` characters, the first of them `wide` or not; fewer where the data ends.
    QString chars(qint64 count, bool wide) {
        QString out;
        while (count > 0) {
            if (at_ >= pieces_[piece_].second) {
                if (piece_ + 1 >= pieces_.size()) break;
                at_ = pieces_[++piece_].first;
                if (at_ < pieces_[piece_].second) wide = u8(w_, at_++) & 1;
                continue;
            }
            const qint64 room = (pieces_[piece_].second - at_) / (wide ? 2 : 1);
            if (room <= 0) {  // half a character left: the piece is done
                at_ = pieces_[piece_].second;
                continue;
            }
            const qint64 n = std::min(count, room);
            out += chars8(w_, at_, n, wide);
            at_ += n * (wide ? 2 : 1);
            count -= n;
        }
        return out;
    }

private:
    // Moves past the ends of pieces; false at the end of the last.
    bool settle() {
        while (at_ >= pieces_[piece_].second) {
            if (piece_ + 1 >= pieces_.size()) return false;
            at_ = pieces_[++piece_].first;
        }
        return true;
    }

    const QByteArray& w_;
    std::vector<std::pair<qint64, qint64>> pieces_;
    std::size_t piece_ = 0;
    qint64 at_ = 0;
};

// The shared texts of a BIFF8 workbook (SST): each a count of characters, their width and what
// rich text and phonetic data follow them. No more are read than its data holds.
std::vector<QString> shared_texts(const QByteArray& w, qint64 data, int len) {
    Continued in(w, data, len);
    in.skip(4);
    const quint32 unique = in.dword();
    std::vector<QString> out;
    while (out.size() < unique && !in.done()) {
        const quint16 count = in.word();
        const quint8 flags = in.byte();
        const quint16 runs = flags & 0x08 ? in.word() : 0;
        const quint32 phonetic = flags & 0x04 ? in.dword() : 0;
        out.push_back(in.chars(count, flags & 0x01));
        in.skip(4 * qint64(runs));
        in.skip(phonetic);
    }
    return out;
}

// Why FreeXL must not read a BIFF8 workbook's shared texts though they hold together; empty when
// it may. It reads a text longer than any cell holds, or one whose characters go on over more than
// one further record, past the buffer it gathers the text in.
QString shared_texts_past_freexl(const QByteArray& w, qint64 data, int len) {
    Continued in(w, data, len);
    in.skip(4);
    const quint32 unique = in.dword();
    for (quint32 n = 0; n < unique && !in.done(); ++n) {
        const std::size_t first = in.piece();
        const quint16 count = in.word();
        const quint8 flags = in.byte();
        const quint16 runs = flags & 0x08 ? in.word() : 0;
        const quint32 phonetic = flags & 0x04 ? in.dword() : 0;
        if (in.piece() != first) return QStringLiteral("shared text %1 has its header split over two records").arg(n);
        if (count > MAX_CELL_CHARS) return QStringLiteral("shared text %1 is %2 characters long").arg(n).arg(count);
        in.chars(count, flags & 0x01);
        in.skip(4 * qint64(runs));
        in.skip(phonetic);
        if (in.piece() > first + 1) return QStringLiteral("shared text %1 runs over more than two records").arg(n);
    }
    return {};
}

// The workbook stream's records, walked once.
class Walker {
public:
    Walker(const QByteArray& w, Scan& out, bool values) : w_(w), out_(out), values_(values) {}

    void walk() {
        bool inside = false;  // between a substream's BOF and its EOF
        for (qint64 pos = 0; pos + 4 <= w_.size();) {
            const quint16 id = u16(w_, pos), len = u16(w_, pos + 2);
            const qint64 data = pos + 4;
            // What follows the last EOF is padding: a cut-off record there holds nothing.
            if (data + len > w_.size()) {
                if (inside) out_.damage = QStringLiteral("a record runs past the workbook stream");
                break;
            }
            if (!texts_fit(w_, id, data, len, biff8_)) {
                out_.damage = QStringLiteral("the text of record 0x%1 runs past the record").arg(id, 4, 16, QLatin1Char('0'));
                break;
            }
            if (id == 0x0809) {
                bof(pos, data);
            } else if (id == 0x000A) {
                eof();
            } else if (depth_ == 1 && !sheet_) {
                global(id, data, len);
            } else if (depth_ == 1) {
                cell(id, data, len, pos + 4 + len);
            }
            inside = depth_ > 0;
            pos = data + len;
        }
        if (sheet_) finish_sheet();
    }

private:
    struct Listed {
        QString name;
        bool hidden = false;
    };

    void bof(qint64 pos, qint64 data) {
        ++depth_;
        if (depth_ != 1) return;  // a chart embedded in a sheet
        if (!globals_seen_) {
            globals_seen_ = true;
            biff8_ = u16(w_, data) == 0x0600;
            return;
        }
        out_.sheets.push_back({});
        sheet_ = &out_.sheets.back();
        const auto it = listed_.find(pos);
        if (it != listed_.end()) {
            sheet_->name = it->second.name;
            sheet_->hidden = it->second.hidden;
        }
        sheet_->worksheet = u16(w_, data + 2) == 0x0010;
        keys_.clear();
        ascending_ = true;
        pending_string_ = -1;
    }

    void eof() {
        if (depth_ == 0) return;
        if (depth_ == 1 && sheet_) finish_sheet();
        else if (depth_ == 1 && !formats_done_) compile_formats();
        --depth_;
    }

    void global(quint16 id, qint64 data, int len) {
        switch (id) {
        case 0x0085:  // BOUNDSHEET
            if (len >= 8) listed_[u32(w_, data)] = {sheet_name(data, len), (u8(w_, data + 4) & 3) != 0};
            break;
        case 0x002F: out_.encrypted = true; break;           // FILEPASS
        case 0x0022: out_.date1904 = u16(w_, data) == 1; break;  // DATEMODE
        case 0x0042: codepage_ = u16(w_, data); break;       // CODEPAGE
        case 0x00E0: xf_ids_.push_back(u16(w_, data + 2)); break;  // XF
        case 0x041E:                                          // FORMAT
            if (biff8_) custom_[u16(w_, data)] = chars8(w_, data + 5, u16(w_, data + 2), u8(w_, data + 4) & 1);
            else custom_[u16(w_, data)] = eight_bit(w_, data + 3, u8(w_, data + 2), codepage_);
            break;
        case 0x00FC:  // SST
            if (values_ && biff8_) shared_ = shared_texts(w_, data, len);
            if (biff8_) out_.past_freexl = shared_texts_past_freexl(w_, data, len);
            break;
        default: break;
        }
    }

    QString sheet_name(qint64 data, int len) const {
        const int cch = u8(w_, data + 6);
        if (!biff8_) return eight_bit(w_, data + 7, std::min(cch, len - 7), codepage_);
        const bool wide = u8(w_, data + 7) & 1;
        return chars8(w_, data + 8, std::min(cch, wide ? (len - 8) / 2 : len - 8), wide);
    }

    void compile_formats() {
        formats_done_ = true;
        std::map<int, int> compiled;
        for (const quint16 id : xf_ids_) {
            auto it = compiled.find(id);
            if (it == compiled.end()) {
                const auto c = custom_.find(id);
                const auto f = sheet_format::compile(c != custom_.end() ? c->second : sheet_format::builtin_code(id));
                int index = -1;
                if (f) {
                    index = int(out_.formats.size());
                    out_.formats.push_back(*f);
                }
                it = compiled.emplace(id, index).first;
            }
            out_.xf_formats.push_back(it->second);
        }
    }

    void cell(quint16 id, qint64 data, int len, qint64 next) {
        SheetScan& s = *sheet_;
        const quint16 row = u16(w_, data), col = u16(w_, data + 2), xf = u16(w_, data + 4);
        // a cell of one position, for the records that have at least its place
        const auto single = [&] {
            pending_string_ = -1;
            if (len < 4) return false;
            note_cells(s, row, col, col);
            at(row, col);
            return true;
        };
        switch (id) {
        case 0x0200:  // DIMENSION
            s.dimension_at = data;
            s.wide_rows = len >= 14;
            s.declared_rows = s.wide_rows ? u32(w_, data + 4) : u16(w_, data + 2);
            s.declared_cols = u16(w_, data + (s.wide_rows ? 10 : 6));
            break;
        case 0x0208:  // ROW: its options say whether it is hidden
            // hidden, and not by an outline: a row a collapsed group holds is the document's
            if (len >= 16 && (u16(w_, data + 12) & 0x0027) == 0x0020) s.hidden_rows.push_back(row);
            break;
        case 0x0006:  // FORMULA, its last result in place of the number
            if (single() && len >= 20) formula(row, col, xf, data);
            if (values_) value(row, col, {});
            break;
        case 0x0207:  // STRING: the text result of the formula before it
            if (pending_string_ >= 0) s.notes[size_t(pending_string_)].value = string_result(data, len, next);
            pending_string_ = -1;
            break;
        case 0x0203:  // NUMBER
            if (single() && len >= 14) number(row, col, xf, f64(w_, data + 6));
            if (values_ && len >= 14) value(row, col, f64(w_, data + 6));
            break;
        case 0x027E:  // RK
            if (single() && len >= 10) number(row, col, xf, rk_value(u32(w_, data + 6)));
            if (values_ && len >= 10) value(row, col, rk_value(u32(w_, data + 6)));
            break;
        case 0x00BD:  // MULRK: an XF and an RK per column from the first one on, the last column at the end
        case 0x00BE:  // MULBLANK: an XF per column
            pending_string_ = -1;
            if (len < 6) break;
            note_cells(s, row, col, u16(w_, data + len - 2));
            for (int k = 0, step = id == 0x00BD ? 6 : 2; 6 + step * (k + 1) <= len; ++k) {
                at(row, quint16(col + k));
                if (id != 0x00BD) continue;
                const double v = rk_value(u32(w_, data + 6 + 6 * k));
                number(row, quint16(col + k), u16(w_, data + 4 + 6 * k), v);
                if (values_) value(row, quint16(col + k), v);
            }
            break;
        case 0x0204: case 0x00D6:  // LABEL, RSTRING: the text in the record
            if (single() && values_) value(row, col, label(data + 6, data + len));
            break;
        case 0x00FD:  // LABELSST: the text by its place among the shared ones
            if (single() && values_ && len >= 10) {
                const quint32 k = u32(w_, data + 6);
                if (k < shared_.size()) value(row, col, shared_[k]);
                else if (!s.text_missing) s.text_missing = std::pair{quint32(row), col};
            }
            break;
        case 0x0205:  // BOOLERR: a flag as 1 or 0, an error as its code
            if (single() && values_ && len >= 8) value(row, col, (long long)u8(w_, data + 6));
            break;
        case 0x0201:  // BLANK
            single();
            break;
        default: break;
        }
    }

    // A cell record at this position, checked against the positions given before.
    void at(quint16 row, quint16 col) {
        const quint32 key = quint32(row) << 16 | col;
        if (!keys_.empty() && key <= keys_.back()) ascending_ = false;
        keys_.push_back(key);
    }

    void value(quint16 row, quint16 col, CellValue v) {
        std::vector<CellValueAt>& values = sheet_->values;
        if (!values.empty() && (values.back().row > row || (values.back().row == row && values.back().col >= col)))
            values_sorted_ = false;
        values.push_back({row, col, std::move(v)});
    }

    // A cell's own text at `at`, the record ending at `end`: a count of characters, in BIFF8 then
    // their width, then the characters; in BIFF5 eight-bit ones of the workbook's code page.
    QString label(qint64 at, qint64 end) const {
        if (at + 2 > end) return {};
        const qint64 count = u16(w_, at);
        if (!biff8_) return eight_bit(w_, at + 2, std::min(count, end - at - 2), codepage_);
        if (at + 3 > end) return {};
        const bool wide = u8(w_, at + 2) & 1;
        return chars8(w_, at + 3, std::min(count, (end - at - 3) / (wide ? 2 : 1)), wide);
    }

    void formula(quint16 row, quint16 col, quint16 xf, qint64 data) {
        CellNote n{row, col, xf, true, {}};
        if (u16(w_, data + 12) == 0xFFFF) {
            switch (u8(w_, data + 6)) {
            case 0: pending_string_ = qsizetype(sheet_->notes.size()); break;  // in the STRING that follows
            case 1: n.value = (long long)(u8(w_, data + 8) != 0); break;
            case 3: n.value = QString(); break;
            // an error (2) stays empty, as FreeXL gives an error cell
            default: break;
            }
        } else {
            n.value = f64(w_, data + 6);
        }
        add_note(std::move(n));
    }

    void number(quint16 row, quint16 col, quint16 xf, double value) {
        if (out_.format_of(xf)) add_note({row, col, xf, false, value});
    }

    void add_note(CellNote n) {
        std::vector<CellNote>& notes = sheet_->notes;
        if (!notes.empty() && (notes.back().row > n.row || (notes.back().row == n.row && notes.back().col >= n.col)))
            notes_sorted_ = false;
        notes.push_back(std::move(n));
    }

    // A STRING record's text, continued in the CONTINUE records after it, each of which begins
    // with the width of its characters.
    QString string_result(qint64 data, int len, qint64 next) const {
        if (!biff8_) return len >= 2 ? eight_bit(w_, data + 2, std::min<qint64>(u16(w_, data), len - 2), codepage_) : QString();
        if (len < 3) return {};
        qint64 left = u16(w_, data);
        QString out;
        qint64 at = data + 3, end = data + len;
        bool wide = u8(w_, data + 2) & 1;
        while (left > 0) {
            const qint64 n = std::min(left, (end - at) / (wide ? 2 : 1));
            out += chars8(w_, at, n, wide);
            left -= n;
            if (left == 0 || u16(w_, next) != 0x003C) break;
            const int clen = u16(w_, next + 2);
            if (clen < 1 || next + 4 + clen > w_.size()) break;
            wide = u8(w_, next + 4) & 1;
            at = next + 5;
            end = next + 4 + clen;
            next = end;
        }
        return out;
    }

    void finish_sheet() {
        SheetScan& s = *sheet_;
        if (!ascending_) {
            std::sort(keys_.begin(), keys_.end());
            if (const auto d = std::adjacent_find(keys_.begin(), keys_.end()); d != keys_.end())
                s.twice = std::pair{*d >> 16, quint16(*d & 0xFFFF)};
        }
        if (!notes_sorted_)
            std::stable_sort(s.notes.begin(), s.notes.end(), [](const CellNote& a, const CellNote& b) {
                return a.row != b.row ? a.row < b.row : a.col < b.col;
            });
        if (!values_sorted_)
            std::stable_sort(s.values.begin(), s.values.end(), [](const CellValueAt& a, const CellValueAt& b) {
                return a.row != b.row ? a.row < b.row : a.col < b.col;
            });
        std::sort(s.hidden_rows.begin(), s.hidden_rows.end());
        s.hidden_rows.erase(std::unique(s.hidden_rows.begin(), s.hidden_rows.end()), s.hidden_rows.end());
        sheet_ = nullptr;
        notes_sorted_ = values_sorted_ = true;
    }

    const QByteArray& w_;
    Scan& out_;
    const bool values_;  // every cell's value is read
    std::vector<QString> shared_;  // the shared texts, when values are read
    bool values_sorted_ = true;
    bool biff8_ = false;
    bool globals_seen_ = false;
    bool formats_done_ = false;
    int depth_ = 0;
    int codepage_ = 1252;
    SheetScan* sheet_ = nullptr;
    std::map<qint64, Listed> listed_;  // by the stream offset of the sheet's BOF record
    std::map<int, QString> custom_;    // number format codes by id
    std::vector<quint16> xf_ids_;      // each XF's number format id
    std::vector<quint32> keys_;        // the sheet's cell positions, row then column
    bool ascending_ = true;
    bool notes_sorted_ = true;
    qsizetype pending_string_ = -1;
};

}  // namespace

std::optional<Scan> scan(const QByteArray& file, bool values) {
    Compound cf(file);
    Scan out;
    qint64 size = 0;
    switch (cf.find_workbook(out.units, out.unit, size)) {
    case Compound::Found::unknown: return std::nullopt;
    case Compound::Found::damaged: out.damage = cf.damage(); return out;
    case Compound::Found::workbook: break;
    }
    const QByteArray w = cf.gather(out.units, out.unit, size);
    Walker(w, out, values).walk();
    return out;
}

std::optional<std::vector<QString>> compound_names(const QByteArray& file) {
    std::vector<QString> names;
    if (Compound(file).names(names) != Compound::Found::workbook) return std::nullopt;
    return names;
}

void shrink_dimension(QByteArray& file, const Scan& scan, const SheetScan& sheet) {
    auto put = [&](qint64 at, long long value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            const qint64 in_stream = at + k;
            const size_t u = size_t(in_stream / scan.unit);
            if (u >= scan.units.size()) return;
            const qint64 at_file = scan.units[u] + in_stream % scan.unit;
            if (at_file >= file.size()) return;
            file[at_file] = char((value >> (8 * k)) & 0xff);
        }
    };
    const qint64 d = sheet.dimension_at;
    if (sheet.wide_rows) {
        put(d + 4, sheet.rows, 4);
        put(d + 10, sheet.cols, 2);
    } else {
        put(d + 2, sheet.rows, 2);
        put(d + 6, sheet.cols, 2);
    }
}

}  // namespace malvek::xls_scan
