/*
 * Tests the warehouse page's item card, its reserve links and movement history, archiving and
 * deletion, and the export of the stock list. A test usually writes to the store first, reloads
 * the page and, where a certain item matters, calls set_current and fill before reading the
 * labels. Questions, warnings and notices end up in the scripted asker, whose answers are set
 * before the command that needs them. Files given to the desktop are collected in opened. The
 * export tests break the output path in different ways and expect a message that names the cause.
 */
#include "warehouse_fixture.h"

#include <QProcess>

#include "app/documents/output_file.h"
#include "app/documents/stock_list_xlsx.h"
#include "app/ui/stock/movement_dialog.h"
#include "support/read_only.h"
#include "support/small_disk.h"
#include "support/xlsx_probe.h"

using namespace malvek;

using WarehouseCardTest = WarehouseFixture;

TEST_F(WarehouseCardTest, ValuesMarkupAndTheArchivedState) {
    struct Case {
        const char* buy;
        const char* sale;
        const char* markup;
    };
    // The markup is (sale − purchase) / purchase in whole percent. Halves go to the even number:
    // 205 on 200 is 2.5 and shows 2, 207 is 3.5 and shows 4. A purchase price of 0 has no ratio
    // and gives a dash.
    for (const Case& c : {Case{"0", "100", "—"}, Case{"100", "130", "30 %"}, Case{"200", "205", "2 %"},
                          Case{"200", "207", "4 %"}, Case{"100", "90", "-10 %"}}) {
        Item it = *s->get_item(card(QStringLiteral("Проба"), c.buy, c.sale));
        p().reload();
        set_current(it.id);
        fill();
        EXPECT_EQ(val("НАЦЕНКА"), QString::fromUtf8(c.markup)) << c.buy << " " << c.sale;
        // Each round removes its card, so the next one starts without leftovers; a card with no
        // movements can be deleted.
        s->delete_item(*it.id);
    }
    const long long id = card(QStringLiteral("Антифриз"), "450.5", "600", "0", QStringLiteral("consumable"), true);
    // The movement gives the card its stock of 2 and also marks it as used, which is why the
    // delete button below is disabled.
    move(id, "2");
    // An archived card is listed only with this box ticked. It is the only card left, so the page
    // chooses it by itself.
    f_arch()->setChecked(true);
    EXPECT_EQ(c_kind()->text(), QStringLiteral("РАСХОДНИК  ·  В АРХИВЕ"));
    EXPECT_EQ(val("ОСТАТОК"), QStringLiteral("2 шт"));
    EXPECT_EQ(val("РЕЗЕРВ"), QStringLiteral("0 шт"));
    EXPECT_EQ(val("ЗАКУПКА"), fmt_money(as_decimal("450.5")) + QStringLiteral(" ₽"));
    EXPECT_EQ(val_label("СВОБОДНО")->styleSheet(), QStringLiteral("color: ") + ui::GREEN + u';');
    EXPECT_EQ(b_arch()->text(), QStringLiteral("ИЗ АРХИВА"));
    for (QPushButton* b : buttons()) EXPECT_EQ(b->isEnabled(), b != b_del()) << b->text().toStdString();
    EXPECT_EQ(b_del()->toolTip(), QStringLiteral("Позиция уже использовалась — её можно только убрать в архив"));
}

