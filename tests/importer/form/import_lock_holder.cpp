// Another program's import or Clean of the catalogue, as far as the import
// lock goes:
//   import_lock_holder CICA_DIR [clean]
// takes the import lock of CICA_DIR (as a Clean of every source with
// "clean", else as an import of CICA/Windows), says "holding", and keeps it
// until a line (or the end) arrives on standard input; then says "released".
#include "importer/ImportLock.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    const bool clean = argc == 3 && std::strcmp(argv[2], "clean") == 0;
    if (argc != 2 && !clean) {
        std::fprintf(stderr, "usage: import_lock_holder CICA_DIR [clean]\n");
        return 2;
    }
    using tarnwick::ImportLock;
    ImportLock lock(QString::fromLocal8Bit(argv[1]));
    const auto result = clean ? lock.tryLock(ImportLock::Task::Clean, QString())
                              : lock.tryLock(ImportLock::Task::Import, QStringLiteral("CICA/Windows"));
    if (result != ImportLock::Result::Locked) {
        std::fprintf(stderr, "import_lock_holder: no lock: %s\n", qPrintable(lock.lastError()));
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
