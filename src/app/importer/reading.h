#pragma once

// What every reader of a supplier's file shares, the PDF's pages among them: a cell wider than its
// column, and the sentences by which a file is refused.

#include <QFileDevice>
#include <QString>

#include <exception>

namespace malvek {

// A cell that covers further columns of its row to its right: a merged range, a grid cell spanning
// several columns, a ruled cell wider than one column.
struct CellSpan {
    int row = 0;  // in its table
    int col = 0;
    int cols = 2;  // the columns it covers, its own included
};

// A title the file states that is longer than this is no heading of a document, and none is taken.
inline constexpr qsizetype MAX_STATED_TITLE = 500;
// The stated title as a reader gives it: trimmed, empty when it is longer than MAX_STATED_TITLE.
QString stated_title_of(const QString& raw);

// The refusal for a file that would take more memory or time than any real document does, or that
// a reader gave up on: one sentence, whichever budget or limit stopped it.
inline QString unreadable_file_text() {
    return QStringLiteral("Файл не удалось прочитать: он слишком большой или повреждён");
}

// The refusal for a file whose reading was stopped at the deadline.
inline QString slow_file_text() {
    return QStringLiteral("Файл не удалось прочитать: он читается слишком долго — похоже, он повреждён или слишком сложен");
}

// The sentence for a file a reader could not open or read: "Не удалось открыть файл: " and the
// reason, a clause in Russian ending in a point.
inline QString open_failed_text(const QString& reason) { return QStringLiteral("Не удалось открыть файл: ") + reason; }

// Raises ImportRefusal with the sentence the user reads and, attached as its cause, the detail: what
// the system or a library said of it in their own words, for errors.log.
[[noreturn]] void refuse(const QString& sentence, const QString& detail);
// The detail of a refusal: the texts of the causes attached to it, outermost first, one a line;
// empty when it has none.
QString refusal_detail(const std::exception& refusal);
// Refuses a file that the system would not open or read, saying in Russian what is wrong with it
// (not there, a folder, a device, no access); `f` is the file that failed, its own words the detail.
[[noreturn]] void refuse_unopened(const QFileDevice& f);

}  // namespace malvek
