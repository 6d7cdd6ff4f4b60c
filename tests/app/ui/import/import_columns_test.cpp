// The review table at each screen's width: an article is not cut beside short names while the
// stock position's column holds room beyond its text.
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "support/app_look.h"
#include "support/cut_cells.h"

using namespace import_test;

TEST(ImportColumns, ALongArticleBesideShortNamesShowsWhole) {
    AppLook look;
    ImportDialogFixture f;
    ParsedDoc d;
    d.path = QStringLiteral("/tmp/schet-12.xlsx");
    d.supplier = QStringLiteral("ООО «Альфа»");
    d.has_net = d.has_gross = true;
    d.lines = {line("Фильтр масляный", "W712/95 MANN-FILTER GmbH", "2", dec("100.00"), dec("120.00"), {}, "MANN-FILTER"),
               line("Свеча", "BKR6EQUP", "4", dec("50.00"), dec("60.00"), {}, "NGK")};
    ImportDialog& dialog = f.open_default(d);
    dialog.show();
    QTableWidget* t = f.table();
    for (const QSize screen : {QSize(1480, 940), QSize(1366, 768), QSize(1200, 760)}) {
        dialog.resize(QSize(1320, 760).boundedTo(screen));
        f.settle();
        const std::string where = std::to_string(dialog.width()) + " px";
        EXPECT_GE(t->columnWidth(C_ART), static_cast<QAbstractItemView*>(t)->sizeHintForColumn(C_ART)) << where;
        EXPECT_TRUE(cut_cells(t).empty()) << where;
    }
}
