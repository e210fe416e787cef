#include "workbook_file.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/atomic_file.h"
#include "core/private_folder.h"
#include "formula_eval.h"
#include "zip_check.h"

namespace {

enum Edge { kLeft, kTop, kRight, kBottom };

constexpr const char* kDateFormat = "yyyy-mm-dd";  // what typing a date gives an unformatted cell

bool IsCellSetting(SettingKind kind) {
    return kind != SettingKind::ColumnWidth && kind != SettingKind::RowHeight;
}

void ApplyBorder(CellStyle& style, const SheetRange& range, char column, int row, int index,
                 int weight) {
    const bool first_column = column == range.first_column;
    const bool last_column = column == range.last_column;
    const bool first_row = row == range.first_row;
    const bool last_row = row == range.last_row;
    switch (index) {
        case kEdgeLeft:
            if (first_column) style.borders[kLeft] = weight;
            break;
        case kEdgeTop:
            if (first_row) style.borders[kTop] = weight;
            break;
        case kEdgeBottom:
            if (last_row) style.borders[kBottom] = weight;
            break;
        case kEdgeRight:
            if (last_column) style.borders[kRight] = weight;
            break;
        case kInsideVertical:
            if (!first_column) style.borders[kLeft] = weight;
            if (!last_column) style.borders[kRight] = weight;
            break;
        case kInsideHorizontal:
            if (!first_row) style.borders[kTop] = weight;
            if (!last_row) style.borders[kBottom] = weight;
            break;
        default:
            break;
    }
}

void ApplySetting(CellStyle& style, const RangeSetting& s, char column, int row) {
    switch (s.kind) {
        case SettingKind::NumberFormat:
            style.number_format = s.text;
            break;
        case SettingKind::HorizontalAlignment:
            style.alignment = s.value;
            break;
        case SettingKind::Font:
            style.bold = s.bold;
            style.font_colour = s.colour;
            style.font_name = s.text;
            style.font_size = s.size;
            break;
        case SettingKind::Fill:
            style.fill = s.colour;
            break;
        case SettingKind::BorderWeight:
            ApplyBorder(style, s.range, column, row, s.border_index, s.value);
            break;
        case SettingKind::ColumnWidth:
        case SettingKind::RowHeight:
            break;
    }
}

// libxlsxwriter reads colour 0 as "unset"; black has its own value.
lxw_color_t LxwColour(uint32_t colour) {
    const uint32_t rgb = SheetColourToRgb(colour);
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t LxwBorder(int weight) {
    switch (weight) {
        case kBorderHairline:
            return LXW_BORDER_HAIR;
        case kBorderThin:
            return LXW_BORDER_THIN;
        case kBorderMedium:
            return LXW_BORDER_MEDIUM;
        case kBorderThick:
            return LXW_BORDER_THICK;
        default:
            return LXW_BORDER_NONE;
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The workbook format reads "_xHHHH_" in a text as the character U+HHHH, and
// libxlsxwriter writes such a sequence unchanged, so a name that holds one
// would come back changed. Its underscore is written as "_x005F_" instead.
std::string EscapeCharacterCodes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool code = text.compare(i, 2, "_x") == 0 && i + 6 < text.size() &&
                          IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3]) &&
                          IsHexDigit(text[i + 4]) && IsHexDigit(text[i + 5]) && text[i + 6] == '_';
        out += code ? "_x005F_" : std::string(1, text[i]);
    }
    return out;
}

lxw_col_t Col(char column) { return static_cast<lxw_col_t>(column - 'A'); }
lxw_row_t Row(int row) { return static_cast<lxw_row_t>(row - 1); }

