#include "file_commands.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>

#include "clipboard_commands.h"
#include "core/paths.h"
#include "core/pit_file.h"
#include "file_chooser.h"
#include "load_progress.h"
#include "memory_map_command.h"
#include "message_box.h"
#include "package/package_reader.h"
#include "package_load.h"
#include "pit_document.h"

namespace {

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// True when `path` is a regular file whose first four bytes are the PIT
// signature (little-endian, as the file stores it).
bool StartsWithPitSignature(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(4);
    if (head.size() != 4) return false;
    uint32_t signature = 0;
    for (int i = 3; i >= 0; --i) signature = signature << 8 | static_cast<uint8_t>(head[i]);
    return signature == PIT_MAGIC;
}

// True when libarchive reads `path` as a package (tar, zip, ...): its first
// header is read, nothing more.
bool IsPackage(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    std::unique_ptr<PackageReader> reader;
    return PackageReader::Open(PathBytes(path), false, reader).status ==
           PackageOpenResult::Status::Ok;
}

QPushButton* MakeButton(QWidget* window, const char* caption, const char* name) {
    auto* button = new QPushButton(QString::fromLatin1(caption), window);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);  // no default button: the window handles Enter
    return button;
}

// A window-wide shortcut that presses `target` (which does nothing while
// disabled), also an entry of the File menu.
QAction* MakeShortcut(QWidget* window, QKeyCombination key, const char* text, const char* name,
                      QPushButton* target) {
    auto* action = new QAction(QString::fromLatin1(text), window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, target, &QPushButton::click);
    return action;
}

}  // namespace

FileCommands::FileCommands(PitDocument& document, FileChooser& chooser, std::string settings_path,
                           const QFont& font, QWidget* window)
    : WindowPart(window),
      m_document(document),
      m_chooser(chooser),
      m_window(window),
      m_recent(std::move(settings_path)) {
    m_recentList = new QListWidget(window);
    m_recentList->setObjectName(QStringLiteral("recentList"));
    m_recentList->setAccessibleName(QStringLiteral("Recent files"));
    m_recentList->setAccessibleDescription(
        QStringLiteral("Files opened before, newest first; Enter or a double click loads one"));
    m_recentList->setFont(font);
    m_recentList->setSelectionMode(QAbstractItemView::SingleSelection);
    // As wide as the window; laid out at kRecentListHeight, and the user may
    // shrink it to one line (the window's splitter).
    m_recentList->setMinimumHeight(QFontMetrics(font).height() + 6 +
                                   2 * m_recentList->frameWidth());
    m_recentList->installEventFilter(this);
    connect(m_recentList, &QListWidget::itemDoubleClicked, this, [this] { OnRecentDoubleClick(); });

    // Mnemonics: Alt+L, Alt+S, Alt+M.
    m_loadButton = MakeButton(window, "&Load", "loadButton");
    m_saveButton = MakeButton(window, "&Save", "saveButton");
    m_memoryMapButton = MakeButton(window, "&MemoryMap", "memoryMapButton");
    connect(m_loadButton, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_memoryMapButton, &QPushButton::clicked, this, [this] { OnMemoryMap(); });
    m_loadButton->setToolTip(QStringLiteral("Open a PIT file (Ctrl+O)"));
    m_saveButton->setToolTip(QStringLiteral("Write the table to a PIT file (Ctrl+S)"));
    m_memoryMapButton->setToolTip(QStringLiteral("Write the memory map workbook (.xlsx)"));
    m_loadAction =
        MakeShortcut(window, Qt::CTRL | Qt::Key_O, "&Load...", "loadAction", m_loadButton);
    m_saveAction =
        MakeShortcut(window, Qt::CTRL | Qt::Key_S, "&Save...", "saveAction", m_saveButton);
    m_memoryMapAction = new QAction(QStringLiteral("&MemoryMap..."), this);
    m_memoryMapAction->setObjectName(QStringLiteral("memoryMapAction"));
    connect(m_memoryMapAction, &QAction::triggered, m_memoryMapButton, &QPushButton::click);
    m_recentMenu = new QMenu(QStringLiteral("&Recent files"), window);
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));

    connect(&m_document, &PitDocument::Loaded, this, [this](const std::string& path) {
        // A file that is not a PIT table (its signature says so) joins the
        // recent list only once the user has saved it.
        FollowFile(path, m_document.Table().Header().magic == PIT_MAGIC);
    });
    connect(&m_document, &PitDocument::Saved, this,
            [this](const std::string& path) { FollowFile(path, true); });

    m_recent.LoadRecentList();
    FillRecentList();
}

void FileCommands::AddSaveCheck(std::function<bool()> check) {
    m_saveChecks.push_back(std::move(check));
}

void FileCommands::SetEditing(bool editing) {
    for (QWidget* control : std::initializer_list<QWidget*>{m_recentList, m_loadButton,
                                                            m_saveButton, m_memoryMapButton})
        control->setEnabled(!editing);
    // Ctrl+O, Ctrl+S and the menu entries follow their buttons.
    for (QAction* action : {m_loadAction, m_saveAction, m_memoryMapAction})
        action->setEnabled(!editing);
    m_recentMenu->menuAction()->setEnabled(!editing && !m_recent.Entries().empty());
}

