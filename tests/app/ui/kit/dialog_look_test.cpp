// Qt's own dialogs in the program's look: message boxes, prompts and the file dialog.
#include "app/ui/kit/dialog_look.h"

#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"
#include "app/ui/kit/style.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

#include "support/app_look.h"

using namespace malvek::ui;

namespace {

// Runs `look` on the modal dialog the call opens, once it is up, then closes it.
template <class Dialog>
void while_open(const std::function<void()>& call, const std::function<void(Dialog&)>& look) {
    // Stays false when no dialog of the expected type came up. The checks in look would then never
    // have run, and the test would pass without testing anything.
    bool seen = false;
    // Queued before the call, because the call blocks inside the dialog's own event loop and the
    // timer fires there. The lambda refers to local variables, so the call has to run such a loop
    // before it returns.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        look(*d);
        // Ends the dialog's loop as a cancel would, so that call() can return.
        d->reject();
    });
    call();
    EXPECT_TRUE(seen);
}

// Qt's Russian, as the program loads it, where this machine has it.
struct Russian {
    // Qt keeps only a pointer to an installed translator, so it must live as long as it is
    // installed; the destructor takes it out first.
    QTranslator qt;
    Russian() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Without the translation file Qt's own texts stay as they are. Checks on Qt's buttons
        // therefore compare a text with its own button_text() form and not with fixed Russian
        // words.
        if (qt.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qt);
    }
    ~Russian() {
        QApplication::removeTranslator(&qt);
        // The default locale holds for the whole process and would otherwise change number formats
        // in later tests.
        QLocale::setDefault(QLocale::c());
    }
};

// Qt's own file dialog keeps its last folder and look in the user's settings ("QtProject"): for a
// test's life they go to its folder (on Windows they are the registry's, which no path moves).
class UserSettingsIn {
public:
    // A path set here counts only for settings objects made afterwards, so this object has to
    // exist before the file dialog does.
    explicit UserSettingsIn(const QString& folder) {
        for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, folder);
    }
    ~UserSettingsIn() {
        // QSettings has no way to ask for the path it had before, so the usual folder is worked
        // out again and set.
        for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    // A copy's destructor would put the user's paths back while the first object still relies on
    // the redirection.
    UserSettingsIn(const UserSettingsIn&) = delete;
    UserSettingsIn& operator=(const UserSettingsIn&) = delete;
};

// The outermost pixel at half height, where a button's frame is drawn and the corners do not
// interfere.
QColor left_edge(QWidget* w) { return w->grab().toImage().pixelColor(0, w->height() / 2); }

}  // namespace

TEST(DialogLook, ButtonTextsAreUpperCaseWithoutTheirMnemonicMarker) {
    EXPECT_EQ(button_text(QStringLiteral("&Да")), QStringLiteral("ДА"));
    EXPECT_EQ(button_text(QStringLiteral("От&мена")), QStringLiteral("ОТМЕНА"));
    // A doubled ampersand stands for a literal one, so one of the two stays, while a single one is
    // dropped.
    EXPECT_EQ(button_text(QStringLiteral("Save && close")), QStringLiteral("SAVE & CLOSE"));
    EXPECT_EQ(button_text(QStringLiteral("OK")), QStringLiteral("OK"));
}

TEST(DialogLook, AQuestionSaysYesAndNoInCapitalsMarksNoAndKeepsNoRoomForAnIcon) {
    const AppLook look;
    const Russian ru;
    install_dialog_look();
    while_open<QMessageBox>([] { default_asker().question(nullptr, QStringLiteral("Удалить?"), QStringLiteral("Удалить наряд?")); },
                            [](QMessageBox& box) {
                                auto* no = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
                                auto* yes = qobject_cast<QPushButton*>(box.button(QMessageBox::Yes));
                                // A failed assertion leaves only this lambda; while_open still
                                // rejects the box, so the test does not hang.
                                ASSERT_TRUE(no && yes);
                                QApplication::processEvents();
                                // Text that is already in capitals and has no marker comes out of
                                // button_text() unchanged, so this holds in whichever language the
                                // button is.
                                EXPECT_EQ(no->text(), button_text(no->text()));
                                EXPECT_EQ(yes->text(), button_text(yes->text()));
                                EXPECT_FALSE(no->text().contains(u'&'));
                                // Enter pressed straight away answers No, so a deletion needs a
                                // deliberate choice.
                                EXPECT_EQ(box.defaultButton(), no);
                                // The button Enter presses has the accent's frame, the other none.
                                EXPECT_EQ(left_edge(no).name(), C.accent);
                                EXPECT_NE(left_edge(yes).name(), C.accent);
                                // The text starts where the box's margin ends.
                                auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                                ASSERT_NE(text, nullptr);
                                // An icon, or a column kept free for one, would push the text to
                                // the right of the margin.
                                EXPECT_EQ(text->geometry().left(), box.layout()->contentsMargins().left());
                            });
}

TEST(DialogLook, APromptsButtonsAreUpperCaseToo) {
    const AppLook look;
    install_dialog_look();
    while_open<QDialog>([] { default_asker().choose(nullptr, QStringLiteral("Кто"), QStringLiteral("Кто?"), {"А", "Б"}); },
                        [](QDialog& d) {
                            QApplication::processEvents();
                            auto* box = d.findChild<QDialogButtonBox*>();
                            ASSERT_NE(box, nullptr);
                            // With no buttons the loop below would pass without checking one.
                            ASSERT_FALSE(box->buttons().isEmpty());
                            for (QAbstractButton* b : box->buttons()) EXPECT_EQ(b->text(), button_text(b->text()));
                        });
}

