// The styles part of a streamed workbook, and the text helpers its parts are written with.

#include "app/documents/xlsx_detail.h"

#include <charconv>

namespace malvek::xlsx::detail {

namespace {

// "FFRRGGBB" from a colour's last six hexadecimal digits; unreadable: black.
std::string argb(const QString& color) {
    // An eight-digit colour loses its leading pair here, so "#80FF0000" comes out as "FFFF0000".
    // The value is padded with zeros to six digits, which keeps "#0000FF" from shrinking to "FF".
    bool ok = false;
    const uint v = color.right(6).toUInt(&ok, 16);
    return QStringLiteral("FF%1").arg(ok ? v : 0u, 6, 16, QChar(u'0')).toUpper().toStdString();
}

const char* line_name(Line line) {
    switch (line) {
    case Line::Thin: return "thin";
    case Line::Medium: return "medium";
    case Line::Thick: return "thick";
    case Line::Dashed: return "dashed";
    case Line::Dotted: return "dotted";
    case Line::Double: return "double";
    case Line::Hair: return "hair";
    }
    return "thin";
}

}  // namespace

// to_chars writes the shortest digits that read back as the same double and ignores the locale, so
// the decimal separator stays a point. It adds no terminator, hence the append up to r.ptr.
void add_number(std::string& out, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void add_escaped(std::string& out, const char* s, size_t n) {
    static const char HEX[] = "0123456789ABCDEF";
    size_t plain = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The first test lets letters and every byte of a multi-byte UTF-8 character through at
        // once. Bytes that need no change are only counted, then copied in one run when a special
        // one turns up or the text ends.
        if (c > '>' || (c >= ' ' && c != '&' && c != '<' && c != '>' && c != '"') || c == '\t' || c == '\n') continue;
        out.append(s + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Only control characters below 0x20 other than tab and newline get here. XML 1.0 forbids
        // most of them raw and a parser turns a bare carriage return into a newline, so 13 is
        // written as "_x000D_".
        default: out += "_x00"; out += HEX[c >> 4]; out += HEX[c & 15]; out += '_';
        }
    }
    out.append(s + plain, n - plain);
}

void add_escaped(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    add_escaped(out, utf8.constData(), size_t(utf8.size()));
}

// Entry 0 of each list is the default that an unstyled cell points to. The format reserves the
// first two fills, so the first fill of a look gets id 2. These entries must stay first, as ids
// are positions.
Styles::Styles() {
    fonts_.push_back("<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>");
    fills_.push_back("<fill><patternFill patternType=\"none\"/></fill>");
    fills_.push_back("<fill><patternFill patternType=\"gray125\"/></fill>");
    borders_.push_back("<border><left/><right/><top/><bottom/><diagonal/></border>");
    xfs_.push_back("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
}

// Turns a look into its position in cellXfs, adding it on first use. The column must not be
// negative, since it indexes recent_.
int Styles::index(const Look& look, int col) {
    if (!look.font && !look.align && !look.fill && !look.border && look.fmt.isEmpty()) return 0;
    // Cells of a column mostly look alike: the last look of each column spares the search.
    if (size_t(col) >= recent_.size()) recent_.resize(size_t(col) + 1);
    Recent& r = recent_[size_t(col)];
    // Index 0 belongs to the plain look, which has already returned, so a positive index marks a
    // slot that was filled.
    if (r.index > 0 && r.look == look) return r.index;
    const std::string xf = xf_of(look);
    // The XML text itself is the key. The new id is the list's size before the push, so id and
    // position agree only while both grow together.
    const auto [it, added] = xf_ids_.emplace(xf, int(xfs_.size()));
    if (added) xfs_.push_back(xf);
    r = {look, it->second};
    return it->second;
}

// Call it after the last index(), since looks added later would be missing from the text. The
// schema fixes the order of the sections.
std::string Styles::xml() const {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!numfmts_.empty()) {
        out += "<numFmts count=\"" + std::to_string(numfmts_.size()) + "\">";
        for (const auto& [code, id] : numfmts_) {
            out += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
            add_escaped(out, code);
            out += "\"/>";
        }
        out += "</numFmts>";
    }
    list(out, "fonts", fonts_);
    list(out, "fills", fills_);
    list(out, "borders", borders_);
    out += R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)";
    list(out, "cellXfs", xfs_);
    out += R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
           R"(<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium9" defaultPivotStyle="PivotStyleLight16"/></styleSheet>)";
    return out;
}

