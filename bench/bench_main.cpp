// The core benchmarks: PIT file reading, text renderings, XML reading and the
// memory map, each reported against its limit at the end of the run.
#include "limit_reporter.h"

int main(int argc, char** argv) { return RunBenchmarksWithLimits(argc, argv); }