TEST_F(WarehouseCardTest, ReserveLinksOpenTheirOrders) {
    settings[QStringLiteral("number_width")] = Json(4);
    const long long id = card(QStringLiteral("Колодки"));
    move(id, "1");
    // The width of 4 pads 42 to 0042 and leaves the longer 12345 whole. Of the plate field only
    // the part before the slash is shown; the second order has no plate, so the client's name
    // stands in its place.
    const long long o1 = order(42, id, "1", QStringLiteral("А123ВС / X"), QStringLiteral("Иванов"));
    order(12345, id, "0.5", QString(), QStringLiteral("<ООО & Ко>"));
    p().reload();
    const QString text = c_reserve()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("В резерве: <a href=\"order:%1\" style=\"color:%2; "
                                               "text-decoration:none\">наряд № 0042</a> (А123ВС) — 1 шт; ")
                                    .arg(o1)
                                    .arg(ui::ORANGE)))
        << text.toStdString();
    // The label is HTML, so a client's name must be escaped, or its angle brackets would be read
    // as a tag.
    EXPECT_TRUE(text.endsWith(QStringLiteral(">наряд № 12345</a> (&lt;ООО &amp; Ко&gt;) — 0,5 шт"))) << text.toStdString();
    EXPECT_EQ(c_reserve()->toolTip(), QStringLiteral("Щелчок по номеру — открыть наряд"));
    // One in stock less 1 and 0.5 reserved leaves −0.5, shown in red.
    EXPECT_EQ(val("СВОБОДНО"), QStringLiteral("-0,5 шт"));
    EXPECT_EQ(val_label("СВОБОДНО")->styleSheet(), QStringLiteral("color: ") + ui::RED + u';');

    QSignalSpy spy(&p(), &ui::Page::open_order_requested);
    reserve_link(QStringLiteral("order:17"));
    // Contains the order prefix, but not at the start, so it must be ignored: one signal in all,
    // with 17.
    reserve_link(QStringLiteral("http://order:18"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 17);
}

TEST_F(WarehouseCardTest, HistoryRowsAndWhatAClickOpens) {
    settings[QStringLiteral("number_width")] = Json(4);
    const long long id = card(QStringLiteral("Фильтр"), "100", "150");
    const long long other = card(QStringLiteral("Архивный"), "0", "0", "0", QStringLiteral("part"), true);
    card(QStringLiteral("Болт"));
    move(id, "5", QStringLiteral("in"), QStringLiteral("ТН-7"));
    move(id, "0", QStringLiteral("inventory"), {}, QStringLiteral("пересчёт"));
    // A work order closed with the item: its write-off row, then the order deleted for the last row.
    Order o;
    o.number = 9;
    PartLine pl;
    pl.name = QStringLiteral("Фильтр");
    pl.item_id = id;
    pl.qty = as_decimal("2");
    o.parts.push_back(pl);
    const long long oid = s->save_order(o);
    // Closing the order writes off its 2 pieces, the third movement of this card.
    s->close_order(o, QStringLiteral("05.03.2026"));
    p().reload();
    set_current(id);
    fill();
    // The newest movement comes first: row 0 is the write-off, row 1 the stocktaking, row 2 the
    // receipt.
    ASSERT_EQ(moves()->rowCount(), 3);
    EXPECT_EQ(moves()->item(0, 1)->text(), QStringLiteral("По наряду № 0009"));
    EXPECT_EQ(moves()->item(0, 1)->foreground().color(), QColor(ui::ORANGE));
    EXPECT_EQ(moves()->item(0, 2)->text(), QStringLiteral("−2"));
    EXPECT_EQ(moves()->item(0, 0)->toolTip(), QStringLiteral("По наряду\nНаряд № 0009\n\nЩелчок — открыть наряд"));
    EXPECT_EQ(moves()->item(1, 1)->text(), QStringLiteral("Инвентаризация · пересчёт"));
    // Only a quantity above zero gets the plus and the green, so a stocktaking that changed
    // nothing falls on the minus side.
    EXPECT_EQ(moves()->item(1, 2)->text(), QStringLiteral("−0"));
    EXPECT_EQ(moves()->item(1, 2)->foreground().color(), QColor(ui::RED));
    EXPECT_EQ(moves()->item(2, 1)->text(), QStringLiteral("Приход · ТН-7"));
    EXPECT_EQ(moves()->item(2, 2)->text(), QStringLiteral("+5"));
    EXPECT_EQ(moves()->item(2, 2)->foreground().color(), QColor(ui::GREEN));
    // Checks the shape of the date and not its value, since the day is not fixed by the test.
    EXPECT_TRUE(moves()->item(2, 0)->text().contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"))));
    EXPECT_FALSE(b_del()->isEnabled());

    // The write-off of an existing order opens the order, no dialog.
    QSignalSpy spy(&p(), &ui::Page::open_order_requested);
    open_movement(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), oid);
    EXPECT_EQ(dialogs, 0);

    // A receipt opens its document; the item chosen there becomes the page's, filters put back.
    // An archived item with "Архив" unticked is not shown: the first row is chosen instead.
    type(QStringLiteral("фил"));
    on_dialog = [&](QDialog& d) {
        auto& m = dynamic_cast<ui::MovementDialog&>(d);
        // Stands for a double click on a line of the document, which leaves an item's id behind.
        m.show_item_id = other;
        return int(QDialog::Accepted);
    };
    open_movement(2);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(search()->text().isEmpty());
    // Clearing the search brings back both active cards. Болт comes before Фильтр by name, so it
    // is the first row and becomes current.
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(current(), shown().front());
    EXPECT_EQ(c_name()->text(), QStringLiteral("Болт"));
    for (QPushButton* b : buttons()) EXPECT_TRUE(b->isEnabled() || b == b_del());
}

