// The owner password tab and the backups tab: both write at once.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include "app/backup/backup.h"
#include "app/store/storage.h"
#include "settings_fixture.h"
#include "support/damaged_db.h"
#include "support/small_disk.h"
#include "support/storage_probe.h"

using namespace malvek;
using namespace malvek::ui;
using Fixture = SettingsFixture;

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

long long add_order(Storage& s, const QString& client) {
    Order o;
    o.number = s.peek_next_number();
    o.client = client;
    return s.save_order(o);
}

QStringList before_restore_copies(const Storage& s) {
    return QDir(backup_dir(s.path)).entryList({QStringLiteral("before-restore-*.db")}, QDir::Files);
}

}  // namespace

TEST(SettingsSecurity, FirstPasswordItsRefusalsAndTheCodeShownOnce) {
    Fixture f;
    f.open();
    EXPECT_EQ(f.sec_state()->text(), QStringLiteral("НЕ ЗАДАН"));
    EXPECT_TRUE(f.lbl_old()->isHidden());
    EXPECT_TRUE(f.f_pw_old()->isHidden());
    EXPECT_TRUE(f.b_pw_del()->isHidden());
    EXPECT_EQ(f.b_pw_set()->text(), QStringLiteral("ЗАДАТЬ ПАРОЛЬ"));
    EXPECT_EQ(f.f_pw_new()->echoMode(), QLineEdit::Password);

    // The length is tested before the repetition; blanks count.
    const std::pair<QString, QString> refused[] = {{"1234567", "1234568"}, {" 12345 ", " 12345 "}, {"12345678", "12345679"}};
    const QString why[] = {"Пароль|Пароль — не короче 8 знаков.", "Пароль|Пароль — не короче 8 знаков.",
                           "Пароль|Пароли не совпадают."};
    for (int i = 0; i < 3; ++i) {
        f.f_pw_new()->setText(refused[i].first);
        f.f_pw_rep()->setText(refused[i].second);
        f.set_password();
        EXPECT_EQ(f.asker.warnings.value(i), why[i]);
        EXPECT_EQ(f.f_pw_new()->text(), refused[i].first);  // kept for correcting
    }
    EXPECT_FALSE(f.s->owner_password_set());

    f.set_password_to(QStringLiteral(" 1234567"));
    ASSERT_TRUE(f.s->owner_password_set());
    ASSERT_EQ(f.codes.size(), 1);
    EXPECT_TRUE(f.codes[0].startsWith(QStringLiteral("Код восстановления:\n\n")));
    EXPECT_TRUE(f.s->check_owner(QStringLiteral(" 1234567")));
    EXPECT_FALSE(f.s->check_owner(QStringLiteral("1234567")));
    EXPECT_TRUE(f.s->check_owner(f.last_code().toLower().remove('-')));
    EXPECT_EQ(f.sec_state()->text(), QStringLiteral("ЗАДАН"));
    EXPECT_FALSE(f.f_pw_old()->isHidden());
    EXPECT_FALSE(f.b_pw_del()->isHidden());
    EXPECT_EQ(f.b_pw_set()->text(), QStringLiteral("СМЕНИТЬ ПАРОЛЬ"));
    EXPECT_TRUE(f.f_pw_new()->text().isEmpty());

    // Cancelling the dialog keeps it.
    f.d->reject();
    EXPECT_TRUE(f.s->owner_password_set());
}

