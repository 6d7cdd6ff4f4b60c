#include "app/importer/read/reader_frame.h"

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

    // what a table's reader knows beyond its cells comes back too
    DocContent with_info = sample();
    with_info.table_info = {{{{0, 1, 2}}, 0, 8, {{1, 3, QStringLiteral("D2")}}}, {}};
    const auto info = decode(encode(with_info));
    ASSERT_TRUE(info);
    const auto& back = std::get<DocContent>(*info).table_info;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].spans.at(0).cols, 2);
    EXPECT_EQ(back[0].text_size, 8);
    ASSERT_EQ(back[0].uncomputed.size(), 1u);
    EXPECT_EQ(back[0].uncomputed[0].row, 1);
    EXPECT_EQ(back[0].uncomputed[0].col, 3);
    EXPECT_EQ(back[0].uncomputed[0].name, QStringLiteral("D2"));
    EXPECT_TRUE(back[1].uncomputed.empty());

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

TEST(ReaderFrame, TheCountsAndTheStatedTitleComeBackWithTheContent) {
    DocContent c = sample();
    c.hidden_rows = 7;
    const auto back = decode(encode(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<DocContent>(*back).hidden_rows, 7);
    EXPECT_TRUE(std::get<DocContent>(*back).stated_title.isEmpty());

    // a title with or without tracked changes beside it
    for (const long long changes : {0, 3}) {
        c.tracked_changes = changes;
        c.stated_title = QStringLiteral("Товарная накладная № 5");
        const auto titled = decode(encode(c));
        ASSERT_TRUE(titled) << changes;
        const DocContent& t = std::get<DocContent>(*titled);
        EXPECT_EQ(t.stated_title, c.stated_title);
        EXPECT_EQ(t.tracked_changes, changes);
        EXPECT_EQ(t.hidden_rows, 7);
        // cut inside the title, it is no frame
        QByteArray cut = encode(c).chopped(2);
        qToLittleEndian<quint64>(quint64(cut.size() - 13), cut.data() + 5);
        EXPECT_FALSE(decode(cut)) << changes;
    }
}

// A content the recognition could not go through in a moment is no frame the receiver takes, and
// the child writes the refusal in its place: however few bytes its empty rows or cells take.
TEST(ReaderFrame, AContentPastWhatTheRecognitionTakesIsTheRefusal) {
    struct Case {
        const char* what;
        std::function<DocContent(qint64 over)> content;
        qint64 limit;
    };
    const Case cases[] = {
        {"tables", [](qint64 over) { DocContent c; c.tables.resize(size_t(MAX_TABLES + over)); return c; }, MAX_TABLES},
        {"rows laid out, empty ones too",
         [](qint64 over) {
             DocContent c;
             c.tables = {Table(size_t(MAX_ROWS / 2)), Table(size_t(MAX_ROWS / 2 + over))};
             return c;
         }, MAX_ROWS},
        {"cells", [](qint64 over) { DocContent c; c.tables = {Table(1, Row(size_t(MAX_CELLS + over)))}; return c; }, MAX_CELLS},
        {"cells holding text",
         [](qint64 over) {
             DocContent c;
             c.tables = {Table(16, Row(size_t(MAX_TEXT_CELLS / 16), QStringLiteral("x")))};
             c.tables[0].push_back(Row(size_t(over), QStringLiteral("x")));
             return c;
         }, MAX_TEXT_CELLS},
        {"characters of cells and text together",
         [](qint64 over) {
             DocContent c;
             c.tables = {{{QString(int(MAX_CHARS / 2), u'a')}}};
             c.text = QString(int(MAX_CHARS / 2 + over), u'b');
             return c;
         }, MAX_CHARS},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(within_limits(c.content(0))) << c.what;
        const auto at = decode(encode(c.content(0)));
        ASSERT_TRUE(at) << c.what;
        EXPECT_TRUE(std::holds_alternative<DocContent>(*at)) << c.what;

        const DocContent over = c.content(1);
        EXPECT_FALSE(within_limits(over)) << c.what;
        const auto refused = decode(encode(over));
        ASSERT_TRUE(refused) << c.what;
        ASSERT_TRUE(std::holds_alternative<Refusal>(*refused)) << c.what;
        EXPECT_EQ(std::get<Refusal>(*refused).texts, QStringList{unreadable_file_text()}) << c.what;
    }
}

// The receiver holds a frame to the same limits, whoever wrote it.
TEST(ReaderFrame, AFramePastTheLimitsIsNoFrame) {
    // a frame of `rows` empty rows written by hand from one of a row fewer
    const auto frame_of = [](qint64 rows) {
        DocContent c;
        c.tables = {Table(size_t(rows - 1))};
        QByteArray b = encode(c);
        put32(b, 13 + 4, quint32(rows));
        b.insert(b.size() - 8, QByteArray(4, '\0'));
        qToLittleEndian<quint64>(quint64(b.size() - 13), b.data() + 5);
        return b;
    };
    const auto at = decode(frame_of(MAX_ROWS));
    ASSERT_TRUE(at);
    EXPECT_EQ(std::get<DocContent>(*at).tables.at(0).size(), size_t(MAX_ROWS));
    EXPECT_FALSE(decode(frame_of(MAX_ROWS + 1)));
}
