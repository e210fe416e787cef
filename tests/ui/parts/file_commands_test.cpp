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
#include <QUrl>

#include "part_suites.h"

namespace {

// File dialogs answered from queues, remembering the files they followed.
class FollowingChooser : public ScriptedChooser {
public:
    using ScriptedChooser::ScriptedChooser;
    void FollowFile(const QString& path) override { followed << path; }
    QStringList followed;
};

struct FilesWindow : PartWindow {
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    FollowingChooser chooser{answers};
    FileCommands* part = new FileCommands(*document, chooser, Settings(), QFont(), window.get());

    QStringList Recent() const {
        QStringList texts;
        for (int i = 0; i < part->RecentList()->count(); ++i)
            texts << part->RecentList()->item(i)->text();
        return texts;
    }
};

}  // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void loadsAndSavesAreFollowed_data();
    void loadsAndSavesAreFollowed();
    void failedLoadChangesNothing();
    void saveChecksCanStopASave();
    void restInEditMode();
};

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
    const QString working = QDir::currentPath();
    w.Load(SixRows(), QStringLiteral("first.pit"));
    const QString path = w.File(QStringLiteral("second.pit"));
    if (how == QLatin1String("load")) {
        WritePit(path, SixRows());
        QVERIFY(w.document->Load(Bytes(path)).ok);
    } else if (how == QLatin1String("button")) {
        WritePit(path, SixRows());
        w.answers->open.push_back(path);
        w.part->LoadButton()->click();
    } else if (how == QLatin1String("save")) {
        QVERIFY(w.document->Save(Bytes(path), WriteMode::Create).ok);
    } else {
        w.answers->save.push_back(path);
        w.part->SaveButton()->click();
    }
    QCOMPARE(w.Recent(), (QStringList{path, w.File(QStringLiteral("first.pit"))}));
    QCOMPARE(w.chooser.followed, (QStringList{w.File(QStringLiteral("first.pit")), path}));
    QCOMPARE(QDir::currentPath(), working);
}

void FileCommandsTest::failedLoadChangesNothing() {
    FilesWindow w;
    w.Load(SixRows());
    BoxAnswerer answerer(QMessageBox::Ok);
    w.part->LoadAndReport(Bytes(w.File(QStringLiteral("missing.pit"))));
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().text, QStringLiteral("Load fail: %1\nNo such file or directory")
                                       .arg(w.File(QStringLiteral("missing.pit"))));
    QCOMPARE(w.Recent(), QStringList{w.File(QStringLiteral("table.pit"))});
    QCOMPARE(w.chooser.followed, QStringList{w.File(QStringLiteral("table.pit"))});
    QCOMPARE(w.document->Path(), Bytes(w.File(QStringLiteral("table.pit"))));
}

void FileCommandsTest::saveChecksCanStopASave() {
    FilesWindow w;
    w.Load(SixRows());
    std::vector<int> asked;
    bool allow = false;
    w.part->AddSaveCheck([&] {
        asked.push_back(1);
        return true;
    });
    w.part->AddSaveCheck([&] {
        asked.push_back(2);
        return allow;
    });
    const QString path = w.File(QStringLiteral("saved.pit"));
    w.answers->save.push_back(path);
    w.part->OnSave();
    QCOMPARE(asked, (std::vector<int>{1, 2}));
    QCOMPARE(w.answers->save.size(), std::size_t{1});  // no file asked for
    QVERIFY(!QFile::exists(path));

    allow = true;
    w.part->OnSave();
    QVERIFY(QFile::exists(path));
    QCOMPARE(w.document->Path(), Bytes(path));
}

void FileCommandsTest::restInEditMode() {
    FilesWindow w;
    const QList<QWidget*> controls = {w.part->RecentList(), w.part->LoadButton(),
                                      w.part->SaveButton(), w.part->MemoryMapButton()};
    const QList<QAction*> keys = {w.part->LoadAction(), w.part->SaveAction()};
    for (const bool editing : {true, false}) {
        w.part->SetEditing(editing);
        for (const QWidget* control : controls) QCOMPARE(control->isEnabled(), !editing);
        for (const QAction* key : keys) QCOMPARE(key->isEnabled(), !editing);
    }
    // A file dropped while editing is not taken.
    w.part->SetEditing(true);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(w.File(QStringLiteral("table.pit")))});
    QVERIFY(w.part->DroppedPitFile(&data).isEmpty());
    w.part->SetEditing(false);
    QCOMPARE(w.part->DroppedPitFile(&data), w.File(QStringLiteral("table.pit")));
}

VARN_PART_SUITE(FileCommandsTest);
#include "file_commands_test.moc"
