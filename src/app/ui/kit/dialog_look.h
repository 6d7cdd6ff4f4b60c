#pragma once

class QWidget;
class QString;

namespace malvek::ui {

// Qt's own dialogs beside the program's: the buttons of every button box (message boxes,
// prompts, the file and print dialogs) upper-cased as the program's own, and a message box
// without an icon with no room kept for one. Once per application; again does nothing.
void install_dialog_look();

// The button text in the program's style: upper case, without a mnemonic's marker.
QString button_text(const QString& text);

}  // namespace malvek::ui