TEST_F(WarehouseCardTest, ArchiveTogglesWithoutQuestionsAndDeleteAsksTheOwnerFirst) {
    const long long used = card(QStringLiteral("Бывшая в деле"));
    const long long fresh = card(QStringLiteral("Новая"));
    // This single movement is what later makes the store refuse to delete the card.
    move(used, "1");
    p().reload();
    set_current(fresh);
    fill();
    EXPECT_TRUE(b_del()->isEnabled());
    EXPECT_TRUE(b_del()->toolTip().isEmpty());
    p().toggle_archive();
    EXPECT_TRUE(s->get_item(fresh)->archived);
    EXPECT_NE(current(), fresh);  // the archive box is unticked: its row has gone
    // The archived card has to be listed again before it can be chosen and brought back.
    f_arch()->setChecked(true);
    set_current(fresh);
    fill();
    p().toggle_archive();
    EXPECT_FALSE(s->get_item(fresh)->archived);

    int owner_asked = 0;
    // A refusal here must end the command before the confirmation question is put.
    p().owner_check = [&] { return ++owner_asked, false; };
    p().delete_item();
    EXPECT_EQ(owner_asked, 1);
    EXPECT_TRUE(asker.questions.empty());
    p().owner_check = [] { return true; };

    // In use: the store's refusal is shown as it is, and the item stays chosen.
    set_current(used);
    fill();
    // The user agrees, so what stops the deletion is the store, and its message must arrive as a
    // warning under the same title.
    asker.answers = {true};
    p().delete_item();
    ASSERT_EQ(asker.questions.size(), 1u);
    EXPECT_EQ(asker.questions[0].title, QStringLiteral("Удалить позицию"));
    EXPECT_EQ(asker.questions[0].text, QStringLiteral("Удалить «Бывшая в деле» из номенклатуры?"));
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Удалить позицию"));
    EXPECT_EQ(asker.warnings[0].text, QStringLiteral("Позиция уже использовалась — её можно только убрать в архив"));
    EXPECT_EQ(current(), used);

    // Not in use: No keeps it, Yes removes it.
    set_current(fresh);
    fill();
    // Answering No must leave the card in the store; the same command is then repeated with Yes.
    asker.answers = {false};
    p().delete_item();
    EXPECT_TRUE(s->get_item(fresh));
    asker.answers = {true};
    p().delete_item();
    EXPECT_FALSE(s->get_item(fresh));
    EXPECT_NE(current(), fresh);
}

