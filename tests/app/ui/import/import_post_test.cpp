// Posting a reviewed document: the refusals in their order, the earlier-receipt question, the
// posting rows, and what a failing store leaves behind.

#include <gtest/gtest.h>

#include <QMessageBox>

#include "app/importer/recognise/parse.h"
#include "app/ui/kit/error_hook.h"
#include "import_fixture.h"
#include "support/storage_probe.h"

using namespace import_test;

namespace {

using Fixture = ImportDialogFixture;

ParsedDoc three_lines() {
    ParsedDoc d;
    d.path = QStringLiteral("/tmp/torg-12.xls");
    d.supplier = QStringLiteral("ООО «Альфа»");
    d.doc_title = QStringLiteral("Накладная № 15 от 03.04.2024");
    d.has_net = d.has_gross = true;
    d.lines = {line("Фильтр масляный", "W712", "2", dec("100.00"), dec("120.00"), {"OC-90", ""}),
               line("Свеча зажигания", "BKR6", "4", dec("50.00"), dec("60.00"), {"7822"}),
               line("Ремень", "CT1028", "1", dec("300.00"), dec("360.00"), {"5457XS", "CT-1028-X"})};
    return d;
}

// The hook's boxes, recorded while the fixture lives.
struct Hooked {
    QStringList boxes;
    explicit Hooked(Fixture& f) {
        set_error_box([this](const QString&, const QString& t) { boxes << t; });
        turn_on_error_hook();
        set_error_log_dir([&f] { return f.dir.path(); });
    }
    ~Hooked() {
        set_error_box(nullptr);
        set_error_log_dir(nullptr);
    }
};

int movements_in(Fixture& f) {
    int n = 0;
    for (const Item& it : f.s->items(true)) n += static_cast<int>(f.s->movements(*it.id).size());
    return n;
}

// An earlier receipt of the same document, entered by hand.
void posted_before(Fixture& f) {
    const long long id = f.add_item(QStringLiteral("Лампа"));
    f.s->add_movement(id, QStringLiteral("in"), Decimal(1), Decimal(10),
                      QStringLiteral("ООО «Альфа», Накладная № 15 от 03.04.2024"));
}

QString setting(Fixture& f, const char* key) { return setting_text(f.s->settings(), QString::fromLatin1(key)); }

}  // namespace

TEST(ImportPost, RefusalsComeInTheirOrderAndChangeNothing) {
    Fixture f;
    posted_before(f);
    f.open_default(three_lines());
    f.d->show();
    for (ReviewRow& r : f.rows()) {
        r.include = false;
        r.qty = Decimal(0);
    }
    f.post();
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].title, QStringLiteral("Приход"));
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("Не выбрано ни одной строки."));

    // two included rows without quantity are named in table order; the left-out one is not;
    // the earlier receipt is not asked about yet
    f.rows()[0].include = true;
    f.rows()[2].include = true;
    f.post();
    ASSERT_EQ(f.asker.warnings.size(), 2u);
    EXPECT_EQ(f.asker.warnings[1].text, QStringLiteral("Укажите количество больше нуля:\n• Фильтр масляный\n• Ремень"));
    EXPECT_TRUE(f.asker.questions.empty());
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_FALSE(f.d->result_info());
    EXPECT_EQ(movements_in(f), 1);
}

TEST(ImportPost, AnEarlierReceiptIsAskedAboutAndNoPostsNothing) {
    Fixture f;
    posted_before(f);
    f.open_default(three_lines());
    f.d->show();
    f.click_vat(1);
    f.post();  // no answer scripted: No
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_EQ(f.asker.questions[0].title, QStringLiteral("Документ уже загружали"));
    EXPECT_EQ(f.asker.questions[0].text, QStringLiteral("«ООО «Альфа», Накладная № 15 от 03.04.2024» уже проводили "
                                                        "приходом.\nЗагрузить ещё раз? Остатки увеличатся повторно."));
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_EQ(movements_in(f), 1);
    EXPECT_EQ(setting(f, "import_with_vat"), QStringLiteral("True"));

    f.asker.answers.push_back(true);
    f.post();
    ASSERT_TRUE(f.d->result_info());
    EXPECT_EQ(f.d->result_info()->lines, 3);
    EXPECT_EQ(f.d->result_info()->new_items, 3);
    EXPECT_EQ(f.d->result(), QDialog::Accepted);
    EXPECT_EQ(movements_in(f), 4);
    EXPECT_EQ(setting(f, "import_with_vat"), QStringLiteral("False"));
}

TEST(ImportPost, TheRealQuestionAnswersNoOnEnterAndEscape) {
    Fixture f;
    posted_before(f);
    // real message boxes
    f.d = std::make_unique<ImportDialog>(*f.s, f.s->settings(), three_lines());
    f.d->show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool default_no = false;
        when_modal([&default_no, key](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            default_no = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, key);
        });
        f.post();
        EXPECT_TRUE(default_no);
        EXPECT_EQ(movements_in(f), 1) << key;
        EXPECT_TRUE(f.d->isVisible());
    }
}

