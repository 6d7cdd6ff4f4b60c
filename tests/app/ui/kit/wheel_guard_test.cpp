// The wheel over the fields of the editor, the stock dialogs and the settings, turned as a mouse
// turns it: to the widget under the pointer, and on to its parents while none takes it.

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/ui/editor/editor_fixture.h"
#include "app/ui/editor/lines_table.h"
#include "app/ui/settings/settings_fixture.h"
#include "app/ui/stock/adjust_dialog.h"
#include "app/ui/stock/item_dialog.h"
#include "app/ui/stock/receipt_dialog.h"
#include "app/ui/stock/stock_picker.h"
#include "support/scripted_asker.h"

namespace {

using namespace malvek;
using namespace malvek::ui;

bool wheel_field(const QWidget* w) { return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w); }

// The widget of the window under the pointer, as the window hands it its mouse's events.
QWidget* under_pointer(QWidget* window, const QPoint& global) {
    QWidget* under = window->childAt(window->mapFromGlobal(global));
    return under ? under : window;
}

// One notch where the pointer stands, as the window system hands it over.
void notch_at(QWidget* window, const QPoint& global, int delta) {
    QWidget* under = under_pointer(window, global);
    QWheelEvent e(under->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    // Straight to the application, as the window system's events come (sendEvent would mark it
    // the program's own, which goes to the receiver alone).
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(under, &e);
}

QString value_of(const QWidget* w) {
    if (const auto* box = qobject_cast<const QComboBox*>(w)) return QString::number(box->currentIndex()) + box->currentText();
    return static_cast<const QAbstractSpinBox*>(w)->text();
}

QString name_of(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() + QLatin1Char(' ') +
           value_of(w);
}

// The kinds of field met, by class.
using Kinds = std::map<QString, int>;

// Every field of the window in sight, focused as after a pick: two notches down and one up over
// it leave it and every other field as they were. Each field checked is counted by its kind.
void wheel_over_every_field(QWidget* window, Kinds& kinds) {
    std::vector<QWidget*> fields;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (wheel_field(w) && w->isVisible() && w->isEnabled()) fields.push_back(w);
    std::map<QWidget*, QString> before;
    for (QWidget* f : fields) before[f] = value_of(f);
    for (QWidget* f : fields) {
        for (QWidget* p = f->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(f);
        f->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(f->hasFocus()) << name_of(f).toStdString();
        const QPoint at = f->mapToGlobal(f->rect().center());
        QWidget* under = under_pointer(window, at);
        if (under != f && !f->isAncestorOf(under)) continue;  // out of sight under another
        for (const int delta : {-120, -120, 120}) {
            notch_at(window, at, delta);
            EXPECT_EQ(value_of(f), before[f]) << name_of(f).toStdString() << " turned by the wheel";
        }
        ++kinds[QString::fromLatin1(f->metaObject()->className())];
    }
    for (QWidget* f : fields) EXPECT_EQ(value_of(f), before[f]) << name_of(f).toStdString() << " turned under the pointer";
}

void shown(QWidget& w, const QSize& size) {
    w.resize(size);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QApplication::processEvents();
}

}  // namespace

// «Иванов Пётр Сергеевич» picked for a work, then one notch of the wheel over the combo: it turned
// to «Петров А. А.» with no word, and the work's pay went to the other mechanic.
TEST(WheelGuard, AMechanicPickedStaysAndTheFormScrollsInstead) {
    EditorFixture f;
    Order o;
    o.client = QStringLiteral("Сидоров");
    for (int i = 0; i < 14; ++i) {
        WorkLine wl;
        wl.name = QStringLiteral("Работа %1").arg(i);
        wl.price = as_decimal("1000");
        wl.price_manual = true;
        o.works.push_back(wl);
    }
    const long long id = f.store(o);
    MainWindow& w = f.open();
    const QStringList masters{QStringLiteral("Иванов Пётр Сергеевич"), QStringLiteral("Петров А. А.")};
    f.works()->set_masters(masters);
    f.open_order(id);
    shown(w, QSize(1200, 760));
    QScrollBar* form = f.form_scroll()->verticalScrollBar();
    ASSERT_GT(form->maximum(), 0);

    const auto master_col = std::find_if(WORK_COLS.begin(), WORK_COLS.end(),
                                         [](const Col& c) { return c.kind == ColKind::Master; }) - WORK_COLS.begin();
    auto* box = qobject_cast<QComboBox*>(f.works()->cellWidget(0, static_cast<int>(master_col)));
    ASSERT_NE(box, nullptr);
    f.form_scroll()->ensureWidgetVisible(box);
    // Picked from its list, as the user picks: the box keeps the focus.
    box->showPopup();
    QAbstractItemView* list = box->view();
    const QModelIndex ivanov = list->model()->index(box->findText(masters[0]), 0);
    ASSERT_TRUE(ivanov.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ivanov).center());
    QApplication::processEvents();
    ASSERT_EQ(box->currentText(), masters[0]);
    ASSERT_EQ(f.order().works[0].master, masters[0]);
    // The list was a window of its own: the editor's window is the active one again.
    QApplication::setActiveWindow(&w);
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());

    const int scrolled = form->value();
    notch_at(&w, box->mapToGlobal(box->rect().center()), -120);
    EXPECT_EQ(box->currentText(), masters[0]);
    EXPECT_EQ(f.order().works[0].master, masters[0]);
    EXPECT_GT(form->value(), scrolled);

    Kinds kinds;
    form->setValue(0);
    wheel_over_every_field(&w, kinds);
    form->setValue(form->maximum());
    wheel_over_every_field(&w, kinds);
    EXPECT_EQ(f.order().works[0].master, masters[0]);
    for (const char* kind : {"QComboBox", "QSpinBox", "QDoubleSpinBox", "malvek::ui::DateField"})
        EXPECT_GT(kinds[QString::fromLatin1(kind)], 0) << kind;
}