TEST_F(WarehouseCardTest, ExportWritesEveryActiveItemAndOpensIt) {
    const long long a = card(QStringLiteral("Колодки"), "1000", "1500");
    card(QStringLiteral("Старое"), "1", "1", "0", QStringLiteral("part"), true);
    move(a, "2");
    // Reserves the whole stock: 2 − 2 leaves 0 free, which H4 shows in red.
    order(3, a, "2");
    // The test creates neither level of this path, so the export has to make both.
    settings[QStringLiteral("output_dir")] = Json(dir.filePath(QStringLiteral("out/новая")));
    p().reload();
    type(QStringLiteral("zzz"));  // the page's filters play no part
    p().export_xlsx();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QDir(dir.filePath(QStringLiteral("out/новая"))).filePath(stock_list_name(QDate::currentDate())));
    XlsxProbe x(opened[0]);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.cell("B3").value, QStringLiteral("Наименование"));
    EXPECT_EQ(x.cell("B4").value, QStringLiteral("Колодки"));
    EXPECT_EQ(x.cell("H4").value, QStringLiteral("0"));
    EXPECT_EQ(x.style("H4").font.color, QStringLiteral("FFC0392B"));
    EXPECT_EQ(x.style("L4").num_format, QStringLiteral("#,##0.00"));
    // The total stands directly under the one data row, so the archived card has not been written.
    // 2 pieces at the purchase price of 1000 make 2000.
    EXPECT_EQ(x.cell("K5").value, QStringLiteral("ИТОГО:"));
    EXPECT_EQ(x.cell("L5").value, QStringLiteral("2000"));
}

// ОСТАТКИ В EXCEL hands its file to the desktop; with no program for it the user once saw
// nothing at all. The box says where the file was saved.
TEST_F(WarehouseCardTest, AnExportTheDesktopCannotOpenSaysWhereItWasSaved) {
    card(QStringLiteral("Колодки"), "1000", "1500");
    const QString folder = dir.filePath(QStringLiteral("out"));
    settings[QStringLiteral("output_dir")] = Json(folder);
    p().reload();
    p().export_xlsx();
    EXPECT_TRUE(asker.infos.empty());
    // The first export opened and gave no message. From here the desktop refuses, yet the file is
    // still written and handed over, so opened holds two paths and the user gets a notice, not a
    // warning.
    opener.opens = false;
    p().export_xlsx();
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_TRUE(QFileInfo::exists(opened[1]));
    ASSERT_EQ(asker.infos.size(), 1u);
    EXPECT_EQ(asker.infos[0].title, QStringLiteral("Файл сохранён"));
    EXPECT_EQ(asker.infos[0].text, QStringLiteral("Файл сохранён:\n") + QDir::toNativeSeparators(opened[1]) +
                                       QStringLiteral("\n\nОткрыть его не удалось: на компьютере нет программы, "
                                                      "которая открывает такие файлы."));
    EXPECT_TRUE(asker.warnings.empty());
}

TEST_F(WarehouseCardTest, AnExportFolderThatCannotBeMadeIsNamed) {
    card(QStringLiteral("Фильтр"));
    QFile blocker(dir.filePath(QStringLiteral("blocker")));  // a file where a folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent in this path is a plain file, so no folder can be created beneath it.
    const QString folder = dir.filePath(QStringLiteral("blocker/out"));
    settings[QStringLiteral("output_dir")] = Json(folder);
    p().reload();
    p().export_xlsx();
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Папка не создана"));
    // Compares only the beginning; what follows the blank line is left open.
    EXPECT_TRUE(asker.warnings[0].text.startsWith(QStringLiteral("Не удалось создать папку для файла:\n") +
                                                  QDir::toNativeSeparators(folder) + QStringLiteral("\n\n")))
        << asker.warnings[0].text.toStdString();
    EXPECT_TRUE(opened.empty());
}

// A folder that exists but cannot be written once read «Файл занят».
TEST_F(WarehouseCardTest, AnExportIntoAFolderClosedForWritingSaysSo) {
    card(QStringLiteral("Фильтр"));
    const QString folder = dir.filePath(QStringLiteral("closed"));
    QDir().mkpath(folder);
    settings[QStringLiteral("output_dir")] = Json(folder);
    p().reload();
    // The guard has to stay in scope while the export runs. It may have no effect, for instance
    // where the user's rights override folder permissions, and then the test is skipped instead of
    // failing.
    test_support::ReadOnly guard(folder);
    if (!guard.works()) GTEST_SKIP() << "cannot make a folder read-only here";
    p().export_xlsx();
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Папка закрыта для записи"));
    EXPECT_TRUE(asker.warnings[0].text.contains(QDir::toNativeSeparators(folder))) << asker.warnings[0].text.toStdString();
    EXPECT_TRUE(opened.empty());
}

