// The viewer's start: its command line (`varn_pit_viewer [FILE]`, --help,
// --version, usage errors) and the file it opens at start, good and bad.
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "main_dialog.h"
#include "pit_fixtures.h"
#include "viewer_app.h"
#include "viewer_command_line.h"
#include "window_test_helpers.h"

// QVariant can hold this enum only after the declaration, and addColumn<Action> and QFETCH in the
// parse test need that. The macro has to stand at global scope, before the anonymous namespace.
Q_DECLARE_METATYPE(ViewerCommandLine::Action)

namespace {

using Action = ViewerCommandLine::Action;

// The exit code starts at -1, so a run that never finished cannot pass for one that ended with 0.
struct Run {
    int exit_code = -1;
    QByteArray out, err;
};

// Runs the viewer's binary with `args`, with the offscreen display or with none.
Run RunViewer(const QStringList& args, bool with_display) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three variables go first, so a run without a display cannot inherit the one the tests
    // themselves run on. With a display, only the offscreen platform is then put back.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    if (with_display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VIEWER_PATH), args);
    // This is false after 30 seconds and also when the binary could not be started. Both give the
    // default Run with exit code -1 and no output, and QProcess kills a child still running when
    // it is destroyed.
    if (!process.waitForFinished(30000)) return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void helpAndVersionNeedNoDisplay();
    void usageErrorsEndTheProgram_data();
    void usageErrorsEndTheProgram();
    void startFileLoads_data();
    void startFileLoads();
    void badStartFileSaysWhy_data();
    void badStartFileSaysWhy();
};

// Each row gives the arguments without the program name, then the action, file and error expected
// from the parser. The file is filled only for Run and the error only for UsageError.
void StartUpTest::parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList{} << Action::Run << ""
                             << "";
    QTest::newRow("a file") << QStringList{"t.pit"} << Action::Run << "t.pit"
                            << "";
    QTest::newRow("a path with blanks") << QStringList{"/a b/t.pit"} << Action::Run << "/a b/t.pit"
                                        << "";
    QTest::newRow("dash is a file name") << QStringList{"-"} << Action::Run << "-"
                                         << "";
    // After "--" even a text that looks like an option is the file name, so this row opens a file
    // called "--help" and prints no help.
    QTest::newRow("after --") << QStringList{"--", "--help"} << Action::Run << "--help"
                              << "";
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << ""
                            << "";
    // The file named before -h is dropped: the expected file is empty, not "t.pit".
    QTest::newRow("-h after a file") << QStringList{"t.pit", "-h"} << Action::Help << ""
                                     << "";
    QTest::newRow("help wins over errors") << QStringList{"--bad", "--help"} << Action::Help << ""
                                           << "";
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << ""
                               << "";
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version << ""
                        << "";
    QTest::newRow("unknown option") << QStringList{"--bad"} << Action::UsageError << ""
                                    << "unknown option '--bad'";
    QTest::newRow("two files") << QStringList{"a.pit", "b.pit"} << Action::UsageError << ""
                               << "more than one file given";
    // An empty argument is not the same as no argument: the first row of this table has none and
    // runs, while this one is a usage error.
    QTest::newRow("empty name") << QStringList{""} << Action::UsageError << ""
                                << "the file name is empty";
}

void StartUpTest::parse() {
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(QString, file);
    QFETCH(QString, error);
    std::vector<std::string> bytes;
    // The parser takes std::string, and toStdString gives it the argument as UTF-8.
    for (const QString& arg : args) bytes.push_back(arg.toStdString());
    const ViewerCommandLine line = ParseViewerCommandLine(bytes);
    QCOMPARE(line.action, action);
    QCOMPARE(QString::fromStdString(line.file), file);
    QCOMPARE(QString::fromStdString(line.error), error);
}

// On X11 or Wayland a QApplication cannot start without a display, so these runs succeed there
// only if both options are answered before one is needed.
void StartUpTest::helpAndVersionNeedNoDisplay() {
    const Run help = RunViewer({QStringLiteral("--help")}, false);
    QCOMPARE(help.exit_code, 0);
    // This comparison follows the help text through any rewording; the next check pins the usage
    // line itself.
    QCOMPARE(help.out.toStdString(), ViewerHelpText());
    QVERIFY(help.out.startsWith("Usage: varn_pit_viewer [OPTION]... [FILE]\n"));
    QCOMPARE(help.err, QByteArray());

    const Run version = RunViewer({QStringLiteral("--version")}, false);
    QCOMPARE(version.exit_code, 0);
    QCOMPARE(version.out, QByteArray("varn_pit_viewer 1.04\n"));
}

