#pragma once

// A main window over a real store in a temporary folder, with its questions answered from
// a script and its desktop and dialog seams recorded.

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>

#include "app/model/models.h"
#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/window/main_window.h"

namespace editor_test {

using namespace malvek;

struct Told {
    QString title;
    QString text;
};

struct ScriptedAsker : Asker {
    std::deque<QString> passwords;  // the prompt is cancelled when none is left
    std::deque<bool> answers;  // questions answered Yes when empty
    std::vector<Told> warnings, infos, questions;
    QStringList exported;
    int export_choice = EXPORT_OK;
    std::optional<QString> owner_password(QWidget*) override {
        if (passwords.empty()) return std::nullopt;
        const QString p = passwords.front();
        passwords.pop_front();
        return p;
    }
    void warning(QWidget*, const QString& t, const QString& x) override { warnings.push_back({t, x}); }
    void information(QWidget*, const QString& t, const QString& x) override { infos.push_back({t, x}); }
    bool question(QWidget*, const QString& t, const QString& x) override {
        questions.push_back({t, x});
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    int export_done(QWidget*, const QString& path) override {
        exported << path;
        return export_choice;
    }
};

// Typed text through key events, so that line edits emit textEdited (Cyrillic included).
inline void type_into(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Storage> s;
    std::unique_ptr<MainWindow> w;
    ScriptedAsker* asker = nullptr;
    std::vector<QUrl> opened_urls;
    std::function<int(QDialog&)> on_dialog;

    Fixture() { s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db"))); }

    MainWindow& open(bool demo = false) {
        w = std::make_unique<MainWindow>(*s, demo);
        auto a = std::make_unique<ScriptedAsker>();
        asker = a.get();
        w->asker = std::move(a);
        w->relaunch_fn = [](const QStringList&) {};
        w->open_url_fn = [this](const QUrl& u) { opened_urls.push_back(u); };
        w->exec_dialog = [this](QDialog& d) { return on_dialog ? on_dialog(d) : int(QDialog::Rejected); };
        return *w;
    }

    long long save(Order& o) {
        if (o.number == 1) o.number = s->peek_next_number();
        return s->save_order(o);
    }
    long long add_client_order(const QString& client) {
        Order o;
        o.client = client;
        return save(o);
    }
    // A stock card with this much received.
    Item add_item(const QString& name, const QString& unit, const QString& stock, const QString& sale = "100") {
        Item it;
        it.name = name;
        it.unit = unit;
        it.sale_price = D(sale);
        s->save_item(it);
        if (!D(stock).is_zero()) s->add_movement(*it.id, QStringLiteral("in"), D(stock), D("50"));
        return it;
    }
    static PartLine stock_line(const Item& it, const QString& qty) {
        PartLine p;
        p.name = it.name;
        p.qty = D(qty);
        p.price = it.sale_price;
        p.item_id = it.id;
        p.unit = it.unit;
        return p;
    }
    QString status_text() const { return w->statusBar()->currentMessage(); }
};

}  // namespace editor_test