// Calls visit(key, style) for every cell that a cell setting covers, in key
// order (row, then column), with the style composed from the settings that
// cover it in the order they were applied. Each style is built once, without
// keeping the styles of the whole sheet.
template <class Visit>
void ForEachCellStyle(const MemoryMapSheet& sheet, const Visit& visit) {
    std::vector<const RangeSetting*> settings;
    int first_row = 0;
    int last_row = -1;
    char first_column = 'Z';
    char last_column = 'A';
    for (const RangeSetting& s : sheet.settings) {
        if (!IsCellSetting(s.kind)) continue;
        if (settings.empty() || s.range.first_row < first_row) first_row = s.range.first_row;
        last_row = std::max(last_row, s.range.last_row);
        first_column = std::min(first_column, s.range.first_column);
        last_column = std::max(last_column, s.range.last_column);
        settings.push_back(&s);
    }
    std::vector<const RangeSetting*> in_row;
    for (int r = first_row; r <= last_row; ++r) {
        in_row.clear();
        for (const RangeSetting* s : settings) {
            if (r >= s->range.first_row && r <= s->range.last_row) in_row.push_back(s);
        }
        if (in_row.empty()) continue;
        for (char c = first_column; c <= last_column; ++c) {
            CellStyle style;
            bool covered = false;
            for (const RangeSetting* s : in_row) {
                if (c < s->range.first_column || c > s->range.last_column) continue;
                ApplySetting(style, *s, c, r);
                covered = true;
            }
            if (covered) visit(CellKey{r, c}, style);
        }
    }
}

// The style of one cell: the cell settings that cover it, in order.
CellStyle StyleAt(const MemoryMapSheet& sheet, const CellKey& key) {
    CellStyle style;
    for (const RangeSetting& s : sheet.settings) {
        if (IsCellSetting(s.kind) && s.range.Contains(key.second, key.first)) {
            ApplySetting(style, s, key.second, key.first);
        }
    }
    return style;
}

// A date typed into a cell without a number format shows as a date.
void ApplyDateRule(const SheetCell& cell, CellStyle& style) {
    if (cell.kind == InputKind::Date && !style.number_format) style.number_format = kDateFormat;
}

// Puts a sheet into a worksheet in four steps: column widths and row
// heights, merges, styled blank cells, then the cells with their content.
// The first error of the library is kept, and no call reaches the library
// after it: its state after a failure (out of memory above all) is not safe
// to build on.
class WorksheetFiller {
public:
    WorksheetFiller(lxw_workbook* workbook, lxw_worksheet* worksheet, const MemoryMapSheet& sheet)
        : m_workbook(workbook),
          m_worksheet(worksheet),
          m_sheet(sheet),
          m_cells(WorkbookCells(sheet)),
          m_evaluator(m_cells) {}

    lxw_error Fill() {
        SetColumnWidthsAndRowHeights();
        // Merges before cells: a merge writes its own blank cells, which the
        // cells written after it replace with their content and format.
        WriteMerges();
        WriteStyledBlanks();
        WriteCells();
        return m_error;
    }

private:
    bool Failed() const { return m_error != LXW_NO_ERROR; }

    // Keeps the first error; false once there is one.
    bool Keep(lxw_error result) {
        if (!Failed()) m_error = result;
        return !Failed();
    }

    // One format per distinct style. The cells of a column mostly repeat the
    // style of the cell above, so the last style of each column is tried
    // before the map of all styles.
    lxw_format* FormatFor(char column, const CellStyle& style) {
        if (style == CellStyle{} || Failed()) return nullptr;
        auto& last = m_last_in_column[static_cast<std::size_t>(column - 'A')];
        if (last.first != nullptr && *last.first == style) return last.second;
        auto [it, added] = m_formats.try_emplace(style, nullptr);
        if (added) it->second = AddCellFormat(m_workbook, style);
        if (it->second == nullptr) Keep(LXW_ERROR_MEMORY_MALLOC_FAILED);
        last = {&it->first, it->second};
        return it->second;
    }

    // The format of one cell, looked up on its own.
    lxw_format* FormatOf(const CellKey& key) {
        CellStyle style = StyleAt(m_sheet, key);
        if (const auto cell = m_cells.find(key); cell != m_cells.end()) {
            ApplyDateRule(cell->second, style);
        }
        return FormatFor(key.second, style);
    }

    // Widths and heights belong to whole columns and rows; the last setting wins.
    void SetColumnWidthsAndRowHeights() {
        std::map<char, int> widths;
        std::map<int, int> heights;
        for (const RangeSetting& s : m_sheet.settings) {
            if (s.kind == SettingKind::ColumnWidth) {
                for (char c = s.range.first_column; c <= s.range.last_column; ++c) {
                    widths[c] = s.value;
                }
            } else if (s.kind == SettingKind::RowHeight) {
                for (int r = s.range.first_row; r <= s.range.last_row; ++r) heights[r] = s.value;
            }
        }
        for (const auto& [column, width] : widths) {
            if (!Keep(worksheet_set_column(m_worksheet, Col(column), Col(column), width, nullptr)))
                return;
        }
        for (const auto& [row, height] : heights) {
            if (!Keep(worksheet_set_row(m_worksheet, Row(row), height, nullptr))) return;
        }
    }