bool FileCommands::MaybeSaveChanges() {
    if (!m_document.IsModified()) return true;
    const std::string& path = m_document.Path();
    const QString name = path.empty() ? QStringLiteral("the table") : PathText(m_document.Place());
    switch (AskSaveChanges(m_window, name)) {
        case QMessageBox::Save:
            return SaveToChosenFile();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void FileCommands::LoadAndReport(const std::string& path) {
    // A failed read leaves the table, the header line, the title and the
    // unsaved state as they were.
    FileResult loaded;
    const MemberChoice choose =
        [this, &path](const std::vector<std::string>& members) -> std::optional<std::string> {
        QStringList texts;
        for (const std::string& member : members) texts << QString::fromStdString(member);
        const QString chosen = m_chooser.ChoosePackageMember(m_window, PathText(path), texts);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    try {
        PitTable table;
        std::string member;
        loaded = ReadTableOrPackage(m_window, path, choose, table, member);
        if (loaded) m_document.Adopt(path, std::move(table), member);
    } catch (const std::bad_alloc&) {
        loaded = FileResult::FromErrno(ENOMEM);
    }
    if (!loaded && loaded.reason == kReadCancelled) return;  // the user stopped it
    if (!loaded) {
        ShowMessage(m_window, QStringLiteral("Load fail: %1\n%2")
                                  .arg(PathText(path), QString::fromStdString(loaded.reason)));
    }
}

void FileCommands::OnLoad() {
    if (!MaybeSaveChanges()) return;
    const QString chosen = m_chooser.OpenPitFile(m_window, PathText(m_document.Path()));
    if (chosen.isEmpty()) return;
    LoadAndReport(PathBytes(chosen));
}

void FileCommands::OnSave() { SaveToChosenFile(); }

bool FileCommands::SaveToChosenFile() {
    for (const std::function<bool()>& check : m_saveChecks)
        if (!check()) return false;
    const QString chosen = m_chooser.SavePitFile(m_window, PathText(m_document.SaveProposal()));
    if (chosen.isEmpty()) return false;
    const std::string path = PathBytes(chosen);
    // A table read from a package is saved as a PIT file, never over the package.
    if (!m_document.Member().empty() && path == m_document.Path()) {
        ShowMessage(m_window, QStringLiteral("Save fail: %1\nthis is the package the table came "
                                             "from; save the table as a PIT file of its own")
                                  .arg(chosen));
        return false;
    }
    WriteMode mode = WriteMode::Create;
    if (FileExists(path)) {
        if (ShowMessage(m_window, QStringLiteral("over write?? !!!"),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return false;
        mode = WriteMode::Replace;
    }
    if (FileResult saved = m_document.Save(path, mode); !saved) {
        ShowMessage(m_window, QStringLiteral("Save fail: %1\n%2")
                                  .arg(PathText(path), QString::fromStdString(saved.reason)));
        return false;
    }
    return true;
}

void FileCommands::OnMemoryMap() { RunMemoryMapCommand(m_window, m_chooser, m_document.Table()); }

void FileCommands::FollowFile(const std::string& path, bool remember) {
    m_chooser.FollowFile(PathText(path));
    if (!remember) return;
    // The list in the window changes even when the settings file cannot be
    // written; that file is then left as it was.
    m_recent.AddRecentFile(path);
    FillRecentList();
}

void FileCommands::FillRecentList() {
    m_recentList->clear();
    for (const std::string& path : m_recent.Entries()) {
        auto* item = new QListWidgetItem(PathText(path), m_recentList);
        item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    }
    m_recentMenu->clear();
    int number = 0;
    for (const std::string& path : m_recent.Entries()) {
        // "&1 path" .. "&9 path": the first nine are reached by their digit.
        ++number;
        QString text = PathText(path);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (number <= 9) text = QStringLiteral("&%1 %2").arg(number).arg(text);
        QAction* entry = m_recentMenu->addAction(text);
        connect(entry, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
    m_recentMenu->menuAction()->setEnabled(!m_recent.Entries().empty() &&
                                           m_loadButton->isEnabled());
}

void FileCommands::OpenRecentFile(const std::string& path) {
    if (m_loadButton->isEnabled() && MaybeSaveChanges()) LoadAndReport(path);
}

void FileCommands::OnRecentDoubleClick() {
    const QList<QListWidgetItem*> selected = m_recentList->selectedItems();
    if (selected.isEmpty()) return;
    // Taken first: saving the changes refills the list and deletes its items.
    const std::string path = selected.front()->data(Qt::UserRole).toByteArray().toStdString();
    OpenRecentFile(path);
}

bool FileCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_recentList || event->type() != QEvent::KeyPress || !m_recentList->isEnabled())
        return WindowPart::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() == Qt::NoModifier) {
        OnRecentDoubleClick();  // Enter opens the entry, as a double click does
        return true;
    }
    if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier) {
        const QList<QListWidgetItem*> selected = m_recentList->selectedItems();
        if (!key->isAutoRepeat() && !selected.isEmpty())
            CopyTextToClipboard(selected.front()->text());
        return true;
    }
    return WindowPart::eventFilter(watched, event);
}

QString FileCommands::DroppedPitFile(const QMimeData* data) const {
    if (!m_loadButton->isEnabled()) return {};
    if (data == nullptr || !data->hasUrls()) return {};
    // urls() returns a new list each time: it is kept here, and the URL is
    // taken from it by value, so nothing refers into a list already gone.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) return {};
    const QUrl url = urls.front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("pit"), Qt::CaseInsensitive) == 0)
        return path;
    // A file of another name is taken when it starts with the PIT signature,
    // or when it is a firmware package (Load opens the table inside).
    return StartsWithPitSignature(path) || IsPackage(path) ? path : QString();
}

void FileCommands::OpenDroppedFile(const QString& path) {
    // The drop ends first: the drag source waits for it, and a question about
    // unsaved changes asked inside the drop would run a second event loop in
    // the middle of the drag protocol. The load follows once it is over.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (m_loadButton->isEnabled() && MaybeSaveChanges()) LoadAndReport(PathBytes(path));
        },
        Qt::QueuedConnection);
}
