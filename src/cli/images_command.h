// varn_pit images SOURCE... [--pit FILE] [--member NAME] [--json]: each
// partition's image, where it was found, what it takes once written and
// whether it fits; then the image findings.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "core/pit_records.h"
#include "package/image_sources.h"

struct CommandLine;

// `line` is a command line of images. Exit status 0 when no finding is an
// error, 3 when one is, 1 when a file cannot be read, 2 for a usage error.
int RunImages(const CommandLine& line, std::ostream& out, std::ostream& err, OutputTarget target);

// Reads `sources` for the images of `table`'s rows, each no further than
// its rows need. Returns kExitOk, or kExitFailure after one line on `err`
// naming the source that cannot be read.
int ScanImageSources(const PitTable& table, const std::vector<std::string>& sources,
                     ImageCatalog& catalog, std::ostream& err);
