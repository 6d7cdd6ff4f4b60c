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
#include "app/ui/editor/print_preview.h"
#include "app/ui/kit/style.h"

using namespace editor_test;

namespace {

void set_output(Fixture& f, const QString& dir) { f.settings()[QStringLiteral("output_dir")] = Json(dir); }

}  // namespace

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
    EXPECT_TRUE(f._out_path(QStringLiteral(".xlsx")).startsWith(QDir(default_output_dir()).filePath(QString())));
}

TEST(EditorExport, AClientNameWithALoneSurrogateStaysInTheFolder) {
    // Such a name can come with a copy restored from elsewhere; it once led three folders up.
    Fixture f;
    f.open();
    const QString out = f.dir.filePath(QStringLiteral("a/b/c/out"));
    set_output(f, out);
    type_into(f.f_client(), QStringLiteral("x"));
    f.f_client()->setText(QString(QChar(0xDC00)) + QStringLiteral("/../../../x"));
    f.export_xlsx();
    ASSERT_EQ(f.asker->exported.size(), 1u) << (f.asker->warnings.empty() ? std::string() : f.asker->warnings[0].text.toStdString());
    EXPECT_EQ(QFileInfo(f.asker->exported[0]).absolutePath(), QDir::toNativeSeparators(out));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
}

// A NUL in a client's name once made the PDF report success without a file, and a long name
// made the system refuse the file as if it were open elsewhere: both files are written now.
TEST(EditorExport, ANulOrALongClientNameStillWritesBothFiles) {
    for (const QString& client : {QStringLiteral("Иванов") + QChar(0) + QStringLiteral("Пётр"), QString(130, QChar(u'Ж'))}) {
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
    f.asker->export_choice = Asker::EXPORT_OPEN_FOLDER;
    f.export_xlsx();
    ASSERT_TRUE(f.order().db_id);
    ASSERT_EQ(f.asker->exported.size(), 1u);
    const QString path = f._out_path(QStringLiteral(".xlsx"));
    EXPECT_EQ(f.asker->exported[0], QDir::toNativeSeparators(path));
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(f.opened_urls.size(), 1u);
    EXPECT_EQ(f.opened_urls[0], QUrl::fromLocalFile(out));
    f.asker->export_choice = Asker::EXPORT_OK;
    f.export_pdf();
    EXPECT_TRUE(QFileInfo::exists(f._out_path(QStringLiteral(".pdf"))));
    EXPECT_EQ(f.opened_urls.size(), 1u);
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
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0)
            f.export_xlsx();
        else
            f.export_pdf();
        ASSERT_EQ(f.asker->warnings.size(), size_t(kind + 1));
        EXPECT_EQ(f.asker->warnings.back().title, QStringLiteral("Папка не создана"));
        EXPECT_TRUE(f.asker->warnings.back().text.startsWith(QStringLiteral("Не удалось создать папку для файла:\n") +
                                                             QDir::toNativeSeparators(blocker + QStringLiteral("/sub")) +
                                                             QStringLiteral("\n\n")))
            << f.asker->warnings.back().text.toStdString();
    }
    EXPECT_TRUE(f.asker->exported.isEmpty());
    ASSERT_TRUE(f.order().db_id);
    EXPECT_FALSE(f.dirty());
    EXPECT_EQ(f.s->load_order(*f.order().db_id).client, QStringLiteral("Иванов"));
}

TEST(EditorExport, PrintPreviewPaintsTheOpenOrder) {
    Fixture f;
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    QString title;
    int pages = -1;
    QColor page_area;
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
    ASSERT_GE(qt_own.size(), 15);

    Fixture f;
    f.open();
    type_into(f.f_client(), QStringLiteral("Иванов"));
    int seen = 0, accent = 0;
    f.on_dialog = [&](QDialog& d) {
        for (QToolBar* bar : d.findChildren<QToolBar*>())
            for (QAction* a : bar->actions()) {
                if (a->text().isEmpty()) continue;
                ++seen;
                const QImage own = a->icon().pixmap(24).toImage();
                EXPECT_FALSE(own.isNull()) << a->text().toStdString();
                EXPECT_NE(own, qt_own.value(a->text())) << a->text().toStdString();
                if (a->text() != QCoreApplication::translate("QPrintPreviewDialog", "Print")) continue;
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
    EXPECT_EQ(malvek::ui::russian_percent(70.24), QStringLiteral("70,2\u00a0%"));
    EXPECT_EQ(malvek::ui::russian_percent(100), QStringLiteral("100\u00a0%"));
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
        QApplication::processEvents();
        shown = combo->lineEdit()->text();
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // A zoom typed with a comma and the sign, as the field shows it.
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        type_into(combo->lineEdit(), QStringLiteral("150,5 %"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        zoom = view->zoomFactor();
        typed_shown = combo->lineEdit()->text();
        return 0;
    };
    f.print_order();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(,\\d)?\u00a0%$")).match(shown).hasMatch()) << shown.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("12,5\u00a0%"))) << items.join(' ').toStdString();
    EXPECT_NEAR(zoom, 1.505, 1e-6);
    EXPECT_EQ(typed_shown, QStringLiteral("150,5\u00a0%"));
}
