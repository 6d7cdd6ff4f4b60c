// The bare window the start-up benchmark starts beside the program: Qt's own main window of the
// program's size (argv[1], "1480x940"), nothing of ours. Once its first frame is on the screen it
// writes "first paint WxH" on its standard output and closes, as the program does for the benchmark.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QMainWindow& w) : w_(w) { w.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The frame is flushed once the event loop comes back.
            QTimer::singleShot(0, &w_, [this] {
                std::printf("first paint %dx%d\n", w_.width(), w_.height());
                std::fflush(stdout);
                w_.close();
            });
        }
        return false;
    }

private:
    QMainWindow& w_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int width = 1480, height = 940;
    if (argc >= 2) std::sscanf(argv[1], "%dx%d", &width, &height);
    QMainWindow w;
    w.resize(width, height);
    FirstPaint watch(w);
    w.show();
    return app.exec();
}
