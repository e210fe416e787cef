// Reads a finished workbook back before it replaces anything, with libzip:
// the zip file's end record, central directory and local headers checked
// for consistency, and every member inflated and compared with the CRC-32
// and size that the directory states. A member in XML must
// also be a whole document, ending with the end tag of its root element: the
// workbook library copies each part from a temporary file without checking
// that file's writes, so a part cut short by a full disk is stored with a
// CRC that matches the cut.
#pragma once

#include "core/file_result.h"

// Checks the zip file open as `fd` (read with pread: the file offset is left
// alone). On failure the reason names the member or record that is wrong.
FileResult CheckZipFile(int fd);
