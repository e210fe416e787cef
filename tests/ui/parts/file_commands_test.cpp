// The file commands: every load and save, whoever makes it, reaches the
// recent list and the file dialogs without changing the working folder; a
// failed load changes nothing; a save check can stop a save; the commands
// rest in edit mode.
#include "file_commands.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUndoCommand>
#include <QUrl>

#include "core/pit_file.h"
#include "package_fixtures.h"
#include "part_suites.h"

namespace {

// File dialogs answered from queues, remembering the files they followed.
class FollowingChooser : public ScriptedChooser {
public:
    using ScriptedChooser::ScriptedChooser;
    // Paths are kept in call order, repeats included, so a test can compare both which files were
    // reported and in what sequence.
    void FollowFile(const QString& path) override { followed << path; }
    QStringList followed;
};

// Members are built in declaration order, and each is handed to the next one's constructor:
// answers to the chooser, the chooser to the part. Keep that order. The answers stay shared with
// the chooser, so a test can queue one after the window is built and later see whether it was
// taken.
struct FilesWindow : PartWindow {
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    FollowingChooser chooser{answers};
    FileCommands* part = new FileCommands(*document, chooser, Settings(), QFont(), window.get());

    // Reads the entries from the top row down, so comparing the result also checks the order of
    // the list.
    QStringList Recent() const {
        QStringList texts;
        for (int i = 0; i < part->RecentList()->count(); ++i)
            texts << part->RecentList()->item(i)->text();
        return texts;
    }
};

// SixRows() whose first partition is named `first`: tells the tables of a
// package's members apart.
PitTable NamedSixRows(const char* first) {
    PitTable table = SixRows();
    // Row 0 is taken out, renamed and put back through SetRow; the other five rows stay as
    // SixRows() made them.
    PitItem row = table.Row(0);
    row.partname = fixtures::Name(first);
    table.SetRow(0, row);
    return table;
}

// Encodes the table in memory, so that it can become an archive member without a file of its own.
ByteVector PitBytes(const PitTable& table) { return EncodePitFile(table.Header(), table.Rows()); }

// A package holding the tables named in `pits` (member path -> first
// partition's name) beside a partition image.
std::string WritePackage(const QString& path, ArchiveKind kind,
                         const std::vector<std::pair<std::string, const char*>>& pits) {
    // The image is written first, so a reader has to pass over it to find a table. The tables
    // follow in the order of `pits`, which the tests rely on when they compare the members
    // offered.
    std::vector<Member> members = {{"boot.img", Pattern(4096)}};
    for (const auto& [member, first] : pits) members.push_back({member, PitBytes(NamedSixRows(first))});
    WriteArchive(Bytes(path), kind, members);
    return Bytes(path);
}

}  // namespace

// Qt Test runs each slot once for every row of the slot with the same name plus _data. Each run
// builds its own FilesWindow, so no list, queue or undo history passes from one run to the next.
class FileCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void loadsAndSavesAreFollowed_data();
    void loadsAndSavesAreFollowed();
    void failedLoadChangesNothing();
    void saveChecksCanStopASave();
    void restInEditMode();
    void loadsTheTableOfAPackage_data();
    void loadsTheTableOfAPackage();
    void badPackageChangesNothing_data();
    void badPackageChangesNothing();
    void savesATableFromAPackageBesideIt();
    void dropsAPackage();
};

// The test compares `how` with the first three values only; any other value takes the Save button
// branch.
void FileCommandsTest::loadsAndSavesAreFollowed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("document load") << "load";
    QTest::newRow("Load button") << "button";
    QTest::newRow("document save") << "save";
    QTest::newRow("Save button") << "save button";
}

void FileCommandsTest::loadsAndSavesAreFollowed() {
    QFETCH(QString, how);
    FilesWindow w;
    // Taken before the first load, so that a change made by either of the two steps shows at the
    // end.
    const QString working = QDir::currentPath();
    w.Load(SixRows(), QStringLiteral("first.pit"));
    const QString path = w.File(QStringLiteral("second.pit"));
    if (how == QLatin1String("load")) {
        WritePit(path, SixRows());
        // The document is called directly here, not through the part, so the part can learn of the
        // load only from the document.
        QVERIFY(w.document->Load(Bytes(path)).ok);
    } else if (how == QLatin1String("button")) {
        WritePit(path, SixRows());
        // The answer has to be queued before the click, because click() runs the connected slots
        // before it returns.
        w.answers->open.push_back(path);
        w.part->LoadButton()->click();
    } else if (how == QLatin1String("save")) {
        QVERIFY(w.document->Save(Bytes(path), WriteMode::Create).ok);
    } else {
        w.answers->save.push_back(path);
        w.part->SaveButton()->click();
    }
    // The two orders differ on purpose: the recent list has the newest file on top, second then
    // first, while the chooser recorded the files as they came, first then second.
    QCOMPARE(w.Recent(), (QStringList{path, w.File(QStringLiteral("first.pit"))}));
    QCOMPARE(w.chooser.followed, (QStringList{w.File(QStringLiteral("first.pit")), path}));
    QCOMPARE(QDir::currentPath(), working);
}