TEST(WheelGuard, NoFieldOfTheStockDialogsTurnsByTheWheel) {
    QTemporaryDir dir;
    Storage s(dir.filePath(QStringLiteral("data.db")));
    Item it;
    it.name = QStringLiteral("Масло 5W30");
    it.unit = QStringLiteral("л");
    it.purchase_price = as_decimal("700");
    it.sale_price = as_decimal("900");
    s.save_item(it);
    s.add_movement(*it.id, QStringLiteral("in"), as_decimal("5"), as_decimal("700"));
    test::ScriptedAsker asker;

    Kinds kinds;
    {
        ItemDialog d(s);
        d.asker = &asker;
        shown(d, QSize(700, 700));
        wheel_over_every_field(&d, kinds);
    }
    for (const char* mode : {"writeoff", "inventory"}) {
        AdjustDialog d(s, *s.get_item(*it.id), QString::fromLatin1(mode));
        d.asker = &asker;
        shown(d, QSize(600, 500));
        wheel_over_every_field(&d, kinds);
    }
    {
        ReceiptDialog d(s, as_decimal("30"), *s.get_item(*it.id));
        d.asker = &asker;
        shown(d, QSize(1100, 700));
        wheel_over_every_field(&d, kinds);
        d.reject();
    }
    {
        StockPicker d(
            s, [](const Item&, const Decimal& stock) { return stock; }, [](const Item&, const Decimal&) {});
        shown(d, QSize(900, 600));
        wheel_over_every_field(&d, kinds);
    }
    EXPECT_GT(kinds[QStringLiteral("QComboBox")], 0);
    EXPECT_GT(kinds[QStringLiteral("QDoubleSpinBox")], 0);
}

TEST(WheelGuard, NoFieldOfTheSettingsTurnsByTheWheel) {
    SettingsFixture f;
    SettingsDialog& d = f.open();
    shown(d, QSize(1000, 760));
    Kinds kinds;
    for (int i = 0; i < f.tabs()->count(); ++i) {
        f.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        wheel_over_every_field(&d, kinds);
    }
    for (const char* kind : {"QComboBox", "QSpinBox", "QDoubleSpinBox"}) EXPECT_GT(kinds[QString::fromLatin1(kind)], 0) << kind;
}
