#pragma once

// The program's reading of a generated document held against its model. A document is read
// exactly when the goods to receive, the supplier and the title are the model's (and a document to
// refuse is refused); a reading that is not exact is shown when the review makes each of its faults
// visible before posting, and silent when it does not.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "app/importer/records.h"
#include "support/corpus/layout.h"
#include "support/corpus/model.h"

namespace corpus {

enum class Verdict { Exact, Shown, Silent };
QString verdict_name(Verdict v);

// What the program made of a file: the parsed document, or the sentence it refused it with.
struct Reading {
    std::optional<malvek::ParsedDoc> doc;
    QString refusal;
};

// The file read in this process, by the program's readers, and recognised.
Reading read_file(const QString& path);

struct Difference {
    QString key;     // the kind of fault: «supplier is the buyer», «line extra», «price with VAT»
    QString detail;  // what was expected and what was read
    bool shown = false;
    QString sign{};  // what shows it in the review
};

struct Judgement {
    Verdict verdict = Verdict::Exact;
    std::vector<Difference> differences;
    QString text() const;  // one line a difference
};

Judgement judge(const Doc& model, const Surface& surface, const Reading& reading);

// Counts over many documents: the shares of each verdict overall, per class, form and format, and
// the differences found most often, per class and form.
class Tally {
public:
    void add(const Doc& doc, const Judgement& j);

    int total() const { return overall_.n; }
    int count(Verdict v) const { return overall_.of[int(v)]; }
    double share(Verdict v) const { return overall_.n ? 100.0 * overall_.of[int(v)] / overall_.n : 0; }
    double share(Trait t, Verdict v) const;
    // The whole report: shares, then the commonest differences, then per class and form.
    QString report() const;

private:
    struct Counts {
        int n = 0;
        int of[3] = {0, 0, 0};
        std::map<QString, int> keys;  // «[silent] line extra» → documents
        std::map<QString, QString> example;
    };
    Counts overall_;
    std::map<QString, Counts> by_trait_, by_form_, by_format_, by_trait_form_;
    static void count(Counts& c, const Doc& doc, const Judgement& j);
};

}  // namespace corpus
