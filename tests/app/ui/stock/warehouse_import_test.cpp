// A supplier's document reaching the stock through the page: its button, a file dropped onto it
// and the receipt dialog's "ИЗ ФАЙЛА…", each over a real workbook and a real review.

#include "warehouse_fixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/documents/xlsx.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/import/run_import.h"
#include "app/ui/stock/receipt_dialog.h"

using namespace malvek;

namespace {

// A bill of two goods lines: the filter matches a card by its article, the plug becomes a new one.
QString bill_xlsx(const QString& path) {
    const std::vector<QStringList> rows = {
        {QStringLiteral("Счет на оплату № 7 от 03.03.2024")},
        {QStringLiteral("Поставщик: ООО «Бета»")},
        {},
        {"№", "Наименование", "Артикул", "Кол-во", "Ед.", "Цена без НДС", "Цена с НДС", "Сумма с НДС"},
        {"1", "Фильтр масляный", "W712", "3", "шт", "100,00", "120,00", "360,00"},
        {"2", "Свеча зажигания", "BKR6", "4", "шт", "50,00", "60,00", "240,00"},
    };
    xlsx::Workbook wb;
    xlsx::Sheet& s = wb.add_sheet(QStringLiteral("Счет"));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[size_t(r)].size(); ++c)
            s.cell(QString(QChar(u'A' + c)) + QString::number(r + 1), rows[size_t(r)][c]);
    wb.save(path);
    return path;
}

QPushButton* button(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Posts the review as it stands once it is on screen.
void post_review_when_shown() {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto* review = qobject_cast<ui::ImportDialog*>(QApplication::activeModalWidget());
        if (!review) return;
        poll->deleteLater();
        poll->stop();
        QTest::mouseClick(button(review, QStringLiteral("ПРОВЕСТИ ПРИХОД")), Qt::LeftButton);
    });
    poll->start();
}

QMimeData* urls(const QList<QUrl>& list) {
    auto* mime = new QMimeData;
    mime->setUrls(list);
    return mime;
}

}  // namespace

class WarehouseImportTest : public WarehouseFixture {
protected:
    long long filter = 0;
    int asked_for_file = 0;
    QString asked_folder, chosen;

    void SetUp() override {
        WarehouseFixture::SetUp();
        malvek::Item it;
        it.name = QStringLiteral("Фильтр Mann");
        it.article = QStringLiteral("W 712");
        filter = s->save_item(it);
        // As the window gives it.
        p().set_import([this](QWidget* parent, const QString& path, ui::Asker& answering,
                              std::unique_ptr<ReadingChild> started) {
            return ui::run_import(parent, *s, s->settings(), path, &answering, std::move(started));
        });
        ui::set_open_file_fn([this](QWidget*, const QString&, const QString& folder, const QString&) {
            ++asked_for_file;
            asked_folder = folder;
            return chosen;
        });
        p().reload();
    }
    void TearDown() override { ui::set_open_file_fn(nullptr); }

    Decimal stock_of(long long id) {
        const StockMap m = s->stock();
        const auto it = m.find(id);
        return it == m.end() ? Decimal(0) : it->second;
    }
    QString import_dir() { return setting_text(s->settings(), QStringLiteral("import_dir")); }
    // Lets the events run until the page reloaded after a posting, or a while has passed.
    static void until(const QSignalSpy& changed) {
        for (int i = 0; i < 400 && changed.isEmpty(); ++i) QTest::qWait(5);
    }
    // The drag's enter and drop as Qt delivers them to the page; true when each was accepted.
    // A file manager's drag also carries the paths as text.
    std::pair<bool, bool> drag_and_drop(const QList<QUrl>& list, QWidget* onto = nullptr) {
        std::unique_ptr<QMimeData> mime(urls(list));
        if (onto) mime->setText(list.isEmpty() ? QString() : list.front().toLocalFile());
        onto = onto ? onto : &p();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto, &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }
};