TEST(SettingsSecurity, ChangeReKeysTheTypedSecondFolderAndRemoveAsksWithNoAsDefault) {
    Fixture f;
    const QString second = f.dir.filePath("second");
    f.s->set_owner_password(QStringLiteral("старый-пароль"));
    const BackupResult made = make_backup(raw(*f.s).file(), f.s->path, second, std::nullopt, f.s->backup_crypto());
    ASSERT_EQ(made.written.size(), 2);
    const QString enc = made.written[1];
    ASSERT_TRUE(enc.endsWith(QStringLiteral(".mbak")));

    f.open();
    f.f_pw_old()->setText(QStringLiteral("не тот"));
    f.set_password_to(QStringLiteral("новый-пароль"));
    EXPECT_EQ(f.asker.warnings, QStringList{"Пароль|Текущий пароль неверный."});
    EXPECT_TRUE(f.s->check_owner(QStringLiteral("старый-пароль")));

    f.f_backup2()->setText(second);  // typed, not saved
    f.f_pw_old()->setText(QStringLiteral("старый-пароль"));
    f.set_password_to(QStringLiteral("новый-пароль"));
    ASSERT_EQ(f.codes.size(), 1);
    EXPECT_FALSE(f.s->check_owner(QStringLiteral("старый-пароль")));
    const QString out = f.dir.filePath("out.db");
    EXPECT_THROW(decrypt_file(enc, QStringLiteral("старый-пароль"), out), BackupError);
    decrypt_file(enc, QStringLiteral("новый-пароль"), out);
    EXPECT_TRUE(check_backup(out).isEmpty());

    // The recovery code serves as the current password.
    f.f_pw_old()->setText(f.last_code());
    f.set_password_to(QStringLiteral("третий-пароль"));
    EXPECT_EQ(f.codes.size(), 2);
    EXPECT_TRUE(f.s->check_owner(QStringLiteral("третий-пароль")));

    f.asker.warnings.clear();
    f.remove_password();
    EXPECT_EQ(f.asker.warnings, QStringList{"Пароль|Введите текущий пароль (или код восстановления)."});
    EXPECT_TRUE(f.asker.questions.isEmpty());
    f.f_pw_old()->setText(QStringLiteral("третий-пароль"));
    f.remove_password();  // the asker's default: No
    EXPECT_EQ(f.asker.questions.size(), 1);
    EXPECT_TRUE(f.asker.questions[0].startsWith(QStringLiteral("Убрать пароль|")));
    EXPECT_TRUE(f.s->owner_password_set());
    EXPECT_EQ(f.f_pw_old()->text(), QStringLiteral("третий-пароль"));
    f.asker.answers = {true};
    f.remove_password();
    EXPECT_FALSE(f.s->owner_password_set());
    EXPECT_FALSE(f.s->backup_crypto().has_value());
    EXPECT_EQ(f.sec_state()->text(), QStringLiteral("НЕ ЗАДАН"));
    EXPECT_TRUE(f.b_pw_del()->isHidden());
}

TEST(SettingsBackups, CopyNowNamesWhatWasWrittenAndWhatFailed) {
    Fixture f;
    f.open();
    EXPECT_EQ(f.backup_info()->text(),
              QDir::toNativeSeparators(backup_dir(f.s->path)) + QStringLiteral("\nкопий пока нет"));
    f.s->set_owner_password(QStringLiteral("пароль-владельца"));
    const QString second = f.dir.filePath("second");
    f.f_backup2()->setText(second);
    f.backup_now();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString main_copy = QDir(backup_dir(f.s->path)).filePath("data-" + today + ".db");
    ASSERT_EQ(f.asker.infos.size(), 1);
    EXPECT_EQ(f.asker.infos[0], QStringLiteral("Резервная копия|Копия сохранена:\n") +
                                    QDir::toNativeSeparators(main_copy) + "\n" +
                                    QDir::toNativeSeparators(QDir(second).filePath("data-" + today + ".mbak")));
    EXPECT_TRUE(f.backup_info()->text().endsWith(QStringLiteral("последняя: ") + today + QStringLiteral(", всего 1")));
    EXPECT_EQ(f.s->settings().at("backup_dir2").to_string(), QString());  // typed only

    // A second "folder" that is a file: the main copy is named as saved, the other with its reason.
    const QString blocker = f.dir.filePath("file");
    QFile b(blocker);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.close();
    f.f_backup2()->setText(blocker);
    f.backup_now();
    ASSERT_EQ(f.asker.warnings.size(), 1);
    const QString w = f.asker.warnings[0];
    EXPECT_TRUE(w.startsWith(QStringLiteral("Резервная копия|Копия сохранена:\n") + QDir::toNativeSeparators(main_copy) +
                             QStringLiteral("\n\nНе удалось сохранить копию:\n") +
                             QDir::toNativeSeparators(QDir(blocker).filePath("data-" + today + ".mbak")) +
                             QStringLiteral(" — ")))
        << w.toStdString();
    EXPECT_GT(w.size(), w.indexOf(QStringLiteral(" — ")) + 3);  // the reason follows

    f.open_backups();
    ASSERT_EQ(f.urls.size(), 1u);
    EXPECT_EQ(f.urls[0], QUrl::fromLocalFile(backup_dir(f.s->path)));
}

