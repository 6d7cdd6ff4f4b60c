#pragma once

#include <QMainWindow>
#include <QPromise>

class QCloseEvent;

class OpeningFrameFixture;

namespace malvek {
struct DatabasePeek;
}

namespace malvek::ui {

class TopBar;

// What a workshop's ordinary start shows while its database opens: the main window's frame with
// the top bar as the file's settings have it and an empty page under it, so that the program is
// on the screen at once. Its commands do nothing; the main window takes its place once the store
// is open.
class OpeningFrame : public QMainWindow {
    Q_OBJECT
    friend class ::OpeningFrameFixture;

public:
    OpeningFrame(const DatabasePeek& peek, bool demo, QWidget* parent = nullptr);
    ~OpeningFrame() override;

    // Returns once the frame's first frame is on the screen (a second at most, for a frame that
    // is covered or minimised) or the user has closed it, the frame answering meanwhile; whether
    // it is still open.
    bool wait_until_seen();
    // Closed by the user: the start ends.
    bool closed() const { return closed_; }
    // Makes way for the window that takes its place: the window where the frame stands, as the
    // user left it (moved, resized, maximised), and the frame gone once the window has painted.
    void hand_place_to(QWidget& window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TopBar* bar_ = nullptr;
    // Ends once its first frame is on the screen (or a second went by without one), or it is closed.
    QPromise<void> seen_;
    bool closed_ = false;
    bool handing_over_ = false;
};

}  // namespace malvek::ui
