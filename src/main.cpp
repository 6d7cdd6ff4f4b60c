/*
 * Hands the command line to run_program and returns its exit code.
 */
#include "app/ui/window/startup.h"

int main(int argc, char** argv) { return malvek::ui::run_program(argc, argv); }