TEST(SettingsBackups, RestoreOfAPlainCopy) {
    Fixture f;
    add_order(*f.s, QStringLiteral("До копии"));
    const QString copy = make_backup(raw(*f.s).file(), f.s->path).written.at(0);
    add_order(*f.s, QStringLiteral("После копии"));
    f.open();

    f.restore();  // no file chosen
    f.files = {copy};
    f.restore();  // No to the question
    ASSERT_EQ(f.asker.questions.size(), 1);
    EXPECT_TRUE(f.asker.questions[0].startsWith(QStringLiteral("Восстановление|Заменить текущую базу копией\n") + copy +
                                                 QStringLiteral("?\n\n")));
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 2);
    EXPECT_EQ(f.restored_before, 0);
    EXPECT_TRUE(before_restore_copies(*f.s).isEmpty());

    f.files = {copy};
    f.asker.answers = {true};
    f.restore();
    EXPECT_TRUE(f.asker.warnings.isEmpty()) << f.asker.warnings.join(" ").toStdString();
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_EQ(before_restore_copies(*f.s).size(), 1);
    EXPECT_EQ(f.restored_before, 1);
    EXPECT_EQ(f.restored_after, 1);
    EXPECT_EQ(f.d->result(), QDialog::Rejected);
}

TEST(SettingsBackups, RestoreOfAnEncryptedCopyWithTheWrongAndTheRightPassword) {
    Fixture f;
    const QString second = f.dir.filePath("second");
    f.s->set_owner_password(QStringLiteral("пароль-копии"));
    add_order(*f.s, QStringLiteral("В копии"));
    const QString enc = make_backup(raw(*f.s).file(), f.s->path, second, std::nullopt, f.s->backup_crypto()).written.at(1);
    add_order(*f.s, QStringLiteral("После"));
    raw(*f.s).commit();
    f.open();

    f.files = {enc};
    f.restore();  // the password prompt cancelled
    EXPECT_TRUE(f.asker.questions.isEmpty());

    const QByteArray live = bytes(f.s->path);
    f.files = {enc};
    f.secrets = {QStringLiteral("не тот")};
    f.asker.answers = {true};
    f.restore();
    EXPECT_EQ(f.asker.questions.size(), 1);
    EXPECT_EQ(f.asker.warnings, QStringList{"Восстановление|Не получилось: неверный пароль владельца или файл повреждён"});
    EXPECT_EQ(bytes(f.s->path), live);
    EXPECT_TRUE(before_restore_copies(*f.s).isEmpty());
    EXPECT_EQ(f.restored_after, 0);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 2);

    f.files = {enc};
    f.secrets = {QStringLiteral("пароль-копии")};
    f.asker.answers = {true};
    f.restore();
    EXPECT_EQ(f.asker.warnings.size(), 1);
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
    EXPECT_EQ(before_restore_copies(*f.s).size(), 1);
    EXPECT_EQ(f.restored_after, 1);
}

TEST(SettingsBackups, AFileThatIsNoDatabaseIsRefusedWithoutAQuestion) {
    Fixture f;
    const QString junk = f.dir.filePath("junk.db");
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("это не база");
    j.close();
    f.open();
    f.files = {junk};
    f.restore();
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_TRUE(f.asker.warnings[0].startsWith(QStringLiteral("Восстановление|Этот файл не подходит: это не база программы")));
    EXPECT_TRUE(f.asker.warnings[0].endsWith(QLatin1Char('.')));
    EXPECT_TRUE(f.asker.questions.isEmpty());
}

