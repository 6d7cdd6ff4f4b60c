/*
 * Checks the application's style sheet as text, as parsed by Qt and as drawn. The text tests
 * compare the template with its filled form and count rules and placeholders, so adding a rule or
 * a colour use means updating those counts. The other tests put the sheet on the whole application
 * and take it off again before they end, since later tests in the same process would otherwise be
 * styled too.
 */
#include "app/ui/kit/style.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLabel>

#include "app/ui/kit/kit.h"
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

using namespace malvek::ui;

namespace {

QString without_comments(QString s) {
    // The lazy match ends at the first closing mark, so rules between two comments survive, and
    // the dot has to match line breaks for comments of several lines.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return s.remove(comment);
}

QStringList parse_warnings;
// Qt takes a plain function as message handler, which can't capture anything, so the messages go
// to a list at namespace level.
void collect(QtMsgType, const QMessageLogContext&, const QString& msg) { parse_warnings << msg; }

}  // namespace

TEST(Style, SheetHasEveryRuleAndEveryPlaceholderFilled) {
    const QString tpl = qss_template();
    const QString sheet = QSS();

    // 117 rules of the theme, then the disabled tool button, the combo box in a table cell, one
    // look for both kinds of combo box pop-up (4), the compact footer (3), buttons of Qt's own
    // dialogs without icons and with the default one marked (2), and six that give Qt's own file
    // dialog the theme's colours, and two for the status bar's notice kept beside the newest
    EXPECT_EQ(without_comments(sheet).count(QLatin1Char('{')), 117 + 2 + 4 + 3 + 2 + 6 + 2);
    EXPECT_EQ(without_comments(sheet).count(QLatin1Char('}')), 117 + 2 + 4 + 3 + 2 + 6 + 2);
    EXPECT_TRUE(sheet.contains(QStringLiteral("QDialogButtonBox QPushButton:default { border-color: #e8892b; }")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QToolButton:disabled { color: #5d5a55;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QComboBox { combobox-popup: 0; }")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }")));
    const QString tail = sheet.mid(sheet.indexOf(QStringLiteral("QFileDialog")));
    // The tail runs from the first mention of the file dialog to the end of the sheet, so a rule
    // added after that block breaks this count.
    EXPECT_EQ(tail.count(QLatin1Char('{')), 6);
    EXPECT_EQ(tail.count(QStringLiteral("QFileDialog QListView")), 3);
    EXPECT_EQ(tail.count(QStringLiteral("QFileDialog QToolButton")), 3);

    // Matches a bare name in braces. A rule body has spaces or punctuation inside its braces and
    // doesn't match.
    static const QRegularExpression marker(QStringLiteral("\\{([A-Za-z_0-9]+)\\}"));
    int palette = 0, head = 0, body = 0, images = 0;
    for (auto it = marker.globalMatch(tpl); it.hasNext();) {
        const QString key = it.next().captured(1);
        if (key == u"HEAD_FONT") ++head;
        else if (key == u"BODY_FONT") ++body;
        else if (key == u"ARROW" || key == u"ARROW_HOT" || key == u"CHECK") ++images;
        else {
            // at() throws for an unknown key, so a placeholder without a colour is reported here
            // by its name.
            EXPECT_NO_THROW(C.at(key)) << key.toStdString();
            ++palette;
        }
    }
    EXPECT_EQ(palette, 131 + 14 + 1);
    EXPECT_EQ(head, 18);
    EXPECT_EQ(body, 1);
    EXPECT_EQ(images, 2 + 2);  // the arrows, and the tick of both kinds of check box

    EXPECT_FALSE(marker.match(sheet).hasMatch());
    // The designed faces, or what stands in for them once substitute_faces has run (another test may have).
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-family: \"%1\"; font-size: 30pt; color: #e8892b").arg(head_face())));
    EXPECT_TRUE(sheet.contains(QStringLiteral("* { font-family: \"%1\"; font-size: 11pt; color: #ebe8e1; }").arg(body_face())));
    EXPECT_TRUE(sheet.contains(QStringLiteral("/* закрытый наряд: поля только для чтения, но текст читается */")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("image: url(\"") + ARROW() + QStringLiteral("\")")));
}

TEST(Style, EveryComboBoxDropsItsListDownAlike) {
    qApp->setStyleSheet(QSS());
    for (const bool editable : {false, true}) {
        QComboBox box;
        box.setEditable(editable);
        box.addItems({QStringLiteral("₽"), QStringLiteral("%")});
        box.ensurePolished();
        QStyleOptionComboBox opt;
        opt.initFrom(&box);
        // initFrom fills in only the general widget state, so the editable flag must be copied
        // into the option by hand.
        opt.editable = editable;
        EXPECT_EQ(box.style()->styleHint(QStyle::SH_ComboBox_Popup, &opt, &box), 0) << editable;
    }
    qApp->setStyleSheet(QString());
}

TEST(Style, ArrowPathsUseForwardSlashes) {
    EXPECT_TRUE(ARROW().endsWith(QStringLiteral("/assets/arrow_down.png")));
    EXPECT_TRUE(ARROW_HOT().endsWith(QStringLiteral("/assets/arrow_down_hot.png")));
    EXPECT_FALSE(ARROW().contains(QLatin1Char('\\')));
}

TEST(Style, QtParsesTheSheetWithoutComplaint) {
    parse_warnings.clear();
    auto old = qInstallMessageHandler(collect);
    qApp->setStyleSheet(QSS());
    QWidget w;
    // Polishing makes the widget take up the sheet now, without being shown, while the collecting
    // handler is still installed.
    w.ensurePolished();
    qInstallMessageHandler(old);
    qApp->setStyleSheet(QString());
    EXPECT_TRUE(parse_warnings.isEmpty()) << parse_warnings.join('\n').toStdString();
}

TEST(Style, PaletteKeys) {
    EXPECT_EQ(C.at(u"accent_hover"), QStringLiteral("#f39a3d"));
    EXPECT_EQ(C.ok, QStringLiteral("#7fae5b"));
    EXPECT_THROW(C.at(u"nope"), std::out_of_range);
}

TEST(Style, SectionTitleShowsItsOrangeBar) {
    qApp->setStyleSheet(QSS());
    QWidget host;
    host.setObjectName(QStringLiteral("Card"));
    QLabel* title = _title(QStringLiteral("Работы"));
    // _title returns a label without a parent; from here the host owns and deletes it.
    title->setParent(&host);
    title->adjustSize();
    host.resize(title->width() + 20, title->height() + 20);
    title->move(10, 10);
    // grab() draws the widget without showing it, and the image keeps its pixels after the sheet
    // is removed.
    const QImage shot = host.grab().toImage();
    qApp->setStyleSheet(QString());
    // The title starts at x = 10. Pixel 11 lies just inside its left edge and must have the accent
    // colour; pixel 20 must not, so the bar is narrower than the title's first ten pixels.
    EXPECT_EQ(QColor(shot.pixel(11, 10 + title->height() / 2)).name(), C.accent);
    EXPECT_NE(QColor(shot.pixel(20, 10 + title->height() / 2)).name(), C.accent);
}
