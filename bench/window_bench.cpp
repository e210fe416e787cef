// The window at scale, offscreen: start to the first painted window, a
// 100,000-entry file loaded into the list (beside the same load into a bare
// list, without the layout check and map), the "Hex" box toggled on it, and
// edit mode entered and left on a 10,000-entry table. Each figure is the
// wall-clock time from the action to the end of the paint that shows its
// result.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "bench_tables.h"
#include "core/pit_file.h"
#include "file_chooser.h"
#include "layout_check_part.h"
#include "layout_map_part.h"
#include "layout_map_widget.h"
#include "limit_reporter.h"
#include "list_font.h"
#include "main_dialog.h"
#include "paint_counter.h"
#include "partition_list_part.h"
#include "partition_view.h"
#include "pit_document.h"
#include "viewer_app.h"
#include "window_parts.h"

extern char** environ;

namespace {

constexpr const char* kStartChildFlag = "--start-child";
bool g_start_child = false;

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// ---- Start to first shown window -------------------------------------------
//
// The parent notes the clock and starts this program again as the viewer
// itself (Cvarn_pit_viewerApp, unchanged). In that child a start-up hook
// watches for the first paint of the main window; once that paint pass is
// done, the child writes the clock to its standard output and closes the
// window, which ends the program.

class FirstPaintWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint) {
            if (auto* dialog = qobject_cast<Cvarn_pit_viewerDlg*>(watched)) {
                m_seen = true;
                // Queued: runs after the whole window is painted and flushed.
                QTimer::singleShot(0, dialog, [dialog] {
                    std::printf("%lld\n", static_cast<long long>(MonotonicNs()));
                    std::fflush(stdout);
                    dialog->reject();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

void WatchFirstPaint() {
    if (g_start_child) qApp->installEventFilter(new FirstPaintWatcher(qApp));
}
Q_COREAPP_STARTUP_FUNCTION(WatchFirstPaint)

// Starts the child and returns the nanoseconds from just before the start to
// the end of its first paint, or -1.
int64_t TimeOneStart(const char* self) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(kStartChildFlag), nullptr};
    const int64_t start = MonotonicNs();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    char text[64] = {};
    std::size_t got = 0;
    while (got + 1 < sizeof text) {
        const ssize_t n = read(out[0], text + got, sizeof text - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const long long shown = std::atoll(text);
    return shown > start && WIFEXITED(status) ? shown - start : -1;
}

std::string g_self;

void WindowStart(benchmark::State& state) {
    for (auto _ : state) {
        const int64_t ns = TimeOneStart(g_self.c_str());
        if (ns < 0) {
            state.SkipWithError("the viewer did not start");
            break;
        }
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
}

// ---- The window in this process ------------------------------------------

// Answers the Load command's file dialog with the file set last.
class FixedChooser : public FileChooser {
public:
    QString OpenPitFile(QWidget*, const QString&) override { return m_path; }
    QString SavePitFile(QWidget*, const QString&) override { return {}; }
    QString SaveWorkbookFile(QWidget*) override { return {}; }
    void Set(const std::string& path) { m_path = QString::fromStdString(path); }

private:
    QString m_path;
};

struct Window {
    FixedChooser* chooser = nullptr;
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog;
    PaintCounter* list_paints = nullptr;
    PaintCounter* editor_paints = nullptr;
};

std::unique_ptr<Window> g_window;

Window& TheWindow() {
    if (!g_window) {
        g_window = std::make_unique<Window>();
        Window& w = *g_window;
        auto chooser = std::make_unique<FixedChooser>();
        w.chooser = chooser.get();
        w.dialog = std::make_unique<Cvarn_pit_viewerDlg>(Scratch().File("varn_pit_viewer.ini"),
                                                         std::move(chooser));
        auto* list = w.dialog->findChild<PartitionListView*>(QStringLiteral("partitionList"));
        auto* editor = w.dialog->findChild<QPlainTextEdit*>(QStringLiteral("xmlEdit"));
        w.list_paints = new PaintCounter(list->viewport());
        w.editor_paints = new PaintCounter(editor->viewport());
        w.dialog->show();
        while (w.list_paints->Count() == 0) QCoreApplication::processEvents();
    }
    return *g_window;
}

// Runs the event loop until `counter` has seen a paint more than `before`,
// the paint included.
void WaitForPaint(const PaintCounter* counter, int before) {
    while (counter->Count() == before) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Runs the event loop until the layout check and the map of the last load
// are done, so that one load's work off the window's thread does not run
// into the next one's time.
void WaitUntilChecked(Window& w) {
    const WindowParts& parts = w.dialog->Parts();
    while (parts.layoutCheck->CheckRunning() || parts.layoutMap->Map()->BuildRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Load(Window& w, std::size_t entries) {
    const std::string path =
        PitFileOf(ScaledTable(entries), "window_" + std::to_string(entries) + ".pit");
    w.chooser->Set(path);
    const int before = w.list_paints->Count();
    w.dialog->Parts().files->OnLoad();
    WaitForPaint(w.list_paints, before);
    WaitUntilChecked(w);
}

void ListLoad(benchmark::State& state) {
    Window& w = TheWindow();
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::string path =
        PitFileOf(ScaledTable(entries), "window_" + std::to_string(entries) + ".pit");
    for (auto _ : state) {
        WaitUntilChecked(w);
        w.chooser->Set(path);
        const int before = w.list_paints->Count();
        QElapsedTimer timer;
        timer.start();
        w.dialog->Parts().files->OnLoad();
        WaitForPaint(w.list_paints, before);
        state.SetIterationTime(Seconds(timer));
        if (w.dialog->Table().RowCount() != entries) {
            state.SkipWithError("the list does not hold the file's entries");
            break;
        }
    }
}

// The limit of ListLoad: the same file read and shown in a bare list (the
// list part on a document, in a window of the main window's size), with no
// layout check, map or other part following the table.
void ListLoadBare(benchmark::State& state) {
    const QSize size = TheWindow().dialog->size();
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::string path =
        PitFileOf(ScaledTable(entries), "window_" + std::to_string(entries) + ".pit");
    QWidget window;
    PitDocument document;
    auto* list = new PartitionListPart(document, ListFont(), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(list->View());
    window.resize(size);
    PaintCounter paints(list->View()->viewport());
    window.show();
    while (paints.Count() == 0) QCoreApplication::processEvents();
    for (auto _ : state) {
        const int before = paints.Count();
        QElapsedTimer timer;
        timer.start();
        PitTable table;
        TableReadControl control;
        control.max_records = kMaxWindowRows;
        if (!ReadPitTable(path, table, control)) {
            state.SkipWithError("cannot read the table");
            break;
        }
        document.Adopt(path, std::move(table));
        WaitForPaint(&paints, before);
        state.SetIterationTime(Seconds(timer));
    }
}

void HexToggle(benchmark::State& state) {
    Window& w = TheWindow();
    Load(w, static_cast<std::size_t>(state.range(0)));
    auto* hex = w.dialog->findChild<QCheckBox*>(QStringLiteral("hexBox"));
    for (auto _ : state) {
        const int before = w.list_paints->Count();
        QElapsedTimer timer;
        timer.start();
        hex->click();
        WaitForPaint(w.list_paints, before);
        state.SetIterationTime(Seconds(timer));
    }
    if (hex->isChecked()) hex->click();
}

// Answers "Update list?" with Yes as soon as it shows.
class UpdateAnswerer {
public:
    UpdateAnswerer() {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) box->button(QMessageBox::Yes)->click();
        });
        m_timer.start(0);
    }

private:
    QTimer m_timer;
};

// Enter: the button click to the editor painted with the document. Leave:
// the click to the list painted again, the "Update list?" box answered Yes
// the moment it shows.
void EditMode(benchmark::State& state, bool enter) {
    Window& w = TheWindow();
    Load(w, static_cast<std::size_t>(state.range(0)));
    auto* button = w.dialog->findChild<QPushButton*>(QStringLiteral("editModeButton"));
    UpdateAnswerer answerer;
    for (auto _ : state) {
        if (!enter) {
            const int before = w.editor_paints->Count();
            button->click();
            WaitForPaint(w.editor_paints, before);
        }
        const PaintCounter* shown = enter ? w.editor_paints : w.list_paints;
        const int before = shown->Count();
        QElapsedTimer timer;
        timer.start();
        button->click();
        WaitForPaint(shown, before);
        state.SetIterationTime(Seconds(timer));
        if (enter) {
            const int back = w.list_paints->Count();
            button->click();
            WaitForPaint(w.list_paints, back);
        }
        if (w.dialog->Parts().xmlEdit->IsEditing()) {
            state.SkipWithError("edit mode did not end");
            break;
        }
    }
}

void EditModeEnter(benchmark::State& state) { EditMode(state, true); }
void EditModeLeave(benchmark::State& state) { EditMode(state, false); }

}  // namespace

BENCHMARK(WindowStart)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(ListLoad)
    ->Arg(BenchArg(100'000))
    ->Arg(BenchArg(1'000'000))
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ListLoadBare)
    ->Arg(BenchArg(100'000))
    ->Arg(BenchArg(1'000'000))
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HexToggle)
    ->Arg(BenchArg(100'000))
    ->Arg(BenchArg(1'000'000))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EditModeEnter)
    ->Arg(BenchArg(10'000))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EditModeLeave)
    ->Arg(BenchArg(10'000))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A load into the window takes at most twice the load into a bare list.
static const bool kLimits =
    AddLimit(RatioLimit{"ListLoad", "ListLoadBare", 2.0, /*on_manual_time=*/true}) &&
    AddLimit(TimeLimit{"WindowStart", 300}) && AddLimit(TimeLimit{"ListLoad/100000", 200}) &&
    AddLimit(TimeLimit{"HexToggle/100000", 50}) && AddLimit(TimeLimit{"ListLoad/1000000", 0}) &&
    AddLimit(TimeLimit{"HexToggle/1000000", 0}) && AddLimit(TimeLimit{"EditModeEnter/10000", 0}) &&
    AddLimit(TimeLimit{"EditModeLeave/10000", 0});

int main(int argc, char** argv) {
    // Offscreen unless told otherwise, and Qt's per-user folders in the
    // scratch folder, so that a run leaves nothing in the home folder.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == kStartChildFlag) {
        // The viewer gets its own command line, without the flag: it refuses
        // options it does not know.
        g_start_child = true;
        argv[1] = argv[0];
        Cvarn_pit_viewerApp app;
        return app.Run(argc - 1, argv + 1);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        if (qEnvironmentVariableIsEmpty(name)) qputenv(name, Scratch().File(name).c_str());
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const std::string runtime = Scratch().File("runtime");
        mkdir(runtime.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.c_str());
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);

    QApplication app(argc, argv);
    const int status = RunBenchmarksWithLimits(argc, argv);
    g_window.reset();  // the window goes before the application
    return status;
}
