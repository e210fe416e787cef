// varn_pit: the renderings of a PIT file for scripts and pipelines.
#include <unistd.h>

#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/descriptor_input.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Standard input unbuffered: each command reads only the bytes it needs.
    DescriptorInput stdin_buffer(STDIN_FILENO);
    std::istream in(&stdin_buffer);
    const OutputTarget target = isatty(STDOUT_FILENO) ? OutputTarget::Terminal : OutputTarget::Pipe;
    return RunVarnPit(args, in, std::cout, std::cerr, target);
}
