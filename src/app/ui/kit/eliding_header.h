#pragma once

#include <QHeaderView>

namespace malvek::ui {

// A header whose titles, in a section narrower than they are, end in "…": Qt's own header cuts
// them by the widget's face, not by the face and spacing the style sheet gives the sections, so
// a styled title is clipped at both ends instead.
class ElidingHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
};

}  // namespace malvek::ui
