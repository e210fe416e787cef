#include "main_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "about_dialog.h"
#include "cell_delegate.h"
#include "clipboard_commands.h"
#include "comparison_panel.h"
#include "file_chooser.h"
#include "findings_panel.h"
#include "layout_map_widget.h"
#include "memory_map_command.h"
#include "message_box.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "render/header_line.h"
#include "render/pit_xml.h"

namespace {

constexpr int kRecentListHeight = 152;
// The smallest list area: a few rows of the list, and room for the bottom row.
constexpr QSize kMinimumListSize(360, 150);

bool IsCtrlKey(const QKeyEvent* key, int code) {
    return key->key() == code && key->modifiers() == Qt::ControlModifier;
}

}  // namespace

Cvarn_pit_viewerDlg::Cvarn_pit_viewerDlg(std::string settings_path,
                                         std::unique_ptr<FileChooser> chooser, QWidget* parent)
    : QDialog(parent),
      m_document(new PitDocument(this)),
      m_chooser(chooser ? std::move(chooser) : MakeDialogFileChooser(settings_path)),
      m_recent(settings_path),
      m_settingsPath(std::move(settings_path)),
      m_xml(std::make_unique<PitXml>()) {
    // A main window: resizable, with minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setAcceptDrops(true);

    // "Courier New" with a character cell 19 pixels high: the cell (ascent
    // plus descent) of Courier New is about 1.13 em, so the em is 17 pixels.
    // fontconfig maps the name to its metric twin, Liberation Mono.
    m_listFont = QFont(QStringLiteral("Courier New"));
    m_listFont.setPixelSize(17);
    m_listFont.setStyleHint(QFont::TypeWriter);
    m_listFont.setFixedPitch(true);

    BuildControls();
    BuildRowActions();
    connect(m_document, &PitDocument::TableReset, this, [this] { FitListColumns(); });
    connect(m_document, &PitDocument::TableChanged, this, [this] { UpdateHeaderLine(); });
    connect(m_document, &PitDocument::TableChanged, this, [this] { RecheckLayout(); });
    connect(m_document, &PitDocument::TableChanged, this, [this] { UpdateLayoutMap(); });
    connect(m_document, &PitDocument::TableChanged, this, [this] { UpdateComparison(); });
    connect(m_document, &PitDocument::StateChanged, this, [this] { UpdateTitle(); });
    connect(m_document, &PitDocument::RowsToSelect, this,
            [this](const QList<int>& rows) { SelectRows(rows); });
    // The message waits until the cell's editor has closed.
    connect(
        m_model, &PartitionListModel::EditRefused, this,
        [this](const QString& message) { ShowEditRefused(message); }, Qt::QueuedConnection);
    m_recent.LoadRecentList();
    FillRecentList();
    RestoreWindowState();
    m_list->setFocus();
}

Cvarn_pit_viewerDlg::~Cvarn_pit_viewerDlg() = default;

