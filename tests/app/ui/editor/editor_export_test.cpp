/*
 * Runs the order editor's PDF, workbook and print commands in a real window over a real store,
 * then checks the file names, the files on disk and the exact words shown to the user. A test
 * opens its fixture first, because the settings and fields it goes on to use belong to the window
 * that open() makes. Typing a client gives the order something to save, and the export then leaves
 * its traces in the scripted asker, in the recorded URLs or in the dialog hook. Those records add
 * up for as long as the fixture lives, so the expected counts depend on the order of the calls.
 * Full-disk tests first write good files to a small mounted disk or point the work at one, then
 * fill it and export again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QAction>
#include <QMap>
#include <QImage>
#include <QRegularExpression>

#include "editor_fixture.h"
#include "app/documents/documents.h"
#include "app/documents/output_file.h"
#include "app/ui/editor/print_preview.h"
#include "app/ui/kit/style.h"
#include "support/small_disk.h"

using namespace editor_test;

namespace {

// Writes into the window's own settings by reference, so it needs an open window; before open()
// there is none to reach.
void set_output(Fixture& f, const QString& dir) { f.settings()[QStringLiteral("output_dir")] = Json(dir); }

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Hidden and system files are listed too, so that a leftover part file with a dotted name would
// show up in the comparison.
QStringList everything_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The text for an order that was saved before its file failed. The last paragraph belongs to that
// case alone, so the closed order's test spells out its shorter text itself.
QString full_disk_text(const QString& folder) {
    return QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") + QDir::toNativeSeparators(folder) +
           QStringLiteral("\nи нажмите ещё раз.\n\nНаряд сохранён, он остался в окне.");
}

}  // namespace

// Sets the order's fields directly and asks only for the path: nothing is saved or written here.
TEST(EditorExport, FileNames) {
    Fixture f;
    f.open();
    set_output(f, f.dir.path());
    struct Case {
        const char* plate;
        const char* client;
        const char* date;
        const char* name;
    };
    // The name takes the part of the plate field before the slash. The client stands in only when
    // that field is empty: "/XTA21099" has nothing before its slash, yet "Иванов" is not used.
    // Characters a file name cannot hold become spaces and runs of spaces shrink to one, so
    // "Ив:ан?ов  Пётр" gives "Ив ан ов Пётр". An empty date leaves no trailing space.
    const Case cases[] = {
        {"А123ВС 77 / XTA21099", "Иванов", "05.03.2025", "Заказ-наряд 0042 А123ВС 77 05.03.2025"},
        {"/XTA21099", "Иванов", "05.03.2025", "Заказ-наряд 0042 05.03.2025"},
        {"", "", "05.03.2025", "Заказ-наряд 0042 05.03.2025"},
        {"", "Ив:ан?ов  Пётр", "05.03.2025", "Заказ-наряд 0042 Ив ан ов Пётр 05.03.2025"},
        {"А123ВС 77", "", "", "Заказ-наряд 0042 А123ВС 77"},
    };
    for (const Case& c : cases) {
        f.order().number = 42;
        f.order().plate_vin = QString::fromUtf8(c.plate);
        f.order().client = QString::fromUtf8(c.client);
        f.order().date = QString::fromUtf8(c.date);
        EXPECT_EQ(f._out_path(QStringLiteral(".pdf")),
                  QDir(f.dir.path()).filePath(QString::fromUtf8(c.name) + QStringLiteral(".pdf")));
    }
    // Without an output folder the default one is used.
    set_output(f, QString());
    // Only the beginning is compared, as the folder is the point here and the name was covered by
    // the cases above.
    EXPECT_TRUE(f._out_path(QStringLiteral(".xlsx")).startsWith(QDir(default_output_dir()).filePath(QString())));
}

TEST(EditorExport, AClientNameWithALoneSurrogateStaysInTheFolder) {
    // Such a name can come with a copy restored from elsewhere; it once led three folders up.
    Fixture f;
    f.open();
    // Four folders deep, so that a name climbing by its three ".." would still land inside the
    // fixture's temporary folder.
    const QString out = f.dir.filePath(QStringLiteral("a/b/c/out"));
    set_output(f, out);
    // Key events make the field emit textEdited, which setText does not. The "x" therefore counts
    // as the user's edit, and the text under test then replaces it.
    type_into(f.f_client(), QStringLiteral("x"));
    f.f_client()->setText(QString(QChar(0xDC00)) + QStringLiteral("/../../../x"));
    f.export_xlsx();
    // If nothing was exported, the first warning's text is printed as the likely reason.
    ASSERT_EQ(f.asker->exported.size(), 1u) << (f.asker->warnings.empty() ? std::string() : f.asker->warnings[0].text.toStdString());
    EXPECT_EQ(QFileInfo(f.asker->exported[0]).absolutePath(), QDir::toNativeSeparators(out));
    // One plain file directly in the folder: the slashes in the name made no subfolder for it to
    // hide in.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
}

// A NUL in a client's name once made the PDF report success without a file, and a long name
// made the system refuse the file as if it were open elsewhere: both files are written now.
TEST(EditorExport, ANulOrALongClientNameStillWritesBothFiles) {
    // The long name is 130 Cyrillic letters of two bytes each in UTF-8, so 260 bytes: more than
    // the 255 that common Linux file systems allow for one name, though the count of letters looks
    // harmless.
    for (const QString& client : {QStringLiteral("Иванов") + QChar(0) + QStringLiteral("Пётр"), QString(130, QChar(u'Ж'))}) {
        // A new fixture for each name, so that the counts of two below belong to this name alone.
        Fixture f;
        f.open();
        const QString out = f.dir.filePath(QStringLiteral("out"));
        set_output(f, out);
        type_into(f.f_client(), QStringLiteral("x"));
        f.f_client()->setText(client);
        f.export_pdf();
        f.export_xlsx();
        ASSERT_EQ(f.asker->exported.size(), 2u) << (f.asker->warnings.empty() ? std::string() : f.asker->warnings[0].text.toStdString());
        for (const QString& shown : f.asker->exported) {
            const QFileInfo file(shown);
            EXPECT_TRUE(file.isFile()) << shown.toStdString();
            EXPECT_GT(file.size(), 0);
            EXPECT_EQ(file.absolutePath(), QDir::toNativeSeparators(out));
            EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("Заказ-наряд "))) << shown.toStdString();
        }
        EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.xlsx")}, QDir::Files).size(), 2);
    }
}

// Nothing is typed, so the order is still blank and each export ends in one information box. The
// output folder must not appear either, which shows that the refusal comes before the folder is
// made.
TEST(EditorExport, RefusedSaveWritesNothing) {
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("out"));
    set_output(f, out);
    f.export_pdf();
    f.export_xlsx();
    EXPECT_EQ(f.asker->infos.size(), 2u);
    EXPECT_TRUE(f.asker->exported.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out));
    // The flag is needed because the fixture answers an unhandled dialog with Rejected, and an
    // opened preview would otherwise pass unnoticed.
    bool previewed = false;
    f.on_dialog = [&](QDialog&) {
        previewed = true;
        return 0;
    };
    f.print_order();
    EXPECT_FALSE(previewed);
}

TEST(EditorExport, WritesSavesAndOpensWhatWasChosen) {
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("a/b"));
    set_output(f, out);
    type_into(f.f_client(), QStringLiteral("Иванов"));
    // The answer the asker gives once the file is written; it decides what the desktop is asked to
    // open.
    f.asker->export_choice = Asker::EXPORT_OPEN_FOLDER;
    f.export_xlsx();
    // The order was new, so an id here means that the export saved it on its own.
    ASSERT_TRUE(f.order().db_id);
    ASSERT_EQ(f.asker->exported.size(), 1u);
    const QString path = f._out_path(QStringLiteral(".xlsx"));
    EXPECT_EQ(f.asker->exported[0], QDir::toNativeSeparators(path));
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(f.opened_urls.size(), 1u);
    // The folder is opened, not the workbook in it.
    EXPECT_EQ(f.opened_urls[0], QUrl::fromLocalFile(out));
    f.asker->export_choice = Asker::EXPORT_OK;
    f.export_pdf();
    EXPECT_TRUE(QFileInfo::exists(f._out_path(QStringLiteral(".pdf"))));
    // Still the one URL from before: the plain OK opens nothing.
    EXPECT_EQ(f.opened_urls.size(), 1u);
}

// A file or folder the desktop could not open once left the user with nothing on the screen:
// the box says where the file was saved.
TEST(EditorExport, WhereTheDesktopOpensNothingTheBoxSaysWhereTheFileIs) {
    Fixture f;
    f.open();
    // The opener still records each URL but reports failure, so the attempts can be counted below.
    f.opener->opens = false;
    set_output(f, f.dir.filePath(QStringLiteral("out")));
    type_into(f.f_client(), QStringLiteral("Иванов"));
    f.asker->export_choice = Asker::EXPORT_OPEN_FILE;
    f.export_xlsx();
    f.asker->export_choice = Asker::EXPORT_OPEN_FOLDER;
    f.export_pdf();
    const QString xlsx = QDir::toNativeSeparators(f._out_path(QStringLiteral(".xlsx")));
    const QString pdf = QDir::toNativeSeparators(f._out_path(QStringLiteral(".pdf")));
    ASSERT_EQ(f.opened_urls.size(), 2u);
    // These are information boxes and not warnings, because the file itself was written. The
    // wording differs by choice: the first export asked for the file, the second for its folder.
    ASSERT_EQ(f.asker->infos.size(), 2u);
    EXPECT_EQ(f.asker->infos[0].title, QStringLiteral("Файл сохранён"));
    EXPECT_EQ(f.asker->infos[0].text, QStringLiteral("Файл сохранён:\n") + xlsx +
                                          QStringLiteral("\n\nОткрыть его не удалось: на компьютере нет программы, "
                                                         "которая открывает такие файлы."));
    EXPECT_EQ(f.asker->infos[1].text,
              QStringLiteral("Файл сохранён:\n") + pdf + QStringLiteral("\n\nОткрыть папку с ним не удалось."));
    EXPECT_TRUE(f.asker->warnings.empty());
}

TEST(EditorExport, AFolderThatCannotBeMadeIsNamedAndTheOrderIsSaved) {
    Fixture f;
    f.open();
    // A plain file where the folder should be: the folder cannot be made.
    const QString blocker = f.dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    set_output(f, blocker + QStringLiteral("/sub"));
    type_into(f.f_client(), QStringLiteral("Иванов"));
    // Both formats meet the same blocked folder. Warnings pile up in one asker, so the first round
    // expects 1 and the second 2.
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0)
            f.export_xlsx();
        else
            f.export_pdf();
        ASSERT_EQ(f.asker->warnings.size(), size_t(kind + 1));
        EXPECT_EQ(f.asker->warnings.back().title, QStringLiteral("Папка не создана"));
        // Only the text up to the blank line is fixed here; what follows it is left unchecked.
        EXPECT_TRUE(f.asker->warnings.back().text.startsWith(QStringLiteral("Не удалось создать папку для файла:\n") +
                                                             QDir::toNativeSeparators(blocker + QStringLiteral("/sub")) +
                                                             QStringLiteral("\n\n")))
            << f.asker->warnings.back().text.toStdString();
    }
    EXPECT_TRUE(f.asker->exported.isEmpty());
    // The save comes before the folder is made, so a failed folder costs the user the file but not
    // the order. The client is read back from the store, not from the editor's copy.
    ASSERT_TRUE(f.order().db_id);
    EXPECT_FALSE(f.dirty());
    EXPECT_EQ(f.s->load_order(*f.order().db_id).client, QStringLiteral("Иванов"));
}

// On a full disk the PDF once said «Файл сохранён» over a file of 0 bytes, or one cut at 20 KB, in
// the place of the order's good PDF, and the workbook gave the program's error box. The full disk
// is named, and the earlier files stay as they were.
TEST(EditorExport, AFullDiskIsNamedAndTheEarlierFilesStay) {
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("out"));
    test_support::SmallDisk disk(out, 2048);
    // Skipped, not failed, where no disk can be mounted, since the test then has nothing to fill.
    if (!disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    set_output(f, out);
    type_into(f.f_client(), QStringLiteral("Иванов"));
    // These two exports have room and produce the good files whose bytes are compared after each
    // failure.
    f.export_pdf();
    f.export_xlsx();
    ASSERT_EQ(f.asker->exported.size(), 2u);
    const QString pdf = f._out_path(QStringLiteral(".pdf")), xlsx = f._out_path(QStringLiteral(".xlsx"));
    const QByteArray pdf_before = read_all(pdf), xlsx_before = read_all(xlsx);
    ASSERT_TRUE(pdf_whole(pdf));
    // Leaves the order edited again, so that the final check of dirty() proves it was saved
    // although no file could be written.
    type_into(f.f_client(), QStringLiteral(" Пётр"));
    // Taken before the disk is filled, with the name of the filling file added. A part file left
    // behind by a failed export would make the folder differ from this list.
    const QStringList files = everything_in(out) << QStringLiteral("filler");
    struct Case {
        bool pdf;
        qint64 leave;
    };
    // Each format fails in two ways. With 0 bytes left the writing cannot begin; with 20 KB for
    // the PDF, or half the earlier workbook's size, it can begin but not finish, which is where a
    // cut file could appear.
    for (const Case& c : {Case{true, 0}, Case{true, 20 * 1024}, Case{false, 0}, Case{false, xlsx_before.size() / 2}}) {
        disk.fill(c.leave);
        const size_t warned = f.asker->warnings.size();
        if (c.pdf)
            f.export_pdf();
        else
            f.export_xlsx();
        ASSERT_EQ(f.asker->warnings.size(), warned + 1) << c.pdf << ' ' << c.leave;
        EXPECT_EQ(f.asker->warnings.back().title, QStringLiteral("Диск заполнен"));
        EXPECT_EQ(f.asker->warnings.back().text, full_disk_text(out));
        EXPECT_EQ(f.asker->exported.size(), 2u);
        EXPECT_EQ(read_all(pdf), pdf_before);
        EXPECT_EQ(read_all(xlsx), xlsx_before);
        QStringList want = files;
        // "filler" was appended at the end, while the folder is listed by name.
        want.sort();
        EXPECT_EQ(everything_in(out), want);
    }
    EXPECT_FALSE(f.dirty());
}

// A closed order is not saved before its PDF is written: its full disk said «Наряд сохранён» all
// the same. The box says only what happened.
TEST(EditorExport, AClosedOrdersFullDiskSaysNothingWasSaved) {
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("out"));
    test_support::SmallDisk disk(out, 256);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    set_output(f, out);
    Order o;
    o.client = QStringLiteral("Иванов");
    WorkLine w;
    w.name = QStringLiteral("Диагностика");
    w.price = Decimal(1000);
    w.price_manual = true;
    o.works.push_back(w);
    f.store(o);
    ASSERT_TRUE(f.s->close_order(o, QStringLiteral("05.03.2025")).empty());
    // The order is closed in the store first and opened afterwards, so the editor loads it already
    // closed. Its id was set when it was stored.
    f.open_order(*o.db_id);
    ASSERT_TRUE(f.order().is_closed());
    disk.fill();
    f.export_pdf();
    ASSERT_EQ(f.asker->warnings.size(), 1u);
    EXPECT_EQ(f.asker->warnings[0].title, QStringLiteral("Диск заполнен"));
    // The same message as for an open order, but ending after the request to try again, with no
    // word about saving.
    EXPECT_EQ(f.asker->warnings[0].text, QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") +
                                             QDir::toNativeSeparators(out) + QStringLiteral("\nи нажмите ещё раз."));
}

// The workbook's parts wait in the system's temporary folder: that one full is named, not the
// order's folder, nor a file held by another program.
TEST(EditorExport, AWorkbookWithItsTemporaryFolderFullNamesThatFolder) {
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("out")), temp = f.dir.filePath(QStringLiteral("temp"));
    set_output(f, out);
    type_into(f.f_client(), QStringLiteral("Иванов"));
    // The small disk is mounted at the temporary folder, so the output folder keeps its room and
    // only the workbook's parts can run out of space.
    test_support::SmallDisk disk(temp, 256);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    disk.fill();
    {
        // Kept in a block of its own so that the moved temporary folder covers the export alone
        // and not the checks after it.
        const test_support::TempFolderAt moved(temp);
        f.export_xlsx();
    }
    ASSERT_EQ(f.asker->warnings.size(), 1u);
    EXPECT_EQ(f.asker->warnings[0].title, QStringLiteral("Диск заполнен"));
    EXPECT_EQ(f.asker->warnings[0].text, full_disk_text(temp));
    EXPECT_TRUE(f.asker->exported.isEmpty());
    // An absent folder lists as empty too, so this holds whether or not the export got as far as
    // making it.
    EXPECT_TRUE(everything_in(out).isEmpty());
}

// Printed to a file from the preview's printer dialog: the same whole file, or the earlier one stays.
TEST(EditorExport, PrintingToAFileWritesItWholeOrKeepsTheEarlierOne) {
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("out"));
    test_support::SmallDisk disk(out, 1024);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    const QString file = QDir(out).filePath(QStringLiteral("наряд.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    setup_printer(printer);
    // Qt turns to PDF output by itself when the file name ends in ".pdf".
    printer.setOutputFileName(file);
    print_to(printer, f.order(), f.settings());
    ASSERT_TRUE(pdf_whole(file));
    const QByteArray before = read_all(file);
    disk.fill();
    // Called without the editor around it, the failure arrives as an exception and not as a box.
    EXPECT_THROW(print_to(printer, f.order(), f.settings()), PermissionError);
    // The printer must still name the file the user chose, even after a failed run, or a second
    // try would print elsewhere.
    EXPECT_EQ(printer.outputFileName(), file);
    EXPECT_EQ(read_all(file), before);
    EXPECT_EQ(everything_in(out), (QStringList{QStringLiteral("filler"), QStringLiteral("наряд.pdf")}));
}

TEST(EditorExport, PrintPreviewPaintsTheOpenOrder) {
    Fixture f;
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    QString title;
    // Starts at -1 so that a dialog that never ran, or one without a preview widget, fails the
    // check for at least one page.
    int pages = -1;
    QColor page_area;
    // Runs inside print_order() while the dialog exists, so what the checks need is copied out to
    // locals here.
    f.on_dialog = [&](QDialog& d) {
        title = d.windowTitle();
        // The preview paints when it is shown; here the seam asks it to, as showing would.
        auto* view = d.findChild<QPrintPreviewWidget*>();
        if (!view) return 0;
        view->updatePreview();
        pages = view->pageCount();
        if (auto* gv = view->findChild<QGraphicsView*>(); gv && gv->scene())
            page_area = gv->scene()->backgroundBrush().color();
        return 0;
    };
    f.print_order();
    EXPECT_EQ(title, QStringLiteral("Печать заказ-наряда — проверьте лист и нажмите значок принтера"));
    // Printing saves a new order just as the exports do.
    EXPECT_TRUE(f.order().db_id);
    EXPECT_GE(pages, 1);  // no page when painting failed
    EXPECT_EQ(page_area.name(), malvek::ui::C.panel2);
}

TEST(EditorExport, ThePreviewsToolBarShowsTheProgramsPicturesAndPrintInTheAccent) {
    // Every command of the tool bar against Qt's own preview of the same printer.
    QPrinter printer;
    QPrintPreviewDialog stock(&printer);
    QMap<QString, QImage> qt_own;
    for (QToolBar* bar : stock.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->text().isEmpty()) qt_own[a->text()] = a->icon().pixmap(24).toImage();
    // Guards against an empty or thin reference: with no pictures to compare against, the
    // differences below would prove nothing.
    ASSERT_GE(qt_own.size(), 15);

    Fixture f;
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    // Counts the commands met, to be matched with Qt's own number, so that a dropped or added one
    // is noticed.
    int seen = 0, accent = 0;
    f.on_dialog = [&](QDialog& d) {
        for (QToolBar* bar : d.findChildren<QToolBar*>())
            for (QAction* a : bar->actions()) {
                if (a->text().isEmpty()) continue;
                ++seen;
                const QImage own = a->icon().pixmap(24).toImage();
                EXPECT_FALSE(own.isNull()) << a->text().toStdString();
                EXPECT_NE(own, qt_own.value(a->text())) << a->text().toStdString();
                // The command is found by its text in Qt's own translation context, so the match
                // holds in whatever language the dialog is shown.
                if (a->text() != QCoreApplication::translate("QPrintPreviewDialog", "Print")) continue;
                // Counts fully opaque pixels of exactly the accent colour. Smoothed edges are
                // partly transparent and stay out, so the threshold of 20 asks for a solid shape.
                for (int y = 0; y < own.height(); ++y)
                    for (int x = 0; x < own.width(); ++x)
                        accent += own.pixelColor(x, y).alpha() == 255 &&
                                  own.pixelColor(x, y).rgb() == QColor(malvek::ui::C.accent).rgb();
            }
        return 0;
    };
    f.print_order();
    EXPECT_EQ(seen, qt_own.size());
    EXPECT_GT(accent, 20);
}

TEST(EditorExport, ThePreviewsZoomReadsTheRussianWayAndIsTypedEitherWay) {
    // One decimal at most, after a comma: 70.24 becomes 70,2 and a whole 100 loses its zero. The
    // space before the sign is a no-break one.
    EXPECT_EQ(malvek::ui::russian_percent(70.24), QStringLiteral("70,2\u00a0%"));
    EXPECT_EQ(malvek::ui::russian_percent(100), QStringLiteral("100\u00a0%"));
    // The sign, the space before it and the decimals may each be left out, and the decimal mark
    // may be a comma or a dot. Text with no number gives no value, not zero.
    for (const char* typed : {"80", "80%", "80 %", "80,0 %", "80.0%"})
        EXPECT_EQ(malvek::ui::read_percent(QString::fromUtf8(typed)), std::optional<double>(80)) << typed;
    EXPECT_EQ(malvek::ui::read_percent(QStringLiteral("много")), std::nullopt);

    Fixture f;
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    double zoom = 0;
    QString shown, typed_shown;
    QStringList items;
    f.on_dialog = [&](QDialog& d) {
        d.show();
        auto* view = d.findChild<QPrintPreviewWidget*>();
        auto* combo = d.findChild<QComboBox*>();
        if (!view || !combo || !combo->lineEdit()) return 0;
        // Lets the events raised by showing the dialog run, so that the field is read after it has
        // settled.
        QApplication::processEvents();
        shown = combo->lineEdit()->text();
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // A zoom typed with a comma and the sign, as the field shows it.
        combo->lineEdit()->setFocus();
        // Selected first, so that the typed zoom replaces the old text and is not added to it.
        combo->lineEdit()->selectAll();
        type_into(combo->lineEdit(), QStringLiteral("150,5 %"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        zoom = view->zoomFactor();
        typed_shown = combo->lineEdit()->text();
        return 0;
    };
    f.print_order();
    // The first zoom depends on the size of the preview, so only its form is checked: digits,
    // perhaps a comma and one digit, then the no-break space and the sign.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(,\\d)?\u00a0%$")).match(shown).hasMatch()) << shown.toStdString();
    // The ready-made zooms in the list are rewritten as well, not only the text in the field.
    EXPECT_TRUE(items.contains(QStringLiteral("12,5\u00a0%"))) << items.join(' ').toStdString();
    // The widget keeps the zoom as a factor, so 150,5 % is 1.505.
    EXPECT_NEAR(zoom, 1.505, 1e-6);
    // Typed with an ordinary space, shown again with the no-break one: the field was rewritten
    // from the value, not left as typed.
    EXPECT_EQ(typed_shown, QStringLiteral("150,5\u00a0%"));
}
