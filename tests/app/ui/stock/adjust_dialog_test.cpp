/*
 * Checks how AdjustDialog turns a typed quantity into a stock movement. In "writeoff" mode the
 * quantity is what leaves the stock; in "inventory" mode it is the counted stock, and the
 * difference from the recorded one is posted. Opening movements are added before the dialog is
 * built, because its starting figures come from the stock. Saving is called directly, and the
 * outcome is read from the warnings, the dialog result and the stored movements.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include "../../stock/stock_fixture.h"
#include "app/ui/stock/adjust_dialog.h"
#include "support/scripted_asker.h"

namespace malvek::ui {

class AdjustDialogTest : public test::StockTest {
protected:
    test::ScriptedAsker asker;
    long long id = 0;

    void SetUp() override {
        StockTest::SetUp();
        Item it;
        // The markup in the name is for the plain-text test; the purchase price below should
        // reappear on the write-off movement.
        it.name = QStringLiteral("Масло <b>5W30</b>");
        it.unit = QStringLiteral("л");
        it.purchase_price = as_decimal("700");
        id = s().save_item(it);
    }
    std::unique_ptr<AdjustDialog> dialog(const char* mode) {
        auto d = std::make_unique<AdjustDialog>(s(), *s().get_item(id), QString::fromUtf8(mode));
        // Set before the dialog is handed out, so a refused save is recorded in the fixture's
        // asker.
        d->asker = &asker;
        return d;
    }
    void in(const char* q) { s().add_movement(id, QStringLiteral("in"), as_decimal(q)); }
    static QDoubleSpinBox* qty(AdjustDialog& d) { return d.f_qty; }
    static QComboBox* reason(AdjustDialog& d) { return d.f_reason; }
    static QString delta(AdjustDialog& d) { return d.delta->text(); }
    static void save(AdjustDialog& d) { d._save(); }
    Decimal stock() { return stock_of(s().stock(), id); }
};

namespace {

TEST_F(AdjustDialogTest, WriteOffChecksAndPostsTheNegatedQuantity) {
    in("3");
    auto d = dialog("writeoff");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Списание"));
    EXPECT_EQ(qty(*d)->decimals(), 3);
    EXPECT_EQ(delta(*d), QStringLiteral("Останется: 3 л"));
    // The quantity is still at its initial zero, which gives the first warning.
    save(*d);
    // One thousandth too many, the smallest excess three decimals allow: 3 - 3.001 = -0.001. The
    // preview shows the negative remainder, and only the save refuses it.
    qty(*d)->setValue(3.001);
    EXPECT_EQ(delta(*d), QStringLiteral("Останется: -0,001 л"));
    save(*d);
    ASSERT_EQ(asker.warnings.size(), 2u);
    EXPECT_EQ(asker.warnings[0].text, QStringLiteral("Укажите количество больше нуля."));
    EXPECT_EQ(asker.warnings[1].text, QStringLiteral("Нельзя списать больше, чем есть: на складе 3 л."));
    EXPECT_EQ(asker.warnings[1].title, QStringLiteral("Списание"));
    // Neither refused save has posted anything.
    EXPECT_EQ(stock(), as_decimal("3"));

    // The exact stock is the upper limit and is still accepted, leaving zero.
    qty(*d)->setValue(3);
    reason(*d)->setCurrentText(QStringLiteral("Пролили"));
    save(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(stock(), as_decimal("0"));
    const Movement m = s().movements(id).front();
    EXPECT_EQ(m.type, QStringLiteral("writeoff"));
    EXPECT_EQ(m.qty, as_decimal("-3"));
    EXPECT_EQ(m.price, as_decimal("700"));
    EXPECT_EQ(m.comment, QStringLiteral("Пролили"));
}

TEST_F(AdjustDialogTest, BelowZeroStockRefusesEveryWriteOff) {
    s().add_movement(id, QStringLiteral("writeoff"), as_decimal("-2"));
    auto d = dialog("writeoff");
    // The smallest quantity that can be entered already exceeds a stock of -2.
    qty(*d)->setValue(0.001);
    save(*d);
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].text, QStringLiteral("Нельзя списать больше, чем есть: на складе -2 л."));
}

TEST_F(AdjustDialogTest, StocktakingPostsExactlyTheDifferenceInThousandths) {
    in("2.5");
    auto d = dialog("inventory");
    // The count starts at the recorded stock, so an untouched dialog means no difference.
    EXPECT_EQ(qty(*d)->value(), 2.5);
    EXPECT_EQ(delta(*d), QStringLiteral("Расхождения нет."));
    // 0.125 - 2.5 = -2.375 is shown as a write-off; the 3 entered next gives 3 - 2.5 = 0.5, shown
    // as an addition.
    qty(*d)->setValue(0.125);  // a counted 0,125 l
    EXPECT_EQ(delta(*d), QStringLiteral("Будет списано: 2,375 л"));
    qty(*d)->setValue(3);
    EXPECT_EQ(delta(*d), QStringLiteral("Будет добавлено: 0,5 л"));
    qty(*d)->setValue(0.125);
    save(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(stock(), as_decimal("0.125"));
    EXPECT_EQ(s().movements(id).front().qty, as_decimal("-2.375"));
    EXPECT_EQ(s().movements(id).front().comment, QStringLiteral("Пересчёт склада"));

    // Counted as it stands: closed as cancelled, nothing written.
    auto e = dialog("inventory");
    save(*e);
    EXPECT_EQ(e->result(), QDialog::Rejected);
    // The receipt and the one correction; the second dialog added none.
    EXPECT_EQ(s().movements(id).size(), 2u);
}

TEST_F(AdjustDialogTest, StocktakingOfANegativeStockStartsAtZero) {
    s().add_movement(id, QStringLiteral("writeoff"), as_decimal("-1.5"));
    auto d = dialog("inventory");
    // The field starts at zero and not at -1.5, so saving it untouched still posts a correction: 0
    // - (-1.5) = 1.5 added.
    EXPECT_EQ(qty(*d)->value(), 0.0);
    EXPECT_EQ(delta(*d), QStringLiteral("Будет добавлено: 1,5 л"));
    save(*d);
    EXPECT_EQ(stock(), as_decimal("0"));
}

TEST_F(AdjustDialogTest, TheItemNameIsPlainText) {
    auto d = dialog("writeoff");
    bool found = false;
    // text() returns the tags whether or not the label would render them, so the format is checked
    // as well. If no label holds the name, found stays false and the test fails.
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("<b>5W30</b>"))) found = l->textFormat() == Qt::PlainText;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace malvek::ui
