// The settings file and the recent list: byte-exact INI values, other keys
// kept, and the list's ordering rules.
#include "settings/recent_files.h"

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>

#include "settings/ini_file.h"

namespace {

// Binary mode writes "\n" and "\r\n" as given on every platform. The stream is a temporary, so the
// file is flushed and closed before the function returns.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Binary here too, so that a "\r" in the file reaches the comparison.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `to` is excluded: ("/f", 0, 101) gives the 101 paths "/f0.pit" to "/f100.pit".
std::vector<std::string> Numbered(const char* prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(prefix + std::to_string(i) + ".pit");
    return out;
}

}  // namespace

using Strings = std::vector<std::string>;
// Test data columns store their values by meta type, so both types are declared before addColumn
// and QFETCH use them.
Q_DECLARE_METATYPE(Strings)
Q_DECLARE_METATYPE(std::string)

class RecentFilesTest : public QObject {
    Q_OBJECT
private slots:
    void iniValuesStayByteExact_data();
    void iniValuesStayByteExact();
    void iniWriteKeepsOtherLines();
    void recentList_data();
    void recentList();
    void pathWithLineBreakIsNotStored();
    void unwritableSettingsStillUpdateTheList();
    void settingsPathFallsBackToConfigFolder();
};

void RecentFilesTest::iniValuesStayByteExact_data() {
    QTest::addColumn<std::string>("value");
    QTest::newRow("comma and semicolon") << std::string("/data/a,b;c.pit");
    // The value holds a backslash followed by the letter n, not a line break; a reader that
    // resolved escapes or stripped quotes would change it.
    QTest::newRow("quotes and backslashes") << std::string("/x/\"q\"\\n\\'.pit");
    QTest::newRow("spaces around") << std::string("  /lead and trail.pit  ");
    // The stored line is "FILE_0=/a=b/c.pit", so only the first equals sign may split key from
    // value.
    QTest::newRow("equals sign") << std::string("/a=b/c.pit");
    // The bytes FF and FE never occur in UTF-8, so a conversion through QString would lose them.
    QTest::newRow("not UTF-8") << std::string("/d/\xff\xfe\x80name.pit");
    QTest::newRow("hangul") << std::string("/데이터/파일.pit");
    // An empty value must come back as a present, empty string and not as a missing key.
    QTest::newRow("empty") << std::string();
}

void RecentFilesTest::iniValuesStayByteExact() {
    QFETCH(std::string, value);
    QTemporaryDir dir;
    const std::string path = dir.filePath("s.ini").toStdString();
    IniFile ini;
    QVERIFY(ini.SetValue("RECENT", "FILE_0", value));
    QVERIFY(ini.Save(path).ok);
    // A second object, so the value can only come from the file.
    IniFile back;
    QVERIFY(back.Load(path).ok);
    QCOMPARE(back.Value("RECENT", "FILE_0"), std::optional<std::string>(value));
    // Sections and keys are found whatever their case, while the value keeps its own.
    QCOMPARE(back.Value("recent", "file_0"), std::optional<std::string>(value));
}

void RecentFilesTest::iniWriteKeepsOtherLines() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("s.ini").toStdString();
    // The text has a FILE_0 in another section, a foreign key inside [RECENT], a blank line before
    // the next section and CR LF line ends; all of these must survive the write.
    WriteText(path,
              "; written by hand\r\n[OTHER]\r\nFILE_0=keep me\r\n[RECENT]\r\nFILE_0=/old.pit\r\n"
              "COLOR=blue\r\n\r\n[LAST]\r\nX=1\r\n");
    RecentFiles recent(path);
    recent.LoadRecentList();
    QCOMPARE(recent.Entries(), Strings{"/old.pit"});
    QVERIFY(recent.AddRecentFile("/new.pit").ok);
    // FILE_0 gets its new value in place. FILE_1 is new, so it goes after the section's last key
    // but before the blank line, with the CR LF of the rest of the file.
    QCOMPARE(
        ReadText(path),
        std::string("; written by hand\r\n[OTHER]\r\nFILE_0=keep me\r\n[RECENT]\r\n"
                    "FILE_0=/new.pit\r\nCOLOR=blue\r\nFILE_1=/old.pit\r\n\r\n[LAST]\r\nX=1\r\n"));
}

