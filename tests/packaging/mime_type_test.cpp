// The PIT file type as file managers see it: shared-mime-info's database
// built from our definition alone, read through Qt's QMimeDatabase.
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/pit_file.h"
#include "pit_fixtures.h"

namespace {

constexpr const char* kType = "application/x-varn-pit";

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

class MimeTypeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void definition();
    void fileTypes_data();
    void fileTypes();

private:
    QTemporaryDir m_files;
};

// The database under XDG_DATA_HOME (a scratch folder of this test) holds our
// definition; Qt reads it at its first question, which comes after this.
void MimeTypeTest::initTestCase() {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!data.isEmpty());
    QDir(data).removeRecursively();
    QVERIFY(QDir().mkpath(data + "/mime/packages"));
    QVERIFY(QFile::copy(QStringLiteral(MIME_XML), data + "/mime/packages/varn_pit_viewer.xml"));
    QProcess update;
    update.start(QStringLiteral(UPDATE_MIME_DATABASE), {data + "/mime"});
    QVERIFY(update.waitForFinished());
    QCOMPARE(update.exitCode(), 0);
    QVERIFY(QFile::exists(data + "/mime/application/x-varn-pit.xml"));
}

void MimeTypeTest::definition() {
    const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromLatin1(kType));
    QVERIFY(type.isValid());
    QCOMPARE(type.comment(), QStringLiteral("PIT partition table"));
    QCOMPARE(type.iconName(), QStringLiteral("application-x-varn-pit"));
    QCOMPARE(type.globPatterns(), QStringList{QStringLiteral("*.pit")});
}

void MimeTypeTest::fileTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isPit");

    const PitTable table = fixtures::TypicalEmmcTable();
    const QString sample = m_files.filePath("sample.pit");
    QFile::remove(sample);
    if (!WritePitFile(QFile::encodeName(sample).toStdString(), WriteMode::Create, table.Header(),
                      table.Rows()))
        qFatal("cannot write the sample");
    QFile file(sample);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read the sample");
    const QByteArray pit = file.readAll();
    QByteArray other = pit;
    other[0] = 0x77;  // any other first byte is another magic number

    QTest::newRow("name and magic") << "table.pit" << pit << true;
    QTest::newRow("magic, no extension") << "table" << pit << true;
    QTest::newRow("magic, upper-case extension") << "TABLE.PIT" << pit << true;
    QTest::newRow("magic alone, four bytes") << "head" << QByteArray("\x76\x98\x34\x12", 4) << true;
    QTest::newRow("other bytes, no extension") << "other" << other << false;
    QTest::newRow("magic reversed") << "reversed" << QByteArray("\x12\x34\x98\x76", 4) << false;
}

void MimeTypeTest::fileTypes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isPit);
    const QString path = m_files.filePath(name);
    WriteFile(path, bytes);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QCOMPARE(type.name() == QLatin1String(kType), isPit);
    // The same answer from the bytes alone, as for a file without a name.
    QCOMPARE(QMimeDatabase().mimeTypeForData(bytes).name() == QLatin1String(kType), isPit);
}

QTEST_GUILESS_MAIN(MimeTypeTest)
#include "mime_type_test.moc"
