#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractItemView;

namespace malvek::ui {

// Stores what is being typed in the view's open cell, as Enter would, and closes its editor;
// true when a cell was open. A command that reads the table calls it first: a shortcut, a
// default button or the window's close acts while the focus is still in the cell, so the
// cell has not stored its text yet. A text the cell refuses is refused as it is on Enter.
// Widgets set into cells are left alone: they store what they show by themselves.
bool commit_open_cell(QAbstractItemView* view);

// Why a window's cell refused what was typed, until it has been told. A cell stores its text when
// its editor loses the focus, and a press on a command takes the focus first: with press and
// release together (a touchpad's tap) the command runs before anything queued by the refusal. So
// the refusal waits for the release of a button held when it came and for that moment's events;
// only then is it shown (`show`). A command that reads the tables commits them through `commit`
// and stops on what it is handed, which is then never shown by itself.
class CellRefusal : public QObject {
public:
    CellRefusal(QObject* parent, std::function<void(const QString&)> show);

    // A cell refused its text: `text` says why and which value.
    void refuse(const QString& text);
    // Stores the views' open cells (commit_open_cell); the refusal that gave, or one of the moment
    // still waiting, is handed over and never shown by itself. Empty when there is none.
    QString commit(std::initializer_list<QAbstractItemView*> views);
    // The same for a command that stops on a refusal: shown (`show`) and false, else true.
    bool commit_or_show(std::initializer_list<QAbstractItemView*> views);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString _take();
    void _settle();

    std::function<void(const QString&)> show_;
    QString text_;
    bool watching_ = false;  // for the release of the button held when the cell refused
};

}  // namespace malvek::ui