    void WriteMerges() {
        for (const SheetRange& merge : m_sheet.merges) {
            lxw_format* format = FormatOf({merge.first_row, merge.first_column});
            if (Failed() || !Keep(worksheet_merge_range(
                                m_worksheet, Row(merge.first_row), Col(merge.first_column),
                                Row(merge.last_row), Col(merge.last_column), "", format))) {
                return;
            }
        }
    }

    // Styled cells without content are written blank. The styles are composed
    // on the way, in key order, and the cells (also in key order) are walked
    // beside them.
    void WriteStyledBlanks() {
        auto cell_at = m_cells.begin();
        ForEachCellStyle(m_sheet, [&](const CellKey& key, CellStyle& style) {
            if (Failed()) return;
            while (cell_at != m_cells.end() && cell_at->first < key) ++cell_at;
            if ((cell_at != m_cells.end() && cell_at->first == key) || style == CellStyle{}) return;
            lxw_format* format = FormatFor(key.second, style);
            if (!Failed()) {
                Keep(worksheet_write_blank(m_worksheet, Row(key.first), Col(key.second), format));
            }
        });
    }

    // The cells with their content, in key order, each with its composed
    // style; cells that no style setting covers get the plain style.
    void WriteCells() {
        m_next_cell = m_cells.begin();
        ForEachCellStyle(m_sheet, [&](const CellKey& key, CellStyle& style) {
            WriteUnstyledCellsBefore(&key);
            if (Failed()) return;
            if (m_next_cell == m_cells.end() || m_next_cell->first != key) return;
            ApplyDateRule(m_next_cell->second, style);
            WriteCell(m_next_cell->second, FormatFor(key.second, style));
            ++m_next_cell;
        });
        WriteUnstyledCellsBefore(nullptr);
    }

    // Writes the cells before `key` (all that are left with none).
    void WriteUnstyledCellsBefore(const CellKey* key) {
        for (; !Failed() && m_next_cell != m_cells.end() &&
               (key == nullptr || m_next_cell->first < *key);
             ++m_next_cell) {
            CellStyle style;
            ApplyDateRule(m_next_cell->second, style);
            WriteCell(m_next_cell->second, FormatFor(m_next_cell->first.second, style));
        }
    }

    void WriteCell(const SheetCell& cell, lxw_format* format) {
        if (Failed()) return;
        const lxw_row_t row = Row(cell.row);
        const lxw_col_t col = Col(cell.column);
        switch (cell.kind) {
            case InputKind::Text:
                Keep(worksheet_write_string(m_worksheet, row, col,
                                            EscapeCharacterCodes(cell.input).c_str(), format));
                break;
            case InputKind::Number:
            case InputKind::Date:
                Keep(worksheet_write_number(m_worksheet, row, col, cell.value, format));
                break;
            case InputKind::Formula: {
                const CellValue result = m_evaluator.ValueOf(cell.column, cell.row);
                if (result.kind == CellValue::Kind::Number) {
                    Keep(worksheet_write_formula_num(m_worksheet, row, col, cell.input.c_str(),
                                                     format, result.number));
                } else {
                    Keep(worksheet_write_formula_str(m_worksheet, row, col, cell.input.c_str(),
                                                     format, result.text.c_str()));
                }
                break;
            }
        }
    }

    lxw_workbook* m_workbook;
    lxw_worksheet* m_worksheet;
    const MemoryMapSheet& m_sheet;
    const std::map<CellKey, SheetCell> m_cells;  // as the workbook stores them
    FormulaEvaluator m_evaluator;
    std::map<CellStyle, lxw_format*> m_formats;
    std::array<std::pair<const CellStyle*, lxw_format*>, 26> m_last_in_column{};
    std::map<CellKey, SheetCell>::const_iterator m_next_cell;
    lxw_error m_error = LXW_NO_ERROR;
};

