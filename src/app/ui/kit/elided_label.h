#pragma once

#include <QLabel>

namespace malvek::ui {

// A label whose text, when longer than the room it is given, ends in "…" and shows whole as its
// tool tip; text() keeps the whole text.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
};

}  // namespace malvek::ui
