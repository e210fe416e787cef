#include "memory_map_command.h"

#include <QFile>
#include <QStringList>

#include "core/pit_file.h"
#include "file_chooser.h"
#include "memmap/memory_map.h"
#include "message_box.h"

namespace {

// The export reports each failed phase as two lines starting with
// "Excel Init fail" or "Excel write fail"; each phase gets its own box.
QStringList PhaseMessages(const std::string& message) {
    QStringList phases;
    const QStringList lines = QString::fromStdString(message).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Excel ")) && line.endsWith(QLatin1String(" fail")))
            phases.append(QString());
        if (phases.isEmpty()) phases.append(QString());
        if (!line.isEmpty()) phases.back() += line + QStringLiteral("\r\n");
    }
    return phases;
}

}  // namespace

void RunMemoryMapCommand(QWidget* parent, FileChooser& chooser, const PitTable& table) {
    const QString chosen = chooser.SaveWorkbookFile(parent);
    if (chosen.isEmpty()) return;
    // The question is asked about the file that will really be written.
    const std::string path = MemoryMapFileName(QFile::encodeName(chosen).toStdString());
    if (FileExists(path) && ShowMessage(parent, QStringLiteral("over write?? !!!"),
                                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const MemoryMapResult result = ExportMemoryMap(path, table.Rows());
    if (result) return;
    for (const QString& phase : PhaseMessages(result.message)) ShowMessage(parent, phase);
}