void FileCommandsTest::failedLoadChangesNothing() {
    FilesWindow w;
    w.Load(SixRows());
    // Made before the load, so that it is in place when the message box opens during the call.
    BoxAnswerer answerer(QMessageBox::Ok);
    w.part->LoadAndReport(Bytes(w.File(QStringLiteral("missing.pit"))));
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().text, QStringLiteral("Load fail: %1\nNo such file or directory")
                                       .arg(w.File(QStringLiteral("missing.pit"))));
    // Only the file of the earlier, successful load is listed; the missing one was neither added
    // nor passed to the chooser.
    QCOMPARE(w.Recent(), QStringList{w.File(QStringLiteral("table.pit"))});
    QCOMPARE(w.chooser.followed, QStringList{w.File(QStringLiteral("table.pit"))});
    QCOMPARE(w.document->Path(), Bytes(w.File(QStringLiteral("table.pit"))));
}

void FileCommandsTest::saveChecksCanStopASave() {
    FilesWindow w;
    w.Load(SixRows());
    std::vector<int> asked;
    bool allow = false;
    // This check agrees, so the one after it is reached as well; {1, 2} then shows that checks run
    // in the order they were added.
    w.part->AddSaveCheck([&] {
        asked.push_back(1);
        return true;
    });
    w.part->AddSaveCheck([&] {
        asked.push_back(2);
        // `allow` is captured by reference, so setting it later changes this check's answer
        // without adding another check.
        return allow;
    });
    const QString path = w.File(QStringLiteral("saved.pit"));
    w.answers->save.push_back(path);
    w.part->OnSave();
    QCOMPARE(asked, (std::vector<int>{1, 2}));
    // The chooser takes its answers from this queue, so an answer still waiting means the save
    // stopped before the dialog. The same answer then serves the second OnSave().
    QCOMPARE(w.answers->save.size(), std::size_t{1});  // no file asked for
    QVERIFY(!QFile::exists(path));

    allow = true;
    w.part->OnSave();
    QVERIFY(QFile::exists(path));
    // A successful save also moves the document to the new file.
    QCOMPARE(w.document->Path(), Bytes(path));
}

void FileCommandsTest::restInEditMode() {
    FilesWindow w;
    const QList<QWidget*> controls = {w.part->RecentList(), w.part->LoadButton(),
                                      w.part->SaveButton(), w.part->MemoryMapButton()};
    const QList<QAction*> keys = {w.part->LoadAction(), w.part->SaveAction()};
    // Editing is turned on first and off second, so the second pass shows that the controls come
    // back.
    for (const bool editing : {true, false}) {
        w.part->SetEditing(editing);
        for (const QWidget* control : controls) QCOMPARE(control->isEnabled(), !editing);
        for (const QAction* key : keys) QCOMPARE(key->isEnabled(), !editing);
    }
    // A file dropped while editing is not taken.
    w.part->SetEditing(true);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(w.File(QStringLiteral("table.pit")))});
    // The same data is offered in both states and table.pit exists from the load above, so only
    // the edit mode can make the difference. An empty string means the drop is refused.
    QVERIFY(w.part->DroppedPitFile(&data).isEmpty());
    w.part->SetEditing(false);
    QCOMPARE(w.part->DroppedPitFile(&data), w.File(QStringLiteral("table.pit")));
}

void FileCommandsTest::loadsTheTableOfAPackage_data() {
    // Carried as an int, which Qt's meta-type system already knows, and cast back to ArchiveKind
    // in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("members");  // the package's .pit members, in order
    QTest::addColumn<QString>("answer");       // the member chosen when asked
    QTest::addColumn<QString>("loaded");       // the member expected in the window
    QTest::newRow("tar, one member") << int(ArchiveKind::Tar) << QStringList{"AP/table.pit"}
                                     << QString() << "AP/table.pit";
    // The upper-case ending shows that members are matched without regard to case.
    QTest::newRow("tar.gz, one member") << int(ArchiveKind::TarGz) << QStringList{"x.PIT"}
                                        << QString() << "x.PIT";
    QTest::newRow("zip, second of two") << int(ArchiveKind::Zip) << QStringList{"a.pit", "b/c.pit"}
                                        << "b/c.pit" << "b/c.pit";
    QTest::newRow("tar, first of three")
        << int(ArchiveKind::Tar) << QStringList{"a.pit", "b.pit", "c.pit"} << "a.pit" << "a.pit";
}