void Cvarn_pit_viewerDlg::BuildControls() {
    m_headerLine = new QLabel(this);
    m_headerLine->setObjectName(QStringLiteral("headerLine"));
    m_headerLine->setFont(m_listFont);
    m_headerLine->setTextFormat(Qt::PlainText);
    m_headerLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_headerLine->setMinimumHeight(QFontMetrics(m_listFont).height());
    // A long header text is cut at the window's edge instead of widening it.
    m_headerLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_model = new PartitionListModel(*m_document, this);
    m_list = new PartitionListView(this);
    m_list->setObjectName(QStringLiteral("partitionList"));
    m_list->SetListFont(m_listFont);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CellEditDelegate(m_list));
    m_list->SetUpColumns();
    m_list->installEventFilter(this);

    m_xmlEdit = new QPlainTextEdit(this);
    m_xmlEdit->setObjectName(QStringLiteral("xmlEdit"));
    m_xmlEdit->setFont(m_listFont);
    m_xmlEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_xmlEdit->setTabChangesFocus(false);
    m_xmlEdit->setTabStopDistance(4 *
                                  QFontMetricsF(m_listFont).horizontalAdvance(QLatin1Char(' ')));
    m_xmlEdit->installEventFilter(this);

    m_listArea = new QStackedWidget(this);
    m_listArea->addWidget(m_list);
    m_listArea->addWidget(m_xmlEdit);
    m_listArea->setCurrentWidget(m_list);
    // Laid out as the list's size hint (wide enough for the twelve columns at
    // their laid-out widths); the list takes the room the window gains.
    m_listArea->setMinimumSize(kMinimumListSize);

    m_findingsPanel = new FindingsPanel(this);
    connect(m_findingsPanel, &FindingsPanel::RowsChosen, this,
            [this](const std::vector<std::size_t>& rows) {
                m_list->SelectRowList(rows);
                activateWindow();
                m_list->setFocus();
            });

    BuildLayoutMap();
    BuildComparison();

    m_recentList = new QListWidget(this);
    m_recentList->setObjectName(QStringLiteral("recentList"));
    m_recentList->setFont(m_listFont);
    m_recentList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recentList->setFixedHeight(kRecentListHeight);  // as wide as the window
    m_recentList->installEventFilter(this);
    connect(m_recentList, &QListWidget::itemDoubleClicked, this, [this] { OnRecentDoubleClick(); });

    // Mnemonics: Alt+H, Alt+B, Alt+L, Alt+D (Alt+V in edit mode), Alt+S, Alt+M.
    m_hexBox = new QCheckBox(QStringLiteral("&Hex"), this);
    m_hexBox->setObjectName(QStringLiteral("hexBox"));
    m_hexBox->setChecked(false);
    m_mbBox = new QCheckBox(QStringLiteral("M&B"), this);
    m_mbBox->setObjectName(QStringLiteral("mbBox"));
    m_mbBox->setChecked(true);
    connect(m_hexBox, &QCheckBox::clicked, this, [this] { UpdateNumberFormat(); });
    connect(m_mbBox, &QCheckBox::clicked, this, [this] { UpdateNumberFormat(); });

    auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);  // no default button: Enter is handled in keyPressEvent
        return b;
    };
    m_loadButton = button("&Load", "loadButton");
    m_editButton = button(kEditModeCaption, "editModeButton");
    m_saveButton = button("&Save", "saveButton");
    m_memoryMapButton = button("&MemoryMap", "memoryMapButton");
    connect(m_loadButton, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] { OnEditMode(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_memoryMapButton, &QPushButton::clicked, this,
            [this] { RunMemoryMapCommand(this, *m_chooser, Table()); });

    // Ctrl+O and Ctrl+S press Load and Save (which do nothing while disabled).
    auto shortcut = [this](QKeyCombination key, const char* name, QPushButton* target) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, target, &QPushButton::click);
        return action;
    };
    m_loadAction = shortcut(Qt::CTRL | Qt::Key_O, "loadAction", m_loadButton);
    m_saveAction = shortcut(Qt::CTRL | Qt::Key_S, "saveAction", m_saveButton);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_hexBox);
    bottom->addWidget(m_mbBox);
    bottom->addWidget(m_mapBox);
    bottom->addStretch(1);
    bottom->addWidget(m_loadButton);
    bottom->addWidget(m_editButton);
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_memoryMapButton);
    bottom->addWidget(m_compareButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLine);
    layout->addWidget(m_layoutMap);
    layout->addWidget(m_listArea, 1);
    layout->addWidget(m_findingsPanel, 0, Qt::AlignLeft);
    layout->addWidget(m_comparisonPanel);
    layout->addWidget(m_recentList);
    layout->addLayout(bottom);

    // Tab order follows the screen: the list (or the XML editor in its
    // place), the recent list, the bottom row from left to right, then the
    // findings line and the comparison under the list.
    QWidget* const order[] = {m_list,           m_xmlEdit,         m_recentList,    m_hexBox,
                              m_mbBox,          m_mapBox,          m_loadButton,    m_editButton,
                              m_saveButton,     m_memoryMapButton, m_compareButton, m_findingsPanel,
                              m_comparisonPanel};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