TEST_F(WarehouseImportTest, ADroppedWorkbookIsPostedAndTheNextImportStartsInItsFolder) {
    EXPECT_TRUE(p().acceptDrops());
    const QString folder = dir.filePath(QStringLiteral("Входящие"));
    QDir().mkpath(folder);
    const QString path = bill_xlsx(folder + QStringLiteral("/счёт.xlsx"));
    QSignalSpy changed(&p(), &ui::WarehousePage::stock_changed);

    post_review_when_shown();
    EXPECT_EQ(drag_and_drop({QUrl::fromLocalFile(path)}), std::make_pair(true, true));
    EXPECT_EQ(stock_of(filter), Decimal(0));  // the import waits for the event loop
    until(changed);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(asked_for_file, 0);
    ASSERT_EQ(asker.infos.size(), 1u);
    EXPECT_EQ(asker.infos[0].text, QStringLiteral("Загружено строк: 2.\nСоздано новых карточек: 1."));
    EXPECT_EQ(stock_of(filter), Decimal(3));
    EXPECT_EQ(tile(0)->text(), QStringLiteral("2"));  // the page shows the new card too
    EXPECT_EQ(model()->rowCount(), 2);

    // The page's button asks for the file in the dropped file's folder; cancelled, nothing reloads.
    QPushButton* b = button(&p(), QStringLiteral("ИЗ ФАЙЛА"));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->toolTip().endsWith(QStringLiteral("Файл можно просто перетащить в это окно.")));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(asked_for_file, 1);
    EXPECT_EQ(asked_folder, folder);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(WarehouseImportTest, TheChildStartedWhileAFileIsDraggedReadsThatFileOnly) {
    const QString path = bill_xlsx(dir.filePath(QStringLiteral("bill.xlsx")));
    std::vector<bool> started;  // per import: whether it was handed a child started ahead
    p().set_import([&](QWidget*, const QString&, ui::Asker&, std::unique_ptr<ReadingChild> child) {
        started.push_back(child != nullptr);
        return std::optional<PostingResult>{};
    });
    EXPECT_EQ(drag_and_drop({QUrl::fromLocalFile(path)}), std::make_pair(true, true));
    for (int i = 0; i < 100 && started.empty(); ++i) QTest::qWait(5);

    // A drag that leaves again ends its child: the file the button asks for next starts its own.
    std::unique_ptr<QMimeData> mime(urls({QUrl::fromLocalFile(path)}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p(), &enter);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&p(), &leave);
    QTest::mouseClick(button(&p(), QStringLiteral("ИЗ ФАЙЛА")), Qt::LeftButton);
    EXPECT_EQ(started, (std::vector<bool>{true, false}));
}

TEST_F(WarehouseImportTest, OnlyOneLocalFileOfAKindTheImportReadsIsTaken) {
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    struct Case {
        const char* what;
        QList<QUrl> urls;
    };
    const std::vector<Case> refused = {
        {"nothing", {}},
        {"two files", {QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.xlsx")))}},
        {"a text file", {QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt")))}},
        {"an old Word file", {QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.doc")))}},
        {"no extension", {QUrl::fromLocalFile(dir.filePath(QStringLiteral("pdf")))}},
        {"a web link", {QUrl(QStringLiteral("https://example.com/a.pdf"))}},
    };
    QSignalSpy changed(&p(), &ui::WarehousePage::stock_changed);
    for (const Case& c : refused) {
        EXPECT_EQ(drag_and_drop(c.urls), std::make_pair(false, false)) << c.what;
        QTest::qWait(20);
        EXPECT_EQ(import_dir(), QString()) << c.what;  // the import never started
    }
    EXPECT_TRUE(asker.warnings.empty());

    // An upper-case extension is taken, also over the search field, which keeps its text; this
    // file is no document, so the import says why and the page stays as it was.
    const QString bad = dir.filePath(QStringLiteral("СКАН.PDF"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a pdf");
    f.close();
    EXPECT_EQ(drag_and_drop({QUrl::fromLocalFile(bad)}, search()), std::make_pair(true, true));
    EXPECT_EQ(search()->text(), QString());
    for (int i = 0; i < 100 && asker.warnings.empty(); ++i) QTest::qWait(5);
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Документ не разобран"));
    EXPECT_EQ(import_dir(), dir.path());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(WarehouseImportTest, TheReceiptDialogHandsItsReceiptToTheImport) {
    chosen = bill_xlsx(dir.filePath(QStringLiteral("bill.xlsx")));
    QSignalSpy changed(&p(), &ui::WarehousePage::stock_changed);
    bool shown = false;
    on_dialog = [&](QDialog& d) {
        auto& receipt = dynamic_cast<ui::ReceiptDialog&>(d);
        QPushButton* from_file = button(&receipt, QStringLiteral("ИЗ ФАЙЛА…"));
        shown = from_file && from_file->isVisibleTo(&receipt);
        if (!shown) return int(QDialog::Rejected);
        post_review_when_shown();
        from_file->click();
        return receipt.result();
    };
    p().receipt();
    EXPECT_TRUE(shown);
    EXPECT_EQ(asked_for_file, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stock_of(filter), Decimal(3));
    EXPECT_EQ(tile(0)->text(), QStringLiteral("2"));
    ASSERT_EQ(asker.infos.size(), 1u);
    EXPECT_EQ(asker.infos[0].title, QStringLiteral("Приход проведён"));
}
