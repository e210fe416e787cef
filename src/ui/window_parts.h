// The parts of the main window, as the dialog built them. The dialog keeps
// them to itself; the window's tests reach them through this header.
#pragma once

#include <vector>

#include "comparison_part.h"
#include "file_commands.h"
#include "image_check_part.h"
#include "layout_check_part.h"
#include "layout_map_part.h"
#include "partition_list_part.h"
#include "row_commands.h"
#include "signature_warning_part.h"
#include "status_line_part.h"
#include "xml_edit_mode.h"

struct WindowParts {
    PartitionListPart* list = nullptr;
    XmlEditMode* xmlEdit = nullptr;
    LayoutCheckPart* layoutCheck = nullptr;
    LayoutMapPart* layoutMap = nullptr;
    ComparisonPart* comparison = nullptr;
    FileCommands* files = nullptr;
    RowCommands* rows = nullptr;
    StatusLinePart* status = nullptr;
    SignatureWarningPart* signature = nullptr;
    ImageCheckPart* images = nullptr;

    // Every part, in the order they were built.
    std::vector<WindowPart*> All() const {
        return {list,  xmlEdit, layoutCheck, layoutMap, comparison,
                files, rows,    status,      signature, images};
    }
};
