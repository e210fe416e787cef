// The real file dialogs behind the window's commands: their filters, where
// they start, the name Save proposes, and the folders they remember across
// runs in their own section of the settings file.
#include "file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "pit_fixtures.h"
#include "settings/ini_file.h"
#include "window_test_helpers.h"

namespace {

// What a file dialog showed when it opened.
struct SeenDialog {
    int count = 0;
    QString folder, name;
    QStringList filters;
};

// Answers every file dialog that opens while it lives: records what it shows,
// then chooses `choice` (an absolute path), or cancels when that is empty.
class FileDialogAnswerer {
public:
    explicit FileDialogAnswerer(QString choice) : m_choice(std::move(choice)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    const SeenDialog& Seen() const { return m_seen; }

private:
    void Poll() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        ++m_seen.count;
        m_seen.folder = dialog->directory().absolutePath();
        m_seen.filters = dialog->nameFilters();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        m_seen.name = name ? name->text() : QString();
        if (m_choice.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(m_choice);
        QMetaObject::invokeMethod(dialog, "accept");  // accept() is protected in QFileDialog
    }
    QString m_choice;
    SeenDialog m_seen;
    QTimer m_timer;
};

const QStringList kPitFilters{"PIT Files (*.pit)", "All Files (*)"};
const QStringList kWorkbookFilters{"Excel Workbook (*.xlsx)", "All Files (*)"};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class FileChooserTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveProposesTheFileShown();
    void foldersAreRememberedAcrossRuns();
    void cancelRemembersNothing();
    void aVanishedFolderIsForgotten();

private:
    QString Settings() const { return m_dir->filePath("varn_pit_viewer.ini"); }
    QString Folder(const QString& name) const {
        QDir().mkpath(m_dir->filePath(name));
        return m_dir->filePath(name);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_start;  // the working folder: where a dialog without a remembered one starts
};

// A settings file with a recent list and a section of another part, which
// the dialogs must leave as they are.
constexpr const char* kOtherSections =
    "[RECENT]\nFILE_0=/x/a.pit\nFILE_1=/y/b,c;d.pit\n[OTHER]\nk=v\n";

void FileChooserTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_start = Folder(QStringLiteral("start"));
    QVERIFY(QDir::setCurrent(m_start));
    QFile settings(Settings());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(kOtherSections);
}

void FileChooserTest::cleanup() { QDir::setCurrent(QDir::tempPath()); }

void FileChooserTest::saveProposesTheFileShown() {
    const QString shown = Folder(QStringLiteral("tables")) + "/phone.pit";
    WritePit(shown, fixtures::TypicalEmmcTable());
    const auto chooser = MakeDialogFileChooser(Bytes(Settings()));

    FileDialogAnswerer answerer(shown);
    QCOMPARE(chooser->SavePitFile(nullptr, shown), shown);
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().folder, m_dir->filePath("tables"));
    QCOMPARE(answerer.Seen().name, QStringLiteral("phone.pit"));
    QCOMPARE(answerer.Seen().filters, kPitFilters);
}

void FileChooserTest::foldersAreRememberedAcrossRuns() {
    const QString tables = Folder(QStringLiteral("tables"));
    const QString maps = Folder(QStringLiteral("maps"));
    {
        const auto first_run = MakeDialogFileChooser(Bytes(Settings()));
        FileDialogAnswerer save(tables + "/new.pit");
        QCOMPARE(first_run->SavePitFile(nullptr, QString()), tables + "/new.pit");
        QCOMPARE(save.Seen().folder, m_start);  // nothing shown, nothing remembered yet
        QCOMPARE(save.Seen().name, QString());
    }
    {
        const auto first_run = MakeDialogFileChooser(Bytes(Settings()));
        FileDialogAnswerer map(maps + "/map.xlsx");
        QCOMPARE(first_run->SaveWorkbookFile(nullptr), maps + "/map.xlsx");
        QCOMPARE(map.Seen().folder, m_start);
        QCOMPARE(map.Seen().filters, kWorkbookFilters);
    }

    // The folders are in their own section; the others are untouched.
    IniFile ini;
    QVERIFY(ini.Load(Bytes(Settings())).ok);
    QCOMPARE(ini.Value(kFileDialogSection, kPitFolderKey), std::optional(Bytes(tables)));
    QCOMPARE(ini.Value(kFileDialogSection, kWorkbookFolderKey), std::optional(Bytes(maps)));
    QVERIFY(ReadAll(Settings()).startsWith(kOtherSections));

    // The next run starts each dialog where the last one of its kind ended.
    const auto next_run = MakeDialogFileChooser(Bytes(Settings()));
    FileDialogAnswerer cancel{QString()};
    QCOMPARE(next_run->OpenPitFile(nullptr, QString()), QString());
    QCOMPARE(next_run->SaveWorkbookFile(nullptr), QString());
    QCOMPARE(cancel.Seen().count, 2);
    QCOMPARE(cancel.Seen().folder, maps);
    QCOMPARE(cancel.Seen().filters, kWorkbookFilters);
}

void FileChooserTest::cancelRemembersNothing() {
    const QByteArray before = ReadAll(Settings());
    const auto chooser = MakeDialogFileChooser(Bytes(Settings()));
    FileDialogAnswerer cancel{QString()};
    QCOMPARE(chooser->OpenPitFile(nullptr, QString()), QString());
    QCOMPARE(chooser->SavePitFile(nullptr, QString()), QString());
    QCOMPARE(chooser->SaveWorkbookFile(nullptr), QString());
    QCOMPARE(cancel.Seen().count, 3);
    QCOMPARE(ReadAll(Settings()), before);
}

void FileChooserTest::aVanishedFolderIsForgotten() {
    const QString gone = Folder(QStringLiteral("gone"));
    {
        const auto chooser = MakeDialogFileChooser(Bytes(Settings()));
        FileDialogAnswerer open(gone + "/a.pit");
        WritePit(gone + "/a.pit", fixtures::TypicalEmmcTable());
        QCOMPARE(chooser->OpenPitFile(nullptr, QString()), gone + "/a.pit");
    }
    QVERIFY(QDir(gone).removeRecursively());
    const auto chooser = MakeDialogFileChooser(Bytes(Settings()));
    FileDialogAnswerer cancel{QString()};
    chooser->OpenPitFile(nullptr, QString());
    QCOMPARE(cancel.Seen().folder, m_start);
}

QTEST_MAIN(FileChooserTest)
#include "file_chooser_test.moc"