// The demo database shares the workshop's backup folder: its copies must not stand in for the real ones.
TEST(SettingsBackups, DemoDatabaseCannotCopyOrRestore) {
    Fixture f;
    const QString real = make_backup(raw(*f.s).file(), f.s->path).written.at(0);
    const QByteArray real_bytes = bytes(real);
    f.s = std::make_unique<Storage>(f.dir.filePath("demo.db"));
    add_order(*f.s, QStringLiteral("Демо"));
    f.open(true);
    for (QPushButton* b : {f.b_backup_now(), f.b_restore()}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(b->toolTip().startsWith(QStringLiteral("В демо-базе недоступно")));
    }
    f.backup_now();
    f.files = {real};
    f.asker.answers = {true};
    f.restore();
    EXPECT_EQ(bytes(real), real_bytes);
    EXPECT_EQ(list_backups(backup_dir(f.s->path)), QStringList{real});
    EXPECT_TRUE(f.asker.infos.isEmpty());
    EXPECT_TRUE(f.asker.questions.isEmpty());
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 1);
}

// A restored copy without a second folder once switched this computer's off: the second folder
// and the export folder stay this computer's, and what the copy filled in is said.
TEST(SettingsBackups, ARestoreKeepsThisComputersFoldersAndSaysWhatItTook) {
    Fixture f;
    f.s->save_settings({{QStringLiteral("output_dir"), Json(QStringLiteral("D:/Наряды"))}});
    const QString copy = make_backup(raw(*f.s).file(), f.s->path).written.at(0);
    const QString second = f.dir.filePath("usb");
    f.s->save_settings({{QStringLiteral("output_dir"), Json(QString())}, {QStringLiteral("backup_dir2"), Json(second)}});
    f.open();
    f.files = {copy};
    f.asker.answers = {true};
    f.restore();
    EXPECT_TRUE(f.asker.warnings.isEmpty()) << f.asker.warnings.join(' ').toStdString();
    EXPECT_EQ(f.s->settings().at("backup_dir2").to_string(), second);
    EXPECT_EQ(f.s->settings().at("output_dir").to_string(), QStringLiteral("D:/Наряды"));
    ASSERT_EQ(f.asker.infos.size(), 1);
    EXPECT_TRUE(f.asker.infos[0].startsWith(QStringLiteral("Восстановление|Копия восстановлена.")));
    EXPECT_TRUE(f.asker.infos[0].endsWith(QStringLiteral("Папка для файлов: D:/Наряды"))) << f.asker.infos[0].toStdString();
    EXPECT_EQ(f.restored_after, 1);
}

// The check of a copy once ran behind a wait cursor for seconds: a progress box with ОТМЕНА
// shows while it runs, and ОТМЕНА stops it, asking nothing.
TEST(SettingsBackups, TheCheckOfACopyShowsItsProgressAndCanBeStopped) {
    Fixture f;
    test_support::add_orders(f.s->path, 3000);
    const QString copy = make_backup(raw(*f.s).file(), f.s->path).written.at(0);
    f.open();
    for (const bool stop : {false, true}) {
        QString label;
        bool had_cancel = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) {
                    label = box->labelText();
                    had_cancel = !box->findChildren<QPushButton*>().isEmpty();
                    if (stop && had_cancel) QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
                }
        });
        f.files = {copy};
        f.restore();  // No to the question when it comes
        EXPECT_EQ(label, QStringLiteral("Проверка копии…"));
        EXPECT_TRUE(had_cancel);
    }
    EXPECT_EQ(f.asker.questions.size(), 1);  // only the check that ran through asks
    EXPECT_TRUE(f.asker.warnings.isEmpty());
}

