// Writes the sample PIT file that users can open: the typical eMMC layout of
// our fixtures. Usage: make_sample_pit OUT.pit
#include <cstdio>

#include "core/paths.h"
#include "core/pit_file.h"
#include "pit_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_pit OUT.pit\n");
        return 2;
    }
    const PitTable table = fixtures::TypicalEmmcTable();
    const std::string target = argv[1];
    const WriteMode mode = FileExists(target) ? WriteMode::Replace : WriteMode::Create;
    const FileResult written = WritePitFile(target, mode, table.Header(), table.Rows());
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", argv[1], written.reason.c_str());
        return 1;
    }
    return 0;
}