void RecentFilesTest::recentList_data() {
    QTest::addColumn<std::string>("file");     // settings file before (empty: none)
    QTest::addColumn<Strings>("loads");        // paths loaded one after another
    QTest::addColumn<Strings>("expected");     // entries afterwards, top first
    QTest::addColumn<std::string>("written");  // the settings file afterwards

    QTest::newRow("no file, first load") << std::string() << Strings{"/a.pit"} << Strings{"/a.pit"}
                                         << std::string("[RECENT]\nFILE_0=/a.pit\n");
    // Entries are ordered by their number, not by their place in the file, and the gap from 1 to 4
    // does not end the reading. An empty last column skips the comparison of the file.
    QTest::newRow("FILE_0 and FILE_5")
        << std::string("[RECENT]\nFILE_5=/five.pit\nFILE_0=/zero.pit\n") << Strings{}
        << Strings{"/zero.pit", "/five.pit"} << std::string();
    // Writing renumbers from 0, so the old FILE_5 line goes and its path becomes FILE_2.
    QTest::newRow("gaps closed when written")
        << std::string("[RECENT]\nFILE_5=/five.pit\nFILE_0=/zero.pit\n") << Strings{"/new.pit"}
        << Strings{"/new.pit", "/zero.pit", "/five.pit"}
        << std::string("[RECENT]\nFILE_0=/new.pit\nFILE_1=/zero.pit\nFILE_2=/five.pit\n");
    QTest::newRow("INVALID_VALUE is missing")
        << std::string("[RECENT]\nFILE_0=INVALID_VALUE\nFILE_1=/one.pit\n") << Strings{}
        << Strings{"/one.pit"} << std::string();
    // Unlike INVALID_VALUE above, an empty value keeps its place in the list.
    QTest::newRow("empty value is an entry")
        << std::string("[RECENT]\nFILE_0=\nFILE_1=/one.pit\n") << Strings{}
        << Strings{"", "/one.pit"} << std::string();
    QTest::newRow("load the top again")
        << std::string("[RECENT]\nFILE_0=/a.pit\nFILE_1=/b.pit\n") << Strings{"/a.pit"}
        << Strings{"/a.pit", "/b.pit"} << std::string("[RECENT]\nFILE_0=/a.pit\nFILE_1=/b.pit\n");
    // The path leaves index 2 for index 0 and the two before it move down by one, so no duplicate
    // stays behind.
    QTest::newRow("move to top")
        << std::string("[RECENT]\nFILE_0=/a.pit\nFILE_1=/b.pit\nFILE_2=/c.pit\n")
        << Strings{"/c.pit"} << Strings{"/c.pit", "/a.pit", "/b.pit"}
        << std::string("[RECENT]\nFILE_0=/c.pit\nFILE_1=/a.pit\nFILE_2=/b.pit\n");
    QTest::newRow("case makes two entries")
        << std::string() << Strings{"/A.pit", "/a.pit"} << Strings{"/a.pit", "/A.pit"}
        << std::string("[RECENT]\nFILE_0=/a.pit\nFILE_1=/A.pit\n");
    // Loading /f0 to /f100 puts /f100 on top and pushes out /f0, the oldest. `newest` therefore
    // runs from 100 down to 1, and `hundred` numbers those paths from FILE_0 to FILE_99.
    Strings newest;
    for (int i = 100; i >= 1; --i) newest.push_back("/f" + std::to_string(i) + ".pit");
    std::string hundred = "[RECENT]\n";
    for (int i = 0; i < 100; ++i) hundred += "FILE_" + std::to_string(i) + "=" + newest[i] + "\n";
    QTest::newRow("101 files keep the newest 100")
        << std::string() << Numbered("/f", 0, 101) << newest << hundred;
    // 405 characters in all: the slash, 400 times "x" and ".pit".
    std::string long_path = "/" + std::string(400, 'x') + ".pit";
    QTest::newRow("long path kept whole")
        << std::string() << Strings{long_path} << Strings{long_path}
        << "[RECENT]\nFILE_0=" + long_path + "\n";
}

void RecentFilesTest::recentList() {
    QFETCH(std::string, file);
    QFETCH(Strings, loads);
    QFETCH(Strings, expected);
    QFETCH(std::string, written);
    QTemporaryDir dir;
    const std::string path = dir.filePath("varn_pit_viewer.ini").toStdString();
    // For an empty column no file is created at all, so that case starts from a missing file and
    // not from an empty one.
    if (!file.empty()) WriteText(path, file);

    RecentFiles recent(path);
    recent.LoadRecentList();
    for (const std::string& load : loads) QVERIFY(recent.AddRecentFile(load).ok);
    QCOMPARE(recent.Entries(), expected);
    if (!written.empty()) QCOMPARE(ReadText(path), written);

    // Reads the list back from disk alone, which shows that the order survives a restart and not
    // just in memory.
    RecentFiles again(path);  // the next start
    again.LoadRecentList();
    QCOMPARE(again.Entries(), expected);
}

void RecentFilesTest::pathWithLineBreakIsNotStored() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("s.ini").toStdString();
    RecentFiles recent(path);
    recent.AddRecentFile("/a.pit");
    recent.AddRecentFile("/line\nbreak.pit");
    QCOMPARE(recent.Entries(), (Strings{"/line\nbreak.pit", "/a.pit"}));
    // The path with the line break holds index 0 in memory but gets no line, since it would split
    // the INI entry in two. The earlier FILE_0 line is removed and "/a.pit" is written under its
    // new index, 1.
    QCOMPARE(ReadText(path), std::string("[RECENT]\nFILE_1=/a.pit\n"));
    RecentFiles again(path);
    again.LoadRecentList();
    // The gap at FILE_0 is skipped on loading.
    QCOMPARE(again.Entries(), Strings{"/a.pit"});
}

void RecentFilesTest::unwritableSettingsStillUpdateTheList() {
    QTemporaryDir dir;
    // The folders are never created, so saving fails; the caller gets the error, yet the entry is
    // in the list for this run.
    RecentFiles recent(dir.filePath("no/such/folder/varn_pit_viewer.ini").toStdString());
    QVERIFY(!recent.AddRecentFile("/a.pit").ok);
    QCOMPARE(recent.Entries(), Strings{"/a.pit"});
}

void RecentFilesTest::settingsPathFallsBackToConfigFolder() {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // An existing folder that can be written to keeps the settings file; a missing one sends it to
    // the second argument's folder.
    QCOMPARE(ChooseSettingsPath(folder, "/cfg"), folder + "/varn_pit_viewer.ini");
    QCOMPARE(ChooseSettingsPath(folder + "/missing", "/cfg"),
             std::string("/cfg/varn_pit_viewer.ini"));
    // Installed copies never write beside themselves, even as root.
    for (const std::string installed : {"/usr/bin", "/usr/local/bin", "/opt/varn/bin", "/bin"})
        QCOMPARE(ChooseSettingsPath(installed, "/cfg"), std::string("/cfg/varn_pit_viewer.ini"));
}

// These tests need no widgets, so they run as a program of their own without a display.
QTEST_GUILESS_MAIN(RecentFilesTest)
#include "recent_files_test.moc"
