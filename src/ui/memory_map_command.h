// The MemoryMap command of the main window: the partition list written as a
// memory map workbook, the file chosen by the user.
#pragma once

class FileChooser;
class PitTable;
class QWidget;

// Asks for the workbook's name (and before overwriting), writes it, and shows
// a message for each failed phase. `parent` owns the dialogs and boxes.
void RunMemoryMapCommand(QWidget* parent, FileChooser& chooser, const PitTable& table);
