#pragma once

#include <QString>
#include <QStringView>

namespace malvek::ui {

// The twelve colours of the dark theme, in their fixed order.
struct Palette {
    QString bg = QStringLiteral("#17181a");
    QString panel = QStringLiteral("#202225");
    QString panel2 = QStringLiteral("#2a2c30");
    QString line = QStringLiteral("#3a3d42");
    QString line2 = QStringLiteral("#4a4e54");
    QString text = QStringLiteral("#ebe8e1");
    QString muted = QStringLiteral("#9b978e");
    QString accent = QStringLiteral("#e8892b");
    QString accent_hover = QStringLiteral("#f39a3d");
    QString accent_text = QStringLiteral("#17181a");
    QString danger = QStringLiteral("#d0574a");
    QString ok = QStringLiteral("#7fae5b");

    // Colour by its key ("bg", "accent_hover", ...); throws std::out_of_range for an unknown key.
    const QString& at(QStringView key) const;
};

inline const Palette C{};

inline const QString BODY_FONT = QStringLiteral("Bahnschrift");
inline const QString HEAD_FONT = QStringLiteral("Bahnschrift SemiBold Condensed");

// Weekend days in the calendars: the theme's red lightened to read at 4.5:1 on the panels.
inline const QString WEEKEND_RED = QStringLiteral("#e8766a");

// Where the two faces are not installed (they come with Windows), open faces drawn for
// Cyrillic of about the same width stand in, the first one found; the names in the code stay.
// Call once, before the first widget and the style sheet.
void substitute_faces();
// The faces the style sheet names: the two above where the system has them, else their stand-ins
// found by substitute_faces (a name not installed is looked for anew at every size of it).
const QString& body_face();
const QString& head_face();

// Resolved on first use (the program's folder is known only once the application exists);
// forward slashes, as the style sheet wants them.
const QString& ARROW();
const QString& ARROW_HOT();
// The tick of a checked box, drawn in accent_text to stand on the accent.
const QString& CHECK();

// The one application style sheet, with the faces body_face() and head_face() name now.
const QString& QSS();

// The window's sheet hides sideways scroll bars; this sheet, set on one, draws it as the upright
// ones are, for a view that must scroll sideways at a small window.
const QString& SIDEWAYS_BAR_QSS();
// The window's sheet has no rule for a progress bar: this one, set on a bar or on what holds it,
// draws it in the program's colours.
const QString& PROGRESS_BAR_QSS();

// The sheet before substitution, with {key}, {HEAD_FONT}, {BODY_FONT}, {ARROW}, {ARROW_HOT}, {CHECK} markers.
const QString& qss_template();

}  // namespace malvek::ui
