// The reading a document's own arithmetic confirms: which column counts the goods, which rows are
// none, which table of the file is the delivery, where the VAT stands; and what never becomes a
// receipt silently (a correction, a return).

#include <gtest/gtest.h>

#include "app/importer/recognise/figures.h"
#include "app/importer/recognise/parse.h"
#include "app/importer/recognise/parse_internals.h"
#include "support/supplier_forms.h"

using namespace malvek;

namespace {

using forms::row;

// Turns a price into text so that an absent one reads "none" and cannot pass for a zero. Comparing
// text also fixes the number of decimals: a cell of 100 is expected back as 100.00.
QString text(const std::optional<Decimal>& v) { return v ? v->to_string() : QStringLiteral("none"); }

// One expected goods line, held as text and compared field by field with the ParsedLine at the
// same index. A net of "none" means that the document says nothing from which a price without VAT
// could be reckoned.
struct Want {
    const char* name;
    const char* qty;
    const char* unit;
    const char* net;
    const char* gross;
    // Tells only whether the line carries some doubt; the wording of the doubt is not compared.
    bool doubt = false;
};

// One document and its expected reading. The tables and the text go to the parser as they stand,
// and the lines are expected in the order of their rows, without the rows that are dropped.
struct Case {
    const char* what;
    std::vector<Table> tables;
    const char* text;
    std::vector<Want> lines;
    // The whole list is compared, order included, so an empty one means that the document gives no
    // warning at all.
    std::vector<const char*> warnings;  // beyond the supplier's and the title's
};

// Names the supplier, the number and the date, so the cases need not expect warnings about those.
// The closing newline puts the text of a case on a line of its own.
const char* const HEAD_TEXT = "Поставщик: ООО «Альфа»\nНакладная № 7 от 1.2.2024\n";

// The first cases choose between two counts. With 5 ordered, 3 shipped, a price of 100 and a sum
// of 300, only 3 × 100 gives the sum; with 4 ordered, 6 in fact, a price of 10 and a sum of 40,
// the ordered 4 does. A sum of 700 fits neither 5 nor 3, so the shipped count stands with a doubt.
// Without line sums the document's total decides: 3 × 100 + 2 × 50 = 400 means shipped, 5 × 100 +
// 2 × 50 = 600 means ordered.
std::vector<Case> cases() {
    const Row ordered_shipped = row({"Наименование", "Заказано", "Отгружено", "Цена", "Сумма"});
    const Row order_fact = row({"Наименование", "Кол-во по заказу", "Кол-во факт", "Цена", "Сумма"});
    // Its figures agree throughout: 2 × 450 = 900, and 900 + 2 800 = 3 700, the stated total. It
    // serves as the true delivery beside a faulty sheet and beside a price list.
    const Table bill = {row({"Артикул", "Наименование", "Кол-во", "Цена", "Сумма"}),
                        row({"OC 90", "Фильтр масляный", "2", "450,00", "900,00"}),
                        row({"GDB1550", "Колодки тормозные", "1", "2 800,00", "2 800,00"}),
                        row({"", "Итого:", "", "", "3 700,00"})};
    // The same goods as in bill under a total of 3 900, which is 200 more than the lines make.
    // This sheet stands first in its case, so choosing bill shows that the total decides and not
    // the order of the sheets.
    const Table waybill_wrong = {row({"Артикул", "Наименование", "Кол-во", "Цена", "Сумма"}),
                                 row({"OC 90", "Фильтр масляный", "2", "450,00", "900,00"}),
                                 row({"GDB1550", "Колодки тормозные", "1", "2 800,00", "2 800,00"}),
                                 row({"", "Итого:", "", "", "3 900,00"})};
    // In the pack cases 3 × 500 = 1500 keeps 3 packs, while a price of 50 needs 10 × 3 × 50 = 1500
    // and so gives 30 pieces. Group rows are known by their sums: 800 + 500 = 1 300, and 1 300 + 3
    // 200 = 4 500 for the title over both groups. A row of 200 followed by 100 and 100 is still
    // goods, as it has a price of its own. For VAT, 5 000 + 1 100 = 6 100 lifts 500 to 610, while
    // 440 held within 2 440 lowers 610 to 500.
    return {
        {"the shipped count is the one the sum gives",
         {{ordered_shipped, row({"Фильтр воздушный", "5", "3", "100", "300"})}},
         "",
         {{"Фильтр воздушный", "3", "шт", "none", "100.00"}},
         {}},
        {"the ordered count when the sum gives it",
         {{order_fact, row({"Свеча зажигания", "4", "6", "10", "40"})}},
         "",
         {{"Свеча зажигания", "4", "шт", "none", "10.00"}},
         {}},
        {"both counts alike",
         {{ordered_shipped, row({"Лампа H7", "2", "2", "150", "300"})}},
         "",
         {{"Лампа H7", "2", "шт", "none", "150.00"}},
         {}},
        {"neither count gives the sum: the shipped one, shown as a doubt",
         {{ordered_shipped, row({"Ремень ГРМ", "5", "3", "100", "700"})}},
         "",
         {{"Ремень ГРМ", "3", "шт", "none", "100.00", true}},
         {"Строк с сомнениями: 1 — они выделены оранжевым, проверьте их."}},
        {"no line sums: the document's total tells the shipped count",
         {{row({"Наименование", "Заказано", "Отгружено", "Цена"}), row({"Фильтр топливный", "5", "3", "100"}),
           row({"Датчик ABS", "2", "2", "50"})}},
         "Итого: 400,00",
         {{"Фильтр топливный", "3", "шт", "none", "100.00"}, {"Датчик ABS", "2", "шт", "none", "50.00"}},
         {}},
        {"no line sums: the document's total tells the ordered count",
         {{row({"Наименование", "Заказано", "Отгружено", "Цена"}), row({"Фильтр топливный", "5", "3", "100"}),
           row({"Датчик ABS", "2", "0", "50"})}},
         "Итого: 600,00",
         {{"Фильтр топливный", "5", "шт", "none", "100.00"}, {"Датчик ABS", "2", "шт", "none", "50.00"}},
         {}},
        {"no line sums and no total: the shipped count, shown as a doubt",
         {{row({"Наименование", "Заказано", "Отгружено", "Цена"}), row({"Фильтр топливный", "5", "3", "100"})}},
         "",
         {{"Фильтр топливный", "3", "шт", "none", "100.00", true}},
         {"Строк с сомнениями: 1 — они выделены оранжевым, проверьте их."}},
        {"nothing shipped: no goods line",
         {{ordered_shipped, row({"Щетка 600 мм", "2", "0", "500", "0"}), row({"Щетка 450 мм", "2", "2", "400", "800"})}},
         "",
         {{"Щетка 450 мм", "2", "шт", "none", "400.00"}},
         {"Строк с количеством 0 (не отгружено) не загружено: 1"}},
        {"packs counted beside the pack's size: the pack is the unit",
         {{row({"Наименование", "Ед.", "В упаковке", "Упаковок", "Цена", "Сумма"}),
           row({"Хомут 12-20 мм", "шт", "10", "3", "500", "1500"})}},
         "",
         {{"Хомут 12-20 мм", "3", "уп", "none", "500.00"}},
         {}},
        {"a count whose header names the pack, its size and kind beside it: the pack is the unit",
         {{row({"Наименование", "Фасовка", "Кол-во в уп., шт", "Кол-во, уп.", "Цена за уп.", "Сумма"}),
           row({"Стяжка кабельная 4,8х300 мм", "пакет", "100", "3", "420,00", "1260,00"})}},
         "",
         {{"Стяжка кабельная 4,8х300 мм", "3", "уп", "none", "420.00"}},
         {}},
        {"a count of boxes alone, no unit column: the box is the unit",
         {{row({"Наименование", "Количество (кор.)", "Цена", "Сумма"}), row({"Саморез 4,2х19", "2", "560", "1120"})}},
         "",
         {{"Саморез 4,2х19", "2", "кор", "none", "560.00"}},
         {}},
        {"a count of packs beside a unit column: the column's unit",
         {{row({"Наименование", "Ед.", "Кол-во, уп.", "Цена", "Сумма"}), row({"Клипса обивки 8 мм", "пак", "4", "340", "1360"})}},
         "",
         {{"Клипса обивки 8 мм", "4", "пак", "none", "340.00"}},
         {}},
        {"a price of one piece: packs times the pack's size",
         {{row({"Наименование", "В упаковке", "Упаковок", "Цена", "Сумма"}),
           row({"Предохранитель 10А", "10", "3", "50", "1500"})}},
         "",
         {{"Предохранитель 10А", "30", "шт", "none", "50.00"}},
         {}},
        {"group titles, one over groups of its own, that add up the rows under them",
         {{row({"Артикул", "Наименование", "Ед.", "Кол-во", "Цена", "Сумма"}),
           row({"", "Фильтры и масла", "", "7", "", "4 500,00"}),
           row({"", "Фильтры", "", "3", "", "1 300,00"}),
           row({"W712", "Фильтр масляный", "шт", "2", "400,00", "800,00"}),
           row({"C27", "Фильтр воздушный", "шт", "1", "500,00", "500,00"}),
           row({"", "Масла", "", "4", "", "3 200,00"}),
           row({"HX7-1", "Масло моторное 5W-40", "шт", "4", "800,00", "3 200,00"})}},
         "",
         {{"Фильтр масляный", "2", "шт", "none", "400.00"},
          {"Фильтр воздушный", "1", "шт", "none", "500.00"},
          {"Масло моторное 5W-40", "4", "шт", "none", "800.00"}},
         {"Строк групп и итогов не загружено: 3"}},
        {"subtotals without words under their rows",
         {{row({"Наименование", "Ед.", "Кол-во", "Цена", "Сумма"}),
           row({"Свеча", "шт", "2", "300,00", "600,00"}),
           row({"Свеча горячая", "шт", "1", "300,00", "300,00"}),
           row({"Свечи", "", "3", "", "900,00"}),
           row({"Лампа H4", "шт", "2", "200,00", "400,00"}),
           row({"Лампы", "", "2", "", "400,00"})}},
         "",
         {{"Свеча", "2", "шт", "none", "300.00"},
          {"Свеча горячая", "1", "шт", "none", "300.00"},
          {"Лампа H4", "2", "шт", "none", "200.00"}},
         {"Строк групп и итогов не загружено: 2"}},
        {"a line the next ones add up to is goods when it is priced like them",
         {{row({"Артикул", "Наименование", "Кол-во", "Цена", "Сумма"}),
           row({"A1", "Фильтр", "2", "100", "200"}),
           row({"A2", "Лампа", "1", "100", "100"}),
           row({"A3", "Свеча", "1", "100", "100"})}},
         "",
         {{"Фильтр", "2", "шт", "none", "100.00"}, {"Лампа", "1", "шт", "none", "100.00"}, {"Свеча", "1", "шт", "none", "100.00"}},
         {}},
        {"a sum carried over and a row of column letters",
         {{row({"№", "Наименование", "Кол-во", "Цена", "Сумма"}),
           row({"1", "Фильтр салона", "2", "600", "1200"}),
           row({"2", "Лампа переносная", "1", "900", "900"}),
           row({"3", "Пружина возвратная колодок", "2", "150", "300"}),
           row({"А", "Б", "1", "2", "3"}),
           row({"", "Перенос с листа 1", "5", "", "2400"}),
           row({"2", "Датчик ABS", "1", "3000", "3000"})}},
         "",
         {{"Фильтр салона", "2", "шт", "none", "600.00"},
          {"Лампа переносная", "1", "шт", "none", "900.00"},
          {"Пружина возвратная колодок", "2", "шт", "none", "150.00"},
          {"Датчик ABS", "1", "шт", "none", "3000.00"}},
         {"Строк групп и итогов не загружено: 2"}},
        {"the same goods on two sheets: the one its own total confirms",
         {waybill_wrong, bill},
         "",
         {{"Фильтр масляный", "2", "шт", "none", "450.00"}, {"Колодки тормозные", "1", "шт", "none", "2800.00"}},
         {"Те же товары в файле есть ещё раз на листе 1 — загружены один раз."}},
        {"a price list beside the delivery",
         {{row({"Наименование", "Кол-во в упаковке", "Цена опт", "Цена розница"}),
           row({"Антифриз G12 5 кг", "4", "1 100,00", "1 380,00"}),
           row({"Омыватель -20 4 л", "4", "250,00", "320,00"})},
          bill},
         "",
         {{"Фильтр масляный", "2", "шт", "none", "450.00"}, {"Колодки тормозные", "1", "шт", "none", "2800.00"}},
         {"Прайс-лист на листе 1 не загружен — это не поставка."}},
        {"VAT added below net prices",
         {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Стойка стабилизатора", "4", "500,00", "2 000,00"}),
           row({"Шаровая опора", "2", "1 500,00", "3 000,00"})}},
         "Итого без НДС: 5 000,00\nНДС 22 %: 1 100,00\nВсего с НДС: 6 100,00",
         {{"Стойка стабилизатора", "4", "шт", "500.00", "610.00"}, {"Шаровая опора", "2", "шт", "1500.00", "1830.00"}},
         {}},
        {"VAT added below prices the document does not call net",
         {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Шаровая опора", "2", "1 500,00", "3 000,00"})}},
         "Итого: 3 000,00\nНДС 20 %: 600,00\nВсего к оплате: 3 600,00",
         {{"Шаровая опора", "2", "шт", "1500.00", "1800.00"}},
         {}},
        {"VAT within the prices stays so",
         {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Стойка стабилизатора", "4", "610,00", "2 440,00"})}},
         "Итого: 2 440,00\nВ том числе НДС 22 %: 440,00",
         {{"Стойка стабилизатора", "4", "шт", "500.00", "610.00"}},
         {}},
        {"a price column holding nothing readable",
         {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Подшипник ступицы", "2", "", ""}),
           row({"Сальник", "1", "#ЗНАЧ!", ""})}},
         "",
         {{"Подшипник ступицы", "2", "шт", "none", "none", true}, {"Сальник", "1", "шт", "none", "none", true}},
         {"Строк с сомнениями: 2 — они выделены оранжевым, проверьте их."}},
    };
}

}  // namespace

