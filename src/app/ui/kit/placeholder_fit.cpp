/*
 * Chooses which of several hints a line edit shows, by measuring them in the edit's font against
 * the width left for text. fit_placeholder attaches an event filter, which chooses again from the
 * whole list at each resize or font change.
 */
#include "app/ui/kit/placeholder_fit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace malvek::ui {

namespace {

constexpr int LINE_EDIT_MARGIN = 2;  // Qt's own gap between the contents rectangle and the text

class PlaceholderFit : public QObject {
public:
    PlaceholderFit(QLineEdit* edit, QStringList hints) : QObject(edit), edit_(edit), hints_(std::move(hints)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::FontChange) fit();
        return false;
    }

private:
    QLineEdit* edit_;
    QStringList hints_;  // the full one first

    int room() const {
        QStyleOptionFrame opt;
        opt.initFrom(edit_);
        const QRect r = edit_->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit_);
        const QMargins m = edit_->textMargins();
        // One pixel more for the cursor, which the text leaves room for.
        return r.width() - 2 * LINE_EDIT_MARGIN - m.left() - m.right() - 1;
    }

    void fit() {
        const int room_px = room();
        const QFontMetrics fm = edit_->fontMetrics();
        // Starts from the last hint, which stays when none fits. With 80 pixels of room and hints
        // 120, 75 and 40 wide, the loop stops at the 75 one, so the list must run from widest to
        // narrowest.
        QString chosen = hints_.last();
        for (const QString& hint : hints_)
            if (fm.horizontalAdvance(hint) <= room_px) {
                chosen = hint;
                break;
            }
        if (edit_->placeholderText() != chosen) edit_->setPlaceholderText(chosen);
    }
};

}  // namespace

void fit_placeholder(QLineEdit* edit, const QStringList& shorter) {
    // The edit, as the filter's parent, deletes it.
    new PlaceholderFit(edit, QStringList{edit->placeholderText()} + shorter);
}

}  // namespace malvek::ui
