// Suppliers' documents the program did not make (tests/data/reference: office suites, document
// libraries, other people's print templates), each held to the reading a careful person makes of
// it. A document not listed below reads exactly; a listed one reads with the verdict its row
// gives, and its row goes when it is mended (the test says so), so the table only shrinks.

#include <gtest/gtest.h>

#include "support/reference_judge.h"

using namespace malvek;

void PrintTo(RefVerdict v, std::ostream* os) { *os << ref_verdict_name(v); }

namespace {

const QString REFERENCE_DIR = QStringLiteral(MALVEK_TESTDATA_DIR "/reference");

struct KnownGap {
    const char* doc;  // "set-N/<stem>" (set 1: the file's whole name)
    RefVerdict verdict;
    const char* why;
};

// What each document not yet read exactly reads wrong, and why.
const KnownGap KNOWN_GAPS[] = {
    {"set-4/18_scan_ocr", RefVerdict::Shown, "an OCR layer placing each letter alone: units spaced, prices cut into digits of columns of their own, which the lines name as not read"},
};

const KnownGap* known_gap(const QString& id) {
    for (const KnownGap& g : KNOWN_GAPS)
        if (id == QString::fromUtf8(g.doc)) return &g;
    return nullptr;
}

std::vector<RefDoc> reference_documents() { return reference_documents(REFERENCE_DIR); }

class ReferenceDocument : public testing::TestWithParam<RefDoc> {};

TEST_P(ReferenceDocument, ReadsAsACarefulPersonDoes) {
    const RefDoc& doc = GetParam();
    const RefJudgement j = judge_document(doc);
    const std::string faults = j.faults.join(QStringLiteral("\n  ")).toStdString();
    const KnownGap* gap = known_gap(doc.id);
    if (!gap) {
        EXPECT_EQ(j.verdict, RefVerdict::Exact) << doc.id.toStdString() << " reads " << ref_verdict_name(j.verdict) << ":\n  " << faults;
        return;
    }
    EXPECT_NE(j.verdict, RefVerdict::Exact) << doc.id.toStdString() << " now reads exactly: take its row out of KNOWN_GAPS";
    if (j.verdict != RefVerdict::Exact) {
        EXPECT_EQ(j.verdict, gap->verdict) << doc.id.toStdString() << " reads " << ref_verdict_name(j.verdict) << ", its row says "
                                           << ref_verdict_name(gap->verdict) << " (" << gap->why << "):\n  " << faults;
    }
}

std::string test_name(const testing::TestParamInfo<RefDoc>& info) {
    std::string name = info.param.id.toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(All, ReferenceDocument, testing::ValuesIn(reference_documents()), test_name);

TEST(ReferenceDocuments, EveryKnownGapIsADocumentOfTheSet) {
    const std::vector<RefDoc> docs = reference_documents();
    EXPECT_EQ(docs.size(), 156u);
    for (const KnownGap& g : KNOWN_GAPS)
        EXPECT_TRUE(std::any_of(docs.begin(), docs.end(), [&](const RefDoc& d) { return d.id == QString::fromUtf8(g.doc); })) << g.doc;
}

}  // namespace