void Styles::list(std::string& out, const char* name, const std::vector<std::string>& items) {
    out += std::string("<") + name + " count=\"" + std::to_string(items.size()) + "\">";
    for (const std::string& s : items) out += s;
    out += std::string("</") + name + ">";
}

// The item is copied into the map as key, so it can still be moved into the list afterwards.
int Styles::id_in(std::vector<std::string>& items, std::unordered_map<std::string, int>& ids, std::string item) {
    const auto [it, added] = ids.emplace(item, int(items.size()));
    if (added) items.push_back(std::move(item));
    return it->second;
}

int Styles::font_id(const Font& f) {
    std::string s = "<font>";
    if (f.bold) s += "<b/>";
    s += "<sz val=\"";
    add_number(s, f.size);
    s += "\"/>";
    if (!f.color.isEmpty()) s += "<color rgb=\"" + argb(f.color) + "\"/>";
    s += "<name val=\"";
    add_escaped(s, f.name.isEmpty() ? QStringLiteral("Calibri") : f.name);
    s += "\"/><family val=\"2\"/></font>";
    return id_in(fonts_, font_ids_, std::move(s));
}

int Styles::fill_id(const Fill& f) {
    return id_in(fills_, fill_ids_,
                 "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + argb(f.color) +
                     "\"/><bgColor indexed=\"64\"/></patternFill></fill>");
}

int Styles::border_id(const Border& b) {
    std::string s = "<border>";
    // A missing side is still written, as an empty element, and the sides keep the order the
    // schema demands.
    const auto side = [&s](const char* name, const std::optional<Side>& side) {
        if (!side) {
            s += std::string("<") + name + "/>";
            return;
        }
        s += std::string("<") + name + " style=\"" + line_name(side->line) + "\">";
        // Without this test an empty colour would go through argb and become fixed black instead
        // of automatic.
        s += side->color.isEmpty() ? std::string("<color auto=\"1\"/>") : "<color rgb=\"" + argb(side->color) + "\"/>";
        s += std::string("</") + name + ">";
    };
    side("left", b.left);
    side("right", b.right);
    side("top", b.top);
    side("bottom", b.bottom);
    s += "<diagonal/></border>";
    return id_in(borders_, border_ids_, std::move(s));
}

int Styles::format_id(const QString& code) {
    // Ids below 164 are reserved for built-in formats. The first code gets 164, the second 165,
    // and a repeated code keeps its id.
    const auto [it, added] = numfmts_.emplace(code, 164 + int(numfmts_.size()));
    return it->second;
}

// Registers the look's parts first, as their ids make up the text. A part that is absent stays 0
// and gets no apply flag.
std::string Styles::xf_of(const Look& look) {
    const int num = look.fmt.isEmpty() ? 0 : format_id(look.fmt);
    const int font = look.font ? font_id(*look.font) : 0;
    const int fill = look.fill ? fill_id(*look.fill) : 0;
    const int border = look.border ? border_id(*look.border) : 0;
    std::string s = "<xf numFmtId=\"" + std::to_string(num) + "\" fontId=\"" + std::to_string(font) +
                    "\" fillId=\"" + std::to_string(fill) + "\" borderId=\"" + std::to_string(border) + "\" xfId=\"0\"";
    if (num) s += " applyNumberFormat=\"1\"";
    if (font) s += " applyFont=\"1\"";
    if (fill) s += " applyFill=\"1\"";
    if (border) s += " applyBorder=\"1\"";
    std::string align;
    if (look.align) {
        // Indexed by the enum's value, so the order here must match its declaration; the null
        // entry writes no attribute.
        static const char* const H[] = {nullptr, "left", "center", "right"};
        if (const char* h = H[int(look.align->h)]) align += std::string(" horizontal=\"") + h + "\"";
        // Bottom is the spreadsheet's default and is not written.
        if (look.align->v == VAlign::Top) align += " vertical=\"top\"";
        else if (look.align->v == VAlign::Center) align += " vertical=\"center\"";
        if (look.align->wrap) align += " wrapText=\"1\"";
    }
    if (align.empty()) return s + "/>";
    return s + " applyAlignment=\"1\"><alignment" + align + "/></xf>";
}

}  // namespace malvek::xlsx::detail