TEST(ImportPost, PostingRowsCarryTheReviewAndTheRightAliases) {
    Fixture f;
    const long long filter = f.add_item(QStringLiteral("Фильтр Mann"), QStringLiteral("W 712"));
    const long long plug = f.add_item(QStringLiteral("Свеча NGK"), QStringLiteral("NGK-1"));
    f.open_default(three_lines());
    f.rows()[1].item = f.s->get_item(plug);  // as the chooser leaves a hand-picked line
    f.rows()[1].manual = true;
    f.rows()[2].article = QStringLiteral("edited");
    f.rows()[2].price = dec("333.30");
    f.f_kind()->setCurrentIndex(1);
    f.f_markup()->setValue(12.5);
    const std::vector<PostingRow> rows = f.posting_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].item_id, filter);
    EXPECT_TRUE(rows[0].aliases.empty());  // the ledger found it by itself
    EXPECT_EQ(rows[1].item_id, plug);
    EXPECT_EQ(rows[1].aliases, (std::vector<QString>{"BKR6", "7822"}));
    EXPECT_FALSE(rows[2].item_id);
    // a new card remembers the line's further articles, not its main one (that is the card's own)
    EXPECT_EQ(rows[2].aliases, (std::vector<QString>{"5457XS", "CT-1028-X"}));
    EXPECT_EQ(rows[2].article, QStringLiteral("edited"));
    EXPECT_EQ(rows[2].price, dec("333.30"));
    EXPECT_EQ(rows[0].price, dec("120.00"));
    for (const PostingRow& r : rows) EXPECT_EQ(r.kind, QStringLiteral("consumable"));

    f.d->show();
    f.post();
    ASSERT_TRUE(f.d->result_info());
    EXPECT_EQ(f.d->result_info()->new_items, 1);
    // the new card: kind, purchase price and the 12.5 % markup
    std::optional<Item> belt;
    for (const Item& it : f.s->items())
        if (it.name == QStringLiteral("Ремень")) belt = it;
    ASSERT_TRUE(belt);
    EXPECT_EQ(belt->kind, QStringLiteral("consumable"));
    EXPECT_EQ(belt->purchase_price, dec("333.30"));
    EXPECT_EQ(belt->sale_price, dec("374.96"));
    EXPECT_EQ(setting(f, "import_kind"), QStringLiteral("consumable"));

    // the hand-picked line's articles are remembered: the next review matches it by itself; the
    // new card is found by a further article of its line, never by the main one it was not given
    Fixture::settle();
    ParsedDoc again = three_lines();
    again.doc_title = QStringLiteral("Накладная № 16");
    again.lines.push_back(line("Деталь А", "5457-XS", "1"));
    again.lines.push_back(line("Деталь Б", "CT1028", "1"));
    f.open_default(again);
    ASSERT_TRUE(f.rows()[1].item);
    EXPECT_EQ(*f.rows()[1].item->id, plug);
    EXPECT_FALSE(f.rows()[1].manual);
    ASSERT_TRUE(f.rows()[3].item);
    EXPECT_EQ(f.rows()[3].item->id, belt->id);
    EXPECT_FALSE(f.rows()[4].item);
}

TEST(ImportPost, BlankFieldsPostWithoutAQuestion) {
    Fixture f;
    const long long id = f.add_item(QStringLiteral("Лампа"));
    f.s->add_movement(id, QStringLiteral("in"), Decimal(1), Decimal(10));  // no document text
    f.open_default(three_lines());
    f.d->show();
    f.f_supplier()->setText(QStringLiteral("  "));
    f.f_doc()->clear();
    f.f_comment()->setText(QStringLiteral(" от руки "));
    f.post();
    EXPECT_TRUE(f.asker.questions.empty());
    ASSERT_TRUE(f.d->result_info());
    const std::vector<Movement> moves = f.s->movements(id + 1);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].doc, QString());
    EXPECT_EQ(moves[0].comment, QStringLiteral("от руки"));
}

TEST(ImportPost, AStoreFailureLeavesNothingPostedAndTheDialogOpen) {
    Fixture f;
    Hooked hooked(f);
    f.open_default(three_lines());
    f.d->show();
    // the third line's movement fails after two new cards were written in the transaction
    raw(*f.s).exec("CREATE TRIGGER refuse BEFORE INSERT ON movements WHEN (SELECT COUNT(*) FROM movements) >= 2 "
              "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    f.click_vat(1);
    f.post();
    EXPECT_EQ(hooked.boxes.size(), 1);
    EXPECT_FALSE(f.d->result_info());
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_TRUE(f.post_btn()->isEnabled());
    EXPECT_TRUE(f.s->items(true).empty());
    EXPECT_EQ(setting(f, "import_with_vat"), QStringLiteral("True"));
    raw(*f.s).exec("DROP TRIGGER refuse");
    f.post();
    ASSERT_TRUE(f.d->result_info());
    EXPECT_EQ(f.s->items().size(), 3u);
}

// A document whose quantities no stock can have (two lines of 5e15 once overflowed a balance):
// the posting is refused in words, nothing is stored and the review stays open.
TEST(ImportPost, AQuantityOfABillionOrMoreFromTheFileIsRefusedInWords) {
    Fixture f;
    Hooked hooked(f);
    f.open_default(three_lines());
    f.d->show();
    f.rows()[0].qty = as_decimal("5e15");
    f.rows()[1].qty = as_decimal("5e15");
    f.post();
    EXPECT_TRUE(hooked.boxes.isEmpty());
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].title, QStringLiteral("Приход"));
    EXPECT_TRUE(f.asker.warnings[0].text.startsWith(QStringLiteral("Слишком большое количество «5E+15»")))
        << f.asker.warnings[0].text.toStdString();
    EXPECT_FALSE(f.d->result_info());
    EXPECT_TRUE(f.d->isVisible());
    EXPECT_TRUE(f.s->items(true).empty());
    EXPECT_EQ(movements_in(f), 0);
}

