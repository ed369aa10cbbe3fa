// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a new store file holding an empty user directory, keyed with the database password.
#include "store/new_store.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-store FILE\n");
        return 2;
    }
    std::string error;
    switch (store::writeEmptyStore(argv[1], &error)) {
    case store::NewStore::Written:
        return 0;
    case store::NewStore::Exists:
        std::fprintf(stderr, "make-store: %s exists; not overwritten\n", argv[1]);
        return 1;
    case store::NewStore::Failed:
        std::fprintf(stderr, "make-store: cannot create %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 1;
}