TEST(FileDialog, QtsOwnDialogShowsItsColumnsAndTheProgramsWords) {
    const AppLook look;
    const Russian ru;
    install_dialog_look();
    QTemporaryDir dir;
    // Declared after the temporary folder, so the settings paths are put back before that folder
    // is removed.
    const UserSettingsIn settings(dir.filePath(QStringLiteral("settings")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Архив")));
    QFile pdf(dir.filePath(QStringLiteral("счёт.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 times 1024, which the size column below has to show as 1,5 КБ.
    pdf.write(QByteArray(1536, 'x'));
    pdf.close();
    const QString filter = QStringLiteral("Документы поставщиков (*.pdf *.xlsx *.xlsm *.xls *.docx)");
    QString chosen;
    while_open<QFileDialog>(
        [&] { chosen = open_file_name(nullptr, QStringLiteral("Накладная"), dir.path(), filter); },
        [&](QFileDialog& d) {
            // Fits the screen, wide enough for its columns.
            const QRect area = d.screen()->availableGeometry();
            EXPECT_LE(d.frameGeometry().width(), area.width());
            EXPECT_LE(d.frameGeometry().height(), area.height());
            auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible());
            QAbstractItemModel* m = view->model();
            const QModelIndex root = view->rootIndex();
            // Rows are looked up by name, as their order and the other entries of the folder are
            // not fixed; -1 means the name is not listed yet.
            const auto row_of = [&](const QString& name) {
                for (int r = 0; r < m->rowCount(root); ++r)
                    if (m->index(r, 0, root).data().toString() == name) return r;
                return -1;
            };
            // Qt's file model reads the folder in the background, so the rows turn up some time
            // after the dialog does. The wait ends as soon as both are there, or fails after five
            // seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return row_of(QStringLiteral("счёт.pdf")) >= 0 && row_of(QStringLiteral("Архив")) >= 0; }, 5000));
            const int file = row_of(QStringLiteral("счёт.pdf")), folder = row_of(QStringLiteral("Архив"));
            // The unit is joined by a no-break space, and the comma is the Russian decimal sign.
            EXPECT_EQ(m->index(file, 1, root).data().toString(), QStringLiteral("1,5\u00a0КБ"));
            EXPECT_EQ(m->index(folder, 2, root).data().toString(), QStringLiteral("Папка"));
            EXPECT_EQ(m->index(file, 3, root).data().toString(),
                      QFileInfo(pdf).lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
            // The titles and these texts whole.
            QHeaderView* h = view->header();
            // A section at least as wide as its hint shows its whole title.
            for (int c = 0; c < 4; ++c) EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << c;
            for (int c = 1; c < 4; ++c)
                for (int r : {file, folder})
                    EXPECT_GT(h->sectionSize(c), view->fontMetrics().horizontalAdvance(m->index(r, c, root).data().toString()))
                        << c;
            // The filter by its name, without its patterns.
            auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            EXPECT_EQ(types->currentText(), QStringLiteral("Документы поставщиков"));
            // Text buttons of the program's, no stock pictures.
            for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton",
                                     "listModeButton", "detailModeButton"}) {
                auto* b = d.findChild<QToolButton*>(QString::fromLatin1(name));
                ASSERT_NE(b, nullptr) << name;
                EXPECT_TRUE(b->icon().isNull()) << name;
                EXPECT_FALSE(b->text().isEmpty()) << name;
                // A button narrower than its hint would cut off its text.
                EXPECT_GE(b->width(), b->sizeHint().width()) << name;
            }
            for (QAbstractButton* b : d.findChild<QDialogButtonBox*>()->buttons()) {
                QApplication::processEvents();
                EXPECT_EQ(b->text(), button_text(b->text()));
            }
        });
    // A rejected dialog gives back an empty path.
    EXPECT_TRUE(chosen.isEmpty());

    // Chosen, the file's path comes back.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            d->selectFile(pdf.fileName());
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base still runs the file dialog's own version.
            static_cast<QDialog*>(d)->accept();  // as its open button does
        }
    });
    chosen = open_file_name(nullptr, QStringLiteral("Накладная"), dir.path(), filter);
    // Comparing as file infos asks whether both name the same file, however each path is spelled.
    EXPECT_EQ(QFileInfo(chosen), QFileInfo(pdf));
}

TEST(FileDialog, SizesInTheProgramsUnits) {
    // The decimal comma and the grouping by no-break spaces expected below come from this locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(file_size_text(0), QStringLiteral("0\u00a0байт"));
    // The last size still given in bytes: 1024 is where the next unit begins.
    EXPECT_EQ(file_size_text(1023), QStringLiteral("1\u00a0023\u00a0байт"));
    EXPECT_EQ(file_size_text(1536), QStringLiteral("1,5\u00a0КБ"));
    // No decimal here, while the smaller 1,5 and 5,0 carry one.
    EXPECT_EQ(file_size_text(250 * 1024), QStringLiteral("250\u00a0КБ"));
    // The LL makes the product 64 bits wide: 5 368 709 120 does not fit into an int.
    EXPECT_EQ(file_size_text(5LL * 1024 * 1024 * 1024), QStringLiteral("5,0\u00a0ГБ"));
    QLocale::setDefault(QLocale::c());
}
