#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/base/json.h"
#include "app/store/storage.h"
#include "app/ui/window/first_run.h"
#include "app/ui/window/startup.h"

using namespace malvek;
using namespace malvek::ui;

TEST(CommandLine, Cases) {
    struct Case {
        QStringList args;
        bool selftest;
        QString dir;
        bool demo;
    } cases[] = {
        {{}, false, {}, false},
        {{"--selftest"}, false, {}, false},  // alone it is just a word
        {{"--demo", "--selftest", "out"}, false, {}, true},
        {{"--selftest", "out", "--demo"}, true, "out", false},
        {{"--selftest", "--demo"}, true, "--demo", false},
        {{"x", "--demo"}, false, {}, true},
        {{"--DEMO"}, false, {}, false},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.selftest, c.selftest) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.selftest_dir, c.dir) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.demo, c.demo) << c.args.join(' ').toStdString();
    }
}

namespace {

struct Db {
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    Db() { s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db"))); }
};

QString text(const Settings& s, const char* key) { return s.at(QString::fromLatin1(key)).to_string(); }

}  // namespace

TEST(FirstRun, StartValuesOnANewDatabase) {
    Db db;
    FirstRunDialog w(*db.s);
    EXPECT_EQ(w.f_rate->value(), 1500);
    EXPECT_EQ(w.f_posts->value(), 2);
    EXPECT_TRUE(w.f_name->text().isEmpty());
    EXPECT_EQ(w.f_sub->text(), text(db.s->settings(), "org_subtitle"));
    EXPECT_FALSE(w.logo_preview->pixmap().isNull());  // the shipped logo
}

TEST(FirstRun, StartValuesAreClamped) {
    Db db;
    Settings s;
    s[QStringLiteral("hour_rate")] = Json(QStringLiteral("1500.50"));
    Json many = Json::array();
    for (int i = 0; i < 25; ++i) many.push_back(Json(QStringLiteral("П")));
    s[QStringLiteral("posts")] = many;
    db.s->save_settings(s);
    {
        FirstRunDialog w(*db.s);
        EXPECT_EQ(w.f_rate->value(), 1500);
        EXPECT_EQ(w.f_posts->value(), 20);
    }
    s[QStringLiteral("hour_rate")] = Json(QStringLiteral("50"));
    s[QStringLiteral("posts")] = Json::array();
    db.s->save_settings(s);
    FirstRunDialog w(*db.s);
    EXPECT_EQ(w.f_rate->value(), 100);
    EXPECT_EQ(w.f_posts->value(), 1);
}

TEST(FirstRun, BlankNameRefusedAndNothingWritten) {
    Db db;
    FirstRunDialog w(*db.s);
    QStringList shown;
    w.inform = [&](QWidget*, const QString& title, const QString& t) { shown << title << t; };
    w.f_name->setText(QStringLiteral("   "));
    w._save();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Название"), QStringLiteral("Впишите название автосервиса.")}));
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(db.s->needs_setup());
}

TEST(FirstRun, AcceptedWritesExactlyItsKeysTrimmed) {
    Db db;
    const Settings before = db.s->settings();
    FirstRunDialog w(*db.s);
    w.f_name->setText(QStringLiteral("  Автомастер  "));
    w.f_sub->setText(QStringLiteral(" ремонт "));
    w.f_phone->setText(QString());
    w.f_addr->setText(QStringLiteral(" Тверь "));
    w.f_posts->setValue(5);
    w._save();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const Settings after = db.s->settings();
    EXPECT_EQ(text(after, "org_name"), QStringLiteral("Автомастер"));
    EXPECT_EQ(text(after, "org_subtitle"), QStringLiteral("ремонт"));
    EXPECT_EQ(text(after, "phone1"), QString());
    EXPECT_EQ(text(after, "phone2"), QString());
    EXPECT_EQ(text(after, "address"), QStringLiteral("Тверь"));
    EXPECT_EQ(text(after, "hour_rate"), QStringLiteral("1500"));
    EXPECT_EQ(text(after, "logo_path"), QString());
    EXPECT_EQ(after.at(QStringLiteral("setup_done")), Json(true));
    Json posts = Json::array();
    for (int k = 1; k <= 5; ++k) posts.push_back(Json(QStringLiteral("Пост ") + QString::number(k)));
    EXPECT_EQ(after.at(QStringLiteral("posts")), posts);
    const QStringList written = {"org_name", "org_subtitle", "phone1", "phone2", "address",
                                 "hour_rate", "posts", "logo_path", "setup_done"};
    for (const auto& [key, value] : before) {
        if (written.contains(key)) continue;
        EXPECT_EQ(after.at(key), value) << key.toStdString();
    }
    EXPECT_FALSE(db.s->needs_setup());
}

TEST(FirstRun, DemoAndCloseWriteNothing) {
    Db db;
    const Settings before = db.s->settings();
    {
        FirstRunDialog w(*db.s);
        w.f_name->setText(QStringLiteral("Сервис"));
        QTimer::singleShot(0, &w, [&w] {
            for (QPushButton* b : w.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("ПОСМОТРЕТЬ ДЕМО")) QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(w.exec(), DEMO_CHOSEN);
    }
    {
        FirstRunDialog w(*db.s);
        w.logo_file = QStringLiteral("/tmp/x.png");
        QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
    }
    EXPECT_TRUE(db.s->needs_setup());
    EXPECT_EQ(db.s->settings(), before);
}
