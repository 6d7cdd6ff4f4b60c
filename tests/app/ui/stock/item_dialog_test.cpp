/*
 * Drives the stock card dialog by setting its widgets and calling its save, then compares the
 * widgets and the stored rows. Dialogs are built through the fixture, which puts a scripted asker
 * in place of message boxes, so answers are queued before a save and the texts shown are read back
 * after it. The cases cover the markup derived on opening, the three prices moving one another,
 * refused saves, and the written card with its opening movement. The last one types and pastes
 * rouble amounts through the real input field.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "../../stock/stock_fixture.h"
#include "app/ui/stock/item_dialog.h"
#include "support/scripted_asker.h"

namespace malvek::ui {

// TEST_F bodies are classes derived from this fixture, and C++ friendship is not inherited, so
// they reach the dialog's fields and its save through the static helpers. The asker belongs to the
// fixture while the dialogs are locals of a test body, so the pointer given to a dialog outlives
// it.
class ItemDialogTest : public test::StockTest {
protected:
    test::ScriptedAsker asker;

    std::unique_ptr<ItemDialog> dialog(std::optional<Item> it = std::nullopt, const Decimal& markup = Decimal(30),
                                       const QString& name = {}) {
        auto d = std::make_unique<ItemDialog>(s(), std::move(it), markup, name);
        d->asker = &asker;
        return d;
    }
    Item edited(const char* buy, const char* sale) {
        const long long id = card(QStringLiteral("Колодки"), QStringLiteral("GDB1550"), buy, sale);
        return *s().get_item(id);
    }
    static QDoubleSpinBox* buy(ItemDialog& d) { return d.f_buy; }
    static QDoubleSpinBox* sale(ItemDialog& d) { return d.f_sale; }
    static QDoubleSpinBox* markup(ItemDialog& d) { return d.f_markup; }
    static QDoubleSpinBox* min(ItemDialog& d) { return d.f_min; }
    static QLineEdit* name(ItemDialog& d) { return d.f_name; }
    static QLineEdit* article(ItemDialog& d) { return d.f_article; }
    static QComboBox* kind(ItemDialog& d) { return d.f_kind; }
    static QComboBox* unit(ItemDialog& d) { return d.f_unit; }
    static void save(ItemDialog& d) { d._save(); }
};

namespace {

TEST_F(ItemDialogTest, MarkupOfAnEditedCard) {
    // The markup is sale over purchase less one, to a tenth of a percent: 4 / 3 gives 33.3. A sale
    // price under the purchase price shows 0, not -25, and a zero on either side leaves the
    // default 30.
    const std::tuple<const char*, const char*, double> cases[] = {
        {"200", "260", 30.0}, {"3", "4", 33.3}, {"200", "150", 0.0}, {"0", "500", 30.0}, {"200", "0", 30.0}};
    for (const auto& [b, sl, want] : cases) {
        auto d = dialog(edited(b, sl));
        EXPECT_DOUBLE_EQ(markup(*d)->value(), want) << b << " " << sl;
        EXPECT_EQ(as_decimal(sale(*d)->value()), as_decimal(sl));  // opening changes no value
    }
    auto d = dialog(std::nullopt, as_decimal("12.5"));
    EXPECT_DOUBLE_EQ(markup(*d)->value(), 12.5);
}

TEST_F(ItemDialogTest, PriceRuleBothWaysWithRounding) {
    auto d = dialog();
    // setValue emits its change signal before it returns, so the dependent field can be read on
    // the next line: 100 × 1.3 = 130.
    buy(*d)->setValue(100);
    EXPECT_DOUBLE_EQ(sale(*d)->value(), 130.0);
    sale(*d)->setValue(150);
    EXPECT_DOUBLE_EQ(markup(*d)->value(), 50.0);
    buy(*d)->setValue(120);  // the markup stays, the sale price moves
    EXPECT_DOUBLE_EQ(sale(*d)->value(), 180.0);
    markup(*d)->setValue(33.3);
    EXPECT_DOUBLE_EQ(sale(*d)->value(), 159.96);
    buy(*d)->setValue(0.05);  // 0,05 × 1,333 = 0,06665: kopecks, half away from zero
    EXPECT_DOUBLE_EQ(sale(*d)->value(), 0.07);
    sale(*d)->setValue(0.06);
    EXPECT_DOUBLE_EQ(markup(*d)->value(), 20.0);

    // With no purchase price the three fields are independent.
    auto e = dialog();
    // A markup over a purchase price of 0 would divide by zero, so neither setter may touch the
    // other field.
    markup(*e)->setValue(50);
    sale(*e)->setValue(99);
    EXPECT_DOUBLE_EQ(markup(*e)->value(), 50.0);
    EXPECT_DOUBLE_EQ(sale(*e)->value(), 99.0);

    // A sale price set on a card without purchase price gives way once one is typed.
    auto f = dialog(edited("0", "500"));
    // The card opened with the default 30 % since it had no purchase price, so 400 × 1.3 = 520
    // replaces the stored 500.
    buy(*f)->setValue(400);
    EXPECT_DOUBLE_EQ(sale(*f)->value(), 520.0);
}

TEST_F(ItemDialogTest, RefusalsWriteNothing) {
    card(QStringLiteral("Колодки"), QStringLiteral("GDB1550"));
    card(QStringLiteral("Свеча"), QString(), "0", "0", true);
    auto d = dialog();
    name(*d)->setText(QStringLiteral("   "));
    save(*d);
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Позиция"));
    EXPECT_EQ(asker.warnings[0].text, QStringLiteral("Впишите наименование."));

    asker.answers = {false, false};
    // Case and outer spaces differ from the stored card, so this match shows that both are
    // ignored.
    name(*d)->setText(QStringLiteral(" колодки "));
    article(*d)->setText(QStringLiteral("gdb1550 "));
    save(*d);
    ASSERT_EQ(asker.questions.size(), 1u);
    EXPECT_EQ(asker.questions[0].title, QStringLiteral("Такая позиция уже есть"));
    EXPECT_EQ(asker.questions[0].text, QStringLiteral("На складе уже есть «Колодки» (GDB1550).\nВсё равно создать ещё "
                                                      "одну с тем же названием и артикулом?"));
    name(*d)->setText(QStringLiteral("СВЕЧА"));  // archived cards count; no article, no parenthesis
    article(*d)->clear();
    save(*d);
    EXPECT_EQ(asker.questions[1].text, QStringLiteral("На складе уже есть «Свеча».\nВсё равно создать ещё одну с тем "
                                                      "же названием и артикулом?"));
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 2);
    EXPECT_FALSE(d->item.id);

    save(*d);  // answered Yes this time
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 3);
}

TEST_F(ItemDialogTest, NewCardWithItsOpeningQuantity) {
    auto d = dialog(std::nullopt, Decimal(30), QStringLiteral("Масло"));
    EXPECT_EQ(name(*d)->text(), QStringLiteral("Масло"));
    kind(*d)->setCurrentIndex(1);
    unit(*d)->setCurrentText(QStringLiteral(" канистра "));
    buy(*d)->setValue(812.345);  // the spin box keeps kopecks
    min(*d)->setValue(2);
    d->f_start->setValue(2.125);
    save(*d);
    ASSERT_TRUE(d->item.id);
    const Item saved = *s().get_item(*d->item.id);
    EXPECT_EQ(saved.kind, QStringLiteral("consumable"));
    EXPECT_EQ(saved.unit, QStringLiteral("канистра"));
    EXPECT_EQ(saved.purchase_price, as_decimal("812.35"));
    EXPECT_EQ(saved.sale_price, as_decimal("1056.06"));  // 812,35 × 1,3 = 1056,055
    EXPECT_EQ(saved.min_qty, as_decimal("2"));
    // The opening quantity is stored as one movement of type initial, priced at the purchase price
    // already rounded to kopecks.
    const std::vector<Movement> m = s().movements(*d->item.id);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, QStringLiteral("initial"));
    EXPECT_EQ(m[0].qty, as_decimal("2.125"));
    EXPECT_EQ(m[0].price, as_decimal("812.35"));
    EXPECT_EQ(m[0].comment, QStringLiteral("Начальный остаток"));

    auto e = dialog(std::nullopt, Decimal(30), QStringLiteral("Хомут"));
    // An emptied unit falls back to шт, and an opening quantity left at 0 writes no movement.
    unit(*e)->setCurrentText(QString());
    save(*e);
    EXPECT_EQ(s().get_item(*e->item.id)->unit, QStringLiteral("шт"));
    EXPECT_TRUE(s().movements(*e->item.id).empty());
}

TEST_F(ItemDialogTest, EditingKeepsTheCardAndMendsAnUnknownKind) {
    Item it = edited("100", "130");
    // Stores a kind the combo box does not offer. The dialog opens on Запчасть and the save writes
    // that choice back as part, while the archived flag comes through unchanged.
    it.kind = QStringLiteral("tyre");
    it.archived = true;
    s().save_item(it);
    auto d = dialog(it);
    // The opening quantity field is null for an existing card, so code that touches it must know
    // which sort of dialog it has.
    EXPECT_EQ(d->f_start, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Позиция склада"));
    EXPECT_EQ(kind(*d)->currentText(), QStringLiteral("Запчасть"));
    save(*d);  // the card is never its own duplicate
    EXPECT_TRUE(asker.questions.empty());
    const Item saved = *s().get_item(*it.id);
    EXPECT_EQ(saved.kind, QStringLiteral("part"));
    EXPECT_TRUE(saved.archived);
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 1);
}

}  // namespace
// Money typed with its rouble into the card's prices: the sign is no part of the number and the
// number is kept, never turned into 0.
TEST_F(ItemDialogTest, PricesTypedWithTheirRoubleKeepTheNumber) {
    // The program's own locale: a decimal comma, no-break spaces between the thousands.
    const QLocale before;
    // Widgets take the default locale when they are built, so it is set for the constructor alone
    // and put back at once for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto d = dialog();
    QLocale::setDefault(before);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    const struct {
        QString typed;
        double value;
    } cases[] = {{QStringLiteral("1 500,50 руб."), 1500.5}, {QStringLiteral("1500руб"), 1500},
                 {QStringLiteral("1 500 р."), 1500},       {QStringLiteral("1 500 ₽"), 1500}};
    for (const auto& c : cases) {
        QLineEdit* field = buy(*d)->findChild<QLineEdit*>();
        field->setFocus();
        field->selectAll();
        // Each character goes in separately, so the field must accept every unfinished text on the
        // way, such as "1500р" before "1500руб".
        for (QChar ch : c.typed) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        // Leaving the field makes the spin box turn the text into its value.
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(buy(*d)->value(), c.value) << c.typed.toStdString();
    }
    // Pasted whole: with its rouble it is read; text that is no amount leaves the price as it was.
    const std::pair<QString, double> pasted[] = {{QStringLiteral("2 500,50 руб."), 2500.5},
                                                 {QStringLiteral("3500₽"), 3500},
                                                 {QStringLiteral("две тысячи"), 3500}};
    // The order matters: the last text is refused and must leave the 3500 set by the one before
    // it.
    for (const auto& [text, value] : pasted) {
        QLineEdit* field = buy(*d)->findChild<QLineEdit*>();
        field->setFocus();
        field->selectAll();
        // insert() replaces the selection and validates the whole text once, as a paste does.
        field->insert(text);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(buy(*d)->value(), value) << text.toStdString();
        EXPECT_FALSE(field->text().contains(u'₽'));
    }
}

}  // namespace malvek::ui
