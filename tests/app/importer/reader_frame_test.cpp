#include "app/importer/reader_frame.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

#include "support/doc_json.h"

using namespace malvek;
using namespace malvek::reader_frame;

namespace {

DocContent sample() {
    DocContent c;
    c.tables = {{{QStringLiteral("Наименование"), QString(), QStringLiteral("1\u00a0500")}, {}},
                {},
                {{QStringLiteral("𝔸 два\nряда")}}};
    c.text = QStringLiteral("Счёт № 1\n\nИтого");
    return c;
}

void put32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

}  // namespace

TEST(ReaderFrame, AContentAndARefusalComeBackAsTheyWent) {
    const auto content = decode(encode(sample()));
    ASSERT_TRUE(content);
    const DocContent& c = std::get<DocContent>(*content);
    EXPECT_EQ(json_dumps(content_json(c)), json_dumps(content_json(sample())));
    EXPECT_EQ(c.tables[0].size(), 2u);
    EXPECT_TRUE(c.tables[1].empty());

    const auto refusal = decode(encode(Refusal{{QStringLiteral("Не удалось открыть файл: x"), QStringLiteral("x")}}));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(std::get<Refusal>(*refusal).texts, (QStringList{QStringLiteral("Не удалось открыть файл: x"), QStringLiteral("x")}));
}

TEST(ReaderFrame, AnyFrameThatIsNotExactlyWholeIsNoFrame) {
    const QByteArray good = encode(sample());
    const qsizetype body = 13;  // magic, kind, body length
    struct Case {
        const char* what;
        std::function<QByteArray()> bytes;
    };
    const Case cases[] = {
        {"nothing", [] { return QByteArray(); }},
        {"the head alone", [&] { return good.left(body); }},
        {"one byte short", [&] { return good.chopped(1); }},
        {"one byte over", [&] { return good + '\0'; }},
        {"another magic", [&] { QByteArray b = good; b[0] = 'X'; return b; }},
        {"another kind", [&] { QByteArray b = good; b[4] = 'Z'; return b; }},
        {"bytes past the content, inside the length said", [&] { QByteArray b = good; b[5] = char(b[5] + 2); return b + "xx"; }},
        {"more tables than bytes", [&] { QByteArray b = good; put32(b, body, 0x7fffffff); return b; }},
        {"more rows than bytes", [&] { QByteArray b = good; put32(b, body + 4, 0x40000000); return b; }},
        {"a text longer than its bytes", [&] { QByteArray b = good; put32(b, body + 12, 0x00100000); return b; }},
        {"a refusal without a text", [] {
             QByteArray b = encode(Refusal{{QStringLiteral("a")}});
             put32(b, body, 0);
             return b.left(body + 4);
         }},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes())) << c.what;
}

TEST(ReaderFrame, AFrameOfMoreRowsAndCellsThanAnyDocumentIsRefused) {
    DocContent empty_rows;
    empty_rows.tables.push_back(Table(size_t(4) << 20, Row()));
    EXPECT_TRUE(decode(encode(empty_rows)));
    empty_rows.tables.push_back(Table(1, Row()));
    EXPECT_FALSE(decode(encode(empty_rows)));
}
