/*
 * Drives two editor widgets with key and mouse events and checks what they emit. An AddBar submits
 * the text of its field on Enter, on a click of its button or on a choice from its completer
 * popup; the fixture shows and activates a bar and records the signal in a spy. A popup choice is
 * submitted later by a timer, so those tests let the event loop run before reading the spy. A
 * RelatedBar is filled by offer(), shows one ticked box per entry, and hides again once its
 * buttons have been used.
 */
#include "app/ui/editor/add_bar.h"
#include "app/ui/editor/related_bar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace malvek::ui;

namespace {

// The character travels as the event's text with an unknown key code, and the field inserts it as
// typed input. setText() would not do here: a QLineEdit does not open its completer's popup for
// text set by code.
void type_text(QWidget* w, const QString& text) {
    // keyClicks asserts on non-ASCII text: send each character as its own key event.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

// A shown bar with three suggestions; its field, button and completer as the tests reach them.
class AddBarTest : public ::testing::Test {
public:
    // Static, so that plain TEST cases, which have no fixture object, can reach into bars they
    // build themselves.
    static QLineEdit* edit_of(AddBar& b) { return b.edit; }
    static QPushButton* add_btn_of(AddBar& b) { return b.add_btn; }

protected:
    void SetUp() override {
        bar = std::make_unique<AddBar>(QStringLiteral("Работа"), QStringLiteral("СПРАВОЧНИК"));
        // The first string of a pair is what gets matched and submitted, the second what the popup
        // shows. Several tests lean on the difference: "н/ч" occurs in the second strings alone.
        bar->set_suggestions({
            {QStringLiteral("Замена масла ДВС"), QStringLiteral("Замена масла ДВС · 0,5 н/ч · 750 ₽")},
            {QStringLiteral("Замена тормозных колодок"), QStringLiteral("Замена тормозных колодок · 1 н/ч · 1 500 ₽")},
            {QStringLiteral("Диагностика подвески"), QStringLiteral("Диагностика подвески · 0,5 н/ч · 750 ₽")},
        });
        bar->resize(500, 40);
        bar->show();
        bar->activateWindow();
        // Keyboard focus needs an active window. A fatal failure here makes gtest skip the test
        // body, so no test runs against a bar that cannot take keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
        bar->edit->setFocus();
        // Created last, so that nothing emitted during the setup is counted.
        spy = std::make_unique<QSignalSpy>(bar.get(), &AddBar::submitted);
    }
    // The spy goes before the bar it listens to.
    void TearDown() override {
        spy.reset();
        bar.reset();
    }
    // One entry per emission, in order, so comparing with a one-element list also proves that
    // nothing was submitted twice.
    QStringList emitted() const {
        QStringList out;
        for (const auto& args : *spy) out << args.at(0).toString();
        return out;
    }
    QAbstractItemView* popup() const { return bar->completer->popup(); }
    QLineEdit* edit() const { return bar->edit; }
    QPushButton* add_btn() const { return bar->add_btn; }
    QAbstractItemModel* model() const { return bar->model; }
    QCompleter* completer() const { return bar->completer; }

    std::unique_ptr<AddBar> bar;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(AddBarTest, EnterSubmitsStrippedTextOnceAndClears) {
    type_text(edit(), QStringLiteral("  своя работа  "));
    // No suggestion contains this text. With the popup closed, Enter is handled by the field and
    // not by a highlighted row.
    ASSERT_FALSE(popup()->isVisible());
    QTest::keyClick(edit(), Qt::Key_Return);
    // Leaves time for a deferred second submit to show up in the list compared below.
    QTest::qWait(5);
    EXPECT_EQ(emitted(), QStringList{QStringLiteral("своя работа")});
    EXPECT_TRUE(edit()->text().isEmpty());
}

TEST_F(AddBarTest, BlankTextSubmitsNothingAndKeepsFocusAndBlanks) {
    // The first click meets an empty field, the later ones a field of three blanks; neither may
    // submit.
    QTest::mouseClick(add_btn(), Qt::LeftButton);
    type_text(edit(), QStringLiteral("   "));
    // Focus is moved away first, so that the check after the click proves the bar gave it back to
    // the field.
    add_btn()->setFocus();
    QTest::mouseClick(add_btn(), Qt::LeftButton);
    EXPECT_TRUE(edit()->hasFocus());
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_TRUE(spy->isEmpty());
    EXPECT_EQ(edit()->text(), QStringLiteral("   "));
}

TEST_F(AddBarTest, AddButtonSubmitsTheField) {
    type_text(edit(), QStringLiteral("Мойка"));
    QTest::keyClick(edit(), Qt::Key_Escape);
    QTest::mouseClick(add_btn(), Qt::LeftButton);
    // Read without waiting: the button submits within the click, unlike a choice from the popup.
    EXPECT_EQ(emitted(), QStringList{QStringLiteral("Мойка")});
}

TEST_F(AddBarTest, EnterOnHighlightedSuggestionSubmitsItsInsertTextExactlyOnce) {
    type_text(edit(), QStringLiteral("МАСЛ"));  // other letter case, Cyrillic
    ASSERT_TRUE(popup()->isVisible());
    // Of the three insert texts only "Замена масла ДВС" contains "масл", whatever the letter case.
    EXPECT_EQ(completer()->completionCount(), 1);
    QTest::keyClick(popup(), Qt::Key_Down);
    QTest::keyClick(popup(), Qt::Key_Return);
    // Enter in the popup may be noticed by both the completer and the field, and one of these
    // paths is deferred. The wait lets both finish, so a double submit would give two entries.
    QTest::qWait(20);
    EXPECT_EQ(emitted(), QStringList{QStringLiteral("Замена масла ДВС")});
    EXPECT_TRUE(edit()->text().isEmpty());
}

TEST_F(AddBarTest, ClickOnSuggestionSubmitsAfterTheEventLoop) {
    type_text(edit(), QStringLiteral("колодок"));
    ASSERT_TRUE(popup()->isVisible());
    // This is the completer's filtered model, so row 0 is the first match and not the first
    // suggestion. visualRect() answers in viewport coordinates, hence the click goes to the
    // viewport.
    const QModelIndex first = popup()->model()->index(0, 0);
    QTest::mouseClick(popup()->viewport(), Qt::LeftButton, Qt::NoModifier, popup()->visualRect(first).center());
    EXPECT_TRUE(spy->isEmpty());  // deferred
    QTest::qWait(20);
    EXPECT_EQ(emitted(), QStringList{QStringLiteral("Замена тормозных колодок")});
    EXPECT_TRUE(edit()->text().isEmpty());
}

TEST_F(AddBarTest, ChoiceIsDroppedWhenTheFieldChangedBeforeTheTimer) {
    edit()->setText(QStringLiteral("Диагностика подвески"));
    // Emitting the signal by hand gives control over the moment between the choice and its timer.
    // The field is edited in that gap, so the timer finds text other than the chosen one and
    // submits nothing.
    Q_EMIT completer()->activated(QStringLiteral("Диагностика подвески"));
    edit()->setText(QStringLiteral("Диагностика"));
    QTest::qWait(20);
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(AddBarTest, MatchesInsertTextOnlyAnywhereIgnoringCase) {
    type_text(edit(), QStringLiteral("н/ч"));  // only in the shown text
    EXPECT_FALSE(popup()->isVisible());
    edit()->clear();
    type_text(edit(), QStringLiteral("ЗАМЕНА"));
    EXPECT_TRUE(popup()->isVisible());
    // Both entries starting with "Замена" match; "Диагностика подвески" does not.
    EXPECT_EQ(completer()->completionCount(), 2);
}

TEST_F(AddBarTest, SecondSuggestionListReplacesTheFirst) {
    bar->set_suggestions({{QStringLiteral("Развал-схождение"), QStringLiteral("Развал-схождение · 1 н/ч")}});
    EXPECT_EQ(model()->rowCount(), 1);
    // "масл" matched a row of the first list, so a closed popup shows that the old rows no longer
    // take part in matching.
    type_text(edit(), QStringLiteral("масл"));
    EXPECT_FALSE(popup()->isVisible());
    // An empty list is valid input: the model goes down to zero rows, and the completer keeps its
    // limit of 12 visible items.
    bar->set_suggestions({});
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(completer()->maxVisibleItems(), 12);
}

TEST_F(AddBarTest, MadeSuggestionsShowTheirTextWhenListedAndOnlyForTheRowsShown) {
    QStringList keys;
    for (int i = 0; i < 3000; ++i) keys << QStringLiteral("Фильтр %1").arg(i);
    int asked = 0;
    QString free = QStringLiteral("есть 2");
    // Here the shown text is made on request from the row number. The capture is by reference, so
    // each call is counted and a later change of free shows in the next call.
    bar->set_suggestions(keys, [&](int row) {
        ++asked;
        return keys[row] + QStringLiteral(" · ") + free;
    });
    type_text(edit(), QStringLiteral("фильтр"));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(completer()->completionCount(), 3000);
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 200);  // a screenful or so, not every match
    free = QStringLiteral("нет в наличии");
    // The row is read again after free has changed: the display text follows the change, while
    // COMPLETE_ROLE still yields the bare key, which is what gets submitted below.
    const QModelIndex first = popup()->model()->index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("Фильтр 0 · нет в наличии"));  // as it is now
    EXPECT_EQ(first.data(COMPLETE_ROLE).toString(), QStringLiteral("Фильтр 0"));
    QTest::keyClick(popup(), Qt::Key_Down);
    QTest::keyClick(popup(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(emitted(), QStringList{QStringLiteral("Фильтр 0")});
}

TEST(AddBar, ExtraButtonOnlyWhenNamed) {
    AddBar none(QStringLiteral("x"));
    EXPECT_EQ(none.extra_btn, nullptr);
    // A null name counts the same as an omitted one: no button is made.
    AddBar empty(QStringLiteral("x"), QString());
    EXPECT_EQ(empty.extra_btn, nullptr);
    AddBar with(QStringLiteral("x"), QStringLiteral("СО СКЛАДА"));
    ASSERT_NE(with.extra_btn, nullptr);
    EXPECT_EQ(with.extra_btn->objectName(), QStringLiteral("Ghost"));
    EXPECT_EQ(with.extra_btn->text(), QStringLiteral("СО СКЛАДА"));
    EXPECT_EQ(AddBarTest::add_btn_of(with)->text(), QStringLiteral("+ ДОБАВИТЬ"));
    EXPECT_EQ(AddBarTest::edit_of(with)->placeholderText(), QStringLiteral("x"));
}

TEST(AddBar, CardTableStacksTableOverBar) {
    auto* table = new QTableWidget;
    auto* bar = new AddBar(QStringLiteral("x"));
    // Owning the outer widget is enough, since widgets placed in its layout become its children
    // and are deleted with it.
    std::unique_ptr<QWidget> w(card_table(table, bar));
    auto* lay = w->layout();
    ASSERT_NE(lay, nullptr);
    EXPECT_EQ(lay->spacing(), 8);
    EXPECT_EQ(lay->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(lay->count(), 2);
    EXPECT_EQ(lay->itemAt(0)->widget(), table);
    EXPECT_EQ(lay->itemAt(1)->widget(), bar);
}

// ---------------------------------------------------------------- RelatedBar

// The related offer's caption, boxes and options as the tests reach them.
class RelatedBarFixture {
public:
    static QLabel* title(RelatedBar& bar) { return bar.title; }
    static QVBoxLayout* box(RelatedBar& bar) { return bar.box; }
    // A reference to the bar's own list, so every call sees the boxes of the latest offer.
    static const QList<QCheckBox*>& checks(RelatedBar& bar) { return bar.checks; }
};

namespace {
using RB = RelatedBarFixture;
// Finds a button by its exact caption and gives null when there is none, so a changed caption
// breaks the tests that click it.
QPushButton* button(RelatedBar& bar, const QString& text) {
    for (auto* b : bar.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
}  // namespace

TEST(RelatedBar, OfferShowsTickedBoxesUnderUpperCaseCaption) {
    RelatedBar bar;
    EXPECT_TRUE(bar.isHidden());
    bar.offer(QStringLiteral("Замена масла ДВС и масляного фильтра"),
              {{QStringLiteral("Работа: A"), 1}, {QStringLiteral("Запчасть: B"), 2}});
    // The whole caption is upper-cased, including the name set between the quotation marks.
    EXPECT_EQ(RB::title(bar)->text(), QStringLiteral("ОБЫЧНО ВМЕСТЕ С «ЗАМЕНА МАСЛА ДВС И МАСЛЯНОГО ФИЛЬТРА»"));
    EXPECT_FALSE(bar.isHidden());
    ASSERT_EQ(RB::checks(bar).size(), 2);
    EXPECT_TRUE(RB::checks(bar)[0]->isChecked() && RB::checks(bar)[1]->isChecked());
    EXPECT_EQ(RB::checks(bar)[1]->text(), QStringLiteral("Запчасть: B"));
}

TEST(RelatedBar, SecondOfferReplacesBoxesAndEmptyOfferHides) {
    RelatedBar bar;
    bar.offer(QStringLiteral("a"), {{QStringLiteral("1"), 1}, {QStringLiteral("2"), 2}});
    bar.offer(QStringLiteral("b"), {{QStringLiteral("3"), 3}});
    // Carries out pending deleteLater() calls; until then, boxes of the first offer that await
    // deletion could still be found as children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(RB::box(bar)->count(), 1);
    EXPECT_EQ(bar.findChildren<QCheckBox*>().size(), 1);
    bar.offer(QStringLiteral("c"), {});
    EXPECT_TRUE(bar.isHidden());
    // The layout is empty at once, without another round of deferred deletion.
    EXPECT_EQ(RB::box(bar)->count(), 0);
}

TEST(RelatedBar, AcceptCarriesTickedValuesInOrder) {
    RelatedBar bar;
    QSignalSpy spy(&bar, &RelatedBar::accepted);
    bar.offer(QStringLiteral("a"), {{QStringLiteral("1"), QStringLiteral("x")}, {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3.5}});
    // offer() shows the bar by itself; the test only waits until it can take mouse events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Aims at the tick indicator near the left edge, because the centre of a wide check box can
    // lie outside its clickable part.
    QTest::mouseClick(RB::checks(bar)[1], Qt::LeftButton, Qt::NoModifier, QPoint(8, RB::checks(bar)[1]->height() / 2));
    EXPECT_FALSE(RB::checks(bar)[1]->isChecked());
    QTest::mouseClick(button(bar, QStringLiteral("ДОБАВИТЬ ОТМЕЧЕННОЕ")), Qt::LeftButton);
    EXPECT_TRUE(bar.isHidden());
    ASSERT_EQ(spy.count(), 1);
    // Values keep their own types and order: "x", 2 and 3.5 were offered, the second was unticked,
    // and "x" and 3.5 remain.
    EXPECT_EQ(spy.at(0).at(0).toList(), (QVariantList{QStringLiteral("x"), 3.5}));
}

TEST(RelatedBar, NothingTickedOrDismissedEmitsNothing) {
    RelatedBar bar;
    QSignalSpy spy(&bar, &RelatedBar::accepted);
    bar.offer(QStringLiteral("a"), {{QStringLiteral("1"), 1}});
    RB::checks(bar)[0]->setChecked(false);
    // With nothing ticked the add button only hides the bar; no signal with an empty list is sent.
    QTest::mouseClick(button(bar, QStringLiteral("ДОБАВИТЬ ОТМЕЧЕННОЕ")), Qt::LeftButton);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(spy.isEmpty());

    bar.offer(QStringLiteral("a"), {{QStringLiteral("1"), 1}});
    // The same offer made again starts ticked, so the earlier unticking is not carried over.
    EXPECT_TRUE(RB::checks(bar)[0]->isChecked());
    QTest::mouseClick(button(bar, QStringLiteral("НЕ НАДО")), Qt::LeftButton);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(spy.isEmpty());
}
