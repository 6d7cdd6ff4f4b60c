#pragma once

// The window's top bar: the logo, the workshop's name, the page buttons and the window's commands.
// On a narrow window it tightens step by step instead of cutting its texts.

#include <QFrame>
#include <QFuture>
#include <QImage>

#include <vector>

#include "app/model/settings.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class MainWindowFixture;
class SettingsWindowFixture;
class OpeningFrameFixture;

namespace malvek::ui {

// Each page's index in the window's stack and the id of its button in the top bar.
inline constexpr int PAGE_ORDERS = 0;
inline constexpr int PAGE_STOCK = 1;
inline constexpr int PAGE_BOOKING = 2;
inline constexpr int PAGE_CLIENTS = 3;
inline constexpr int PAGE_REPORTS = 4;
inline constexpr int PAGE_COUNT = 5;

class TopBar : public QFrame {
    Q_OBJECT
    // The window's tests read its texts and press its buttons.
    friend class ::MainWindowFixture;
    friend class ::SettingsWindowFixture;
    friend class ::OpeningFrameFixture;

public:
    // The demo's bar also has the chip ДЕМО-БАЗА and the command ВЫЙТИ ИЗ ДЕМО.
    explicit TopBar(bool demo, QWidget* parent = nullptr);
    ~TopBar() override;

    // The workshop's name and subtitle from the settings; the logo's picture is read and scaled by
    // a worker meanwhile, and take_logo puts it in its place.
    void show_workshop(const Settings& settings);
    // The picture show_workshop began reading, in its place (once read, when it is still being read).
    void take_logo();
    // The owner's command and the reports' button as a password and owner mode have them; the bar
    // then learns again how wide each of its looks is.
    void show_access(bool has_password, bool owner_unlocked);
    // The button of the page shown.
    void show_page(int index);

Q_SIGNALS:
    void page_chosen(int index);
    void owner_clicked();
    void settings_clicked();
    void leave_demo_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The looks are measured from the fullest down only as far as the width needs, and not before
    // the bar has its width (each measure applies a look's sheet to every button of the bar).
    void refit();
    void fit_width(int width);
    int measured(int look);
    void apply(int look);

    QHBoxLayout* row_ = nullptr;
    QVBoxLayout* names_ = nullptr;
    QSpacerItem* gap_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* brand_ = nullptr;
    QLabel* brand_sub_ = nullptr;
    QButtonGroup* nav_ = nullptr;
    QPushButton* owner_button_ = nullptr;
    QPushButton* settings_button_ = nullptr;
    QFuture<QImage> logo_pending_;
    std::vector<int> needed_;  // the width of each look measured so far, fullest first
    bool fitting_ = false;     // from the first refit on
    int shown_ = -1;
};

}  // namespace malvek::ui