MemoryMapResult FileError(const std::string& reason) {
    std::string text = lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE);
    if (!reason.empty()) text += " (" + reason + ")";
    return MemoryMapResult{{SheetError{SheetPhase::Write, LXW_ERROR_CREATING_XLSX_FILE, text,
                                       reason.empty() ? text : reason}}};
}

MemoryMapResult LibraryError(lxw_error error) {
    return MemoryMapResult{{SheetError{SheetPhase::Write, static_cast<uint32_t>(error),
                                       lxw_strerror(error), lxw_strerror(error)}}};
}

struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// Writes the workbook of `sheet` to `output`, the library's temporary parts
// in `scratch`. The library needs that folder only while it closes the
// workbook (then it writes the parts), so it is made just before. After a
// failure while the sheet is filled the workbook is only freed, never
// written.
MemoryMapResult BuildWorkbook(const MemoryMapSheet& sheet, const std::string& output,
                              PrivateFolder& scratch) {
    std::string folder = scratch.Path();  // the options take a mutable text
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(
        workbook_new_opt(output.c_str(), &options));
    if (!workbook) return LibraryError(LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), nullptr);
    if (worksheet == nullptr) return LibraryError(LXW_ERROR_MEMORY_MALLOC_FAILED);
    if (const lxw_error error = WorksheetFiller(workbook.get(), worksheet, sheet).Fill()) {
        return LibraryError(error);
    }
    // Without its folder the library would fall back to the system's
    // temporary folder; it is not given the chance.
    if (FileResult made = scratch.Make(); !made) return FileError(made.reason);
    // Closing writes the file and frees the workbook, also when it fails.
    // A file the library could not write leaves the system's reason in errno.
    errno = 0;
    if (const lxw_error error = workbook_close(workbook.release())) {
        const int reason = errno;
        MemoryMapResult failed = LibraryError(error);
        if (reason != 0) failed.errors.front().reason = std::strerror(reason);
        return failed;
    }
    return {};
}

// Reads everything the pipe end `fd` gives until its writer closes it.
std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// BuildWorkbook in a child process. The library does not survive every
// failed allocation (it can go on with a null pointer inside the call that
// failed), so it runs apart: whatever happens to it, this process reports a
// failure and goes on. The child reports the library's error number and
// text and reason through a pipe (the two parted by a zero byte); the file
// and the private folder are shared.
MemoryMapResult BuildWorkbookApart(const MemoryMapSheet& sheet, const std::string& output,
                                   PrivateFolder& scratch) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return FileError(std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) {
        const int error_number = errno;
        close(report[0]);
        close(report[1]);
        return FileError(std::strerror(error_number));
    }
    if (child == 0) {
        // The child ends with this process: SIGTERM, whose handler removes
        // the private folder (see temp_file_guard.h).
        const pid_t parent = getppid();
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(1);
        close(report[0]);
        uint32_t code = LXW_NO_ERROR;
        std::string text;
        try {
            if (MemoryMapResult built = BuildWorkbook(sheet, output, scratch); !built) {
                code = built.errors.front().code;
                text = built.errors.front().text + '\0' + built.errors.front().reason;
            }
        } catch (const std::bad_alloc&) {
            code = LXW_ERROR_MEMORY_MALLOC_FAILED;
        }
        scratch.Remove();  // at once, not when the parent gets to it
        std::string message(reinterpret_cast<const char*>(&code), sizeof code);
        message += text;
        for (std::size_t done = 0; done < message.size();) {
            const ssize_t n = write(report[1], message.data() + done, message.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);  // nothing of this process's state is wound up in the child
    }
    close(report[1]);
    const std::string message = ReadAll(report[0]);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return FileError(std::string("the workbook library stopped: ") +
                         strsignal(WTERMSIG(status)));
    }
    uint32_t code = LXW_NO_ERROR;
    if (message.size() < sizeof code) return FileError("the workbook library stopped");
    std::memcpy(&code, message.data(), sizeof code);
    if (code == LXW_NO_ERROR) return {};
    std::string text = message.substr(sizeof code);
    std::string reason;
    if (const std::size_t end = text.find('\0'); end != std::string::npos) {
        reason = text.substr(end + 1);
        text.resize(end);
    }
    if (text.empty()) text = lxw_strerror(static_cast<lxw_error>(code));
    if (reason.empty()) reason = text;
    return MemoryMapResult{{SheetError{SheetPhase::Write, code, text, reason}}};
}

