// Number cells of a finished package given their exact decimal texts.

#include "app/documents/xlsx_detail.h"

#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/base/whole_file.h"

namespace malvek::xlsx::detail {

namespace {

// The sheet's XML with the listed number cells' values replaced; none when nothing differs. A
// number cell is `<c r="REF" s="N"><v>TEXT</v></c>`: no type, its value right after its tag.
std::optional<std::string> with_exact(const std::string& xml, const std::unordered_map<std::string, std::string>& exact) {
    static constexpr std::string_view CELL = "<c r=\"", VALUE = "<v>", VALUE_END = "</v>";
    std::string out;
    bool changed = false;
    // Only stretches up to a replaced value are copied, so a sheet that needs no change costs a
    // scan and no copy.
    size_t done = 0;  // xml up to here is in out
    // With F12 listed as 8539.29, a cell F12 holding 8539.290000000001 has just those digits
    // swapped; style and neighbours stay byte for byte. XML escapes the less-than sign inside
    // texts, so a match here is a real tag.
    for (size_t at = xml.find(CELL); at != std::string::npos; at = xml.find(CELL, at + 1)) {
        const size_t ref = at + CELL.size();
        const size_t ref_end = xml.find('"', ref);
        const size_t tag_end = ref_end == std::string::npos ? ref_end : xml.find('>', ref_end);
        if (tag_end == std::string::npos) break;
        const auto it = exact.find(xml.substr(ref, ref_end - ref));
        // A self-closed cell has no value, and a formula cell has its formula where the value tag
        // is expected; both stay as they are.
        if (it == exact.end() || xml[tag_end - 1] == '/' || xml.compare(tag_end + 1, VALUE.size(), VALUE) != 0) continue;
        const std::string_view tag(xml.data() + at, tag_end - at);
        // A typed cell's value is not a plain number: for a shared string it is an index, which a
        // decimal would corrupt.
        if (tag.find(" t=\"") != std::string_view::npos) continue;
        const size_t value = tag_end + 1 + VALUE.size();
        const size_t value_end = xml.find(VALUE_END, value);
        if (value_end == std::string::npos) break;
        if (xml.compare(value, value_end - value, it->second) == 0) continue;
        if (!changed) out.reserve(xml.size() + 64);
        changed = true;
        out.append(xml, done, value - done);
        out += it->second;
        // The closing value tag is left for the next copied stretch, or for the final append.
        done = value_end;
    }
    if (!changed) return std::nullopt;
    out.append(xml, done, std::string::npos);
    return out;
}

struct Member {
    QuaZipFileInfo64 info;
    // Exactly one of `raw` and `xml` is used for writing: `xml` when set, else `raw`.
    QByteArray raw;              // as packed, when it is copied as it is
    std::optional<std::string> xml;  // its new text, when it is packed anew
    int method = 0, level = 0;
};

// "xl/worksheets/sheet3.xml" -> 2; -1 for any other member.
int sheet_index(const QString& name) {
    static const QString HEAD = QStringLiteral("xl/worksheets/sheet"), TAIL = QStringLiteral(".xml");
    if (!name.startsWith(HEAD) || !name.endsWith(TAIL)) return -1;
    bool ok = false;
    const int n = name.mid(HEAD.size(), name.size() - HEAD.size() - TAIL.size()).toInt(&ok);
    // Members count sheets from 1, ExactNumbers from 0; "sheet0.xml" or a name without a number
    // gives -1.
    return ok && n >= 1 ? n - 1 : -1;
}

// Collects the members in archive order, which write_members keeps. `changed` becomes true once
// any sheet got a new text.
bool read_members(const QString& path, const ExactNumbers& numbers, std::vector<Member>& members, bool& changed) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) return false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        Member m;
        if (!zip.getCurrentFileInfo(&m.info)) return false;
        QuaZipFile f(&zip);
        const int sheet = sheet_index(m.info.name);
        if (sheet >= 0 && size_t(sheet) < numbers.size() && !numbers[size_t(sheet)].empty()) {
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray text = f.readAll();
            f.close();
            if (f.getZipError() != UNZ_OK) return false;
            m.xml = with_exact(text.toStdString(), numbers[size_t(sheet)]);
            changed = changed || m.xml;
        }
        if (!m.xml) {
            // A raw open hands over the packed bytes with their method and level, so an untouched
            // member is never inflated and deflated again. A sheet that turned out unchanged is
            // opened a second time for this.
            if (!f.open(QIODevice::ReadOnly, &m.method, &m.level, true)) return false;
            m.raw = f.readAll();
            f.close();
            if (f.getZipError() != UNZ_OK) return false;
        }
        members.push_back(std::move(m));
    }
    // goToNextFile gives false at the end of the list and on an error alike; the zip error tells
    // them apart.
    return zip.getZipError() == UNZ_OK;
}

bool write_members(const QString& path, const std::vector<Member>& members) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    for (const Member& m : members) {
        QuaZipNewInfo info(m.info);
        QuaZipFile f(&zip);
        bool ok = false;
        if (m.xml) {
            ok = f.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) &&
                 f.write(m.xml->data(), qint64(m.xml->size())) == qint64(m.xml->size());
        } else {
            // Raw writing cannot work out the checksum or the unpacked size, so both come from the
            // old entry: the checksum here, the size through `info`.
            ok = f.open(QIODevice::WriteOnly, info, nullptr, m.info.crc, m.method, m.level, true) &&
                 f.write(m.raw) == m.raw.size();
        }
        // Closing completes the entry and can itself fail, so the error is read after it.
        if (f.isOpen()) f.close();
        if (!ok || f.getZipError() != ZIP_OK) return false;
    }
    // The archive's directory is written by this close; without the check below, a package lacking
    // it could replace the good one.
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

}  // namespace

bool put_exact_numbers(const QString& path, const ExactNumbers& numbers) {
    std::vector<Member> members;
    bool changed = false;
    if (!read_members(path, numbers, members, changed)) return false;
    if (!changed) return true;
    // Beside the package under the hidden name a killed run's leftovers are known by.
    const QString fresh = sibling_temp_path(path);
    std::error_code ec;
    // Both archives are closed by now, as their objects lived inside the two helpers. The rename
    // therefore works on a finished file, and until it succeeds the old package stays in place.
    if (write_members(fresh, members))
        std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()), std::filesystem::path(path.toStdU16String()), ec);
    else
        ec = std::make_error_code(std::errc::io_error);
    if (ec) QFile::remove(fresh);
    return !ec;
}

}  // namespace malvek::xlsx::detail
