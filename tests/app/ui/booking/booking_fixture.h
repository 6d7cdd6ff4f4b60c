#pragma once

#include <QTemporaryDir>

#include <memory>

#include "app/store/storage.h"
#include "app/ui/kit/asker.h"

namespace malvek::test {

// Answers the booking screens' questions from a script and records them.
struct BookingAsker : ui::Asker {
    QStringList warnings, questions;
    bool answer = false;
    void warning(QWidget*, const QString& t, const QString& x) override { warnings << t + QLatin1Char('|') + x; }
    bool question(QWidget*, const QString& t, const QString& x) override {
        questions << t + QLatin1Char('|') + x;
        return answer;
    }
};

// A store on a temporary database file with the default settings.
struct BookingStore {
    QTemporaryDir dir;
    std::unique_ptr<Storage> s = std::make_unique<Storage>(dir.filePath(QStringLiteral("data.db")));
    Settings settings = DEFAULT_SETTINGS.map();

    Appointment book(const QDate& day, int start, int minutes, int post, const QString& plate = {},
                     const QString& status = QStringLiteral("planned")) {
        Appointment a;
        a.day = day.toString(Qt::ISODate);
        a.start = start;
        a.minutes = minutes;
        a.post = post;
        a.plate = plate;
        a.status = status;
        s->save_appointment(a);
        return a;
    }
};

}  // namespace malvek::test
