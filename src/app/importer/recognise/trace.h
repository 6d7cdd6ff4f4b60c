#pragma once

// Which pass of the recognition set each field of the document and of each of its lines: kept only
// where it is asked for (parse_probe --trace), so that a reading gone wrong names the pass to look
// at. Off, the passes only test a null pointer.

#include <QString>

#include <array>
#include <cstddef>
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
// left is set by it. Lines are told apart by the mark it gives each when it first sees it. A line's
// fields are held meanwhile as a digest of each and the pass that set it, their texts made once,
// when the trace is handed over: a traced recognition costs little more than one untraced.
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

    static constexpr std::size_t LINE_FIELDS = 18;

private:
    using Fields = std::vector<std::pair<QString, QString>>;
    void compare(const QString& pass, const Fields& now, TracedFields& traced);
    int pass_index(const QString& pass);

    struct LineTrace {
        std::array<std::size_t, LINE_FIELDS> digest{};
        std::array<int, LINE_FIELDS> pass{};  // in passes_
    };

    RecognitionTrace* out_;
    std::vector<QString> passes_{};
    std::vector<LineTrace> by_mark_{};  // the line of mark m at m - 1
    TracedFields document_{};
    TracedFields notes_{};
};

}  // namespace malvek