const PitTable& Cvarn_pit_viewerDlg::Table() const { return m_document->Table(); }

NumberFormat Cvarn_pit_viewerDlg::Format() const { return m_model->Format(); }

QImage Cvarn_pit_viewerDlg::CapturePicture() { return ListPicture(*m_list); }

void Cvarn_pit_viewerDlg::UpdateNumberFormat() {
    m_model->SetFormat(NumberFormat{m_hexBox->isChecked(), m_mbBox->isChecked()});
    FitListColumns();
}

void Cvarn_pit_viewerDlg::UpdateHeaderLine() {
    m_headerLine->setText(QString::fromStdU16String(HeaderLineText(Table().Header())));
}

void Cvarn_pit_viewerDlg::UpdateTitle() {
    QString title = QString::fromLatin1(kWindowTitle);
    if (const std::string& path = m_document->Path(); !path.empty())
        title += QStringLiteral(" - ") + QFile::decodeName(QByteArray::fromStdString(path));
    if (m_document->IsModified()) title += QLatin1Char('*');
    setWindowTitle(title);
}

void Cvarn_pit_viewerDlg::reject() {
    if (MaybeSaveChanges()) QDialog::reject();
}

void Cvarn_pit_viewerDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

bool Cvarn_pit_viewerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);

    if (watched == m_list && m_list->isEnabled() && IsCtrlKey(key, Qt::Key_C)) {
        // The popup replaces the view's own copy of the current cell, so the
        // key is consumed; a held key opens the popup only once.
        if (!key->isAutoRepeat()) OpenCopyPopup(this, *m_list, Table(), Format());
        return true;
    }
    if (watched == m_recentList && m_recentList->isEnabled() &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() == Qt::NoModifier) {
        OnRecentDoubleClick();  // Enter opens the entry, as a double click does
        return true;
    }
    if (watched == m_recentList && m_recentList->isEnabled() && IsCtrlKey(key, Qt::Key_C)) {
        const QList<QListWidgetItem*> selected = m_recentList->selectedItems();
        if (!key->isAutoRepeat() && !selected.isEmpty())
            CopyTextToClipboard(selected.front()->text());
        return true;
    }
    if (watched == m_xmlEdit && FilterEditorKey(key)) return true;
    return QDialog::eventFilter(watched, event);
}

void Cvarn_pit_viewerDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnAbout();
        return;
    }
    // Enter presses a focused push button and does nothing elsewhere: it never
    // ends the window, so a row's Enter cannot drop the table.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString Cvarn_pit_viewerDlg::DroppedPitFile(const QMimeData* data) const {
    if (data == nullptr || !data->hasUrls()) return {};
    // urls() returns a new list each time: it is kept here, and the URL is
    // taken from it by value, so nothing refers into a list already gone.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) return {};
    const QUrl url = urls.front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("pit"), Qt::CaseInsensitive) != 0) return {};
    return path;
}

void Cvarn_pit_viewerDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (m_loadButton->isEnabled() && !DroppedPitFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Cvarn_pit_viewerDlg::dropEvent(QDropEvent* event) {
    const QString path = DroppedPitFile(event->mimeData());
    if (!m_loadButton->isEnabled() || path.isEmpty()) return;
    event->acceptProposedAction();
    // The drop ends first: the drag source waits for it, and a question about
    // unsaved changes asked inside the drop would run a second event loop in
    // the middle of the drag protocol. The load follows once it is over.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (m_loadButton->isEnabled() && MaybeSaveChanges())
                LoadAndReport(QFile::encodeName(path).toStdString());
        },
        Qt::QueuedConnection);
}
