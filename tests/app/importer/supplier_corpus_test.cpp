// Generated suppliers' documents: the verdicts the comparison gives for readings it is handed, one
// seed making one document, and a fixed sample of documents read as the parser reads them today.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>

#include "app/importer/read/readers.h"
#include "support/corpus/compare.h"

using namespace malvek;
using corpus::Verdict;

namespace {

// Checks the corpus in three steps: the judge first, then the generator, then the readers and
// parser. The first test starts from a reading built straight from the model, spoils it one way at
// a time and asserts the verdict, so no file is read. The second renders a seed twice and compares
// what comes back through the reader. The last sends seeds through make_doc, render, read_file and
// judge, and its result means something only while the first two tests hold.
Decimal rub(long long kopecks) { return Decimal(kopecks) / Decimal(100); }

// What a careful reader makes of the model: its goods, its seller and its title.
ParsedDoc perfect_reading(const corpus::Doc& doc) {
    ParsedDoc p{.path = QStringLiteral("doc.xlsx"),
                .supplier = doc.seller ? doc.seller->short_name() : QString(),
                .doc_title = QStringLiteral("Накладная № %1 от %2").arg(doc.number, doc.date.toString("dd.MM.yyyy"))};
    // The model counts in whole numbers: quantities in thousandths, money in kopecks. A quantity
    // of 2500 becomes 2.5 and a unit price of 12345 becomes 123.45.
    for (const corpus::Line& l : doc.goods())
        p.lines.push_back(ParsedLine{.name = l.name,
                                     .article = l.article,
                                     .qty = Decimal(l.qty) / Decimal(1000),
                                     .unit = l.unit,
                                     .price_net = rub(l.unit_net()),
                                     .price_gross = rub(l.unit_gross())});
    p.has_net = p.has_gross = true;
    p.total_gross = rub(doc.total_gross());
    p.total_net = rub(doc.total_net());
    return p;
}

TEST(SupplierCorpus, TheVerdictIsWhatTheReviewShowsOfEachFault) {
    const corpus::Doc plain = corpus::make_doc(5, corpus::Trait::Plain);
    // The cases below dereference the seller and index the second line, so both must exist before
    // any of them runs.
    ASSERT_TRUE(plain.seller);
    ASSERT_GE(plain.goods().size(), 2u);
    const corpus::Surface surface;
    struct Case {
        const char* what;
        std::function<void(ParsedDoc&)> change;
        Verdict verdict;
    };
    // Shown means the fault leaves a visible trace, such as a warning, a doubt or a total that
    // disagrees; Silent means it leaves none.
    const Case cases[] = {
        {"the model's own reading", [](ParsedDoc&) {}, Verdict::Exact},
        {"the seller written otherwise", [&](ParsedDoc& p) { p.supplier = plain.seller->long_name(); }, Verdict::Exact},
        {"the buyer as the supplier", [&](ParsedDoc& p) { p.supplier = plain.buyer.short_name(); }, Verdict::Silent},
        {"no supplier, warned",
         [](ParsedDoc& p) {
             p.supplier.clear();
             p.warnings << QStringLiteral("Поставщик не найден — впишите вручную.");
         },
         Verdict::Shown},
        {"another number in the title", [](ParsedDoc& p) { p.doc_title = QStringLiteral("Счет № 1 от 01.01.2020"); }, Verdict::Silent},
        {"a wrong price the total shows", [](ParsedDoc& p) { p.lines[0].price_gross = *p.lines[0].price_gross + Decimal(7); }, Verdict::Shown},
        {"a wrong price with no total to show it",
         [](ParsedDoc& p) {
             // Seven roubles more on a line of quantity 3 puts its amount 21 over. With both
             // totals cleared there is no sum left to contradict it.
             p.lines[0].price_gross = *p.lines[0].price_gross + Decimal(7);
             p.total_gross.reset();
             p.total_net.reset();
         },
         Verdict::Silent},
        {"a wrong price with a doubt on its line",
         [](ParsedDoc& p) {
             p.lines[0].price_gross = *p.lines[0].price_gross + Decimal(7);
             p.total_gross.reset();
             p.total_net.reset();
             p.lines[0].doubts << QStringLiteral("Сумма строки не сходится");
         },
         Verdict::Shown},
        {"a service ticked, the total counting it",
         [](ParsedDoc& p) {
             p.lines.push_back(ParsedLine{.name = QStringLiteral("Доставка"), .qty = Decimal(1), .price_gross = Decimal(500)});
             // The total grows by the same 500 as the added line, so the sums still agree and the
             // extra line goes unnoticed.
             p.total_gross = *p.total_gross + Decimal(500);
             p.has_net = false;
         },
         Verdict::Silent},
        {"the same service unticked",
         [](ParsedDoc& p) {
             p.lines.push_back(ParsedLine{.name = QStringLiteral("Доставка"), .qty = Decimal(1), .price_gross = Decimal(500)});
             // The total stays as the model has it, because a line left out does not count towards
             // it.
             p.lines.back().left_out = true;
         },
         Verdict::Exact},
        {"the article read as a further one",
         [](ParsedDoc& p) {
             p.lines[1].alt_articles << p.lines[1].article;
             p.lines[1].article = QStringLiteral("00-123");
         },
         Verdict::Silent},  // the lines still agree with the total: nothing shows it
    };
    for (const Case& c : cases) {
        // A fresh reading for each case keeps one case's change from leaking into the next.
        ParsedDoc p = perfect_reading(plain);
        c.change(p);
        const corpus::Judgement j = corpus::judge(plain, surface, corpus::Reading{p, {}});
        EXPECT_EQ(corpus::verdict_name(j.verdict), corpus::verdict_name(c.verdict)) << c.what << "\n" << j.text().toStdString();
    }

    corpus::Doc correction = corpus::make_doc(5, corpus::Trait::Correction);
    // A correction is a document to refuse, so even a faultless reading of it is a silent fault,
    // while the refusal below is the exact answer. The same refusal given for a plain document is
    // wrong but visible.
    EXPECT_EQ(corpus::judge(correction, surface, corpus::Reading{perfect_reading(correction), {}}).verdict, Verdict::Silent);
    const QString refusal = QStringLiteral("Это корректировочный документ — он исправляет уже полученную поставку");
    EXPECT_EQ(corpus::judge(correction, surface, corpus::Reading{std::nullopt, refusal}).verdict, Verdict::Exact);
    EXPECT_EQ(corpus::judge(plain, surface, corpus::Reading{std::nullopt, refusal}).verdict, Verdict::Shown);
}

// What the readers give for a file: its tables and text, the part of it a document is made of.
QString content_of(const QString& path) {
    const DocContent c = read_in_process(path);
    QString all = c.text;
    for (const Table& t : c.tables)
        for (const Row& r : t) all += u'\n' + QStringList(r.begin(), r.end()).join(u'|');
    return all;
}

TEST(SupplierCorpus, OneSeedMakesOneDocument) {
    // Separate directories keep the second rendering from overwriting the first or being mistaken
    // for it.
    QTemporaryDir a, b;
    for (std::uint64_t seed : {30, 31, 32}) {  // a workbook, a Word file and a PDF
        const corpus::Doc doc = corpus::make_doc(seed);
        const QString first = content_of(corpus::render(doc, a.path()).path);
        // Without this, two empty readings would compare equal and the test would pass on nothing.
        EXPECT_FALSE(first.isEmpty());
        EXPECT_EQ(first, content_of(corpus::render(corpus::make_doc(seed), b.path()).path)) << seed;
    }
}

// Documents of the sample that today's recognition does not read exactly, with what differs. A mend
// that makes one of them exact takes it out of this table; a document read exactly must stay so.
const std::map<std::uint64_t, const char*> KNOWN_GAPS = {};

TEST(SupplierCorpus, TheSampleReadsAtLeastAsWellAsToday) {
    QTemporaryDir dir;
    corpus::Tally tally;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        const corpus::Doc doc = corpus::make_doc(seed);
        const corpus::Rendered r = corpus::render(doc, dir.path());
        // The surface comes from the rendering, so the judge weighs the reading against this
        // particular file, not the default surface the first test uses.
        const corpus::Judgement j = corpus::judge(doc, r.surface, corpus::read_file(r.path));
        tally.add(doc, j);
        const auto gap = KNOWN_GAPS.find(seed);
        // A seed outside the table must be exact; a listed one may have any verdict, and turning
        // exact only prints a reminder. The unbraced EXPECT_EQ before the else is sound because
        // GoogleTest's macro carries its own else.
        if (gap == KNOWN_GAPS.end())
            EXPECT_EQ(corpus::verdict_name(j.verdict), corpus::verdict_name(Verdict::Exact))
                << "seed " << seed << " (" << corpus::trait_name(doc.trait).toStdString() << ", "
                << corpus::form_name(doc.form).toStdString() << ", " << corpus::format_name(doc.format).toStdString()
                << ") is no longer read exactly:\n"
                << j.text().toStdString();
        else if (j.verdict == Verdict::Exact)
            std::cout << "seed " << seed << " is read exactly now: take it out of KNOWN_GAPS\n";
    }
    // Only the first line of the tally's report is printed.
    std::cout << tally.report().section(u'\n', 0, 0).toStdString() << '\n';
}

}  // namespace
