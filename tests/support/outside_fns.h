#pragma once

// The desktop's effects as a test states them: each by a function of its own.

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <utility>

#include "app/ui/kit/outside.h"

namespace malvek::test {

// `opens` false: a desktop with no program for the file (each url still reaches the function).
struct OpenerFn : ui::DesktopOpener {
    std::function<void(const QUrl&)> fn;
    bool opens = true;
    explicit OpenerFn(std::function<void(const QUrl&)> f = {}) : fn(std::move(f)) {}
    bool open(const QUrl& url) override {
        if (fn) fn(url);
        return opens;
    }
};

// Without a function, every dialog is cancelled.
struct DialogRunnerFn : ui::DialogRunner {
    std::function<int(QDialog&)> fn;
    explicit DialogRunnerFn(std::function<int(QDialog&)> f = {}) : fn(std::move(f)) {}
    int run(QDialog& dialog) override { return fn ? fn(dialog) : int(QDialog::Rejected); }
};

struct RelauncherFn : ui::Relauncher {
    std::function<void(const QStringList&)> fn;
    explicit RelauncherFn(std::function<void(const QStringList&)> f = {}) : fn(std::move(f)) {}
    void relaunch(const QStringList& args) override {
        if (fn) fn(args);
    }
};

}  // namespace malvek::test
