// "Check images..." in the window: the images of a folder or of packages
// measured off the window's thread, their findings beside the layout ones,
// the map's blocks filled to the images' flashed sizes, "Grow to fit" as one
// undo step that clears the error without a second reading, Cancel, a
// source that cannot be read, and a load that ends the check.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "core/pit_file.h"
#include "findings_panel.h"
#include "layout/row_findings.h"
#include "layout_map_widget.h"
#include "package/image_sources.h"
#include "package_fixtures.h"
#include "pit_document.h"
#include "small_tables.h"
#include "window_parts.h"
#include "window_test_helpers.h"

namespace {

using fixtures::Entry;

// BOOT (100 blocks) names boot.img, RECOVERY recovery.img (in no source),
// SYSTEM (400 blocks) system.img, CACHE nothing.
PitTable ImageTable() {
    std::vector<PitItem> rows = {Entry("BOOT", 1, 0, 100), Entry("RECOVERY", 2, 100, 100),
                                 Entry("SYSTEM", 3, 200, 400), Entry("CACHE", 4, 600, 50)};
    rows[0].partfile = fixtures::Name("boot.img");
    rows[1].partfile = fixtures::Name("recovery.img");
    rows[2].partfile = fixtures::Name("system.img");
    return fixtures::TableOf(rows);
}

constexpr uint64_t kBootImage = 60000;  // 118 blocks once rounded up: more than BOOT's 100

void WriteFile(const QString& path, const ByteVector& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size()))
        qFatal("cannot write %s", qPrintable(path));
}

// A sparse image of 40 blocks of 4096 bytes: 163840 bytes once written, 80% of SYSTEM.
ByteVector SystemImage() {
    return SparseImage(SparseHeader(4096, 40),
                       {SparseChunk(kRaw, 1), SparseChunk(kDontCare, 39)});
}

struct Window : ScratchWindow {
    Window() {
        WritePit(File("table.pit"), ImageTable());
        dialog->LoadAndReport(Bytes(File("table.pit")));
        QDir().mkpath(File("images"));
        WriteFile(File("images/boot.img"), Pattern(kBootImage));
        WriteFile(File("images/system.img"), SystemImage());
        WriteFile(File("images/notes.txt"), Pattern(10));
    }
    const WindowParts& Parts() const { return dialog->Parts(); }
    ImageCheckPart* Images() const { return Parts().images; }
    const PitTable& Table() const { return dialog->Table(); }

    // Runs "Check images..." on `sources` and waits for the reading to end.
    void Check(const QStringList& sources) {
        answers->sources.push_back(sources);
        Images()->CheckAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Images()->Running(), 10000);
    }
    // "code row" of every finding, in report order.
    QStringList Findings() const {
        QStringList texts;
        const auto findings = Parts().layoutCheck->Findings();
        for (const Finding& finding : findings->All()) {
            QString text = QString::fromLatin1(FindingCodeName(finding.code));
            for (std::size_t row : finding.rows) text += QStringLiteral(" %1").arg(row);
            texts << text;
        }
        return texts;
    }
    std::size_t Errors() const { return Parts().layoutCheck->Findings()->Totals().errors; }
    const MapPaintState& Map() const {
        LayoutMapWidget* map = Parts().layoutMap->Map();
        return map->PaintState();
    }
};

}  // namespace

class ImageCheckTest : public QObject {
    Q_OBJECT
private slots:
    void findingsFillAndGrowToFit();
    void growToFitFromTheRowsMenu();
    void cancelKeepsWhatWasChecked();
    void packagesAndAFailedSource();
    void loadEndsTheCheck();
    void titleNamesPackageAndMember();
};

