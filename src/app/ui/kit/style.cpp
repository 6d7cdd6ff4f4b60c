/*
 * Makes the program's Qt style sheets from a template with {key} markers. substitute_faces settles
 * which installed fonts stand for the designed body and heading fonts; QSS then fills the
 * template, taking fonts and picture paths from the accessors here and everything else from a
 * palette lookup that throws on an unknown key. The filled sheet is kept and built again only when
 * a font differs from the one it was built with. Two small sheets, for sideways scroll bars and
 * for progress bars, use colours alone and are built once.
 */
#include "app/ui/kit/style.h"

#include <QFontDatabase>
#include <QFont>

#include "app/model/paths.h"

#include <QDir>
#include <QRegularExpression>

#include <stdexcept>

namespace malvek::ui {

// Finds a colour by the name a template marker carries. The whole key is compared, case included,
// so "accent" and "accent_hover" cannot be mistaken for each other whatever the order of the
// tests. A new colour needs a line here besides its member, or its marker ends in the exception
// below. The reference returned is to the palette's own member and lives no longer than the
// palette.
const QString& Palette::at(QStringView key) const {
    if (key == u"bg") return bg;
    if (key == u"panel") return panel;
    if (key == u"panel2") return panel2;
    if (key == u"line") return line;
    if (key == u"line2") return line2;
    if (key == u"text") return text;
    if (key == u"muted") return muted;
    if (key == u"accent") return accent;
    if (key == u"accent_hover") return accent_hover;
    if (key == u"accent_text") return accent_text;
    if (key == u"danger") return danger;
    if (key == u"ok") return ok;
    // The exception passes through build_qss and out of QSS, so a misspelt marker stops the build
    // instead of leaving an empty value in a rule.
    throw std::out_of_range("unknown palette key: " + key.toString().toStdString());
}

namespace {

// A backslash starts an escape in a style sheet, so a Windows path has to go into url("...") with
// forward slashes. On systems whose separator is already "/" the path stays as it is.
QString shipped(const QString& rel) { return QDir::fromNativeSeparators(resource(rel)); }

// Among rules of equal weight Qt takes the later one, so the order of lines matters. For example,
// the padding-right of 30px for QComboBox has to follow the general padding of 6px 8px: it keeps
// the text clear of the 26px drop-down button with 4px to spare. The same holds inside a rule:
// #OrderCard:hover sets border-color first, then the left side's own colour. Selectors on a
// property, such as [compact="true"] or [selected="true"], are matched when a widget is polished,
// so a widget whose property changes later has to be polished again.
const char* const TEMPLATE = R"QSS(
* { font-family: "{BODY_FONT}"; font-size: 11pt; color: {text}; }
QMainWindow, QDialog, #Page { background: {bg}; }
QScrollArea, #Scroll > QWidget > QWidget { background: {bg}; border: none; }
QToolTip { background: {panel2}; color: {text}; border: 1px solid {line2}; padding: 4px; }

/* ---------- шапка ---------- */
#TopBar { background: #0f1011; border-bottom: 3px solid {accent}; }
#Brand { font-family: "{HEAD_FONT}"; font-size: 26pt; letter-spacing: 2px; color: {text}; }
#BrandSub { font-size: 9pt; letter-spacing: 3px; color: {muted}; }
#DocTitle { font-family: "{HEAD_FONT}"; font-size: 20pt; letter-spacing: 1px; color: {text}; }

/* ---------- карточки-секции ---------- */
#Card { background: {panel}; border: 1px solid {line}; border-radius: 4px; }
#CardTitle { font-family: "{HEAD_FONT}"; font-size: 15pt; letter-spacing: 1.5px; color: {text}; padding-left: 10px; border-style: solid; border-width: 0 0 0 4px; border-color: {accent}; }
#Hint { color: {muted}; font-size: 9.5pt; }
#FieldLabel { color: {muted}; font-size: 9.5pt; letter-spacing: 0.5px; }

/* ---------- поля ввода ---------- */
QLineEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit { background: {panel2}; border: 1px solid {line}; border-radius: 3px; padding: 6px 8px; selection-background-color: {accent}; selection-color: {accent_text}; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDoubleSpinBox:focus, QSpinBox:focus, QDateEdit:focus { border: 1px solid {accent}; }
QLineEdit[readOnly="true"] { color: {muted}; }
QComboBox::drop-down, QDateEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 26px; border: none; border-left: 1px solid {line}; }
QComboBox::down-arrow, QDateEdit::down-arrow { image: url("{ARROW}"); width: 12px; height: 8px; }
QComboBox::down-arrow:hover, QDateEdit::down-arrow:hover, QComboBox::down-arrow:on { image: url("{ARROW_HOT}"); }
QComboBox, QDateEdit { padding-right: 30px; }
QComboBox QAbstractItemView { background: {panel2}; border: 1px solid {line2}; selection-background-color: {accent}; selection-color: {accent_text}; }
/* один вид списка у всех полей выбора: выпадает вниз, пункты как в поле с вводом */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView::item { padding: 6px 10px; border: none; color: {text}; }
QComboBox QAbstractItemView::item:hover { background: {line}; }
QComboBox QAbstractItemView::item:selected { background: {accent}; color: {accent_text}; border: none; }
QDoubleSpinBox::up-button, QDoubleSpinBox::down-button, QSpinBox::up-button, QSpinBox::down-button { width: 0; border: none; }

/* ---------- кнопки ---------- */
QPushButton, QToolButton { background: {panel2}; border: 1px solid {line2}; border-radius: 3px; padding: 8px 14px; font-family: "{HEAD_FONT}"; font-size: 12pt; letter-spacing: 1px; }
QPushButton:hover, QToolButton:hover { border-color: {accent}; color: #ffffff; }
QPushButton:pressed { background: {line}; }
QPushButton#Primary { background: {accent}; color: {accent_text}; border: 1px solid {accent}; }
QPushButton#Primary:hover { background: {accent_hover}; }
QPushButton#Primary:disabled { color: #5d5a55; border-color: #2c2e32; background: #1d1f22; }
QPushButton#Ghost { background: transparent; border: 1px solid {line}; }
QPushButton#Del { background: transparent; border: none; color: {muted}; font-size: 13pt; padding: 0; min-width: 28px; }
QPushButton#Del:hover { color: {danger}; }

/* ---------- таблицы ---------- */
QTableWidget, QTableView, QTreeWidget { background: {panel}; alternate-background-color: #24262a; border: 1px solid {line}; gridline-color: {line}; selection-background-color: #3b3328; selection-color: {text}; }
QTreeWidget::item { padding: 5px 2px; }
QTreeWidget::item:selected { background: #3b3328; }
QPushButton#Del:disabled { color: transparent; background: transparent; }
QTableView, QTreeView { outline: 0; }
QTableView::item { border: none; padding: 0 6px; }

/* ---------- списки (окно «Куда загрузить строку» и др.) ---------- */
QListWidget, QListView { background: {panel}; color: {text}; border: 1px solid {line}; border-radius: 3px; outline: none; padding: 2px; }
QListWidget::item, QListView::item { padding: 8px 10px; border-bottom: 1px solid #26282c; color: {text}; }
QListWidget::item:hover, QListView::item:hover { background: #26282c; }
QListWidget::item:selected, QListView::item:selected { background: #3b3328; color: {text}; border-left: 3px solid {accent}; }

/* ---------- панели инструментов (окно предпросмотра печати) ---------- */
QToolBar { background: #0f1011; border: none; border-bottom: 1px solid {line}; spacing: 2px; padding: 4px; }
QToolBar QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 4px; margin: 0; min-width: 0; }
QToolBar QToolButton:hover { border-color: {accent}; background: {panel2}; }
QToolBar QToolButton:checked { background: #3b3328; border-color: {accent}; }
QToolBar QComboBox, QToolBar QLineEdit { padding: 3px 6px; min-width: 70px; color: {text}; }
QToolBar::separator { background: {line}; width: 1px; margin: 4px 6px; }
QPrintPreviewWidget, QGraphicsView { background: #2a2c30; border: none; }

/* ---------- календарь в поле даты ---------- */
QCalendarWidget QWidget#qt_calendar_navigationbar { background: #0f1011; }
QCalendarWidget QToolButton { background: transparent; border: none; color: {text}; padding: 4px 8px; font-family: "{HEAD_FONT}"; font-size: 12pt; }
QCalendarWidget QToolButton:hover { color: {accent}; }
QCalendarWidget QAbstractItemView { background: {panel}; color: {text}; alternate-background-color: {panel}; selection-background-color: {accent}; selection-color: {accent_text}; outline: none; }
QCalendarWidget QAbstractItemView::item { padding: 0; }
QCalendarWidget QAbstractItemView:disabled { color: #5d5a55; }
QCalendarWidget QSpinBox { background: {panel2}; padding: 2px 6px; }
QTableView::indicator { width: 16px; height: 16px; border: 1px solid {line2}; background: {panel2}; border-radius: 2px; }
QTableView::indicator:checked { background: {accent}; border-color: {accent}; image: url("{CHECK}"); }
QTableView::item:selected { background: #3b3328; color: {text}; }
QTableView::item:focus { outline: none; }
QHeaderView::section { background: #2e3034; color: {muted}; border: none; border-right: 1px solid {line}; border-bottom: 2px solid {line2}; padding: 6px; font-family: "{HEAD_FONT}"; font-size: 10.5pt; letter-spacing: 1px; }
QTableWidget QLineEdit, QTableWidget QDoubleSpinBox { padding: 2px 4px; border-radius: 0; }
/* в ячейке таблицы край справа занимает одна кнопка списка, без отступа под неё: имя не режется */
QComboBox#CellCombo { padding-right: 0; }
QTableCornerButton::section { background: #2e3034; border: none; }

/* ---------- итоги ---------- */
#SumLabel { color: {muted}; font-size: 10.5pt; }
#SumValue { font-family: "{HEAD_FONT}"; font-size: 15pt; }
#TotalBox { background: #0f1011; border: 2px solid {accent}; border-radius: 4px; }
#TotalLabel { font-family: "{HEAD_FONT}"; font-size: 13pt; letter-spacing: 2px; color: {muted}; }
#TotalValue { font-family: "{HEAD_FONT}"; font-size: 30pt; color: {accent}; }

/* ---------- левая панель: список нарядов ---------- */
#Side { background: #121315; border-right: 1px solid {line}; }
QPushButton#Seg { background: transparent; border: 1px solid {line}; border-radius: 0; padding: 7px 6px; color: {muted}; font-size: 11pt; }
QPushButton#Seg:checked { background: {panel2}; color: {text}; border-bottom: 3px solid {accent}; }
QListView#Orders { background: transparent; border: none; outline: none; }
QListView#Orders::item { background: transparent; border: none; padding: 0; }
QListView#Orders::item:selected, QListView#Orders::item:hover { background: transparent; }
#OrderCard { background: {panel}; border: 1px solid {line}; border-left: 4px solid {line2}; border-radius: 3px; }
#OrderCard:hover { border-color: {line2}; border-left-color: {muted}; }
#OrderCard[selected="true"] { background: #2b2620; border-color: {accent}; border-left: 4px solid {accent}; }
#CardNum { color: {muted}; font-size: 9.5pt; letter-spacing: 1px; }
#CardMeta { color: {muted}; font-size: 9.5pt; }
#CardHead { font-family: "{HEAD_FONT}"; font-size: 15pt; letter-spacing: 1px; }
#CardText { font-size: 10.5pt; }
#CardSum { font-family: "{HEAD_FONT}"; font-size: 12pt; color: {text}; }

/* ---------- вкладки в шапке: «Заказ-наряды / Склад» ---------- */
QPushButton#Nav { background: transparent; border: none; border-bottom: 3px solid transparent; border-radius: 0; padding: 12px 18px 9px 18px; font-family: "{HEAD_FONT}"; font-size: 15pt; letter-spacing: 2px; color: {muted}; }
QPushButton#Nav:hover { color: {text}; border-bottom-color: {line2}; }
QPushButton#Nav:checked { color: {text}; border-bottom-color: {accent}; }

/* ---------- склад: плитки итогов ---------- */
#Tile { background: {panel}; border: 1px solid {line}; border-top: 3px solid {line2}; border-radius: 3px; }
#Tile:hover { background: #25272b; border-color: {line2}; border-top-color: {accent}; }
#TileArrow { font-family: "{HEAD_FONT}"; font-size: 16pt; color: {line2}; }
#TileValue { font-family: "{HEAD_FONT}"; font-size: 24pt; color: {text}; }
#TileValueAccent { font-family: "{HEAD_FONT}"; font-size: 24pt; color: {accent}; }
QSplitter::handle { background: transparent; }
QCheckBox { spacing: 8px; color: {muted}; }
QCheckBox:checked { color: {text}; }

/* ---------- подпись внизу окна ---------- */
#Credit { font-family: "{HEAD_FONT}"; font-size: 9.5pt; letter-spacing: 2px; color: #6f6b64; padding: 2px 12px; }

/* ---------- статус наряда ---------- */
#Chip { padding: 3px 10px; border-radius: 3px; font-family: "{HEAD_FONT}"; font-size: 11pt; letter-spacing: 1.5px; }
#Chip[kind="open"] { color: {accent}; border: 1px solid {accent}; }
#Chip[kind="closed"] { color: {muted}; border: 1px solid {line2}; }

/* ---------- нижняя панель итогов ---------- */
#Footer { background: #0f1011; border-top: 3px solid {line}; }
/* короткое окно: итоги мельче, чтобы над ними помещалась форма */
#Footer[compact="true"] #SumValue { font-size: 13pt; }
#Footer[compact="true"] #TotalLabel { font-size: 11pt; }
#Footer[compact="true"] #TotalValue { font-size: 22pt; }
QToolButton::menu-indicator { image: none; width: 0; }
QMenu { background: {panel2}; border: 1px solid {line2}; padding: 4px; }
QMenu::item { padding: 7px 18px; }
QMenu::item:selected { background: {accent}; color: {accent_text}; }
QMenu::separator { height: 1px; background: {line}; margin: 4px 8px; }

/* закрытый наряд: поля только для чтения, но текст читается */
QLineEdit:disabled, QPlainTextEdit:disabled, QSpinBox:disabled, QDateEdit:disabled, QDoubleSpinBox:disabled, QComboBox:disabled { color: #c9c5bc; background: #1d1f22; border-color: #2c2e32; }
QTableWidget:disabled { color: #c9c5bc; }
QPushButton:disabled { color: #5d5a55; border-color: #2c2e32; background: #1d1f22; }

QTabWidget::pane { border: 1px solid {line}; background: {panel}; top: -1px; }
QTabBar::tab { background: {bg}; border: 1px solid {line}; padding: 8px 18px; font-family: "{HEAD_FONT}"; font-size: 12pt; letter-spacing: 1px; color: {muted}; }
QTabBar::tab:selected { background: {panel}; color: {text}; border-bottom: 3px solid {accent}; }

QScrollBar:vertical { background: {bg}; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: {line2}; min-height: 30px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical:hover { background: {accent}; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollBar:horizontal { height: 0; }
QStatusBar { background: #0f1011; color: {muted}; }
QStatusBar::item { border: none; }
#NoticeAside { color: {text}; padding: 0 10px 0 24px; }
QMessageBox QLabel { font-size: 11pt; }
QCheckBox::indicator { width: 18px; height: 18px; border: 1px solid {line2}; background: {panel2}; }
QCheckBox::indicator:checked { background: {accent}; border-color: {accent}; image: url("{CHECK}"); }

/* ---------- кнопка-меню без команд ---------- */
QToolButton:disabled { color: #5d5a55; border-color: #2c2e32; background: #1d1f22; }

/* ---------- окна сообщений и стандартные диалоги: без значков Qt на кнопках ---------- */
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
/* кнопка, которую нажмёт Enter, видна: у вопроса это «НЕТ» */
QDialogButtonBox QPushButton:default { border-color: {accent}; }

/* ---------- стандартный диалог выбора файла ---------- */
QFileDialog QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; min-width: 24px; min-height: 24px; }
QFileDialog QToolButton:hover { border-color: {accent}; background: {panel2}; }
QFileDialog QToolButton:checked { background: #3b3328; border-color: {accent}; }
QFileDialog QListView, QFileDialog QTreeView { background: {panel}; color: {text}; alternate-background-color: {panel2}; selection-background-color: #3b3328; selection-color: {text}; border: 1px solid {line}; padding: 0; }
QFileDialog QListView::item, QFileDialog QTreeView::item { padding: 2px 4px; border-bottom: none; color: {text}; }
QFileDialog QListView::item:selected, QFileDialog QTreeView::item:selected { background: #3b3328; border-left: none; }
)QSS";

// Copies the template piece by piece, putting a value in place of each marker. Only the template
// is searched, not the values put in, so a brace inside a font name or a path is never taken for a
// marker.
QString build_qss() {
    // A marker is a pair of braces with nothing but letters, digits and underscores between them.
    // The spaces inside a rule's own braces keep them from matching: in "QMenu { background:
    // {panel2}; }" only {panel2} is found. A rule body of a single bare word without spaces would
    // be read as a marker.
    static const QRegularExpression marker(QStringLiteral("\\{([A-Za-z_0-9]+)\\}"));
    const QString tpl = qss_template();
    QString out;
    out.reserve(tpl.size() + 2048);
    qsizetype pos = 0;
    auto it = marker.globalMatch(tpl);
    while (it.hasNext()) {
        const auto m = it.next();
        // pos is the end of the last marker, so this copies the plain text between two markers. In
        // "color: {bg};" the marker starts at 7: seven characters are copied, the colour is added,
        // pos becomes 11, and the ";" goes out with the next piece.
        out += QStringView(tpl).mid(pos, m.capturedStart() - pos);
        const QString key = m.captured(1);
        // These five keys are not colours and have to be caught before the palette lookup, which
        // would throw on them. A new marker for a font or a picture needs its own branch here.
        if (key == u"HEAD_FONT") out += head_face();
        else if (key == u"BODY_FONT") out += body_face();
        else if (key == u"ARROW") out += ARROW();
        else if (key == u"ARROW_HOT") out += ARROW_HOT();
        else if (key == u"CHECK") out += CHECK();
        else out += C.at(key);
        pos = m.capturedEnd();
    }
    // The text after the last marker, or the whole template if it had none.
    out += QStringView(tpl).mid(pos);
    return out;
}

}  // namespace

namespace {

// Holds the two font names in use, which are the designed ones until substitute_faces changes
// them. The reference can be written through, and substitute_faces alone does so; other code gets
// the names through body_face and head_face, which give them as const.
QString& face(bool head) {
    static QString body = BODY_FONT, heads = HEAD_FONT;
    return head ? heads : body;
}

}  // namespace

void substitute_faces() {
    // Without a stand-in Qt falls back to a wide face and the designed widths cut texts.
    const QStringList body_stand_ins = {QStringLiteral("PT Sans"), QStringLiteral("Roboto Condensed"),
                                        QStringLiteral("DejaVu Sans Condensed")};
    const QStringList head_stand_ins = {QStringLiteral("PT Sans Narrow"), QStringLiteral("Roboto Condensed"),
                                        QStringLiteral("DejaVu Sans Condensed")};
    // Registered under the designed names, these help a QFont that code makes with such a name.
    // The style sheet does not depend on them: it gets the name chosen below.
    QFont::insertSubstitutions(BODY_FONT, body_stand_ins);
    QFont::insertSubstitutions(HEAD_FONT, head_stand_ins);
    const auto found = [](const QString& designed, const QStringList& stand_ins) {
        if (QFontDatabase::hasFamily(designed)) return designed;
        for (const QString& f : stand_ins)
            if (QFontDatabase::hasFamily(f)) return f;
        return designed;
    };
    face(false) = found(BODY_FONT, body_stand_ins);
    face(true) = found(HEAD_FONT, head_stand_ins);
}

// The reference is to the stored name itself, so one that is kept shows the new name after
// substitute_faces has run.
const QString& body_face() { return face(false); }
const QString& head_face() { return face(true); }

// The path is worked out at the first call and kept for the rest of the run, as for the two
// pictures below.
const QString& ARROW() {
    static const QString path = shipped(QStringLiteral("assets/arrow_down.png"));
    return path;
}

// Takes the place of the plain arrow while the pointer is over it or, on a combo box, while its
// list is open.
const QString& ARROW_HOT() {
    static const QString path = shipped(QStringLiteral("assets/arrow_down_hot.png"));
    return path;
}

// The mark inside a ticked box, the same for table cells and for check boxes.
const QString& CHECK() {
    static const QString path = shipped(QStringLiteral("assets/check.png"));
    return path;
}

// The sheet with its markers still in place, decoded as UTF-8 because its comments are in Russian.
// It is not ready to be set on a widget; QSS gives the filled text.
const QString& qss_template() {
    static const QString tpl = QString::fromUtf8(TEMPLATE);
    return tpl;
}

const QString& QSS() {
    // Built again when substitute_faces chose other faces since: a sheet made before it would
    // name faces the system does not have.
    static QString body, head, sheet;
    // body and head are copies of the names the sheet was built with; references would follow
    // every change and always compare equal. The first call finds the sheet empty and builds it.
    // If substitute_faces then puts PT Sans Narrow in place of the designed heading font, the next
    // call sees the difference and builds again, while further calls return the kept text. Colours
    // are not compared, so a change in them alone would not lead to a new build.
    if (sheet.isEmpty() || body != body_face() || head != head_face()) {
        body = body_face();
        head = head_face();
        sheet = build_qss();
    }
    return sheet;
}

// The main sheet gives horizontal scroll bars a height of 0, which hides them everywhere. Set on a
// single widget, this sheet brings its bar back at 12px, since a widget's own sheet wins over the
// application's. The zero width for add-line and sub-line removes the arrow buttons at the ends.
const QString& SIDEWAYS_BAR_QSS() {
    static const QString sheet =
        QStringLiteral("QScrollBar:horizontal { background: %1; height: 12px; margin: 0; }"
                       "QScrollBar::handle:horizontal { background: %2; min-width: 30px; border-radius: 4px; margin: 2px; }"
                       "QScrollBar::handle:horizontal:hover { background: %3; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }")
            .arg(C.bg, C.line2, C.accent);
    return sheet;
}

// The main sheet has no rule for progress bars, so their look comes from here; progress_box sets
// it on its dialog and the bar inside takes it over. All four colours go in with one arg call, in
// the order of %1 to %4. No font is named, so there is nothing to build again after
// substitute_faces.
const QString& PROGRESS_BAR_QSS() {
    static const QString sheet =
        QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 3px;"
                       " color: %3; text-align: center; min-height: 22px; }"
                       " QProgressBar::chunk { background: %4; }")
            .arg(C.panel2, C.line2, C.text, C.accent);
    return sheet;
}

}  // namespace malvek::ui
