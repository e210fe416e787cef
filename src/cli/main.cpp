// varn_pit: the renderings of a PIT file for scripts and pipelines.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunVarnPit(args, std::cin, std::cout, std::cerr);
}
