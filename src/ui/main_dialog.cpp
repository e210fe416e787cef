#include "main_dialog.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include "comparison_panel.h"
#include "findings_panel.h"
#include "layout_map_widget.h"
#include "list_font.h"
#include "list_splitter.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "render/header_line.h"
#include "window_menus.h"
#include "window_parts.h"
#include "window_state.h"

namespace {

// The smallest list area: a few rows of the list, and room for the bottom row.
constexpr QSize kMinimumListSize(360, 150);

}  // namespace

Cvarn_pit_viewerDlg::Cvarn_pit_viewerDlg(std::string settings_path,
                                         std::unique_ptr<FileChooser> chooser, QWidget* parent)
    : QDialog(parent),
      m_document(new PitDocument(this)),
      m_chooser(chooser ? std::move(chooser) : MakeDialogFileChooser(settings_path)),
      m_parts(std::make_unique<WindowParts>()) {
    // A main window: resizable, with minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setAcceptDrops(true);

    BuildParts(settings_path);
    LayOut();
    Connect();
    m_state = std::make_unique<WindowState>(*this, *m_parts->list->View(), *m_splitter,
                                            settings_path);
    connect(m_parts->list, &PartitionListPart::ColumnsFitted, this,
            [this] { m_state->GrowToShowColumns(); });
    m_state->Restore();
    m_parts->list->View()->setFocus();
}

Cvarn_pit_viewerDlg::~Cvarn_pit_viewerDlg() = default;

void Cvarn_pit_viewerDlg::BuildParts(const std::string& settings_path) {
    const QFont font = ListFont();
    m_headerLine = new QLabel(this);
    m_headerLine->setObjectName(QStringLiteral("headerLine"));
    m_headerLine->setAccessibleName(QStringLiteral("Header"));
    m_headerLine->setAccessibleDescription(QStringLiteral("The table's header"));
    m_headerLine->setFont(font);
    m_headerLine->setTextFormat(Qt::PlainText);
    m_headerLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_headerLine->setMinimumHeight(QFontMetrics(font).height());
    // A long header text is cut at the window's edge instead of widening it.
    m_headerLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    WindowParts& parts = *m_parts;
    PitDocument& document = *m_document;
    parts.list = new PartitionListPart(document, font, this);
    parts.xmlEdit = new XmlEditMode(document, parts.list->View(), font, this);
    parts.layoutCheck = new LayoutCheckPart(document, this);
    parts.layoutMap = new LayoutMapPart(document, *parts.list, settings_path, this);
    parts.comparison = new ComparisonPart(document, *parts.list, *m_chooser, this);
    parts.files = new FileCommands(document, *m_chooser, settings_path, font, this);
    parts.rows = new RowCommands(document, *parts.list, this);
    parts.status = new StatusLinePart(document, this);
    parts.signature = new SignatureWarningPart(document, this);
    parts.images = new ImageCheckPart(document, *parts.list, *m_chooser, this);
    m_menus = new WindowMenus(parts, this);
}

