// The widget library needs one translation unit until its first module lands.
namespace malvek::ui {
int ui_library_anchor() { return 0; }
}