// ОТМЕНА once hid the check's box at once while the decryption ran on, and the dialog under it
// took clicks meanwhile: «ВОССТАНОВИТЬ ИЗ КОПИИ…» opened a second file dialog inside the first
// restore. The box stays, saying it stops, until the check has stopped, and while a restore runs
// its button is off and a second one starts nothing.
TEST(SettingsBackups, ARestoreStoppedDuringTheCheckKeepsItsBoxUntilItHasStopped) {
    Fixture f;
    f.s->set_owner_password(QStringLiteral("пароль-копии"));
    test_support::add_orders(f.s->path, 3000);
    const QString enc =
        make_backup(raw(*f.s).file(), f.s->path, f.dir.filePath("second"), std::nullopt, f.s->backup_crypto()).written.at(1);
    const QByteArray live = bytes(f.s->path);
    f.open();
    QProgressDialog* box = nullptr;
    bool button_off = false, stayed = false, says_it_stops = false, stop_off = false;
    QTimer::singleShot(0, [&] {
        for (QProgressDialog* d : f.d->findChildren<QProgressDialog*>())
            if (d->isVisible() && d->labelText() == QStringLiteral("Проверка копии…")) box = d;
        if (!box) return;
        button_off = !f.b_restore()->isEnabled();
        QPushButton* stop = box->findChild<QPushButton*>();
        QTest::mouseClick(stop, Qt::LeftButton);
        stayed = box->isVisible();
        says_it_stops = box->labelText() == QStringLiteral("Останавливается…");
        stop_off = !stop->isEnabled();
        f.files = {enc};
        f.secrets = {QStringLiteral("пароль-копии")};
        f.restore();  // a second restore, as a click on the button would start it
        QTest::keyClick(box, Qt::Key_Escape);
        stayed = stayed && box->isVisible() && !box->close() && box->isVisible();
    });
    f.files = {enc};
    f.secrets = {QStringLiteral("пароль-копии")};
    f.asker.answers = {true};
    f.restore();
    ASSERT_TRUE(box);
    EXPECT_TRUE(button_off);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(says_it_stops);
    EXPECT_TRUE(stop_off);
    EXPECT_EQ(f.files.size(), 1u);  // the second restore asked for no file
    EXPECT_EQ(f.asker.questions.size(), 1);
    EXPECT_TRUE(f.asker.warnings.isEmpty()) << f.asker.warnings.join(' ').toStdString();
    for (QProgressDialog* d : f.d->findChildren<QProgressDialog*>()) EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(f.b_restore()->isEnabled());
    EXPECT_EQ(bytes(f.s->path), live);
    EXPECT_TRUE(before_restore_copies(*f.s).isEmpty());
    EXPECT_EQ(f.restored_after, 0);

    // The next restore runs to its end.
    f.files = {enc};
    f.secrets = {QStringLiteral("пароль-копии")};
    f.asker.answers = {true};
    f.restore();
    EXPECT_EQ(before_restore_copies(*f.s).size(), 1);
    EXPECT_EQ(f.restored_after, 1);
}

// Putting a copy back once froze the window for seconds behind a wait cursor: it runs off the
// window's thread behind a box that shows how many pages are written and has no ОТМЕНА; neither
// Escape nor closing takes the box away while the copy is put in place.
TEST(SettingsBackups, PuttingBackShowsItsProgressWhileTheWindowAnswers) {
    Fixture f;
    raw(*f.s).exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 20000) "
              "INSERT INTO orders (number, date, client, total, data, status) "
              "SELECT i, '01.03.2026', 'Из копии', '1500', json_object('reason', hex(randomblob(300))), 'open' FROM k");
    const QString copy = make_backup(raw(*f.s).file(), f.s->path).written.at(0);
    raw(*f.s).exec("DELETE FROM orders WHERE id > 10");
    f.open();
    int ticks = 0, escapes = 0, most = 0, largest = 0;
    bool had_cancel = false, stayed = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QProgressDialog*>(w);
            if (!box || !box->isVisible() || box->labelText() != QStringLiteral("Копия ставится на место базы…")) continue;
            ++ticks;
            had_cancel = had_cancel || !box->findChildren<QPushButton*>().isEmpty();
            most = std::max(most, box->value());
            largest = std::max(largest, box->maximum());
            if (escapes++ == 0) {
                QTest::keyClick(box, Qt::Key_Escape);
                stayed = box->isVisible() && !box->close() && box->isVisible();
            }
        }
    });
    watch.start();
    f.files = {copy};
    f.asker.answers = {true};
    f.restore();
    watch.stop();
    EXPECT_TRUE(f.asker.warnings.isEmpty()) << f.asker.warnings.join(' ').toStdString();
    EXPECT_EQ(f.s->count_orders(QStringLiteral("open")), 20000);
    EXPECT_EQ(f.restored_after, 1);
    EXPECT_GE(ticks, 3);  // the window answered while the copy was put back
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(had_cancel);
    EXPECT_GT(largest, 1000);  // pages of the safety copy and of the copy
    EXPECT_GT(most, 0);
    EXPECT_LE(most, largest);
}

