#pragma once

// Which pass of the recognition set each field of the document and of each of its lines: kept only
// where it is asked for (parse_probe --trace), so that a reading gone wrong names the pass to look
// at. Off, the passes only test a null pointer.

#include <QString>

#include <map>
#include <utility>
#include <vector>

#include "app/importer/records.h"

namespace malvek {

// A field's value as text and the pass that last changed it.
struct TracedField {
    QString value;
    QString pass;
};
using TracedFields = std::vector<std::pair<QString, TracedField>>;  // in the record's own order

struct RecognitionTrace {
    TracedFields document{};
    std::vector<TracedFields> lines{};  // in the order of the document's lines
};

// Fills a RecognitionTrace: after each pass, every field that differs from what the passes before
// left is set by it. Lines are told apart by the mark it gives each when it first sees it.
class PassTracer {
public:
    explicit PassTracer(RecognitionTrace* out) : out_(out) {}
    bool on() const { return out_ != nullptr; }
    // After pass `pass` over a list of lines (a table's, or the document's).
    void lines(const QString& pass, std::vector<ParsedLine>& lines);
    // After pass `pass` over the document, its lines too.
    void document(const QString& pass, ParsedDoc& doc);
    // A field of the recognition beside the document's own (a table's column roles, the readings
    // its figures kept), set by pass `pass`.
    void note(const QString& pass, const QString& field, const QString& value);
    // The trace of the document as it is handed over.
    void finish(const ParsedDoc& doc);

private:
    using Fields = std::vector<std::pair<QString, QString>>;
    void compare(const QString& pass, const Fields& now, TracedFields& traced);

    RecognitionTrace* out_;
    int next_mark_ = 1;
    std::map<int, TracedFields> by_mark_{};
    TracedFields document_{};
    TracedFields notes_{};
};

}  // namespace malvek
