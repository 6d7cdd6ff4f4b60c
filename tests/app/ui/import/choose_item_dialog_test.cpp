// The stock position chooser: the list read once and filtered per keystroke, and its answers.

#include <gtest/gtest.h>

#include <QListWidget>

#include "import_fixture.h"

using namespace import_test;

// Holds one chooser at a time. Each chooser() call destroys the previous dialog, so a pointer
// taken from list() or search() must not be kept across it.
class ChooseItemDialogFixture : public ImportDialogFixture {
public:
    std::unique_ptr<ChooseItemDialog> c;
    ChooseItemDialog& chooser(const QString& query = QStringLiteral("Свеча · BKR6")) {
        c = std::make_unique<ChooseItemDialog>(*s, query);
        c->show();
        return *c;
    }
    QListWidget* list() { return c->list; }
    QLineEdit* search() { return c->search; }
    QStringList entries() {
        QStringList out;
        for (int i = 0; i < c->list->count(); ++i) out << c->list->item(i)->text();
        return out;
    }
    // Finds the button by its exact caption. A caption that no button carries clicks nothing and
    // reports nothing, so the expectations after it have to notice.
    void press(const QString& text) {
        for (QPushButton* b : c->findChildren<QPushButton*>())
            if (b->text() == text) QTest::mouseClick(b, Qt::LeftButton);
    }
};

namespace {
using Fixture = ChooseItemDialogFixture;
}

TEST(ChooseItemDialog, ListsActiveItemsByNameAndFiltersPerKeystroke) {
    Fixture f;
    f.add_item(QStringLiteral("Свеча NGK"), QStringLiteral("BKR6"), QStringLiteral("NGK"));
    f.add_item(QStringLiteral("антифриз"), {}, QStringLiteral("Felix"));
    f.add_item(QStringLiteral("Архив"), QStringLiteral("BKR6-old"), {}, true);
    f.add_item(QStringLiteral("Болт"));
    f.chooser();
    // The item added with the last argument true is missing. The order ignores case: by character
    // code the small «а» of «антифриз» would come after the capitals.
    EXPECT_EQ(f.entries(), (QStringList{"антифриз   ·   Felix", "Болт", "Свеча NGK   ·   BKR6 / NGK"}));
    EXPECT_EQ(f.list()->currentRow(), 0);
    EXPECT_TRUE(f.search()->text().isEmpty());
    // the search field holds the focus: the keys a person types once the window is active go there
    EXPECT_EQ(f.c->focusWidget(), f.search());
    QApplication::setActiveWindow(f.c.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.c.get()));
    EXPECT_EQ(QApplication::focusWidget(), f.search());

    // The left-out «BKR6-old» fits this query too, so a single entry also shows that filtering
    // does not bring it back.
    type_keys(f.search(), QStringLiteral("вк"));  // Cyrillic look-alikes of "bk"
    EXPECT_EQ(f.entries(), QStringList{"Свеча NGK   ·   BKR6 / NGK"});
    f.search()->setText(QStringLiteral("нет такого"));
    EXPECT_EQ(f.list()->count(), 0);
    f.press(QStringLiteral("ВЫБРАТЬ"));  // nothing to pick: the dialog stays
    EXPECT_TRUE(f.c->isVisible());
    EXPECT_FALSE(f.c->result_kind());
    // An emptied query restores the three entries and selects the first again, so ВЫБРАТЬ has
    // something to take.
    f.search()->clear();
    EXPECT_EQ(f.list()->count(), 3);
    EXPECT_EQ(f.list()->currentRow(), 0);
}

TEST(ChooseItemDialog, AnswersByButtonAndByDoubleClick) {
    Fixture f;
    // Three cards share one name, so an answer resolved by name could return the wrong one; the
    // ids are kept to tell them apart.
    const long long first = f.add_item(QStringLiteral("Фильтр"), QStringLiteral("A1"));
    const long long second = f.add_item(QStringLiteral("Фильтр"), QStringLiteral("A2"));
    const long long third = f.add_item(QStringLiteral("Фильтр"), QStringLiteral("A3"));

    f.chooser();
    f.press(QStringLiteral("ВЫБРАТЬ"));  // the first listed, untouched
    EXPECT_EQ(f.c->result(), QDialog::Accepted);
    EXPECT_EQ(f.c->result_kind(), QStringLiteral("item"));
    EXPECT_EQ(*f.c->item()->id, first);

    f.chooser();
    QListWidget* l = f.list();
    const QRect third_row = l->visualItemRect(l->item(2));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, third_row.center());  // a double click's first press
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, third_row.center());
    EXPECT_EQ(f.c->result_kind(), QStringLiteral("item"));
    ASSERT_TRUE(f.c->item());
    EXPECT_EQ(*f.c->item()->id, third);

    f.chooser();
    f.list()->setCurrentRow(1);
    f.press(QStringLiteral("ВЫБРАТЬ"));
    EXPECT_EQ(*f.c->item()->id, second);  // same name: the entry's id decides

    // Both buttons accept the dialog without an item, so Accepted alone does not mean that item()
    // holds a value: a caller has to look at result_kind() first.
    for (const auto& [button, kind] : {std::pair{"НЕ ЗАГРУЖАТЬ", "skip"}, std::pair{"+ НОВАЯ КАРТОЧКА", "new"}}) {
        f.chooser();
        f.press(QString::fromUtf8(button));
        EXPECT_EQ(f.c->result(), QDialog::Accepted);
        EXPECT_EQ(f.c->result_kind(), QString::fromUtf8(kind));
        EXPECT_FALSE(f.c->item());
    }
    f.chooser();
    // Cancelling leaves the kind empty as well, which sets it apart from «skip», an answer that
    // accepts.
    f.press(QStringLiteral("ОТМЕНА"));
    EXPECT_EQ(f.c->result(), QDialog::Rejected);
    EXPECT_FALSE(f.c->result_kind());
    EXPECT_FALSE(f.c->item());
}