// Runs each case through parse_content. The traces name the case and the line in a failure
// message, since all the cases share the same expectations.
TEST(DocumentArithmetic, TheReadingItsOwnSumsConfirm) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        DocContent content;
        content.tables = c.tables;
        // Only the heading and the totals go into the text; the rows reach the parser through the
        // tables alone.
        content.text = QString::fromUtf8(HEAD_TEXT) + QString::fromUtf8(c.text);
        const ParsedDoc d = parse_content(content, QStringLiteral("/in/delivery.xlsx"));
        QStringList warnings;
        for (const char* w : c.warnings) warnings << QString::fromUtf8(w);
        // Checked before the line count, because the assertion below leaves the test on failure
        // and the warnings often tell which rows were dropped.
        EXPECT_EQ(d.warnings, warnings);
        // Guards the indexing in the loop. A failure here ends the whole test, so the cases after
        // this one do not run.
        ASSERT_EQ(d.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const ParsedLine& l = d.lines[i];
            const Want& w = c.lines[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(l.name, QString::fromUtf8(w.name));
            EXPECT_EQ(l.qty.to_string(), QString::fromUtf8(w.qty));
            EXPECT_EQ(l.unit, QString::fromUtf8(w.unit));
            EXPECT_EQ(text(l.price_net), QString::fromUtf8(w.net));
            EXPECT_EQ(text(l.price_gross), QString::fromUtf8(w.gross));
            EXPECT_EQ(!l.doubts.isEmpty(), w.doubt) << l.doubts.join(u'|').toStdString();
            // Rows of groups, totals and zero quantities are expected to be missing from the
            // lines, not present and left out; whatever remains must be ready for receipt.
            EXPECT_FALSE(l.left_out);
        }
    }
}

