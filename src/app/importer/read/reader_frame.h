#pragma once

// The form in which a reading child hands back what it read: one frame of lengths and counts, each
// in front of what it measures, so that the receiver checks every one against the bytes it got.
//
//   "MLVR"  kind: 'C' content or 'R' refusal  body length (8 bytes)  body
//   content: tables (4), then per table its rows (4), per row its cells (4), per cell a text;
//            then the document's text; then table infos (4), per info its spans (4), per span
//            its row, column and width (4 each), then its text part's start and length + 1 (4 each),
//            then its uncomputed cells (4), per cell its row and column (4 each) and its name,
//            then its sheet's name (a text); then the hidden rows left out (4); then, only when
//            either is there, the tracked changes and the rows they empty (4 each) and, only when
//            there is one, the stated title (a text)
//   refusal: texts (4, at least 1), each a text: the sentence, then the causes attached to it
//   text:    UTF-16 code units (4), then the units, two bytes each
//
// Numbers are little-endian and unsigned.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>
#include <variant>

#include "app/importer/read/readers.h"

namespace malvek::reader_frame {

// No real document comes near this; a child that writes more is stopped.
inline constexpr qint64 MAX_FRAME = qint64(256) << 20;

// What a content may hold, so that the recognition of any content a child hands back, which runs
// on a worker while the reading's box waits for it, ends within a second: each row laid out (an
// empty one too), and far more each cell holding text, costs it time. Supplier documents stay far below: a 5,000-line bill
// lays out 5,000 rows and 75,000 cells holding 750,000 characters.
inline constexpr qint64 MAX_TABLES = qint64(1) << 12;
inline constexpr qint64 MAX_ROWS = qint64(1) << 16;
inline constexpr qint64 MAX_CELLS = qint64(1) << 21;       // cells, empty ones included
inline constexpr qint64 MAX_TEXT_CELLS = qint64(1) << 18;  // cells holding text
inline constexpr qint64 MAX_CHARS = qint64(1) << 23;       // characters of the cells and the text together

// Whether the content lies within those limits.
bool within_limits(const DocContent& content);

// A refusal as the child raised it: its sentence, then the causes nested in it, outermost first.
struct Refusal {
    QStringList texts;
};

// A content past the limits is written as the refusal unreadable_file_text(): the receiver would
// take it for no frame.
QByteArray encode(const DocContent& content);
QByteArray encode(const Refusal& refusal);

// What a frame holds; none when the bytes are not exactly one whole frame (short, longer than it
// says or than MAX_FRAME, or with a count or length that runs past its bytes).
std::optional<std::variant<DocContent, Refusal>> decode(QByteArrayView bytes);

}  // namespace malvek::reader_frame
