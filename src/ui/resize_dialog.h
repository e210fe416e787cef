// The "Resize and shift" dialog: a partition's new length, typed as in the
// length cell (blocks, a size in MB or GB, or +/- an amount), and whether the
// later partitions of its device move by the same number of blocks. It shows
// what the change will do before it is made.
#pragma once

#include <QDialog>
#include <cstddef>
#include <cstdint>

#include "core/pit_records.h"
#include "edit/table_edit.h"
#include "render/list_cells.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class ResizeDialog : public QDialog {
    Q_OBJECT
public:
    ResizeDialog(const PitTable& table, std::size_t row, NumberFormat format,
                 QWidget* parent = nullptr);

    // The planned change, valid after the dialog was accepted.
    const ResizePlan& Plan() const { return m_plan; }

    void accept() override;

private:
    // Reads the typed length and plans the change; the preview line tells
    // what it will do, or why it cannot be made.
    void UpdatePlan();

    const PitTable& m_table;
    std::size_t m_row;
    NumberFormat m_format;
    ResizePlan m_plan;
    QLineEdit* m_length = nullptr;
    QCheckBox* m_shift = nullptr;
    QLabel* m_preview = nullptr;
};
