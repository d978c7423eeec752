/*
 * Hands the arguments, program name included, to standin_main unchanged.
 */
#include "standin_entry.h"

int main(int argc, char** argv) {
    return standin_main(std::vector<std::string>(argv, argv + argc));
}
