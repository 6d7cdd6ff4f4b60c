// A goods table's columns are read by its figures, its header's words only naming them: reference
// workbooks of other programs, their numeric headers reworded, emptied or their columns moved,
// read as with their own headers; and the readings the search keeps, as the trace names them.

#include <gtest/gtest.h>

#include <QFile>

#include "app/importer/read/readers.h"
#include "app/importer/recognise/column_search.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/trace.h"
#include "support/parsed_json.h"
#include "support/reference_judge.h"

using namespace malvek;

namespace {

const QString REFERENCE_DIR = QStringLiteral(MALVEK_TESTDATA_DIR "/reference/");

// A change of a read table before its recognition: header cells reworded (`from` → `to`, empty
// `to` empties it), or two columns, header and rows, swapped (`swap`).
struct Edit {
    const char* from;
    const char* to;
    bool swap = false;
};

struct Variant {
    const char* doc;  // under tests/data/reference, set-N/<file>
    std::vector<Edit> edits;
    std::size_t table = 0;
};

// The header row of `t`: the first of its first rows to hold the cell `text`.
std::optional<std::pair<std::size_t, std::size_t>> cell_of(const Table& t, const QString& text) {
    for (std::size_t r = 0; r < t.size() && r < 60; ++r)
        for (std::size_t c = 0; c < t[r].size(); ++c)
            if (t[r][c].trimmed() == text) return std::pair{r, c};
    return std::nullopt;
}

void apply(Table& t, const Edit& e) {
    const auto at = cell_of(t, QString::fromUtf8(e.from));
    ASSERT_TRUE(at) << e.from;
    if (!e.swap) {
        t[at->first][at->second] = QString::fromUtf8(e.to);
        return;
    }
    const auto other = cell_of(t, QString::fromUtf8(e.to));
    ASSERT_TRUE(other) << e.to;
    for (Row& row : t) {
        const std::size_t need = std::max(at->second, other->second) + 1;
        if (row.size() < need) row.resize(need);
        std::swap(row[at->second], row[other->second]);
    }
}

int set_of(const QString& doc) { return doc.mid(4, 1).toInt(); }

QString expected_of(const QString& doc) {
    const QString stem = doc.section(u'/', 1).section(u'.', 0, 0);
    return REFERENCE_DIR + doc.section(u'/', 0, 0) + QStringLiteral("/expected/") + stem + QStringLiteral(".json");
}

RefJudgement judged(const Variant& v, QStringList* readings = nullptr) {
    const QString path = REFERENCE_DIR + QString::fromUtf8(v.doc);
    DocContent content = read_document(path);
    for (const Edit& e : v.edits) apply(content.tables.at(v.table), e);
    QFile f(expected_of(QString::fromUtf8(v.doc)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const Json expected = json_loads(QString::fromUtf8(f.readAll()));
    Json got;
    try {
        RecognitionTrace trace;
        got = parsed_doc_json(parse_content(content, path, {}, &trace));
        if (readings)
            for (const auto& [field, traced] : trace.document)
                if (field.startsWith(QStringLiteral("table "))) *readings << field + QStringLiteral(": ") + traced.value;
    } catch (const ImportRefusal& e) {
        got = Json::object({{"error", e.text()}});
    }
    return judge_reference(set_of(QString::fromUtf8(v.doc)), expected, got);
}

class HeaderVariant : public testing::TestWithParam<Variant> {};

TEST_P(HeaderVariant, ReadsAsWithItsOwnHeader) {
    QStringList readings;
    const RefJudgement j = judged(GetParam(), &readings);
    EXPECT_EQ(j.verdict, RefVerdict::Exact) << GetParam().doc << ":\n  " << j.faults.join(QStringLiteral("\n  ")).toStdString()
                                             << "\n  " << readings.join(QStringLiteral("\n  ")).toStdString();
}

const Variant VARIANTS[] = {
    {"set-2/16_handmade_rub.xlsx", {{"Цена", "Стоимость"}}},
    {"set-2/04_nakladnaya_usn.xlsx", {{"Кол-во", "Колич."}}},
    {"set-2/07_shop_order.xlsx", {{"Кол-во", ""}, {"Цена, руб.", ""}, {"Сумма, руб.", ""}}},
    {"set-2/17_schet_decimal_names.xlsx", {{"Кол-во", "Колич."}, {"Цена", "Стоимость"}}},
    {"set-2/15_nakladnaya_usn.xls", {{"Цена, руб.", "Стоимость, руб."}}},
    {"set-3/05_cover_sheet.xlsx", {{"Цена", ""}, {"Сумма", ""}}, 1},
    {"set-3/21_hidden_row.xlsx", {{"Цена", "Стоимость"}}},
    {"set-3/16_shop_rub_sign.xlsx", {{"Кол-во", ""}}},
    {"set-4/02_gruppy_itogi.xlsx", {{"Кол-во", "Колич."}, {"Цена", "Стоимость"}}},
    {"set-4/06_nds_sverhu.xlsx", {{"Кол-во", ""}, {"Цена, руб.", ""}, {"Сумма, руб.", ""}}},
    {"set-5/03_artikuly_chislom.xlsx", {{"Кол-во", "Колич."}}},
    {"set-5/05_komplekt_sostav.xlsx", {{"Цена", "Стоимость"}}},
    {"set-5/07_itogi_po_brendu.xlsx", {{"Кол-во", ""}, {"Цена", ""}, {"Сумма", ""}}},
    {"set-6/03_sheetjs_zakaz.xlsx", {{"Цена", "Кол-во", true}, {"Цена", ""}, {"Кол-во", ""}}},
    {"set-6/01_exceljs_schet.xlsx", {{"Сумма", "Цена", true}}},
};

std::string variant_name(const testing::TestParamInfo<Variant>& info) {
    std::string name = std::to_string(info.index) + "_" + QString::fromUtf8(info.param.doc).section(u'/', 1).section(u'.', 0, 0).toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Reference, HeaderVariant, testing::ValuesIn(VARIANTS), variant_name);

}  // namespace
