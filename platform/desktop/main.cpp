/*
 * Parses the command line into options and hands them to the game runner, or prints the error with
 * the usage text and exits with 2.
 */
#include <fstream>
#include <iostream>
#include <string>

#include "Runner.h"

int main(int argc, char** argv) {
    desktop::Options options;
    std::string error;
    if (!desktop::parseOptions(argc, argv, options, error)) {
        std::cerr << "wedding-salon: " << error << "\n" << desktop::usage();
        return 2;
    }
    return desktop::runGame(options);
}
