/*
 * Gives every page's widget the object name style sheets can match.
 */
#include "app/ui/window/page.h"

namespace malvek::ui {

Page::Page(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Page")); }

}  // namespace malvek::ui