TEST_F(WarehouseCardTest, AnExportToABusyFileWarnsAndLeavesTheEarlierFileWhole) {
    card(QStringLiteral("Фильтр"));
    const QString folder = dir.filePath(QStringLiteral("out"));
    settings[QStringLiteral("output_dir")] = Json(folder);
    p().reload();
    p().export_xlsx();
    ASSERT_EQ(opened.size(), 1u);
    const QString path = opened[0];
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeps the first file's bytes, so the comparison at the end shows damage as well as
    // replacement.
    const QByteArray before = f.readAll();
    f.close();
    // The file held by another program: made immutable where the system allows it.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
        GTEST_SKIP() << "the file cannot be locked here";
    // A second card makes the new list differ from the old one, so a file overwritten after all
    // would not match the saved bytes.
    card(QStringLiteral("Второй"));
    // The file name depends on the date alone, so this export aims at the same file as the first.
    p().export_xlsx();
    // Lifts the flag before the checks: a failed ASSERT leaves the test at once, and an immutable
    // file could not be deleted with its folder.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_EQ(asker.warnings[0].title, QStringLiteral("Файл занят"));
    EXPECT_EQ(asker.warnings[0].text, QStringLiteral("Не удалось записать файл — он открыт в другой программе:\n") +
                                          QDir::toNativeSeparators(path) + QStringLiteral("\n\nЗакройте его и нажмите ещё раз."));
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Hidden files are counted too, so a leftover temporary file with a dotted name would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary file left
}

// On a full disk, the output folder's or the temporary one where the workbook's parts wait, the
// stock list gave the program's error box «Zip generic error ZIP_ERRNO»; with a few kilobytes left
// in the temporary folder the library packs its parts cut short and reports success.
TEST_F(WarehouseCardTest, AFullDiskIsNamedWhicheverItIs) {
    // Makes the workbook's data too big for the space left later: 40 names with 300 two-byte
    // letters come to 24,000 bytes, more than the 12,288 left in the second round. The number in
    // each name keeps the cards distinct.
    for (int i = 0; i < 40; ++i) card(QStringLiteral("Фильтр масляный %1 ").arg(i) + QString(300, QChar(u'ж')));
    const QString out = dir.filePath(QStringLiteral("out")), temp = dir.filePath(QStringLiteral("temp"));
    test_support::SmallDisk out_disk(out, 256), temp_disk(temp, 256);
    if (!out_disk.works() || !temp_disk.works()) GTEST_SKIP() << "no small disk can be mounted here";
    settings[QStringLiteral("output_dir")] = Json(out);
    p().reload();
    out_disk.fill();
    p().export_xlsx();
    // Frees the output disk again, so the two failures that follow can come only from the
    // temporary one.
    QFile::remove(QDir(out).filePath(QStringLiteral("filler")));
    // With 0 bytes left nothing can be written there; with 12 KB the parts begin and are cut
    // short, the case where the library itself reports no error.
    for (const qint64 leave : {0, 12 * 1024}) {
        temp_disk.fill(leave);
        // Redirects the temporary folder for this round only, and only after the disk has been
        // filled.
        const test_support::TempFolderAt moved(temp);
        p().export_xlsx();
    }
    // One warning for the output disk and two for the temporary one. The loop expects the output
    // folder's path in the first and the temporary folder's in the others.
    ASSERT_EQ(asker.warnings.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(asker.warnings[i].title, QStringLiteral("Диск заполнен"));
        EXPECT_EQ(asker.warnings[i].text, QStringLiteral("Диск заполнен: освободите место на диске с папкой\n") +
                                              QDir::toNativeSeparators(i == 0 ? out : temp) +
                                              QStringLiteral("\nи нажмите ещё раз."));
    }
    EXPECT_TRUE(opened.empty());
    // The filler has been removed, so anything found here would be an unfinished workbook.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
