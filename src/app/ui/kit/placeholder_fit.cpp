#include "app/ui/kit/placeholder_fit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace malvek::ui {

namespace {

constexpr double SMALLEST_PT = 9.0;
constexpr int LINE_EDIT_MARGIN = 2;  // Qt's own gap between the contents rectangle and the text

class PlaceholderFit : public QObject {
public:
    explicit PlaceholderFit(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) fit();
        return false;
    }

private:
    QLineEdit* edit_;
    double base_ = 0;  // the size the style gives the field, read before any change of ours
    double size_ = 0;

    int room() const {
        QStyleOptionFrame opt;
        opt.initFrom(edit_);
        const QRect r = edit_->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit_);
        const QMargins m = edit_->textMargins();
        // One pixel more for the cursor, which the text leaves room for.
        return r.width() - 2 * LINE_EDIT_MARGIN - m.left() - m.right() - 1;
    }

    void fit() {
        const QString text = edit_->placeholderText();
        if (text.isEmpty()) return;
        if (base_ <= 0) base_ = size_ = edit_->font().pointSizeF();
        if (base_ <= 0) return;  // a pixel-sized font: nothing to step
        const int room_px = room();
        QFont f = edit_->font();
        double size = base_;
        for (; size > SMALLEST_PT; size -= 0.5) {
            f.setPointSizeF(size);
            if (QFontMetricsF(f).horizontalAdvance(text) <= room_px) break;
        }
        if (size == size_) return;
        size_ = size;
        // The application's style sheet sets every font, so only a sheet of the field's own wins.
        edit_->setStyleSheet(size == base_ ? QString() : QStringLiteral("QLineEdit { font-size: %1pt; }").arg(size));
    }
};

}  // namespace

void fit_placeholder(QLineEdit* edit) { new PlaceholderFit(edit); }

}  // namespace malvek::ui
