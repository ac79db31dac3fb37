// Another program's import of the catalogue, as far as the import lock goes:
//   import_lock_holder CICA_DIR
// takes the import lock of CICA_DIR, says "holding", and keeps it until a
// line (or the end) arrives on standard input; then says "released".
#include "importer/ImportLock.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_lock_holder CICA_DIR\n");
        return 2;
    }
    tarnwick::ImportLock lock(QString::fromLocal8Bit(argv[1]));
    if (lock.tryLock() != tarnwick::ImportLock::Result::Locked) {
        std::fprintf(stderr, "import_lock_holder: no lock: %s\n", qPrintable(lock.errorText()));
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    lock.unlock();
    std::printf("released\n");
    return 0;
}