// The image findings join the layout ones and follow every edit of the
// table from what was measured once; "Grow to fit" in the list of findings
// grows BOOT to its image as one undo step and the error goes.
void ImageCheckTest::findingsFillAndGrowToFit() {
    Window w;
    QCOMPARE(w.Errors(), std::size_t{0});
    w.Check({w.File("images")});
    const std::shared_ptr<const ImageCatalog> measured = w.Images()->Catalog();
    QVERIFY(measured != nullptr);
    QCOMPARE(w.Findings(), (QStringList{"image-too-large 0", "image-unlisted",
                                        "image-missing 1"}));
    QVERIFY(w.Images()->SourcesLabel()->text().contains(QStringLiteral("images")));

    // The map: BOOT overruns, SYSTEM is 80% full; the tooltips' texts name
    // image, kind and sizes.
    QTRY_COMPARE(w.Map().images.size(), std::size_t{2});
    QCOMPARE(w.Map().images.at(0).flashed, kBootImage);
    QCOMPARE(w.Map().images.at(0).capacity, uint64_t{51200});
    QCOMPARE(w.Map().images.at(2).flashed, uint64_t{163840});

    // "Grow to fit" in the list of findings, on the image-too-large finding.
    FindingsPanel* panel = w.Parts().layoutCheck->Panel();
    panel->ShowList();
    FindingsListDialog* list = panel->ListDialog();
    QCOMPARE(list->CommandButtons().size(), std::size_t{1});
    QPushButton* grow = list->CommandButtons().front();
    list->List()->setCurrentItem(list->List()->topLevelItem(2));  // image-missing
    QVERIFY(!grow->isEnabled());
    list->List()->setCurrentItem(list->List()->topLevelItem(0));  // image-too-large
    QVERIFY(grow->isEnabled());
    const int steps = w.dialog->Document().UndoStack().count();
    grow->click();
    QCOMPARE(w.Table().Row(0).blklen, uint32_t{118});
    QCOMPARE(w.Table().Row(1).offset, uint32_t{118});  // the later partitions move along
    QCOMPARE(w.Table().Row(2).offset, uint32_t{218});
    QCOMPARE(w.Table().Row(3).offset, uint32_t{618});
    QCOMPARE(w.dialog->Document().UndoStack().count(), steps + 1);
    QCOMPARE(w.dialog->Document().UndoStack().undoText(),
             QStringLiteral("Grow BOOT to fit its image"));
    QCOMPARE(w.Findings(), (QStringList{"image-unlisted", "image-missing 1"}));
    QCOMPARE(w.Errors(), std::size_t{0});
    QCOMPARE(w.Map().images.at(0).capacity, uint64_t{118 * 512});
    QVERIFY(!grow->isEnabled());

    // Undo brings the error back, a resize by hand clears it again: no
    // second reading, the measured sizes are compared anew.
    w.dialog->Document().UndoStack().undo();
    QCOMPARE(w.Table().Row(0).blklen, uint32_t{100});
    QCOMPARE(w.Findings().front(), QStringLiteral("image-too-large 0"));
    QVERIFY(w.Parts().rows->ResizeRow(0, 200, true));
    QCOMPARE(w.Errors(), std::size_t{0});
    QCOMPARE(w.Images()->Catalog(), measured);
}

// The row's context menu and the Edit menu hold "Grow to fit", enabled on
// a row whose image is too large.
void ImageCheckTest::growToFitFromTheRowsMenu() {
    Window w;
    w.Check({w.File("images")});
    QAction* grow = w.Images()->GrowAction();
    w.Parts().list->ChooseRows({2});
    QVERIFY(!grow->isEnabled());  // SYSTEM's image fits
    w.Parts().list->ChooseRows({0});
    QVERIFY(grow->isEnabled());
    grow->trigger();
    QCOMPARE(w.Table().Row(0).blklen, uint32_t{118});
    QVERIFY(!grow->isEnabled());
    QCOMPARE(w.Errors(), std::size_t{0});

    // In edit mode the table does not change: the command rests.
    w.dialog->Document().UndoStack().undo();
    QVERIFY(grow->isEnabled());
    w.Images()->SetEditing(true);
    QVERIFY(!grow->isEnabled());
    QVERIFY(!w.Images()->CheckAction()->isEnabled());
    QVERIFY(!w.Images()->GrowToFit(0).isEmpty());
    QCOMPARE(w.Table().Row(0).blklen, uint32_t{100});
}