// Appends the file at `path` to `file`.
FileResult CopyInto(const std::string& path, AtomicFile& file) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return FileResult::FromErrno(errno);
    std::vector<uint8_t> buffer(1 << 16);
    FileResult result = FileResult::Success();
    while (result) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = FileResult::FromErrno(errno);
        if (n <= 0) break;
        result = file.Write({buffer.data(), static_cast<std::size_t>(n)});
    }
    close(fd);
    return result;
}

}  // namespace

lxw_format* AddCellFormat(lxw_workbook* workbook, const CellStyle& style) {
    lxw_format* format = workbook_add_format(workbook);
    if (format == nullptr) return nullptr;
    if (style.number_format) format_set_num_format(format, style.number_format->c_str());
    if (style.alignment == kAlignLeft) format_set_align(format, LXW_ALIGN_LEFT);
    if (style.alignment == kAlignRight) format_set_align(format, LXW_ALIGN_RIGHT);
    if (style.alignment == kAlignCenter) format_set_align(format, LXW_ALIGN_CENTER);
    if (style.font_name) format_set_font_name(format, style.font_name->c_str());
    if (style.bold.value_or(false)) format_set_bold(format);
    if (style.font_size) format_set_font_size(format, *style.font_size);
    if (style.font_colour) format_set_font_color(format, LxwColour(*style.font_colour));
    if (style.fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, LxwColour(*style.fill));
    }
    format_set_left(format, LxwBorder(style.borders[kLeft]));
    format_set_top(format, LxwBorder(style.borders[kTop]));
    format_set_right(format, LxwBorder(style.borders[kRight]));
    format_set_bottom(format, LxwBorder(style.borders[kBottom]));
    return format;
}

std::map<CellKey, CellStyle> ComposeCellStyles(const MemoryMapSheet& sheet) {
    std::map<CellKey, CellStyle> styles;
    ForEachCellStyle(sheet, [&styles](const CellKey& key, CellStyle& style) {
        styles.emplace_hint(styles.end(), key, std::move(style));
    });
    return styles;
}

std::map<CellKey, SheetCell> WorkbookCells(const MemoryMapSheet& sheet) {
    std::map<CellKey, SheetCell> cells = sheet.cells;
    for (const SheetRange& merge : sheet.merges) {
        const CellKey anchor{merge.first_row, merge.first_column};
        if (cells.count(anchor) != 0) continue;
        for (const auto& [key, cell] : sheet.cells) {
            if (!merge.Contains(cell.column, cell.row)) continue;
            SheetCell copy = cell;
            copy.column = merge.first_column;
            copy.row = merge.first_row;
            cells[anchor] = copy;
            break;
        }
    }
    return cells;
}

MemoryMapResult WriteWorkbookFile(const MemoryMapSheet& sheet, const std::string& path) {
    AtomicFile file;
    if (FileResult opened = file.Open(path, WriteMode::Replace); !opened) {
        return FileError(opened.reason);
    }
    // The library writes its temporary parts by name, so they go into a
    // folder of our own beside the target: on the target's file system
    // (whatever state the system's temporary folder is in) and out of other
    // users' reach.
    PrivateFolder scratch;
    if (FileResult reserved = scratch.Reserve(file.Folder(), file.Name()); !reserved) {
        return FileError(reserved.reason);
    }
    // The workbook itself goes straight into the new file through its
    // descriptor's name; without /proc, into the private folder first.
    const bool direct = !file.DescriptorPath().empty();
    const std::string output = direct ? file.DescriptorPath() : scratch.Path() + "/workbook.xlsx";
    if (MemoryMapResult built = BuildWorkbookApart(sheet, output, scratch); !built) {
        return built;
    }
    if (!direct) {
        if (FileResult copied = CopyInto(output, file); !copied) return FileError(copied.reason);
    }
    scratch.Remove();
    if (FileResult checked = CheckZipFile(file.Descriptor()); !checked) {
        return MemoryMapResult{{SheetError{
            SheetPhase::Write, LXW_ERROR_ZIP_FILE_OPERATION,
            std::string(lxw_strerror(LXW_ERROR_ZIP_FILE_OPERATION)) + " (" + checked.reason + ")",
            checked.reason}}};
    }
    if (FileResult committed = file.Commit(); !committed) return FileError(committed.reason);
    return {};
}
