#include "app/ui/startup.h"

int main(int argc, char** argv) { return malvek::run_program(argc, argv); }