// A restore on a full disk once said «Unknown error»: it says the disk is full, and the database
// stays as it was. The check of the copy, which works beside the database, finds it first.
TEST(SettingsBackups, ARestoreOnAFullDiskSaysSo) {
    QTemporaryDir tmp;
    Storage source(tmp.filePath("source.db"));
    add_order(source, QStringLiteral("Из копии"));
    const QString copy = make_backup(raw(source).file(), source.path).written.at(0);
    Fixture f;
    test_support::SmallDisk disk(f.dir.filePath("small"), 1024);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    f.s = std::make_unique<Storage>(f.dir.filePath("small/data.db"));
    add_order(*f.s, QStringLiteral("Текущий"));
    disk.fill(16 * 1024);
    f.open();
    f.files = {copy};
    f.asker.answers = {true};
    f.restore();
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_TRUE(f.asker.warnings[0].startsWith(
        QStringLiteral("Восстановление|Не получилось: на диске не хватает места, чтобы проверить копию: нужно около")))
        << f.asker.warnings[0].toStdString();
    EXPECT_TRUE(f.asker.warnings[0].contains(QDir::toNativeSeparators(f.dir.filePath("small/backup"))));
    EXPECT_EQ(f.s->list_orders(QStringLiteral("open")).at(0).client, QStringLiteral("Текущий"));
    EXPECT_EQ(f.restored_after, 0);
}

// The open order is saved before a restore; on a full disk that save failed outside the restore's
// own handling, and the restore silently did not happen.
TEST(SettingsBackups, ARestoreThatCannotSaveTheOpenOrderSaysItWasNotMade) {
    QTemporaryDir tmp;
    Storage source(tmp.filePath("source.db"));
    add_order(source, QStringLiteral("Из копии"));
    const QString copy = make_backup(raw(source).file(), source.path).written.at(0);
    Fixture f;
    // Room for the check of the copy, which works beside the database.
    test_support::SmallDisk disk(f.dir.filePath("small"), 96 * 1024);
    if (!disk.works()) GTEST_SKIP() << "no small disk can be made here";
    f.s = std::make_unique<Storage>(f.dir.filePath("small/data.db"));
    add_order(*f.s, QStringLiteral("Текущий"));
    f.open();
    // The window's autosave of the order on the screen, which needs room the disk no longer has
    // once the copy is checked.
    f.set_save_open_order([&] {
        disk.fill();
        ++f.restored_before;
        Order o;
        o.number = f.s->peek_next_number();
        o.client = QString(64 * 1024, QChar(u'я'));
        f.s->save_order(o);
    });
    f.files = {copy};
    f.asker.answers = {true};
    EXPECT_NO_THROW(f.restore());
    EXPECT_EQ(f.restored_before, 1);
    ASSERT_EQ(f.asker.warnings.size(), 1);
    EXPECT_TRUE(f.asker.warnings[0].startsWith(QStringLiteral(
        "Восстановление|Восстановление не сделано: открытый наряд не удалось сохранить (диск заполнен).")))
        << f.asker.warnings[0].toStdString();
    EXPECT_EQ(f.s->list_orders(QStringLiteral("open")).size(), 1u);
    EXPECT_EQ(f.s->list_orders(QStringLiteral("open")).at(0).client, QStringLiteral("Текущий"));
    EXPECT_TRUE(before_restore_copies(*f.s).isEmpty());
    EXPECT_EQ(f.restored_after, 0);
}
