#pragma once

// A review dialog over a real store in a temporary folder, its boxes answered from a script.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <ostream>
#include <functional>
#include <memory>

#include "app/base/money.h"
#include "app/store/storage.h"
#include "app/ui/import/choose_item_dialog.h"
#include "app/ui/import/import_dialog.h"
#include "app/ui/kit/asker.h"
#include "app/ui/kit/kit.h"

namespace malvek {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.to_std_string(); }
}
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace import_test {

using namespace malvek;
using namespace malvek::ui;

struct Told {
    QString title;
    QString text;
};

struct ScriptedAsker : Asker {
    std::deque<bool> answers;  // questions answered No when none is left
    std::vector<Told> warnings, infos, questions;
    void warning(QWidget*, const QString& t, const QString& x) override { warnings.push_back({t, x}); }
    void information(QWidget*, const QString& t, const QString& x) override { infos.push_back({t, x}); }
    bool question(QWidget*, const QString& t, const QString& x) override {
        questions.push_back({t, x});
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// A goods line as the parser gives it.
inline ParsedLine line(const QString& name, const QString& article, const char* qty,
                       std::optional<Decimal> net = std::nullopt, std::optional<Decimal> gross = std::nullopt,
                       QStringList alts = {}, const QString& brand = {}) {
    ParsedLine l;
    l.name = name;
    l.article = article;
    l.alt_articles = std::move(alts);
    l.brand = brand;
    l.qty = as_decimal(qty);
    l.price_net = net;
    l.price_gross = gross;
    l.raw_name = name + (article.isEmpty() ? QString() : QStringLiteral(" ") + article);
    return l;
}

inline Decimal dec(const char* s) { return as_decimal(s); }

// Typed text through key events (Cyrillic included), as a person types.
inline void type_keys(QWidget* w, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A click on the ✎ of a review table's row, where the table paints it.
inline void click_edit(QTableWidget* table, int row) {
    const QRect cell = table->visualRect(table->model()->index(row, C_EDIT));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// Runs `work` on the modal dialog that the next exec() opens: past the box that a long reading of
// the file shows first (on a busy machine, a small file can take that long).
inline void when_modal(std::function<void(QWidget*)> work) {
    QTimer::singleShot(0, [work = std::move(work)]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        // the reading and the recognition let the loop run before any box shows
        if (!w || qobject_cast<QProgressDialog*>(w)) return when_modal(std::move(work));
        work(w);
    });
}

}  // namespace import_test

class ImportDialogFixture {
public:
    QTemporaryDir dir;
    std::unique_ptr<malvek::Storage> s;
    import_test::ScriptedAsker asker;
    std::unique_ptr<malvek::ui::ImportDialog> d;

    ImportDialogFixture() { s = std::make_unique<malvek::Storage>(dir.filePath(QStringLiteral("data.db"))); }

    long long add_item(const QString& name, const QString& article = {}, const QString& brand = {},
                       bool archived = false) {
        malvek::Item it;
        it.name = name;
        it.article = article;
        it.brand = brand;
        it.archived = archived;
        return s->save_item(it);
    }

    malvek::ui::ImportDialog& open(malvek::ParsedDoc doc, const malvek::Settings& settings = {}) {
        d = std::make_unique<malvek::ui::ImportDialog>(*s, settings, std::move(doc), nullptr, &asker);
        return *d;
    }
    malvek::ui::ImportDialog& open_default(malvek::ParsedDoc doc) { return open(std::move(doc), s->settings()); }

    // The dialog's parts, by their own names.
    std::vector<malvek::ui::ReviewRow>& rows() { return d->rows; }
    QTableWidget* table() { return d->table; }
    QButtonGroup* vat() { return d->vat; }
    QComboBox* f_kind() { return d->f_kind; }
    QDoubleSpinBox* f_markup() { return d->f_markup; }
    QLineEdit* f_supplier() { return d->f_supplier; }
    QLineEdit* f_doc() { return d->f_doc; }
    QLineEdit* f_comment() { return d->f_comment; }
    QLabel* warn() { return d->warn; }
    QLabel* summary() { return d->summary; }
    QLabel* total() { return d->total; }
    QPushButton* post_btn() { return d->post_btn; }
    QString doc_ref() { return d->_doc_ref(); }
    void render() { d->_render(); }
    bool with_vat() { return d->_with_vat(); }
    std::vector<malvek::PostingRow> posting_rows() { return d->_posting_rows(); }
    QString cell(int row, int col) { return d->table->item(row, col)->text(); }
    // A click on the row's ✎, where the table paints it.
    void click_edit(int row) { import_test::click_edit(d->table, row); }
    // A key on the row's ✎ cell, made the current one.
    void key_edit(int row, Qt::Key key) {
        d->table->setCurrentCell(row, malvek::ui::C_EDIT);
        QTest::keyClick(d->table, key);
    }

    // A cell's new text as the table's editor commits it (its edit role), then the deferred
    // redraw.
    void type_cell(int row, int col, const QString& text) {
        d->table->item(row, col)->setData(Qt::EditRole, text);
        settle();
    }
    // The same through the keyboard: the edit key, the text, Enter.
    void key_cell(int row, int col, const QString& text) {
        QTableWidget* t = d->table;
        QApplication::setActiveWindow(d.get());
        t->setFocus();
        t->setCurrentCell(row, col);
        QTest::keyClick(t, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets the deferred redraw (a zero-delay timer) run.
    static void settle() {
        for (int k = 0; k < 3; ++k) QTest::qWait(5);
    }
    void click_vat(int id) { d->vat->button(id)->click(); }
    void post() { QTest::mouseClick(d->post_btn, Qt::LeftButton); }
};
