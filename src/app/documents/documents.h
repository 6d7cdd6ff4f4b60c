#pragma once

// The work order's printed form: one HTML text laid out by QTextDocument on A4, printed through the
// print preview or written as a PDF file.

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

#include "app/base/json.h"
#include "app/model/settings.h"

class QPageLayout;
class QPagedPaintDevice;
class QTextDocument;

namespace malvek {

struct Order;

// Colour of every thin grid line of the form.
inline const QString GRID = QStringLiteral("#6e6e6e");

// Text safe inside HTML: & < > " ' as character references, then every line feed as <br>.
QString _e(const QString& text);

// The header's left cell: the slogan, or the workshop's name while there is no slogan, so that a new
// workshop's form still names it.
QString header_name(const Settings& settings);

// The conditions text split as the form lays it out: lines trimmed, blank lines dropped.
QStringList agreement_lines(const QString& text);
// A line that holds a cased letter and no lower-case one.
bool is_upper_line(const QString& line);
// A numbered point: digits, then "." or ")".
bool is_point_line(const QString& line);

// The conditions block and the two signature lines; `master` already trimmed.
QString agreement_html(const QString& text, const QString& master, bool break_before = false);

// The whole form; `break_before_accept` puts the closing block on a new page.
QString build_html(const Order& order, const Settings& settings, bool break_before_accept = false);

std::unique_ptr<QTextDocument> make_document(const Order& order, const Settings& settings,
                                             bool break_before_accept = false);

// True when the closing phrase and the client's signature line fall on different pages of `doc`,
// whose page size is already set.
bool _accept_split(QTextDocument& doc, const Settings& settings);

// A4 portrait, margins 12, 8, 12, 8 mm.
QPageLayout form_page_layout();

// The document's page size for this layout: its paint rectangle in units of 1/96 inch.
QSizeF document_page_size(const QPageLayout& layout);

// Which pages a device wants, 1-based; 0 for "from the first" / "to the last".
struct PageRange {
    int from = 0;
    int to = 0;
    bool last_first = false;
};

// Lays the form out for the device (moving the closing block to a new page when it would be torn)
// and paints it. False when painting cannot start on the device; a page that cannot be added raises Error.
bool paint_form(QPagedPaintDevice& device, const Order& order, const Settings& settings, const PageRange& range = {});

// A PDF whose end is there: the end mark, and the cross-reference table its last lines point to.
bool pdf_whole(const QString& path);

// Writes the form as a PDF file, creating missing folders; returns the path. A file that may not be
// written raises PermissionError, as the XLSX export does.
QString save_pdf(const Order& order, const Settings& settings, const QString& path);

}  // namespace malvek
