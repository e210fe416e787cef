#include "comparison_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/code_names.h"
#include "core/text_fields.h"
#include "layout/row_comparison.h"

namespace {

enum ListColumn { kKindColumn, kPartitionColumn, kDetailColumn, kColumnCount };

// The row of the window's table an entry stands for, kept on its item.
constexpr int kRowRole = Qt::UserRole;

constexpr int kListLines = 6;

QString Megabytes(uint64_t blocks) {
    return QString::number(static_cast<double>(blocks) / 2048.0, 'f', 2) + QStringLiteral(" MB");
}

QString Latin1Text(const std::string& bytes) {
    QString text;
    for (const char c : bytes) text.append(QChar(static_cast<unsigned char>(c)));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString CodeText(PitField field, uint32_t value) {
    std::u16string name;
    switch (field) {
        case PitField::ImageType:
            name = GetImageTypeName(value);
            break;
        case PitField::DeviceType:
            name = GetDevTypeName(value);
            break;
        case PitField::PartType:
            name = GetPartTypeName(value);
            break;
        case PitField::FsType:
            name = GetFsTypeName(value);
            break;
        default:
            break;
    }
    return QStringLiteral("%1 (%2)").arg(QString::fromStdU16String(name)).arg(value);
}

// A field's value on one side of a change, as people read it.
QString ValueText(const FieldChange& change, bool other_side) {
    const uint32_t value = other_side ? change.a : change.b;
    switch (KindOf(change.field)) {
        case FieldKind::Number:
            return QString::number(value);
        case FieldKind::Blocks:
            return QStringLiteral("%1 (%2)").arg(value).arg(Megabytes(value));
        case FieldKind::Code:
            return CodeText(change.field, value);
        case FieldKind::Text:
            return Latin1Text(other_side ? change.a_text : change.b_text);
    }
    return {};
}

QString FieldText(PitField field) {
    const std::string_view name = ::FieldName(field);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "blklen 4194304 (2048.00 MB) there, 5242880 (2560.00 MB) here"; several parted by "; ".
QString ChangesText(const std::vector<FieldChange>& changes) {
    QStringList parts;
    for (const FieldChange& change : changes) {
        parts << QStringLiteral("%1 %2 there, %3 here")
                     .arg(FieldText(change.field), ValueText(change, true),
                          ValueText(change, false));
    }
    return parts.join(QStringLiteral("; "));
}

QString PartitionName(const PitItem& item) {
    QString name = QString::fromStdU16String(NameFieldToText(item.partname));
    if (name.isEmpty()) return QStringLiteral("id %1").arg(item.partition_id);
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString EntryText(const PitItem& item) {
    return QStringLiteral("%1, offset %2 (%3), blklen %4 (%5)")
        .arg(QString::fromStdU16String(GetDevTypeName(item.device_type)))
        .arg(item.offset)
        .arg(Megabytes(item.offset))
        .arg(item.blklen)
        .arg(Megabytes(item.blklen));
}

QString Counted(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

ComparisonPanel::ComparisonPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("comparisonPanel"));
    setAccessibleName(QStringLiteral("Comparison"));
    setFrameShape(QFrame::StyledPanel);
    // As wide as the window makes it; it never widens the window. Its height
    // is the user's: the window's splitter parts it from the list.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("comparisonSummary"));
    m_summary->setAccessibleName(QStringLiteral("Compared with"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_leave = new QPushButton(QStringLiteral("L&eave comparison"), this);
    m_leave->setObjectName(QStringLiteral("leaveComparisonButton"));
    m_leave->setAutoDefault(false);
    connect(m_leave, &QPushButton::clicked, this, &ComparisonPanel::LeaveRequested);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("comparisonList"));
    m_list->setAccessibleName(QStringLiteral("Differences"));
    m_list->setAccessibleDescription(QStringLiteral(
        "How the table differs from the other file; a double click selects the row"));
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderLabels(
        {QStringLiteral("Difference"), QStringLiteral("Partition"), QStringLiteral("Details")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setWordWrap(false);
    m_list->header()->setStretchLastSection(true);
    const int line = m_list->fontMetrics().height() + 4;
    const int around = m_list->header()->sizeHint().height() + 2 * m_list->frameWidth();
    m_listLaidOutHeight = kListLines * line + around;
    m_list->setMinimumHeight(line + around);  // one difference at least
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { Choose(item); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(m_leave);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addLayout(top);
    layout->addWidget(m_list);
}

QSize ComparisonPanel::sizeHint() const {
    QSize hint = QFrame::sizeHint();
    hint.rheight() += m_listLaidOutHeight - m_list->sizeHint().height();
    return hint;
}

void ComparisonPanel::ShowComparison(const RowComparison& comparison, const PitTable& shown,
                                     const QString& other_name) {
    const TableDiff& diff = comparison.Diff();
    const PitTable& other = comparison.Other();

    QStringList totals;
    if (!diff.header.empty())
        totals << Counted(diff.header.size(), "header field", "header fields");
    if (const std::size_t n = diff.ChangedPairs()) totals << QStringLiteral("%1 changed").arg(n);
    if (const std::size_t n = diff.MovedPairs()) totals << QStringLiteral("%1 moved").arg(n);
    if (!diff.removed.empty()) totals << QStringLiteral("%1 removed").arg(diff.removed.size());
    if (!diff.added.empty()) totals << QStringLiteral("%1 added").arg(diff.added.size());
    m_summary->setText(QStringLiteral("Compared with %1: %2")
                           .arg(other_name, totals.isEmpty() ? QStringLiteral("no differences")
                                                             : totals.join(QStringLiteral(", "))));
    m_summary->setToolTip(m_summary->text());

    QList<QTreeWidgetItem*> items;
    std::size_t unlisted = 0;
    const auto add = [&](const QString& kind, const QString& partition, const QString& detail,
                         std::optional<std::size_t> row) {
        if (static_cast<std::size_t>(items.size()) >= kMaxListed) {
            ++unlisted;
            return;
        }
        auto* item = new QTreeWidgetItem({kind, partition, detail});
        item->setToolTip(kDetailColumn, detail);
        if (row) item->setData(kKindColumn, kRowRole, QVariant::fromValue(*row));
        items.append(item);
    };
    for (const FieldChange& change : diff.header) {
        add(QStringLiteral("header"), FieldText(change.field),
            QStringLiteral("%1 in %2, %3 here")
                .arg(ValueText(change, true), other_name, ValueText(change, false)),
            std::nullopt);
    }
    for (const std::size_t row : diff.removed) {
        const PitItem& item = other.Row(row);
        add(QStringLiteral("removed"), PartitionName(item),
            QStringLiteral("only in %1 (row %2): %3").arg(other_name).arg(row).arg(EntryText(item)),
            std::nullopt);
    }
    for (const std::size_t row : diff.added) {
        const PitItem& item = shown.Row(row);
        add(QStringLiteral("added"), PartitionName(item),
            QStringLiteral("only here (row %1): %2").arg(row).arg(EntryText(item)), row);
    }
    for (const RowPair& pair : diff.pairs) {
        if (!pair.Differs()) continue;
        QString detail = ChangesText(pair.changes);
        if (pair.moved) {
            const QString moved =
                QStringLiteral("moved from row %1 to row %2").arg(pair.a_row).arg(pair.b_row);
            detail = detail.isEmpty() ? moved : moved + QStringLiteral("; ") + detail;
        }
        add(pair.changes.empty() ? QStringLiteral("moved") : QStringLiteral("changed"),
            QStringLiteral("%1 (row %2)").arg(PartitionName(shown.Row(pair.b_row))).arg(pair.b_row),
            detail, pair.b_row);
    }
    if (unlisted > 0) {
        items.append(new QTreeWidgetItem({QString(), QStringLiteral("and %1 more").arg(unlisted)}));
    }
    m_list->clear();
    m_list->addTopLevelItems(items);
    for (int column = 0; column < kDetailColumn; ++column) m_list->resizeColumnToContents(column);
}

void ComparisonPanel::Choose(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const QVariant row = item->data(kKindColumn, kRowRole);
    if (row.isValid()) emit RowsChosen({row.value<std::size_t>()});
}

void ComparisonPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit LeaveRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}
