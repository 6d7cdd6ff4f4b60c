/*
 * Paints a header section through the style, with a title that is too wide shortened to fit.
 * Widths come from the style's own section size, so padding and style sheet fonts count.
 */
#include "app/ui/kit/eliding_header.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace malvek::ui {

void ElidingHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logical);
    opt.rect = rect;
    const QString title = model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString() : QString();
    // The section the style would draw for a text, measured as the sections are.
    const auto width_of = [&](const QString& text) {
        QStyleOptionHeader probe = opt;
        probe.text = text;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &probe, QSize(), this).width();
    };
    if (!title.isEmpty() && width_of(title) > rect.width()) {
        // The longest beginning that fits with its "…", down to none.
        qsizetype fits = 0, over = title.size();
        // Halves the range between a length taken to fit and one too long. For 10 characters it
        // tries 5; if that fits, 7, and stops when the two lengths are neighbours.
        while (over - fits > 1) {
            const qsizetype mid = (fits + over) / 2;
            (width_of(title.left(mid).trimmed() + QChar(0x2026)) <= rect.width() ? fits : over) = mid;
        }
        opt.text = title.left(fits).trimmed() + QChar(0x2026);
    } else {
        opt.text = title;
    }
    const QPointF origin = painter->brushOrigin();
    // Patterned brushes start at the section's corner; the old origin is put back for the
    // painter's next user.
    painter->setBrushOrigin(rect.topLeft());
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->setBrushOrigin(origin);
}

}  // namespace malvek::ui
