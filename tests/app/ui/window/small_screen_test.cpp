// Every window and dialog on a screen smaller than most of them were drawn for (the test
// platform's screen is 800 x 800): each takes its drawn size where it fits, else what the
// screen's free area leaves, and never less than its minimum.
#include <gtest/gtest.h>

#include "app/ui/editor/editor_fixture.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QScreen>

#include "app/stock/stock.h"
#include "app/ui/editor/catalog_picker.h"
#include "app/ui/import/choose_item_dialog.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/settings/settings_dialog.h"
#include "app/ui/stock/movement_dialog.h"
#include "app/ui/stock/receipt_dialog.h"
#include "app/ui/stock/reserve_dialog.h"
#include "app/ui/stock/stock_picker.h"
#include "app/ui/window/first_run.h"
#include "support/app_look.h"

using namespace malvek;
using namespace malvek::ui;

namespace {

// Shown, the window is its drawn size cut to the free area, frame and all, but never below the
// minimum its layout sets; what fits lies inside the area.
void expect_fits(QWidget& w, QSize design, const char* name) {
    SCOPED_TRACE(name);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    const QRect area = w.screen()->availableGeometry();
    // The test platform draws a frame of 2 px.
    const QSize frame = w.frameGeometry().size() - w.size();
    const QSize least = w.minimumSize().expandedTo(w.minimumSizeHint());
    EXPECT_EQ(w.width(), std::max(std::min(design.width(), area.width() - frame.width()), least.width()));
    if (design.height() > 0) {
        EXPECT_EQ(w.height(), std::max(std::min(design.height(), area.height() - frame.height()), least.height()));
    }
    // Qt places a dialog over its parent within the area, give or take its frame.
    if (w.frameGeometry().width() <= area.width()) {
        EXPECT_GE(w.geometry().left(), area.left());
        EXPECT_LE(w.geometry().right(), area.right());
    }
    if (w.frameGeometry().height() <= area.height()) {
        EXPECT_GE(w.geometry().top(), area.top());
        EXPECT_LE(w.geometry().bottom(), area.bottom());
    }
    w.hide();
}

}  // namespace

TEST(SmallScreen, EveryWindowTakesWhatTheScreenLeavesAndNeverLessThanItsMinimum) {
    const AppLook look;
    EditorFixture f;
    // The main window's minimum width is more than this screen has: it keeps that, and takes the
    // screen's height with its frame (guessed from the style before any window is shown), at
    // the area's corner.
    MainWindow& w = f.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    EXPECT_EQ(w.width(), w.minimumWidth());
    EXPECT_LE(w.frameGeometry().height(), area.height());
    EXPECT_GE(w.height(), std::max(w.minimumHeight(), area.height() - 40));
    EXPECT_EQ(w.frameGeometry().topLeft(), area.topLeft());

    // The print preview, as the editor opens it.
    f.on_dialog = [](QDialog& d) {
        EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&d), nullptr);
        expect_fits(d, {1000, 900}, "print preview");
        return int(QDialog::Rejected);
    };
    f.ed().print_order();

    ParsedDoc doc;
    doc.path = f.dir.filePath(QStringLiteral("накладная.xlsx"));
    ParsedLine line;
    line.name = QStringLiteral("Фильтр масляный");
    line.qty = as_decimal("2");
    doc.lines.push_back(line);
    ImportDialog review(*f.s, f.s->settings(), doc, &w);
    expect_fits(review, {1320, 760}, "import review");

    SettingsDialog settings(*f.s, &w);
    expect_fits(settings, {900, 680}, "settings");
    ReceiptDialog receipt(*f.s, as_decimal("30"), std::nullopt, &w);
    expect_fits(receipt, {960, 640}, "receipt");
    ReserveDialog reserves(*f.s, f.s->settings(), &w);
    expect_fits(reserves, {960, 640}, "reserves");
    MovementDialog movement(MovementDocument{}, f.s->settings(), &w);
    expect_fits(movement, {900, 520}, "movement");
    StockPicker picker(*f.s, [](const Item&, const Decimal&) { return Decimal(0); }, [](const Item&, const Decimal&) {}, &w);
    expect_fits(picker, {1000, 660}, "stock picker");
    ChooseItemDialog choose(*f.s, QStringLiteral("фильтр"), &w);
    expect_fits(choose, {720, 560}, "choose item");
    CatalogPicker catalog({}, as_decimal("2000"), &w);
    expect_fits(catalog, {760, 620}, "catalog");
    FirstRunDialog first(*f.s);
    expect_fits(first, {720, 560}, "first run");
}
