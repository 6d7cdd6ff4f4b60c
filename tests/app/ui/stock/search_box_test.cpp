/*
 * Sends key events to a SearchBox and reads its picked signal, then tests choose_item against a
 * scripted asker. The Box fixture loads two pairs, each a key that is matched and submitted and a
 * longer line that is only shown. While the completer's list is open, Enter goes to the popup;
 * once it is closed, Enter goes to the field, so the tests send the key to one or the other. A
 * submitted text clears the field, which lets one test make several choices in a row while picked
 * keeps counting.
 */
#include <QAbstractItemView>
#include <QCompleter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "app/ui/kit/kit.h"
#include "app/ui/stock/item_search.h"
#include "app/ui/stock/search_box.h"
#include "support/scripted_asker.h"

#include <gtest/gtest.h>

namespace malvek::ui {
namespace {

// Types one character at a time as key events, because QLineEdit starts its completer on typed
// input and not on setText. The key code is unknown on purpose: the field takes the event's text,
// so Cyrillic and the middle dot need no key mapping.
void type_into(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

struct Box : ::testing::Test {
    SearchBox box{QStringLiteral("Найдите позицию")};
    QSignalSpy picked{&box, &SearchBox::picked};
    void SetUp() override {
        box.set_pairs({{QStringLiteral("Фильтр масляный · W 712/75"),
                        QStringLiteral("Фильтр масляный   ·   W 712/75 / MANN   ·   есть 2 шт   ·   850 ₽")},
                       {QStringLiteral("Колодки · GDB1550"), QStringLiteral("Колодки   ·   GDB1550   ·   нет в наличии   ·   0 ₽")}});
        box.show();
        // A fatal failure in SetUp keeps the test body from running, so no test types into a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
    }
    // Reads the completer's filtered model, not the source model, so the result is what the typed
    // text leaves in the list. KEY_ROLE returns the key rather than the longer line on display.
    QStringList offered() {
        QStringList out;
        QAbstractItemModel* m = box.comp->completionModel();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data(KEY_ROLE).toString();
        return out;
    }
};

TEST_F(Box, EnterOnBlankEmitsNothingAndATypedTextIsSubmittedTrimmed) {
    EXPECT_EQ(box.placeholderText(), QStringLiteral("Найдите позицию"));
    EXPECT_TRUE(box.isClearButtonEnabled());
    QTest::keyClick(&box, Qt::Key_Return);
    // Three spaces trim to nothing, so nothing is sent and the field keeps them; only a text that
    // is really submitted is cleared.
    box.setText(QStringLiteral("   "));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(box.text(), QStringLiteral("   "));
    box.setText(QStringLiteral("  w712 "));
    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("w712"));
    EXPECT_TRUE(box.text().isEmpty());
}

TEST_F(Box, TheListFiltersByKeyOnlyAndAChoiceSubmitsItsKeyOnce) {
    // Lower-case letters from the middle of the key find GDB1550, so matching ignores case and is
    // not tied to the start.
    type_into(&box, QStringLiteral("gdb"));
    EXPECT_EQ(offered(), QStringList{QStringLiteral("Колодки · GDB1550")});
    box.clear();
    type_into(&box, QStringLiteral("MANN"));  // only in a shown line
    EXPECT_TRUE(offered().isEmpty());
    box.clear();
    type_into(&box, QStringLiteral("w712"));  // the key holds "W 712": the completer's own test
    EXPECT_TRUE(offered().isEmpty());
    box.clear();

    type_into(&box, QStringLiteral("масл"));
    QAbstractItemView* popup = box.comp->popup();
    ASSERT_TRUE(popup->isVisible());
    box._submit(box.text());  // Enter while the list is open: the field itself sends nothing
    EXPECT_EQ(picked.count(), 0);
    popup->setCurrentIndex(box.comp->completionModel()->index(0, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    // Lets work queued by the popup's Enter run before counting, so a second, late emission would
    // be caught too.
    QCoreApplication::processEvents();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("Фильтр масляный · W 712/75"));
    EXPECT_TRUE(box.text().isEmpty());
}

// Enter with the list open once only closed it (and the next Enter sent the fragment typed): it
// takes the suggestion highlighted, or the only one; among several with none highlighted it closes
// the list, and only then does Enter send what was typed.
TEST_F(Box, EnterTakesTheHighlightedOrOnlySuggestion) {
    QAbstractItemView* popup = box.comp->popup();
    type_into(&box, QStringLiteral("gdb"));
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("Колодки · GDB1550"));
    EXPECT_TRUE(box.text().isEmpty());

    // Both keys contain this separator, so two suggestions stay open.
    type_into(&box, QStringLiteral(" · "));
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(box.comp->completionCount(), 2);
    // Nothing is highlighted at first: one Down reaches row 0, the next row 1, the GDB1550 key.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0).toString(), QStringLiteral("Колодки · GDB1550"));

    type_into(&box, QStringLiteral(" · "));
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(picked.count(), 2);
    // The list is closed now, so the field submits its own text, trimmed from three characters to
    // the dot alone.
    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 3);
    EXPECT_EQ(picked.at(2).at(0).toString(), QStringLiteral("·"));
}

TEST_F(Box, WithoutSuggestionsTypedTextsAreStillSubmitted) {
    box.set_pairs({});
    EXPECT_EQ(box.model->rowCount(), 0);
    type_into(&box, QStringLiteral("Лампа"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(picked.count(), 1);
}

TEST(ChooseItem, OneIsTakenAtOnceAndOfIdenticalLinesTheFirst) {
    test::ScriptedAsker asker;
    Item a, b, c;
    a.id = 1;
    a.name = QStringLiteral("Колодки");
    // b differs from a by id alone, so both give the same line; c gets a brand and with it a line
    // of its own.
    b = a;
    b.id = 2;
    c = a;
    c.id = 3;
    c.brand = QStringLiteral("TRW");
    EXPECT_FALSE(choose_item(nullptr, QStringLiteral("x"), {}, asker));
    EXPECT_EQ(choose_item(nullptr, QStringLiteral("x"), {b}, asker)->id, 2);
    EXPECT_TRUE(asker.offered.empty());
    // Scripted answers are indexes into the offered lines, and -1 is a cancel. Index 1 points at b
    // but yields a, the first card with that line; index 2 yields c.
    asker.picks = {1, 2, -1};
    EXPECT_EQ(choose_item(nullptr, QStringLiteral("колодки"), {a, b, c}, asker)->id, 1);  // line 2 equals line 1
    EXPECT_EQ(asker.offered[0], (QStringList{QStringLiteral("Колодки"), QStringLiteral("Колодки"),
                                                   QStringLiteral("Колодки  ·  TRW")}));
    EXPECT_EQ(choose_item(nullptr, QStringLiteral("колодки"), {a, b, c}, asker)->id, 3);
    EXPECT_FALSE(choose_item(nullptr, QStringLiteral("колодки"), {a, b, c}, asker));
}

}  // namespace
}  // namespace malvek::ui
