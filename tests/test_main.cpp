#include "app/importer/reader_child.h"
#include "app/ui/window/error_hook.h"

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    malvek::ui::Application app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // A test is no program that reads documents for itself.
    malvek::set_reader_program(QStringLiteral(MALVEK_PROGRAM));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