// A document's quantity finer than the journal's thousandths would be posted rounded: the posting
// names its lines instead.
TEST(ImportPost, AQuantityFinerThanThousandthsFromTheFileIsNamedBeforePosting) {
    Fixture f;
    ParsedDoc doc = three_lines();
    doc.lines[1].qty = dec("2.0005");
    doc.lines[2].qty = dec("1.5000");
    f.open_default(doc);
    f.d->show();
    EXPECT_EQ(f.cell(1, C_QTY), QStringLiteral("2,0005"));
    f.post();
    ASSERT_EQ(f.asker.warnings.size(), 1u);
    EXPECT_EQ(f.asker.warnings[0].text, QStringLiteral("Склад ведёт учёт до тысячных: впишите количество не больше "
                                                       "чем с тремя знаками после запятой:\n• Свеча зажигания — 2,0005"));
    EXPECT_FALSE(f.d->result_info());
    EXPECT_EQ(movements_in(f), 0);
    f.type_cell(1, C_QTY, QStringLiteral("2"));
    f.post();
    ASSERT_TRUE(f.d->result_info());
    EXPECT_EQ(movements_in(f), 3);
}

TEST(ImportPost, AFailedSettingsSaveNeverPostsTheReceiptTwice) {
    Fixture f;
    Hooked hooked(f);
    f.open_default(three_lines());
    f.d->show();
    raw(*f.s).exec("CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    f.post();
    EXPECT_EQ(hooked.boxes.size(), 1);
    ASSERT_TRUE(f.d->result_info());
    EXPECT_EQ(f.d->result(), QDialog::Accepted);
    EXPECT_FALSE(f.post_btn()->isEnabled());
    EXPECT_EQ(movements_in(f), 3);
    f.d->show();  // even shown again, a press posts nothing more
    f.post_btn()->setEnabled(true);
    f.post();
    EXPECT_EQ(movements_in(f), 3);
    EXPECT_EQ(hooked.boxes.size(), 1);
}

namespace {

// A supplier's bill whose names write the maker and the grade but no column or label says which
// words they are.
ParsedDoc bill_of(const QString& supplier, const QString& number, const QStringList& names) {
    DocContent c;
    Table t{{"Наименование", "Кол-во", "Цена", "Сумма"}};
    for (const QString& n : names) t.push_back({n, QStringLiteral("2"), QStringLiteral("600"), QStringLiteral("1200")});
    c.tables = {t};
    c.text = QStringLiteral("Поставщик: %1\nСчёт № %2 от 01.03.2024\n").arg(supplier, number);
    return parse_content(c, QStringLiteral("/in/bill.xlsx"));
}

}  // namespace

// Another maker's oil of the same viscosity is another card: the grade every maker prints is never
// the article the ledger matches by, while the same goods from another supplier still find their card.
TEST(ImportPost, AnotherMakersOilOfTheSameGradeIsNeverMatchedToTheCard) {
    Fixture f;
    f.open_default(bill_of(QStringLiteral("ООО «Альфа»"), QStringLiteral("1"),
                           {"Масло моторное Shell Helix HX8 5W-40", "Свеча зажигания NGK BKR6E", "Фильтр масляный NISSAN 15208-65F0E"}));
    f.d->show();
    f.post();
    ASSERT_TRUE(f.d->result_info());
    ASSERT_EQ(f.d->result_info()->new_items, 3);

    Fixture::settle();
    f.open_default(bill_of(QStringLiteral("ООО «Бета»"), QStringLiteral("2"),
                           {"Масло моторное Mobil Super 3000 5W-40", "Свеча зажигания NGK BKR6E"}));
    ASSERT_EQ(f.rows().size(), 2u);
    EXPECT_EQ(f.rows()[0].line.article, QString());
    EXPECT_FALSE(f.rows()[0].item) << f.rows()[0].item->name.toStdString();
    ASSERT_TRUE(f.rows()[1].item);
    EXPECT_EQ(f.rows()[1].item->name, QStringLiteral("Свеча зажигания NGK BKR6E"));
}
