// The figures a document states besides its lines, in the review: each one its lines leave
// unexplained named above the table and asked about before posting, and a line whose quantity ×
// price is not its sum saying so on the line while they disagree.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/importer/recognise/parse.h"
#include "app/ui/import/run_import.h"
#include "import_fixture.h"

using namespace import_test;

namespace {

using Fixture = ImportDialogFixture;

Row cells(std::initializer_list<const char*> texts) {
    Row r;
    for (const char* t : texts) r.push_back(QString::fromUtf8(t));
    return r;
}

ParsedDoc bill(std::vector<Row> rows, const char* below) {
    DocContent c;
    Table t = {cells({"Наименование", "Кол-во", "Цена", "Сумма"})};
    for (Row& r : rows) t.push_back(std::move(r));
    c.tables = {t};
    c.text = QStringLiteral("Счёт № 9 от 02.06.2025\nПоставщик: ООО «Альфа»\n") + QString::fromUtf8(below);
    return parse_content(c, QStringLiteral("/tmp/bill.xlsx"));
}

QString check_text(Fixture& f) { return f.d->findChild<QLabel*>(QStringLiteral("SumsCheck"))->text(); }

}  // namespace

// «Итого» agrees with the lines, the payable below it does not (nor with the delivery): the
// payable is named, and posting asks first.
TEST(ImportFigures, AnUnexplainedPayableIsNamedAndAskedAbout) {
    Fixture f;
    f.open_default(bill({cells({"Масло ATF, 1 л", "3", "640,00", "1 920,00"})},
                        "Итого: 1 920,00\nДоставка: 350,00\nСумма к оплате: 2 420,00"));
    EXPECT_EQ(check_text(f), QStringLiteral("Сумма строк 1\u00a0920,00 ₽ сходится с итогом документа.\n"
                                            "Сумма к оплате 2\u00a0420,00 ₽ не объяснена строками"));
    f.post();
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].text, QStringLiteral("Сумма строк 1\u00a0920,00 ₽ сходится с итогом документа.\n"
                                                        "Сумма к оплате 2\u00a0420,00 ₽ не объяснена строками.\n"
                                                        "Провести приход всё равно?"));
    EXPECT_FALSE(f.d->result_info());
    f.asker.answers = {true};
    f.post();
    EXPECT_TRUE(f.d->result_info());
}

// The reading doubts the line, and the review says the same doubt while the line disagrees: one
// account of the line's sum, asked again after each edit.
TEST(ImportFigures, AMismatchedLineSaysSoWhileItsFiguresDisagree) {
    const ParsedDoc doc =
        bill({cells({"Щётка 600 мм", "2", "780,00", "1 560,00"}), cells({"Лампа H4", "2", "210,00", "630,00"})},
             "Итого: 2 190,00");
    const QString doubt =
        QStringLiteral("Количество × цена 420,00 ₽ не равно сумме строки в документе 630,00 ₽ — проверьте");
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[1].doubts, QStringList{doubt});
    Fixture f;
    f.open_default(doc);
    QTableWidget* t = f.table();
    EXPECT_EQ(t->item(0, C_NAME)->toolTip(), QStringLiteral("В документе: Щётка 600 мм"));
    EXPECT_EQ(t->item(1, C_NAME)->toolTip(), QStringLiteral("В документе: Лампа H4\n⚠ ") + doubt);
    f.type_cell(1, C_QTY, QStringLiteral("3"));
    EXPECT_EQ(t->item(1, C_NAME)->toolTip(), QStringLiteral("В документе: Лампа H4"));
    EXPECT_NE(t->item(1, C_PRICE)->foreground().color(), QColor(ORANGE));
    EXPECT_EQ(check_text(f), QStringLiteral("Сумма строк 2\u00a0190,00 ₽ сходится с итогом документа."));
    // a line the reading found sound, mended wrongly, is doubted by the same account
    f.type_cell(0, C_QTY, QStringLiteral("3"));
    EXPECT_EQ(t->item(0, C_NAME)->toolTip(),
              QStringLiteral("В документе: Щётка 600 мм\n⚠ Количество × цена 2\u00a0340,00 ₽ не равно сумме строки в "
                             "документе 1\u00a0560,00 ₽ — проверьте"));
}

// The workshop's own name, from its settings, reaches the recognition on its worker: a document
// that names the workshop alone besides its buyer has no supplier.
TEST(ImportFigures, TheWorkshopsOwnNameIsNeverTheSupplier) {
    const QString path = QStringLiteral(MALVEK_FIXTURES_DIR "/importer/figures/letterhead.docx");
    for (const char* own : {"", "Техноснаб-Волга"}) {
        Fixture f;
        f.s->save_settings({{QStringLiteral("org_name"), QString::fromUtf8(own)}});
        QString supplier;
        bool opened = false;
        when_modal([&](QWidget* w) {
            opened = true;
            supplier = w->findChildren<QLineEdit*>().front()->text();
            w->close();
        });
        EXPECT_FALSE(malvek::ui::run_import(nullptr, *f.s, f.s->settings(), path, &f.asker));
        ASSERT_TRUE(opened) << own;
        EXPECT_EQ(supplier, *own ? QString() : QStringLiteral("ООО «Техноснаб-Волга»")) << own;
    }
}
