/*
 * Passes the arguments on unchanged and returns program_main's result as exit code.
 */
#include "main/modes.h"

int main(int argc, char** argv) {
    return entry::program_main(argc, argv);
}