// Load (and so the file argument, a recent entry and a drop) opens the
// table a package holds; with several .pit members the user chooses one.
void FileCommandsTest::loadsTheTableOfAPackage() {
    QFETCH(int, kind);
    QFETCH(QStringList, members);
    QFETCH(QString, answer);
    QFETCH(QString, loaded);
    FilesWindow w;
    std::vector<std::pair<std::string, const char*>> pits;
    // Names pair with members by index, so a data row can have at most three members. For "zip,
    // second of two", b/c.pit has index 1 and its table starts with SECOND.
    const std::vector<const char*> names = {"FIRST", "SECOND", "THIRD"};
    for (int i = 0; i < members.size(); ++i) pits.push_back({members[i].toStdString(), names[i]});
    // Each kind is written under the same .tar.md5 name, so the zip and tar.gz rows pass only if
    // the format is not judged by the file's ending.
    const std::string package =
        WritePackage(w.File(QStringLiteral("fw.tar.md5")), ArchiveKind(kind), pits);
    if (!answer.isEmpty()) w.answers->member.push_back(answer);

    BoxAnswerer answerer(QMessageBox::Ok);
    w.part->LoadAndReport(package);
    QCOMPARE(answerer.Seen().count, 0);
    // With a single member nothing may be offered, so the list must still be empty; with several,
    // all are offered in package order.
    QCOMPARE(w.answers->members_offered, members.size() > 1 ? members : QStringList());
    QCOMPARE(w.document->Path(), package);
    QCOMPARE(w.document->Member(), loaded.toStdString());
    QCOMPARE(w.document->Place(), package + ":" + loaded.toStdString());
    const int index = static_cast<int>(members.indexOf(loaded));
    // The tables differ only in this name, so it proves that the rows came from the chosen member
    // and not just that its path was noted.
    QCOMPARE(w.document->Table().Row(0).partname, fixtures::Name(names[index]));
    QCOMPARE(w.document->Table().RowCount(), std::size_t{6});
    QVERIFY(!w.document->IsModified());
    // The recent entry is the package's own path, without the member.
    QCOMPARE(w.Recent(), QStringList{w.File(QStringLiteral("fw.tar.md5"))});
}

void FileCommandsTest::badPackageChangesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");  // after "Load fail: PATH\n"; empty: no message
    // Here and for "short" the empty message only means that the exact text is not compared; a box
    // giving a reason is still required. Only "cancel" expects no box.
    QTest::newRow("cut short") << "cut" << QString();
    QTest::newRow("no .pit member") << "none" << "the package holds no .pit member";
    QTest::newRow("member not a table") << "short" << QString();
    QTest::newRow("choice cancelled") << "cancel" << QString();
}