void Cvarn_pit_viewerDlg::LayOut() {
    const WindowParts& parts = *m_parts;
    QStackedWidget* list_area = parts.xmlEdit->Area();
    // Laid out as the list's size hint (wide enough for the twelve columns at
    // their laid-out widths); the list takes the room the window gains.
    list_area->setMinimumSize(kMinimumListSize);

    QWidget* const bottom_row[] = {parts.list->HexBox(),
                                   parts.list->MbBox(),
                                   parts.layoutMap->MapBox(),
                                   nullptr,  // the stretch
                                   parts.files->LoadButton(),
                                   parts.xmlEdit->ModeButton(),
                                   parts.files->SaveButton(),
                                   parts.files->MemoryMapButton(),
                                   parts.comparison->CompareButton()};
    auto* bottom = new QHBoxLayout;
    for (QWidget* control : bottom_row) {
        if (control != nullptr)
            bottom->addWidget(control);
        else
            bottom->addStretch(1);
    }

    // The list with its findings line, the comparison and the recent list
    // share a splitter: the user gives each its height.
    auto* list_pane = new QWidget(this);
    list_pane->setObjectName(QStringLiteral("listPane"));
    auto* list_column = new QVBoxLayout(list_pane);
    list_column->setContentsMargins(0, 0, 0, 0);
    list_column->addWidget(list_area, 1);
    list_column->addWidget(parts.layoutCheck->Panel(), 0, Qt::AlignLeft);
    m_splitter = new ListSplitter(list_pane, parts.comparison->Panel(), parts.files->RecentList(),
                                  FileCommands::kRecentListHeight, this);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menus->Bar());
    layout->addWidget(m_headerLine);
    layout->addWidget(parts.layoutMap->Map());
    layout->addWidget(parts.signature->Bar());
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
    layout->addWidget(parts.status->Bar());
    // The image check's sources and its reading's progress, after the totals.
    parts.status->Bar()->addPermanentWidget(parts.images->SourcesLabel());
    parts.status->Bar()->addPermanentWidget(parts.images->Progress());

    // Tab order follows the screen: the layout map, the list (or the XML
    // editor in its place), the recent list, the bottom row from left to
    // right, then the findings line and the comparison under the list.
    QWidget* const order[] = {parts.layoutMap->Map(),
                              parts.list->View(),
                              parts.xmlEdit->Editor(),
                              parts.files->RecentList(),
                              parts.list->HexBox(),
                              parts.list->MbBox(),
                              parts.layoutMap->MapBox(),
                              parts.files->LoadButton(),
                              parts.xmlEdit->ModeButton(),
                              parts.files->SaveButton(),
                              parts.files->MemoryMapButton(),
                              parts.comparison->CompareButton(),
                              parts.layoutCheck->Panel(),
                              parts.comparison->Panel(),
                              parts.images->CancelButton()};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void Cvarn_pit_viewerDlg::Connect() {
    const WindowParts& parts = *m_parts;
    connect(m_document, &PitDocument::TableChanged, this, [this] { UpdateHeaderLine(); });
    connect(m_document, &PitDocument::StateChanged, this, [this] { UpdateTitle(); });

    // Every part rests its own controls while the XML text stands in the list's place.
    for (WindowPart* part : parts.All())
        connect(parts.xmlEdit, &XmlEditMode::EditingChanged, part, &WindowPart::SetEditing);

    // The list's marks and the map follow the findings of every check.
    connect(parts.layoutCheck, &LayoutCheckPart::FindingsChanged, parts.list->Model(),
            &PartitionListModel::SetFindings);
    connect(parts.layoutCheck, &LayoutCheckPart::FindingsChanged, parts.layoutMap,
            &LayoutMapPart::SetFindings);
    parts.layoutMap->SetIndexSource([check = parts.layoutCheck] { return check->Index(); });
    connect(parts.layoutCheck, &LayoutCheckPart::CheckStarting, parts.layoutMap,
            &LayoutMapPart::TableChecking);
    connect(parts.layoutCheck, &LayoutCheckPart::FindingsChanged, parts.status,
            &StatusLinePart::SetFindings);
    // A finding chosen in the list of findings (a window of its own).
    connect(parts.layoutCheck, &LayoutCheckPart::RowsChosen, this,
            [this](const std::vector<std::size_t>& rows) {
                PartitionListView* view = m_parts->list->View();
                view->SelectRowList(rows);
                activateWindow();
                view->setFocus();
            });

    parts.files->AddSaveCheck([this] { return m_parts->layoutCheck->ConfirmSaveWithErrors(); });
    parts.rows->AddMenuAction(parts.comparison->CompareAction());

    // What an image check measured is compared with the table at every check,
    // and fills the map's blocks; "Grow to fit" acts on a row whose image is
    // too large, from its context menu or from the list of findings.
    connect(parts.images, &ImageCheckPart::ImagesChanged, parts.layoutCheck,
            &LayoutCheckPart::SetImages);
    connect(parts.images, &ImageCheckPart::ImagesChanged, parts.layoutMap,
            &LayoutMapPart::SetImages);
    parts.rows->AddMenuAction(parts.images->GrowAction());
    parts.layoutCheck->AddFindingCommand(
        FindingCode::ImageTooLarge, QStringLiteral("&Grow to fit"), [this](const Finding& finding) {
            if (!finding.rows.empty()) m_parts->images->GrowToFitAndReport(finding.rows.front());
        });
}

const PitTable& Cvarn_pit_viewerDlg::Table() const { return m_document->Table(); }

void Cvarn_pit_viewerDlg::LoadAndReport(const std::string& path) {
    m_parts->files->LoadAndReport(path);
}

void Cvarn_pit_viewerDlg::UpdateHeaderLine() {
    m_headerLine->setText(QString::fromStdU16String(HeaderLineText(Table().Header())));
}

void Cvarn_pit_viewerDlg::UpdateTitle() {
    QString title = QString::fromLatin1(kWindowTitle);
    if (!m_document->Path().empty()) {
        title += QStringLiteral(" - ") +
                 QFile::decodeName(QByteArray::fromStdString(m_document->Place()));
    }
    if (m_document->IsModified()) title += QLatin1Char('*');
    setWindowTitle(title);
}

void Cvarn_pit_viewerDlg::reject() {
    if (m_parts->files->MaybeSaveChanges()) QDialog::reject();
}

void Cvarn_pit_viewerDlg::done(int result) {
    if (isVisible()) m_state->Save();
    QDialog::done(result);
}

void Cvarn_pit_viewerDlg::OnAbout() { m_menus->OnAbout(); }

void Cvarn_pit_viewerDlg::keyPressEvent(QKeyEvent* event) {
    // F1 is the Help menu's About; a key that no shortcut took (the window
    // not yet active) still opens it.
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

void Cvarn_pit_viewerDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_parts->files->DroppedPitFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Cvarn_pit_viewerDlg::dropEvent(QDropEvent* event) {
    const QString path = m_parts->files->DroppedPitFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    m_parts->files->OpenDroppedFile(path);
}
