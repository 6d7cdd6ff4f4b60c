#pragma once

#include <QLabel>
#include <QLineEdit>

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

// A line edit whose text, when longer than its room, ends in "…" while it is not being typed
// into, and shows whole in its tool tip, above the tool tip of its own or of its parent (a
// combo box's); text() keeps the whole text.
class ElidedLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Where the text stands: inside the style's contents, the margins and the edit's own margin.
    QRect _text_rect() const;
    bool _cut() const;
};

}  // namespace malvek::ui
