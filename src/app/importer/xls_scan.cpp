/*
 * Follows a compound file's sector tables to its workbook stream, then walks the stream's records
 * to measure every sheet. Compound resolves the stream to a list of file offsets, and gather joins
 * those pieces into one buffer, so scan can treat positions in it as stream offsets. The same list
 * is kept in the returned Scan, because shrink_dimension needs it to turn a stream offset back
 * into a place in the file. Numbers are read little-endian through u32 and u16, which check the
 * bounds themselves.
 */
#include "app/importer/xls_scan.h"

#include <algorithm>
#include <map>

namespace malvek::xls_scan {

namespace {

constexpr quint32 END_OF_CHAIN = 0xFFFFFFFE;
constexpr quint32 FREE = 0xFFFFFFFF;

// Out of range reads as FREE, not zero: zero is a valid sector number, while FREE ends the loop
// over the difat list and makes chain fail, so a truncated file is refused instead of followed
// into a wrong sector.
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

// UTF-16LE text of `count` code units at any offset.
QString utf16(const QByteArray& b, qint64 at, qint64 count) {
    QString out;
    for (qint64 i = 0; i < count && at + 2 * i + 2 <= b.size(); ++i) out += QChar(u16(b, at + 2 * i));
    return out;
}

// Keeps only a reference to the file's bytes, so the array must outlive the object and stay
// unchanged while it is used. find_workbook must run before gather, as it fills the units that
// gather is given.
class Compound {
public:
    explicit Compound(const QByteArray& f) : f_(f) {}

