/*
 * Pins the text form of Json values in both directions: json_dumps from built values, json_loads
 * from literals, and the two chained so that a text must come back unchanged. The cases fix what
 * the stored form depends on: member order, the split between integers and fractions, and the
 * shortest digits that still name the same double. JsonError is expected both for malformed text
 * and for typed reads of the wrong kind. The last test takes its float texts from the shared
 * vectors.tsv table instead of a literal list.
 */
#include <gtest/gtest.h>

#include "app/base/json.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>

using namespace malvek;

TEST(JsonDumps, KeepsMemberOrderAndSeparators) {
    Json o = Json::object({{"z", 1}, {"a", Json::array({true, false, nullptr})}, {"m", Json::object()}});
    o.set("b", Json::array());
    o.set("z", 2);  // replaced in place, not moved to the end
    EXPECT_EQ(json_dumps(o), QStringLiteral(R"({"z": 2, "a": [true, false, null], "m": {}, "b": []})"));
}

TEST(JsonDumps, EscapesOnlyWhatTheStoredFormEscapes) {
    // Cyrillic, the euro sign, U+007F and the slash go out raw. Control characters with a short
    // escape use it; the other two become four lower-case hex digits.
    const QString s = QString::fromUtf16(u"Ёж \"кот\" \\ \t\n\r\b\f") + QChar(0x01) + QChar(0x1f) +
                      QChar(0x7f) + QString::fromUtf16(u"€/");
    EXPECT_EQ(json_dumps(Json(s)),
              QString::fromUtf16(u"\"Ёж \\\"кот\\\" \\\\ \\t\\n\\r\\b\\f\\u0001\\u001f") + QChar(0x7f) +
                  QString::fromUtf16(u"€/\""));
}

TEST(JsonDumps, NumbersInTheirShortestText) {
    struct Case {
        Json v;
        const char* text;
    };
    // A whole double keeps its ".0", so that it reads back as a double and not as an integer.
    // Plain digits give way to an exponent between 0.0001 and 0.00001 at the small end and between
    // 1e15 and 1e16 at the large end, and the exponent has a sign and at least two digits.
    const Case cases[] = {
        {Json(0), "0"},
        {Json(-42), "-42"},
        {Json(9223372036854775807LL), "9223372036854775807"},
        {Json(2.0), "2.0"},
        {Json(0.1), "0.1"},
        {Json(-0.0), "-0.0"},
        {Json(0.0001), "0.0001"},
        {Json(0.00001), "1e-05"},
        {Json(1e16), "1e+16"},
        {Json(1e15), "1000000000000000.0"},
        {Json(123456789.125), "123456789.125"},
        {Json(1.5e300), "1.5e+300"},
        {Json(5e-324), "5e-324"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Json(std::numeric_limits<double>::infinity()), "Infinity"},
        {Json(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {Json::big_int("123456789012345678901234567890"), "123456789012345678901234567890"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_dumps(c.v), QString::fromLatin1(c.text)) << c.text;
}

TEST(JsonLoads, KeepsIntegersAndFractionsApart) {
    // The kind follows the spelling, not the value: 1 and -0 are integers, while 1.0 and 1e2 are
    // doubles because of the point or the exponent. An integer too long for 64 bits keeps its
    // digits as a big int. Exponents beyond the range of a double settle at infinity or zero
    // instead of throwing.
    const Json v = json_loads(QStringLiteral(" [1, 1.0, -0, 1e2, 12345678901234567890123, 2E-3, 1e400, -1e400, 1e-400] "));
    ASSERT_TRUE(v.is_array());
    const auto& a = v.items();
    // Stops the test on a wrong count, since the lines below index up to a[8].
    ASSERT_EQ(a.size(), 9u);
    EXPECT_TRUE(a[0].is_int());
    EXPECT_EQ(a[0].to_int(), 1);
    EXPECT_TRUE(a[1].is_double());
    EXPECT_TRUE(a[2].is_int());
    EXPECT_TRUE(a[3].is_double());
    EXPECT_EQ(a[3].to_double(), 100.0);
    EXPECT_TRUE(a[4].is_big_int());
    EXPECT_EQ(a[4].to_string(), QStringLiteral("12345678901234567890123"));
    EXPECT_EQ(a[5].to_double(), 0.002);
    EXPECT_TRUE(std::isinf(a[6].to_double()) && a[6].to_double() > 0);
    EXPECT_TRUE(std::isinf(a[7].to_double()) && a[7].to_double() < 0);
    EXPECT_EQ(a[8].to_double(), 0.0);
}

TEST(JsonLoads, StringsAndEscapes) {
    // The escaped pair d83d, de00 stays as two UTF-16 units, and the unpaired d800 after it is
    // kept as it is, neither refused nor replaced.
    const Json v = json_loads(QString::fromUtf16(u"\"Ё\\u0451\\u00E9\\/\\\"\\\\\\n\\ud83d\\ude00\\ud800\""));
    QString expected = QString::fromUtf16(u"Ёёé/\"\\\n");
    expected += QChar(0xd83d);
    expected += QChar(0xde00);
    expected += QChar(0xd800);
    EXPECT_EQ(v.to_string(), expected);
}

TEST(JsonLoads, ObjectsKeepOrderAndLastRepeatWins) {
    // The repeated "b" keeps its first position but takes the later value, so three members
    // remain. The bare word NaN is accepted as a number.
    const Json v = json_loads(QStringLiteral(R"({"b": 1, "a": {"x": null}, "b": "два", "c": NaN})"));
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v.keys()[0], QStringLiteral("b"));
    EXPECT_EQ(v.value("b").to_string(), QStringLiteral("два"));
    EXPECT_TRUE(v.value("a").value("x").is_null());
    // A member holding null is still present; contains is what separates it from an absent key
    // such as "zz".
    EXPECT_TRUE(v.value("a").contains("x"));
    EXPECT_TRUE(std::isnan(v.value("c").to_double()));
    EXPECT_FALSE(v.contains("zz"));
}

TEST(JsonLoads, AnyJsonTextAtTheTop) {
    EXPECT_TRUE(json_loads("null").is_null());
    EXPECT_EQ(json_loads("\t\r\n true ").to_bool(), true);
    EXPECT_EQ(json_loads("\"\"").to_string(), QString());
    EXPECT_EQ(json_loads("-7").to_int(), -7);
}

TEST(JsonLoads, BadTextThrows) {
    // Number spelling is strict: no leading zero, no plus sign, and digits on both sides of a
    // point. A minus before NaN is refused although NaN itself is read. A raw line break inside a
    // string, a trailing comma and a second value after the first are errors too.
    const char* bad[] = {"", "  ", "{", "[1,]", "[1 2]", "{\"a\" 1}", "{'a': 1}", "01", "1.", ".5", "1e",
                         "+1", "-", "-NaN", "tru", "nul", "\"abc", "\"\\x\"", "\"\\u12g4\"",
                         "\"a\nb\"", "{\"a\": 1,}", "[] []", "True"};
    for (const char* b : bad) EXPECT_THROW(json_loads(QString::fromUtf8(b)), JsonError) << b;
    EXPECT_THROW(json_loads(QChar(0xfeff) + QStringLiteral("{}")), JsonError);  // a byte-order mark
    // Deep nesting has to end as a JsonError, not as a stack overflow.
    EXPECT_THROW(json_loads(QString(5000, QLatin1Char('['))), JsonError);
}

TEST(JsonRoundTrip, DumpsOfLoadsIsTheSameText) {
    const QString texts[] = {
        QStringLiteral(R"({"number": 12, "works": [{"name": "Замена \"масла\"", "qty": "1.50"}], "x": -0.5})"),
        QStringLiteral(R"([1e-05, 1e+16, 2.0, 0.30000000000000004, [], {}])"),
    };
    // This holds for texts already in the dumped layout, with a space after each comma and colon
    // and floats in shortest form. Input spelled 1e-5 would come back as 1e-05.
    for (const QString& t : texts) EXPECT_EQ(json_dumps(json_loads(t)), t);
}

