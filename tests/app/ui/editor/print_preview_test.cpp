/*
 * Opens the print preview of an order long enough to run past one page, reads its page count and
 * rejects it, then expects the print call to return false.
 */
#include "app/ui/editor/print_preview.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/order_samples.h"

using namespace malvek;
using namespace malvek::ui;

TEST(PrintPreview, ShowsTheFormsPagesAndPrintsNothingWhenClosed) {
    int pages = -1;
    // Queued before the call below because that call blocks in the preview's own event loop, where
    // the timer fires.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_TRUE(view);
        pages = view->pageCount();
        dialog->reject();
    });
    Order o = samples::full_order();
    for (int i = 0; i < 40; ++i) o.works.push_back(samples::work("Работа", "1", "100"));
    EXPECT_FALSE(ui::print_with_preview(nullptr, o, samples::settings()));
    EXPECT_GE(pages, 2);
}
