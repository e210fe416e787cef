/*
 * Asks for a new length for one partition and shows what it would do as the input changes.
 * UpdatePlan() parses the text, has PlanResize() work out the change and keeps the result in
 * m_plan, which both the preview and accept() read. The table is only read here; accepting closes
 * the dialog with the plan ready and applies nothing.
 */
#include "resize_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/code_names.h"
#include "core/text_fields.h"
#include "edit/cell_text.h"
#include "message_box.h"

namespace {

// One MB is 2048 blocks, so 3072 blocks read "3072 blocks (1.50 MB)". The cast comes before the
// division to keep the fraction.
QString SizeText(int64_t blocks) {
    return QStringLiteral("%1 blocks (%2 MB)")
        .arg(blocks)
        .arg(static_cast<double>(blocks) / 2048.0, 0, 'f', 2);
}

}  // namespace

ResizeDialog::ResizeDialog(const PitTable& table, std::size_t row, NumberFormat format,
                           QWidget* parent)
    : QDialog(parent), m_table(table), m_row(row), m_format(format) {
    setWindowTitle(tr("Resize and shift"));
    setObjectName(QStringLiteral("resizeDialog"));
    const PitItem& item = table.Row(row);
    const QString name = QString::fromStdU16String(NameFieldToText(item.partname));
    const QString device = QString::fromStdU16String(GetDevTypeName(item.device_type));

    auto* what = new QLabel(tr("%1 (row %2) on %3: %4, from block %5")
                                .arg(name)
                                .arg(row)
                                .arg(device, SizeText(item.blklen))
                                .arg(item.offset),
                            this);
    // The text is written in the same number format whose hex flag UpdatePlan() parses it with.
    m_length =
        new QLineEdit(QString::fromStdU16String(CellEditText(item, kColBlkLength, format)), this);
    m_length->setObjectName(QStringLiteral("resizeLength"));
    m_length->setToolTip(
        tr("Blocks, a size such as 512 MB or 1.5 GB, or +/- an amount such as +512 MB"));
    m_shift = new QCheckBox(
        tr("Move the later partitions of %1 by the same number of blocks").arg(device), this);
    m_shift->setObjectName(QStringLiteral("resizeShift"));
    m_shift->setChecked(true);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("resizePreview"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("New length:"), m_length);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addLayout(form);
    layout->addWidget(m_shift);
    layout->addWidget(m_preview);
    layout->addWidget(buttons);

    // Connected after the widgets exist and hold their starting values: ticking the box earlier
    // would have run UpdatePlan() before m_preview was created. The call at the end makes the
    // first plan.
    connect(m_length, &QLineEdit::textChanged, this, [this] { UpdatePlan(); });
    connect(m_shift, &QCheckBox::toggled, this, [this] { UpdatePlan(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &ResizeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ResizeDialog::reject);
    m_length->selectAll();
    UpdatePlan();
}

void ResizeDialog::UpdatePlan() {
    const PitItem& item = m_table.Row(m_row);
    // The present length is passed along for relative input: +512 MB stands for 1048576 blocks
    // more than the partition has.
    const TypedValue length =
        ParseBlockCount(m_length->text().toStdU16String(), m_format.hex, item.blklen);
    if (!length) {
        // A plan from an earlier, readable text must not survive, because accept() decides by
        // m_plan and shows its reason.
        m_plan = ResizePlan{};
        m_plan.reason = length.reason;
        m_preview->setText(QString::fromStdString(length.reason));
        return;
    }
    m_plan = PlanResize(m_table, m_row, length.value, m_shift->isChecked());
    if (!m_plan) {
        m_preview->setText(QString::fromStdString(m_plan.reason));
        return;
    }
    // The shift is signed, so -2048 reads "Shrinks by 2048 blocks (1.00 MB)"; an unchanged length
    // counts as growing by 0.
    QString preview = m_plan.shift >= 0 ? tr("Grows by %1").arg(SizeText(m_plan.shift))
                                        : tr("Shrinks by %1").arg(SizeText(-m_plan.shift));
    const std::size_t moved = m_plan.shifted.size();
    // With the box unticked no count is given; with it ticked, 0 shares the plural wording.
    if (!m_shift->isChecked())
        preview += QStringLiteral(".");
    else if (moved == 1)
        preview += tr("; 1 later partition moves.");
    else
        preview += tr("; %1 later partitions move.").arg(moved);
    m_preview->setText(preview);
}

void ResizeDialog::accept() {
    // Plans again from the fields as they stand. If that fails, the reason is shown and the dialog
    // stays open, since only QDialog::accept() closes it.
    UpdatePlan();
    if (!m_plan) {
        ShowMessage(this, QString::fromStdString(m_plan.reason) +
                              QStringLiteral("\nThe length stays as it is."));
        return;
    }
    QDialog::accept();
}