    // The workbook stream's units (file offsets) and its size; false when the file cannot be followed.
    bool find_workbook(std::vector<qint64>& units, qint64& unit, qint64& size) {
        if (!f_.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return false;
        const int shift = u16(f_, 0x1E);
        // The shift becomes the sector size, 512 or 4096 bytes; refusing other values also keeps
        // the shift and the later divisions by the sector size within range.
        if (shift != 9 && shift != 12) return false;
        sector_ = qint64(1) << shift;
        if (!read_fat()) return false;
        std::vector<qint64> dir;
        if (!chain(u32(f_, 0x30), fat_, dir)) return false;
        const QByteArray entries = gather(dir, sector_, qint64(dir.size()) * sector_);
        for (qint64 at = 0; at + 128 <= entries.size(); at += 128) {
            // The stored length counts bytes including the closing null: 18 bytes for "Workbook"
            // give 18 / 2 - 1 = 8 characters. The cap of 64 keeps the read inside the entry's name
            // field, and max turns a zero length into an empty name.
            const int name_bytes = std::min<int>(u16(entries, at + 0x40), 64);
            const QString name = utf16(entries, at, std::max(0, name_bytes / 2 - 1));
            if (entries[at + 0x42] != 2 || (name != QLatin1String("Workbook") && name != QLatin1String("Book"))) continue;
            size = u32(entries, at + 0x78);
            const quint32 start = u32(entries, at + 0x74);
            // Streams shorter than the header's cutoff live in 64-byte pieces inside the root
            // entry's stream, so their start number counts those pieces and must not be looked up
            // in the main table.
            if (size >= qint64(u32(f_, 0x38))) {
                unit = sector_;
                return chain(start, fat_, units);
            }
            return mini_units(entries, start, units, unit);
        }
        return false;
    }

    // The bytes of a stream laid out in `units` of `unit` bytes.
    QByteArray gather(const std::vector<qint64>& units, qint64 unit, qint64 size) const {
        QByteArray out;
        // The size comes from the file and may claim gigabytes, so the reservation is capped by
        // the bytes that exist.
        out.reserve(std::min<qint64>(size, f_.size()));
        for (const qint64 at : units) {
            if (out.size() >= size) break;
            out += f_.mid(at, std::min(unit, size - out.size()));
        }
        return out;
    }

private:
    bool read_fat() {
        std::vector<quint32> fat_sectors;
        for (int i = 0; i < 109; ++i) fat_sectors.push_back(u32(f_, 0x4C + 4 * i));
        quint32 difat = u32(f_, 0x44);
        // The guard allows no more steps than the file has sectors, which ends a list that loops
        // back on itself.
        for (qint64 guard = 0; difat < END_OF_CHAIN && guard < f_.size() / sector_; ++guard) {
            const qint64 at = (qint64(difat) + 1) * sector_;
            // The last four bytes of such a sector link to the next one, so a 512-byte sector
            // gives 512 / 4 - 1 = 127 entries.
            for (qint64 k = 0; k < sector_ / 4 - 1; ++k) fat_sectors.push_back(u32(f_, at + 4 * k));
            difat = u32(f_, at + sector_ - 4);
        }
        for (const quint32 s : fat_sectors) {
            if (s >= END_OF_CHAIN - 2) continue;  // unused slots and the special values
            // Sector 0 starts after the header, which takes one sector's room: with 512-byte
            // sectors, sector 3 starts at (3 + 1) * 512 = 2048.
            const qint64 at = (qint64(s) + 1) * sector_;
            if (at + sector_ > f_.size()) return false;
            for (qint64 k = 0; k < sector_ / 4; ++k) fat_.push_back(u32(f_, at + 4 * k));
        }
        return !fat_.empty();
    }

    // The file offsets of a chain of regular sectors.
    bool chain(quint32 start, const std::vector<quint32>& table, std::vector<qint64>& out) const {
        for (quint32 s = start; s != END_OF_CHAIN;) {
            if (s >= table.size() || out.size() > table.size()) return false;  // damaged, or a loop
            out.push_back((qint64(s) + 1) * sector_);
            s = table[s];
        }
        return true;
    }

    bool mini_units(const QByteArray& entries, quint32 start, std::vector<qint64>& units, qint64& unit) const {
        std::vector<qint64> root, mini_fat_sectors;
        // The first directory entry is the root; the chain it starts holds the small pieces, while
        // the header's own chain holds the table linking them.
        if (!chain(u32(entries, 0x74), fat_, root) || !chain(u32(f_, 0x3C), fat_, mini_fat_sectors)) return false;
        const QByteArray mf = gather(mini_fat_sectors, sector_, qint64(mini_fat_sectors.size()) * sector_);
        std::vector<quint32> mini_fat;
        for (qint64 at = 0; at + 4 <= mf.size(); at += 4) mini_fat.push_back(u32(mf, at));
        unit = 64;
        for (quint32 s = start; s != END_OF_CHAIN;) {
            if (s >= mini_fat.size() || units.size() > mini_fat.size()) return false;
            const qint64 in_root = qint64(s) * 64;
            if (in_root / sector_ >= qint64(root.size())) return false;
            // Maps a piece to the file through the root's sectors. With 512-byte sectors piece 10
            // lies at 640 in the root stream, so it is 128 bytes into root[1]. Pieces never
            // straddle sectors, since 64 divides both sector sizes.
            units.push_back(root[size_t(in_root / sector_)] + in_root % sector_);
            s = mini_fat[s];
        }
        return true;
    }

    const QByteArray& f_;
    qint64 sector_ = 512;
    std::vector<quint32> fat_;
};

// Columns are inclusive and zero-based, while the extents are one past the last: row 9 with
// columns 2 to 4 raises rows to at least 10 and cols to at least 5, and adds 3 cells. A reversed
// range is ignored.
void note_cells(SheetScan& s, long long row, long long first_col, long long last_col) {
    if (last_col < first_col) return;
    s.rows = std::max(s.rows, row + 1);
    s.cols = std::max(s.cols, last_col + 1);
    s.cells += last_col - first_col + 1;
}

// Whether a text that starts at `at` ends by `end`: its length in `cch_bytes` bytes, in BIFF8 then a
// byte whose lowest bit says the characters take two bytes each.
bool text_fits(const QByteArray& w, qint64 at, qint64 end, int cch_bytes, bool biff8) {
    // The length field and the flag byte must themselves fit before they are read. For a 12-byte
    // LABEL with its length at 6 and three characters, 6 + 2 + 1 + 3 = 12 just fits; with the
    // two-byte flag set it would need 15 and fails.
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

// Needs len of at least 8, which scan checks before calling, because the byte at 7 is read as the
// width flag in BIFF8. The character count is cut to what the record holds, halved for two-byte
// text.
QString sheet_name(const QByteArray& w, qint64 data, int len, bool biff8) {
    const int cch = quint8(w[data + 6]);
    if (!biff8) return QString::fromLatin1(w.constData() + data + 7, std::min(cch, len - 7));
    const bool wide = w[data + 7] & 1;
    if (wide) return utf16(w, data + 8, std::min(cch, (len - 8) / 2));
    return QString::fromLatin1(w.constData() + data + 8, std::min(cch, len - 8));
}

}  // namespace

std::optional<Scan> scan(const QByteArray& file) {
    Compound cf(file);
    Scan out;
    qint64 size = 0;
    if (!cf.find_workbook(out.units, out.unit, size)) return std::nullopt;
    const QByteArray w = cf.gather(out.units, out.unit, size);

    // BOUNDSHEET records come in the globals, ahead of the sheets they name, so names are stored
    // under the offset each sheet will start at and picked up when the walk gets there.
    std::map<qint64, QString> names;  // by the stream offset of the sheet's BOF record
    bool globals_seen = false, biff8 = false;
    bool inside = false;  // between a substream's BOF and its EOF
    SheetScan* sheet = nullptr;
    for (qint64 pos = 0; pos + 4 <= w.size();) {
        const quint16 id = u16(w, pos), len = u16(w, pos + 2);
        const qint64 data = pos + 4;
        // What follows the last EOF is padding: a cut-off record there holds nothing.
        if (data + len > w.size()) {
            out.records_whole = out.records_whole && !inside;
            break;
        }
        // Checked before the record is used, with the biff8 flag set by the first BOF. A failure
        // ends the walk, so sheets further on are not listed and the extents so far may be
        // partial.
        if (!texts_fit(w, id, data, len, biff8)) {
            out.records_whole = false;
            break;
        }
        if (id == 0x0809 || id == 0x000A) inside = id == 0x0809;
        if (id == 0x0809) {
            // The first BOF opens the workbook globals and settles the format version for all that
            // follows; each later one starts a new SheetScan.
            if (!globals_seen) {
                globals_seen = true;
                biff8 = u16(w, data) == 0x0600;
            } else {
                out.sheets.push_back({});
                // Taken afresh after each push_back, since growing the vector may move its
                // elements and leave an older pointer dangling.
                sheet = &out.sheets.back();
                sheet->name = names[pos];
            }
        } else if (id == 0x0085 && !sheet && len >= 8) {
            names[u32(w, data)] = sheet_name(w, data, len, biff8);
        } else if (id == 0x000A) {
            sheet = nullptr;
        } else if (sheet) {
            switch (id) {
            case 0x0200:  // DIMENSION
                sheet->dimension_at = data;
                sheet->wide_rows = len >= 14;
                // The wide layout has the end row as four bytes at 4 and the end column at 10; the
                // narrow one has two-byte fields at 2 and 6. The record's length decides which,
                // and shrink_dimension relies on the same choice.
                sheet->declared_rows = sheet->wide_rows ? u32(w, data + 4) : u16(w, data + 2);
                sheet->declared_cols = u16(w, data + (sheet->wide_rows ? 10 : 6));
                break;
            case 0x0006: case 0x0203: case 0x0204: case 0x0205: case 0x027E: case 0x00FD: case 0x0201: case 0x00D6:
                // These records hold one cell each and begin with its row and column, so the
                // column serves as both ends of the range.
                if (len >= 4) note_cells(*sheet, u16(w, data), u16(w, data + 2), u16(w, data + 2));
                break;
            case 0x00BD: case 0x00BE:  // MULRK, MULBLANK: first column at the start, last at the end
                if (len >= 6) note_cells(*sheet, u16(w, data), u16(w, data + 2), u16(w, data + len - 2));
                break;
            default: break;
            }
        }
        pos = data + len;
    }
    return out;
}

// Needs the scan of these same bytes and a sheet whose dimension_at was found. Only the two end
// fields are overwritten, so the file keeps its length and its units stay valid.
void shrink_dimension(QByteArray& file, const Scan& scan, const SheetScan& sheet) {
    auto put = [&](qint64 at, long long value, int bytes) {
        // Goes byte by byte because a field may cross into a unit stored elsewhere: with 512-byte
        // units, four bytes at 510 put two in unit 0 and two in unit 1.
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