// Three signs of a return are tried beside one ordinary line: a minus in the quantity, the word
// «Возврат» before the name with positive figures, and a sum in brackets, the bookkeeping form of
// a negative amount. Each such row stays visible as a line, but left out, with a doubt and a zero
// quantity.
TEST(DocumentArithmetic, ReturnsAreShownUntickedNeverReceived) {
    DocContent c;
    c.text = QString::fromUtf8(HEAD_TEXT);
    c.tables = {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Фильтр масляный", "2", "450,00", "900,00"}),
                 row({"Колодки тормозные", "\u22121", "2 800,00", "\u22122 800,00"}),
                 row({"Возврат: лампа H7", "1", "150,00", "150,00"}), row({"Свеча", "4", "300,00", "(1 200,00)"})}};
    const ParsedDoc d = parse_content(c, QStringLiteral("r.xlsx"));
    ASSERT_EQ(d.lines.size(), 4u);
    EXPECT_FALSE(d.lines[0].left_out);
    EXPECT_EQ(d.lines[0].qty, Decimal(2));
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(d.lines[i].left_out);
        EXPECT_TRUE(d.lines[i].qty.is_zero());  // never a positive quantity by itself
        EXPECT_FALSE(d.lines[i].doubts.isEmpty());
    }
    // The quantity as the document writes it is kept beside the zero, with its typographic minus
    // (U+2212) unchanged, so the user can still see what stood there.
    EXPECT_EQ(d.lines[1].unread_qty, QStringLiteral("\u22121"));
    // The count of 3 covers all three signs, including the two rows whose quantity cell has no
    // minus.
    EXPECT_EQ(d.warnings, QStringList{"Строк возврата или с минусом в количестве: 3 — они не отмечены и в приход не "
                                      "войдут, пока вы их не отметите."});

    // a document of returns alone is refused
    c.tables = {{row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Колодки тормозные", "-1", "2 800,00", "-2 800,00"})}};
    // With no ordinary line left there is nothing to receive, so the parser must throw. This table
    // uses the plain hyphen as its minus, where the one above uses U+2212, so both forms are
    // covered.
    try {
        parse_content(c, QStringLiteral("r.xlsx"));
        // FAIL records the failure and returns from the test, so a parser that does not throw
        // cannot slip past the handler below.
        FAIL() << "no refusal";
    } catch (const ImportRefusal& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Это возврат товара"))) << e.text().toStdString();
    }
}

// The same goods table goes with each title, so the refusal can come only from the words of the
// text. The last part turns this round: words about corrections in the delivery terms must not
// cause a refusal.
TEST(DocumentArithmetic, ACorrectionDocumentIsRefused) {
    // An ordinary row that adds up, 2 × 450 = 900, and would be read without complaint under a
    // usual title.
    const Table goods = {row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Фильтр масляный", "2", "450,00", "900,00"})};
    // The fourth title is that of a plain invoice; there the row labels for before the change,
    // after the change, increase and decrease must give the correction away.
    for (const char* title : {"Корректировочный счет-фактура № 12 от 03.04.2024", "УКД № 5 от 01.02.2024",
                              "Универсальный корректировочный документ № 8",
                              "Счет-фактура № 4\nА (до изменения)\nБ (после изменения)\nВ (увеличение)\nГ (уменьшение)"}) {
        SCOPED_TRACE(title);
        DocContent c;
        // HEAD_TEXT is not used here, because it brings a waybill title of its own that would
        // stand beside the one under test.
        c.text = QStringLiteral("Продавец: ООО «Альфа»\n") + QString::fromUtf8(title);
        c.tables = {goods};
        try {
            parse_content(c, QStringLiteral("k.pdf"));
            FAIL() << "no refusal";
        } catch (const ImportRefusal& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Это корректировочный документ — "))) << e.text().toStdString();
            // The refusal must stay on one line, even for the title that itself runs over several.
            EXPECT_FALSE(e.text().contains(u'\n'));
        }
    }
    // a delivery that only speaks of corrections in its terms is read
    DocContent c;
    // Here the waybill title comes from HEAD_TEXT and the correction invoice is only mentioned
    // within a sentence.
    c.text = QString::fromUtf8(HEAD_TEXT) +
             QStringLiteral("При расхождении корректировочный счет-фактура выставляется в течение 5 дней.");
    c.tables = {goods};
    // A refusal would leave this call as an exception and fail the test, so the single line also
    // proves that the document was accepted.
    EXPECT_EQ(parse_content(c, QStringLiteral("k.pdf")).lines.size(), 1u);
}

// Calls the steps of table reading directly, without parse_content: the header is found, merged,
// and its roles and start row are handed to the reader.
TEST(DocumentArithmetic, ALongRunOfSubtotalsIsReadOnce) {
    // every «Итого:» would walk the rest of the run: the reading stays linear and exact
    Table t = {row({"Наименование", "Кол-во", "Цена", "Сумма"}), row({"Фильтр", "1", "10", "10"})};
    // Each subtotal equals the one line above the run. If every one of them walked the rest of the
    // run, 20000 rows would cost about 200 million visits, enough to be felt in the test's running
    // time.
    for (int i = 0; i < 20000; ++i) t.push_back(row({"Итого:", "", "", "10"}));
    // A goods row after the run shows that reading goes on past it and that the subtotals swallow
    // nothing: 2 × 10 = 20 is a line in its own right.
    t.push_back(row({"Лампа", "2", "10", "20"}));
    const auto h = find_header(t);
    // The header must be there before h is dereferenced on the next line.
    ASSERT_TRUE(h);
    const MergedHeader m = merge_header(t, h->index);
    const TableRead r = read_goods_table(t, m.roles, m.start, std::nullopt, {m.texts});
    // Only the filter and the lamp may remain; a single «Итого:» taken for goods would change the
    // count.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1].name, QStringLiteral("Лампа"));
}

// The service stays among the lines but is left out, unlike a subtotal, which gives no line.
// Keeping it lets the stated total be explained: 2 × 500 = 1 000 for the filter and 350 for the
// transport make 1 350.
TEST(DocumentArithmetic, AServiceAmongTheGoodsIsAChargeNotAReceipt) {
    // a row in a service's unit is the delivery's charge: left out, yet its sum explains the total
    DocContent c;
    c.text = QString::fromUtf8(HEAD_TEXT) + QStringLiteral("Итого к оплате: 1 350,00");
    c.tables = {{row({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}), row({"Фильтр масляный", "2", "шт", "500", "1000"}),
                 row({"Транспортные расходы до терминала", "1", "усл.", "350", "350"})}};
    const ParsedDoc d = parse_content(c, QStringLiteral("/in/bill.xlsx"));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_FALSE(d.lines[0].left_out);
    EXPECT_TRUE(d.lines[1].left_out);
    EXPECT_FALSE(d.lines[1].doubts.isEmpty());
    // Only the start of the warning is compared, so its count and the rest of its wording are not
    // fixed here.
    EXPECT_TRUE(std::any_of(d.warnings.begin(), d.warnings.end(), [](const QString& w) { return w.startsWith(QStringLiteral("Строк услуг")); }));
    // sums_of has to take in the left-out line as well; from the goods alone, 1 000, the stated 1
    // 350 would remain unexplained.
    EXPECT_TRUE(unexplained(d.stated, sums_of(d.lines)).empty());
    // a document of services alone has nothing to receive, and is read as it is
    c.tables = {{row({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}), row({"Шиномонтаж", "4", "усл", "350", "1400"})}};
    // Here the service is the only line, so it is kept for receipt. The text still states 1 350,00
    // from the document above while this row makes 4 × 350 = 1 400; a check of the totals added
    // here would need a text of its own.
    EXPECT_FALSE(parse_content(c, QStringLiteral("/in/bill.xlsx")).lines.front().left_out);
}

// Deposit rows stand between goods rows, so position cannot decide. «возвратная» occurs both in
// the spring's name and in the pallet's, and only beside «тара» does it mean packaging to be
// returned.
TEST(DocumentArithmetic, ADepositForContainersIsAChargeNotAReceipt) {
    // the line's own words of a deposit or of packaging to return, wherever it stands among the
    // goods; a return spring is goods
    DocContent c;
    // The total counts the deposits too: 600 + 2 000 + 800 + 750 = 4 150, of which the goods make
    // only 1 400.
    c.text = QString::fromUtf8(HEAD_TEXT) + QStringLiteral("Итого к оплате: 4 150,00");
    c.tables = {{row({"Наименование", "Кол-во", "Ед.", "Цена", "Сумма"}), row({"Пружина возвратная колодок", "4", "шт", "150", "600"}),
                 row({"Кега 30 л (залог)", "2", "шт", "1000", "2000"}), row({"Масло трансмиссионное 75W-90", "1", "шт", "800", "800"}),
                 row({"Паллета EUR, тара возвратная", "1", "шт", "750", "750"})}};
    const ParsedDoc d = parse_content(c, QStringLiteral("/in/bill.xlsx"));
    ASSERT_EQ(d.lines.size(), 4u);
    // The expected marks in row order: spring, keg, oil, pallet. Reordering the table means
    // reordering these.
    const bool left[] = {false, true, false, true};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.lines[i].left_out, left[i]) << d.lines[i].name.toStdString();
        // A doubt is required exactly where the line is left out, so the ordinary goods must carry
        // none.
        EXPECT_EQ(d.lines[i].doubts.isEmpty(), !left[i]) << d.lines[i].name.toStdString();
    }
    EXPECT_TRUE(std::any_of(d.warnings.begin(), d.warnings.end(), [](const QString& w) { return w.startsWith(QStringLiteral("Строк залога")); }));
    // As with services, the charges count towards the stated total although they are not received.
    EXPECT_TRUE(unexplained(d.stated, sums_of(d.lines)).empty());
}