// A damaged package, one without a table and a cancelled choice leave the
// table, its file and its history as they were; the user learns why.
void FileCommandsTest::badPackageChangesNothing() {
    QFETCH(QString, damage);
    QFETCH(QString, message);
    FilesWindow w;
    const std::string shown = w.Load(SixRows());
    // The command changes no row, but it makes the document modified with a history of one step. A
    // load that replaced or reset anything would clear one or the other.
    w.document->UndoStack().push(new QUndoCommand(QStringLiteral("an edit")));
    const QString path = w.File(QStringLiteral("fw.tar.gz"));
    if (damage == QLatin1String("none")) {
        WriteArchive(Bytes(path), ArchiveKind::TarGz, {{"boot.img", Pattern(4096)}});
    } else if (damage == QLatin1String("short")) {
        // The archive itself is whole and only its ten-byte member is bad, so the reason must name
        // the member.
        WriteArchive(Bytes(path), ArchiveKind::Tar, {{"t.pit", ByteVector(10, 0x76)}});
    } else if (damage == QLatin1String("cancel")) {
        // No member answer is queued, which stands for the user cancelling the choice.
        WritePackage(path, ArchiveKind::Zip, {{"a.pit", "A"}, {"b.pit", "B"}});
    } else {
        WriteArchive(Bytes(path), ArchiveKind::TarGz,
                     {{"boot.img", Pattern(300000)}, {"t.pit", PitBytes(SixRows())}});
        QFile file(path);
        // Half of a gzip file lacks the end of its stream, however well the members compress.
        QVERIFY(file.resize(file.size() / 2));
    }

    BoxAnswerer answerer(QMessageBox::Ok);
    w.part->LoadAndReport(Bytes(path));
    if (damage == QLatin1String("cancel")) {
        // Cancelling is the user's own decision, not a failure, so nothing is reported.
        QCOMPARE(answerer.Seen().count, 0);
        QCOMPARE(w.answers->members_offered, (QStringList{"a.pit", "b.pit"}));
    } else {
        QCOMPARE(answerer.Seen().count, 1);
        const QString prefix = QStringLiteral("Load fail: %1\n").arg(path);
        QVERIFY2(answerer.Seen().text.startsWith(prefix), qPrintable(answerer.Seen().text));
        const QString reason = answerer.Seen().text.mid(prefix.size());
        if (!message.isEmpty())
            QCOMPARE(reason, message);
        else if (damage == QLatin1String("short"))
            QVERIFY2(reason.startsWith(QStringLiteral("member 't.pit': ")), qPrintable(reason));
        else
            QVERIFY2(!reason.isEmpty(), "a damaged package says why");
    }
    QCOMPARE(w.document->Path(), shown);
    // The table shown came from a plain file, so a member name here would be left over from the
    // failed load.
    QCOMPARE(w.document->Member(), std::string());
    QCOMPARE(w.document->Table().Rows().size(), std::size_t{6});
    QVERIFY(w.document->IsModified());
    QCOMPARE(w.document->UndoStack().count(), 1);
    QCOMPARE(w.Recent(), QStringList{w.File(QStringLiteral("table.pit"))});
}

// Save proposes the member's name beside the package, and never writes
// over the package itself.
void FileCommandsTest::savesATableFromAPackageBesideIt() {
    FilesWindow w;
    // The subfolder makes "beside the package" differ from the window's own folder, and it must
    // exist before the archive is written.
    QDir().mkpath(w.File(QStringLiteral("fw")));
    const std::string package = WritePackage(w.File(QStringLiteral("fw/fw.tar")), ArchiveKind::Tar,
                                             {{"AP/phone.pit", "BOOT"}});
    w.part->LoadAndReport(package);
    QCOMPARE(w.document->Member(), std::string("AP/phone.pit"));
    // Only the last part of the member's path is used: AP/phone.pit inside fw/fw.tar gives
    // fw/phone.pit, without the AP folder.
    QCOMPARE(w.document->SaveProposal(), Bytes(w.File(QStringLiteral("fw/phone.pit"))));

    // If the package could not be opened this would be empty, and the comparison after the save
    // would fail rather than pass unnoticed.
    const QByteArray before = [&] {
        QFile file(QString::fromStdString(package));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    w.answers->save.push_back(QString::fromStdString(package));
    BoxAnswerer answerer(QMessageBox::Ok);
    w.part->OnSave();
    QCOMPARE(answerer.Seen().count, 1);
    QVERIFY(answerer.Seen().text.contains(QStringLiteral("the package the table came from")));
    QFile file(QString::fromStdString(package));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    const QString beside = w.File(QStringLiteral("fw/phone.pit"));
    w.answers->save.push_back(beside);
    // The refused save left the document usable, so a second one with another path goes through.
    w.part->OnSave();
    QVERIFY(QFile::exists(beside));
    QCOMPARE(w.document->Path(), Bytes(beside));
    // Once saved, the table belongs to a plain file and no longer to a member of the package.
    QCOMPARE(w.document->Member(), std::string());
}

// A dropped package is taken (Load opens its table); a file that is
// neither a package nor a PIT table is not.
void FileCommandsTest::dropsAPackage() {
    FilesWindow w;
    const std::string package =
        WritePackage(w.File(QStringLiteral("firmware.zip")), ArchiveKind::Zip, {{"t.pit", "T"}});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(package))});
    // The answer is the package's path; choosing the member is left to the load.
    QCOMPARE(w.part->DroppedPitFile(&data), QString::fromStdString(package));
    QFile image(w.File(QStringLiteral("boot.img")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(4096, '\x5a'));
    // Closing writes out the buffered bytes, so the file on disk is complete before the part looks
    // at it.
    image.close();
    data.setUrls({QUrl::fromLocalFile(image.fileName())});
    QCOMPARE(w.part->DroppedPitFile(&data), QString());
}

VARN_PART_SUITE(FileCommandsTest);
#include "file_commands_test.moc"
