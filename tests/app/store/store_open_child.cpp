// Opens the store on the file named by its argument, for a parent that kills it meanwhile.
// Says "ready" on standard output just before opening and "done" once the store is open.

#include "app/store/storage.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    malvek::Storage s(QString::fromLocal8Bit(argv[1]));
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return 0;
}
