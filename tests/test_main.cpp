#include "app/base/secret_rounds.h"
#include "app/importer/read/reader_child.h"
#include "app/store/storage.h"
#include "app/ui/window/application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <clocale>

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    malvek::ui::Application app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The error hook writes errors.log into the current folder when a test names none: a folder
    // of the run's own, not wherever the tests were started.
    const QTemporaryDir run_dir;
    if (!run_dir.isValid() || !QDir::setCurrent(run_dir.path())) return 1;
    // The data folder beside the program is the run's own too: a dialog that only asks where its
    // files go makes that folder, and the test binaries stand side by side.
    malvek::set_program_folder(run_dir.path());
    // The reader this build made, wherever the test runs from.
    malvek::set_reader_program(QStringLiteral(MALVEK_READER));
    // Password forms of few rounds: the tests check what a form does, not what it costs to guess;
    // the one test of the program's own count sets it back.
    malvek::set_secret_rounds(1000);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