TEST(JsonValue, Truth) {
    // Zero, null, false and empty values are false. Strings go by length and not by content, so
    // "0" and "false" are true, and an array holding one null is true because it is not empty.
    EXPECT_FALSE(Json().truth());
    EXPECT_FALSE(Json(false).truth());
    EXPECT_FALSE(Json(0).truth());
    EXPECT_FALSE(Json(0.0).truth());
    EXPECT_FALSE(Json("").truth());
    EXPECT_FALSE(Json::array().truth());
    EXPECT_FALSE(Json::object().truth());
    EXPECT_TRUE(Json("false").truth());
    EXPECT_TRUE(Json("0").truth());
    EXPECT_TRUE(Json(-1).truth());
    EXPECT_TRUE(Json(std::numeric_limits<double>::quiet_NaN()).truth());
    EXPECT_TRUE(Json::array({nullptr}).truth());
}

TEST(JsonValue, TypedReadsRefuseOtherKinds) {
    EXPECT_THROW(Json("1").to_int(), JsonError);
    EXPECT_THROW(Json(1.5).to_int(), JsonError);
    EXPECT_THROW(Json(1).to_string(), JsonError);
    EXPECT_THROW(Json(1).set("a", 1), JsonError);
    // Widening an integer to double is the one conversion allowed here; equality still keeps 1 and
    // 1.0 apart.
    EXPECT_EQ(Json(3).to_double(), 3.0);
    EXPECT_TRUE(Json(1) == Json(1));
    EXPECT_FALSE(Json(1) == Json(1.0));
}

TEST(JsonDumps, FloatsMatchReferenceTexts) {
    QFile f(QStringLiteral(MALVEK_TESTDATA_DIR "/text/vectors.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int checked = 0;
    while (!f.atEnd()) {
        // One character is cut for the line break, so the table needs a newline after its last
        // line too.
        const QStringList cols = QString::fromUtf8(f.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (cols.size() < 3 || cols[0] != QLatin1String("float")) continue;
        // The input column is the bit pattern of the double in hex, so 3ff0000000000000 stands for
        // 1.0. Copying the bits avoids any rounding from a decimal reading.
        const quint64 bits = cols[1].toULongLong(nullptr, 16);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        EXPECT_EQ(json_dumps(Json(d)), cols[2]) << cols[1].toStdString();
        ++checked;
    }
    // Without this, a table with no float rows would pass.
    EXPECT_GT(checked, 0);
}
