#pragma once

// The questions of the window, the editor and the stock dialogs, answered from a script and recorded.

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

#include "app/ui/kit/asker.h"

namespace malvek::test {

using ui::Asker;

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
    std::optional<int> pick;  // a list pick is cancelled without one...
    std::deque<int> picks;    // ...unless these answer first, one each
    std::vector<QStringList> offered;  // the lines of each list pick
    std::optional<int> choose(QWidget*, const QString& t, const QString& x, const QStringList& lines) override {
        questions.push_back({t, x});
        offered.push_back(lines);
        if (picks.empty()) return pick;
        const int p = picks.front();
        picks.pop_front();
        return p < 0 ? std::nullopt : std::optional<int>(p);
    }
};

}  // namespace malvek::test
