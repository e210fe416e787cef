#include "memory_map_command.h"

#include <QFile>
#include <new>
#include <vector>

#include "core/paths.h"
#include "file_chooser.h"
#include "memmap/memory_map.h"
#include "message_box.h"

void RunMemoryMapCommand(QWidget* parent, FileChooser& chooser, const PitTable& table) {
    const QString chosen = chooser.SaveWorkbookFile(parent);
    if (chosen.isEmpty()) return;
    // The question is asked about the file that will really be written.
    const std::string path = MemoryMapFileName(QFile::encodeName(chosen).toStdString());
    if (FileExists(path) && ShowMessage(parent, QStringLiteral("over write?? !!!"),
                                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    std::vector<SheetError> errors;
    try {
        errors = ExportMemoryMap(path, table.Rows()).errors;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory(parent);  // what the export built is freed by now
        return;
    }
    // Each failed phase gets its own box.
    for (const SheetError& error : errors)
        ShowMessage(parent, QString::fromStdString(PhaseFailureMessage(error)));
}
