/*
 * Checks three small rules of the importer's records: which price a line reports with and without
 * VAT, how a document's reference is joined from supplier and title, and which file names count as
 * supported. Each test walks a table or list of inputs and compares results exactly, as printed
 * text where prices and references are concerned.
 */
#include "app/importer/records.h"

#include <gtest/gtest.h>

using namespace malvek;

namespace {

// The result stays optional: a literal that does not parse would pass for an absent price.
std::optional<Decimal> dec(const char* text) { return Decimal::parse(std::string_view(text)); }

}  // namespace

TEST(ParsedLinePrice, FallsBackToTheOtherPriceAndCountsZeroAsPresent) {
    struct Case {
        std::optional<Decimal> net, gross;
        const char* with_vat;
        const char* without_vat;
    };
    // A net price of 0 with gross 12.00 gives 0.00 without VAT: only nullopt falls back.
    const Case cases[] = {
        {dec("100.00"), std::nullopt, "100.00", "100.00"},
        {std::nullopt, dec("120.00"), "120.00", "120.00"},
        {std::nullopt, std::nullopt, "0.00", "0.00"},
        {dec("0"), dec("12.00"), "12.00", "0.00"},
        {dec("100"), dec("120"), "120.00", "100.00"},
        {dec("10.005"), dec("-10.005"), "-10.01", "10.01"},  // kopecks, half away from zero
    };
    for (const Case& c : cases) {
        ParsedLine line{.name = "x", .price_net = c.net, .price_gross = c.gross};
        EXPECT_EQ(line.price(true).to_string(), QString::fromLatin1(c.with_vat));
        EXPECT_EQ(line.price(false).to_string(), QString::fromLatin1(c.without_vat));
    }
}

TEST(ParsedDocRef, JoinsThoseNotEmptyAsTheyStand) {
    struct Case {
        const char* supplier;
        const char* title;
        const char* ref;
    };
    // Blanks are not trimmed: one space, the joining ", " and two spaces make " ,   ".
    const Case cases[] = {
        {"ООО Ромашка", "", "ООО Ромашка"},
        {"", "УПД № 5 от 01.02.2024", "УПД № 5 от 01.02.2024"},
        {"ООО Ромашка", "Счёт № 7", "ООО Ромашка, Счёт № 7"},
        {"", "", ""},
        {" ", "  ", " ,   "},
    };
    for (const Case& c : cases) {
        const ParsedDoc doc{.path = "a.pdf", .supplier = QString::fromUtf8(c.supplier), .doc_title = QString::fromUtf8(c.title)};
        EXPECT_EQ(doc.doc_ref(), QString::fromUtf8(c.ref));
    }
}

TEST(Supported, TakesTheListedSuffixesInAnyCase) {
    for (const char* yes : {"a.pdf", "A.XLSX", "b.XlSm", "c.xls", "d.DOCX", "/tmp/папка.x/счёт.Pdf"})
        EXPECT_TRUE(is_supported(QString::fromUtf8(yes))) << yes;
    // Only the last suffix counts, so "a.xlsx.bak" is refused.
    for (const char* no : {"a.doc", "a.DOC", "a.csv", ".xlsx", "xlsx", "a.", "a.xlsx.bak", ""})
        EXPECT_FALSE(is_supported(QString::fromUtf8(no))) << no;
}