// Cancel stops the reading; the check before it stays as it was.
void ImageCheckTest::cancelKeepsWhatWasChecked() {
    Window w;
    w.Check({w.File("images")});
    const std::shared_ptr<const ImageCatalog> first = w.Images()->Catalog();
    const QStringList findings = w.Findings();

    // A package large enough that its reading is still under way.
    const std::string big = Bytes(w.File("big.tar"));
    WriteArchive(big, ArchiveKind::TarGz, {{"boot.img", Pattern(16 << 20)}});
    QSignalSpy ended(w.Images(), &ImageCheckPart::CheckEnded);
    QSignalSpy changed(w.Images(), &ImageCheckPart::ImagesChanged);
    w.answers->sources.push_back({QString::fromStdString(big)});
    w.Images()->CheckAction()->trigger();
    QVERIFY(w.Images()->Running());
    QVERIFY(w.Images()->Progress()->isVisibleTo(w.dialog.get()));
    QVERIFY(!w.Images()->CheckAction()->isEnabled());  // one reading at a time
    w.Images()->CancelButton()->click();
    QVERIFY(!w.Images()->Progress()->isVisibleTo(w.dialog.get()));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QVERIFY(!w.Images()->Running());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(w.Images()->Catalog(), first);
    QCOMPARE(w.Findings(), findings);
    QVERIFY(w.Images()->CheckAction()->isEnabled());
}

// Packages are read with their checksum lines; a source that cannot be read
// says why and changes nothing.
void ImageCheckTest::packagesAndAFailedSource() {
    Window w;
    const std::string first = Bytes(w.File("first.tar.md5"));
    WriteArchive(first, ArchiveKind::Tar,
                 {{"boot.img.lz4", Lz4Frame(Pattern(40000))}, {"table.pit", Pattern(28)}});
    AppendChecksumLine(first, "first.tar");
    // The checksum line's first digit changed: it no longer matches.
    QFile file(QString::fromStdString(first));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 digits = file.size() - qint64(32 + 2 + std::string("first.tar").size() + 1);
    QVERIFY(file.seek(digits));
    const char digit = file.read(1).at(0);
    QVERIFY(file.seek(digits));
    file.write(digit == '0' ? "1" : "0");
    file.close();
    const std::string second = Bytes(w.File("second.zip"));
    WriteArchive(second, ArchiveKind::Zip, {{"system.img", SystemImage()}});

    w.Check({QString::fromStdString(first), QString::fromStdString(second)});
    QCOMPARE(w.Findings(), (QStringList{"checksum-mismatch", "image-missing 1"}));
    QTRY_COMPARE(w.Map().images.size(), std::size_t{2});
    QCOMPARE(w.Map().images.at(0).flashed, uint64_t{40000});

    const std::shared_ptr<const ImageCatalog> measured = w.Images()->Catalog();
    BoxAnswerer answerer(QMessageBox::Ok);
    w.Check({w.File("missing")});
    QCOMPARE(answerer.Seen().count, 1);
    QCOMPARE(answerer.Seen().text, QStringLiteral("Check images fail: %1\nNo such file or directory")
                                       .arg(w.File("missing")));
    QCOMPARE(w.Images()->Catalog(), measured);
    QCOMPARE(w.Findings(), (QStringList{"checksum-mismatch", "image-missing 1"}));
}

// A load ends the check (its findings and the map's fill go); so does Clear.
void ImageCheckTest::loadEndsTheCheck() {
    Window w;
    w.Check({w.File("images")});
    QVERIFY(w.Images()->ClearAction()->isEnabled());
    w.Images()->ClearAction()->trigger();
    QCOMPARE(w.Errors(), std::size_t{0});
    QTRY_VERIFY(w.Map().images.empty());
    QVERIFY(!w.Images()->SourcesLabel()->isVisibleTo(w.dialog.get()));

    w.Check({w.File("images")});
    QCOMPARE(w.Errors(), std::size_t{1});
    w.dialog->LoadAndReport(Bytes(w.File("table.pit")));
    QVERIFY(w.Images()->Catalog() == nullptr);
    QCOMPARE(w.Errors(), std::size_t{0});
    QVERIFY(w.Map().images.empty());
    QVERIFY(!w.Images()->ClearAction()->isEnabled());
}

void ImageCheckTest::titleNamesPackageAndMember() {
    Window w;
    const std::string package = Bytes(w.File("fw.tar"));
    PitTable table = ImageTable();
    WriteArchive(package, ArchiveKind::Tar,
                 {{"AP/phone.pit", EncodePitFile(table.Header(), table.Rows())}});
    w.dialog->LoadAndReport(package);
    QVERIFY2(w.dialog->windowTitle().endsWith(QString::fromStdString(package) + ":AP/phone.pit"),
             qPrintable(w.dialog->windowTitle()));
}

QTEST_MAIN(ImageCheckTest)
#include "image_check_test.moc"
