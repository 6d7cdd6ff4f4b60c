#include "app/ui/window/page.h"

namespace malvek::ui {

Page::Page(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Page")); }

PlaceholderPage::PlaceholderPage(ListView view, bool reloads_list, QWidget* parent)
    : Page(parent), view_(view), reloads_list_(reloads_list) {}

}  // namespace malvek::ui