void StartUpTest::usageErrorsEndTheProgram_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("two files") << QStringList{"a.pit", "b.pit"} << "more than one file given";
    QTest::newRow("unknown option") << QStringList{"--bad"} << "unknown option '--bad'";
    // Qt's own options are Qt's: what is left after them is ours.
    QTest::newRow("Qt option, then two files")
        << QStringList{"-platform", "offscreen", "a.pit", "b.pit"} << "more than one file given";
}

// The runs get a display because QApplication, which takes its own options such as -platform off
// the argument list, needs a platform to start.
void StartUpTest::usageErrorsEndTheProgram() {
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const Run run = RunViewer(args, true);
    QCOMPARE(run.exit_code, kViewerExitUsage);
    QCOMPARE(run.out, QByteArray());
    // Qt may put its own warnings before ours.
    QVERIFY2(run.err.contains("varn_pit_viewer: " + reason.toUtf8() +
                              "\n"
                              "Usage: varn_pit_viewer [OPTION]... [FILE]\n"),
             run.err.data());
}

void StartUpTest::startFileLoads_data() {
    QTest::addColumn<QString>("given");  // the name on the command line, in the working folder
    // The temporary folder is not known when the rows are built, so a null string stands for the
    // absolute path, which the test fills in.
    QTest::newRow("absolute") << QString();
    QTest::newRow("relative") << "sub/start.pit";
    QTest::newRow("dot slash") << "./sub/start.pit";
}

void StartUpTest::startFileLoads() {
    QFETCH(QString, given);
    QTemporaryDir dir;
    const PitTable table = fixtures::TypicalEmmcTable();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString path = dir.filePath("sub/start.pit");
    WritePit(path, table);
    // The two relative rows are resolved against the current directory, which belongs to the whole
    // process, so it has to be set before the window opens the file.
    QVERIFY(QDir::setCurrent(dir.path()));
    // The settings file lies in the new temporary folder, so the recent list starts empty and must
    // hold exactly one entry after the load.
    Cvarn_pit_viewerDlg dialog(
        Bytes(dir.filePath("varn_pit_viewer.ini")),
        std::make_unique<ScriptedChooser>(std::make_shared<ScriptedChooser::Answers>()));
    BoxAnswerer answerer(QMessageBox::Ok);
    ShowStartWindow(dialog, Bytes(given.isEmpty() ? path : given));
    QVERIFY(dialog.isVisible());
    // The check polls, because the file may be loaded only once the event loop runs after the
    // window is shown.
    QTRY_COMPARE(dialog.Table().RowCount(), table.RowCount());
    // The title and the recent list show the absolute path even when the command line gave
    // "sub/start.pit" or "./sub/start.pit".
    QCOMPARE(dialog.windowTitle(), QStringLiteral("VARN_PIT_VIEWER_v1.04 - ") + path);
    auto* recent = dialog.findChild<QListWidget*>(QStringLiteral("recentList"));
    QCOMPARE(recent->count(), 1);
    QCOMPARE(recent->item(0)->text(), path);
    QCOMPARE(answerer.Seen().count, 0);
}

void StartUpTest::badStartFileSaysWhy_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "No such file or directory";
    // The explicit length makes this a four-byte file, well below the 28 bytes of the header.
    QTest::newRow("too short") << QByteArray("\x76\x98\x34\x12", 4)
                               << "not a PIT file: shorter than its 28-byte header";
}

void StartUpTest::badStartFileSaysWhy() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.pit");
    // For the "missing" row nothing is written, so the path names a file that does not exist.
    if (!bytes.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    Cvarn_pit_viewerDlg dialog(
        Bytes(dir.filePath("varn_pit_viewer.ini")),
        std::make_unique<ScriptedChooser>(std::make_shared<ScriptedChooser::Answers>()));
    BoxAnswerer answerer(QMessageBox::Ok);
    ShowStartWindow(dialog, Bytes(path));
    // The failure is shown in a message box, perhaps only after ShowStartWindow has returned, so
    // the test waits until one box has been answered.
    QTRY_COMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().text, QStringLiteral("Load fail: %1\n%2").arg(path, reason));
    QVERIFY(dialog.isVisible());  // the window stays, empty
    QCOMPARE(dialog.Table().RowCount(), std::size_t{0});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("VARN_PIT_VIEWER_v1.04"));
    // A failed load must not reach the recent list, and here not even the settings file has been
    // created.
    QVERIFY(!QFile::exists(dir.filePath("varn_pit_viewer.ini")));
}

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
