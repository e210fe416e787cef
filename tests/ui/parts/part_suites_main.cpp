/*
 * Runs the suites that registered themselves during static initialization, one after another under
 * one QApplication, and turns the summed results of QTest::qExec into an exit code of 0 or 1.
 */
#include <QApplication>
#include <QTest>
#include <cstring>

#include "part_suites.h"

std::vector<PartSuite>& PartSuites() {
    // Built on the first call, so suites in other source files can register before this file's own
    // statics exist.
    static std::vector<PartSuite> suites;
    return suites;
}

// `window_parts_test [SUITE] [Qt Test options]`: every suite, or SUITE alone.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* only = nullptr;
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        // Qt Test would take the suite's name for a test function, so it is dropped here.
        args.erase(args.begin() + 1);
    }
    int failed = 0;
    bool found = false;
    for (const PartSuite& suite : PartSuites()) {
        if (only != nullptr && std::strcmp(only, suite.name) != 0) continue;
        found = true;
        const std::unique_ptr<QObject> test = suite.make();
        failed += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    if (!found) qFatal("no suite named %s", only);
    return failed == 0 ? 0 : 1;
}
