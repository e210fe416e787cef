// Files that are not what they seem: a file without the PIT signature loads
// with a warning over the list and stays out of the recent list until it is
// saved; saving the empty table of a fresh window asks first; a dropped file
// is taken by its name or by its first four bytes.
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include "pit_document.h"
#include "pit_fixtures.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

// The start of /etc/passwd: "root" is the signature 0x746f6f72.
const QByteArray kPasswd = QByteArrayLiteral(
    "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n");

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("write");
}

QStringList RecentTexts(const Cvarn_pit_viewerDlg& dialog) {
    QStringList texts;
    const QListWidget* list = dialog.Parts().files->RecentList();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

}  // namespace

class FileWarningsTest : public QObject {
    Q_OBJECT
private slots:
    void signatureWarning_data();
    void signatureWarning();
    void unsignedFileJoinsRecentListOnlyWhenSaved();
    void freshWindowAsksBeforeSaving_data();
    void freshWindowAsksBeforeSaving();
    void dropsByNameOrContent_data();
    void dropsByNameOrContent();
};

void FileWarningsTest::signatureWarning_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");  // empty: no bar
    QByteArray table;
    {
        QTemporaryDir dir;
        WritePit(dir.filePath("t.pit"), fixtures::TypicalEmmcTable());
        QFile file(dir.filePath("t.pit"));
        if (!file.open(QIODevice::ReadOnly)) qFatal("read");
        table = file.readAll();
    }
    QTest::newRow("passwd") << kPasswd
                            << QStringLiteral(
                                   "not a PIT table: its signature is 0x746f6f72, a "
                                   "PIT table's is 0x12349876");
    QTest::newRow("zero header") << QByteArray(28, '\0')
                                 << QStringLiteral(
                                        "not a PIT table: its signature is 0x00000000, "
                                        "a PIT table's is 0x12349876");
    QTest::newRow("PIT table") << table << QString();
}

void FileWarningsTest::signatureWarning() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    ScratchWindow w;
    w.dialog->show();
    const SignatureWarningPart* part = w.dialog->Parts().signature;
    QVERIFY(!part->Bar()->isVisible());  // a fresh window has nothing to warn about
    WriteBytes(w.File("file.pit"), bytes);
    w.dialog->LoadAndReport(Bytes(w.File("file.pit")));
    QCOMPARE(w.dialog->Document().Path(), Bytes(w.File("file.pit")));  // it still loads
    QCOMPARE(part->Bar()->isVisible(), !warning.isEmpty());
    if (!warning.isEmpty()) {
        QCOMPARE(part->Text()->text(), warning);
        // The bar stands over the list.
        const QWidget* area = w.dialog->Parts().xmlEdit->Area();
        QVERIFY(part->Bar()->geometry().bottom() < area->mapTo(w.dialog.get(), QPoint(0, 0)).y());
    }
    // Loading a PIT table takes the warning away.
    WritePit(w.File("good.pit"), fixtures::TypicalEmmcTable());
    w.dialog->LoadAndReport(Bytes(w.File("good.pit")));
    QVERIFY(!part->Bar()->isVisible());
}

void FileWarningsTest::unsignedFileJoinsRecentListOnlyWhenSaved() {
    ScratchWindow w;
    WritePit(w.File("good.pit"), fixtures::TypicalEmmcTable());
    w.dialog->LoadAndReport(Bytes(w.File("good.pit")));
    WriteBytes(w.File("passwd.pit"), kPasswd);
    w.dialog->LoadAndReport(Bytes(w.File("passwd.pit")));
    QCOMPARE(RecentTexts(*w.dialog), QStringList{w.File("good.pit")});

    // Saved (after the question about its errors), it is the user's table.
    w.answers->save.push_back(w.File("passwd.pit"));
    BoxAnswerer yes({QMessageBox::Yes, QMessageBox::Ok});  // errors: save anyway; overwrite
    w.dialog->Parts().files->OnSave();
    QCOMPARE(RecentTexts(*w.dialog), (QStringList{w.File("passwd.pit"), w.File("good.pit")}));
}

void FileWarningsTest::freshWindowAsksBeforeSaving_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("No") << int(QMessageBox::No) << false;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
}

void FileWarningsTest::freshWindowAsksBeforeSaving() {
    QFETCH(int, answer);
    QFETCH(bool, written);
    ScratchWindow w;
    w.answers->save.push_back(w.File("empty.pit"));
    BoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    w.dialog->Parts().files->OnSave();
    QCOMPARE(answerer.Seen().count, 1);
    QVERIFY2(answerer.Seen().text.startsWith(QStringLiteral("The table has errors: ")),
             qPrintable(answerer.Seen().text));
    QVERIFY(answerer.Seen().text.endsWith(QStringLiteral("Save anyway?")));
    QCOMPARE(QFile::exists(w.File("empty.pit")), written);
    QCOMPARE(w.answers->save.empty(), written);  // No asks for no file at all
}

void FileWarningsTest::dropsByNameOrContent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: a folder of that name
    QTest::addColumn<bool>("taken");
    const QByteArray signature("\x76\x98\x34\x12", 4);
    QTest::newRow(".pit, any content") << "table.pit" << kPasswd << true;
    QTest::newRow(".PIT") << "TABLE.PIT" << kPasswd << true;
    QTest::newRow("other name, PIT signature") << "table.bin" << (signature + kPasswd) << true;
    QTest::newRow("no extension, PIT signature") << "table" << signature << true;
    QTest::newRow("other name, other content") << "passwd" << kPasswd << false;
    QTest::newRow("signature reversed")
        << "table.bin" << QByteArray("\x12\x34\x98\x76", 4) << false;
    QTest::newRow("shorter than a signature") << "short.bin" << QByteArray("\x76\x98", 2) << false;
    QTest::newRow("empty") << "empty.bin" << QByteArray("") << false;
    QTest::newRow("folder") << "folder.bin" << QByteArray() << false;
}

void FileWarningsTest::dropsByNameOrContent() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    ScratchWindow w;
    const QString path = w.File(name);
    if (bytes.isNull())
        QVERIFY(QDir(w.dir.path()).mkdir(name));
    else
        WriteBytes(path, bytes);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QCOMPARE(w.dialog->Parts().files->DroppedPitFile(&data), taken ? path : QString());
}

QTEST_MAIN(FileWarningsTest)
#include "file_warnings_test.moc"
