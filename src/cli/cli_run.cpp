/*
 * Runs one command from its arguments to its exit status. RunVarnPit wraps RunCommand to turn
 * exhausted memory into an ordinary failure; RunCommand splits the arguments, answers help and
 * version, and passes on the commands that have functions of their own. The rest read their
 * options, load what they need of the input and write a result. Failures go to `err` and come back
 * as a status. The formats module is opened only on the paths that use it, and the functions after
 * the unnamed namespace lend the shared loading and reporting helpers to the other command files.
 */
#include "cli_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <new>

#include "cli/check_command.h"
#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "cli/formats_module.h"
#include "cli/diff_command.h"
#include "cli/json_command.h"
#include "cli/layout_command.h"
#include "cli/module_loader.h"
#include "cli/shell_quote.h"
#include "cli/terminal_text.h"
#include "core/input_file.h"
#include "core/pit_file.h"
#include "core/private_folder.h"
#include "core/text_codec.h"
#include "package/package_table.h"
#include "render/header_line.h"
#include "render/json_reader.h"
#include "render/list_cells.h"
#include "render/pit_xml.h"
#include "render/list_lines.h"
#include "render/row_output.h"
#include "render/text_table.h"
#include "render/xml_writer.h"

#ifndef VARN_VERSION
#error "VARN_VERSION must be defined by the build"
#endif

namespace {

constexpr const char* kProgram = "varn_pit";

bool IsStdin(const std::string& path) { return path == "-"; }

// The input's name in messages: quoted as a shell would need it.
std::string ShownName(const std::string& path) {
    return IsStdin(path) ? std::string("standard input") : QuoteName(path);
}

// A failure naming the file, in one line.
int Fail(std::ostream& err, const std::string& name, const std::string& reason) {
    // Reasons may contain "\r\n" breaks: one inside the text becomes a blank, one at the end
    // disappears. "a\r\nb\r\n" is printed as "a b".
    std::string line = reason;
    for (std::size_t p = line.find("\r\n"); p != std::string::npos; p = line.find("\r\n", p)) {
        line.replace(p, 2, p + 2 < line.size() ? " " : "");
    }
    err << kProgram << ": " << name << ": " << line << '\n';
    return kExitFailure;
}

// For mistakes in the arguments, which have a status of their own, apart from that of a failure
// while working on a file.
int UsageError(std::ostream& err, const std::string& reason) {
    err << kProgram << ": " << reason << '\n'
        << "Try '" << kProgram << " --help' for more information.\n";
    return kExitUsage;
}

// The XML parser takes documents below 2 GiB.
constexpr std::size_t kMaxXmlBytes = (std::size_t{1} << 31) - 1;
// Goes with the limit above, which is 2147483647 bytes, one less than 2 GiB.
constexpr const char* kXmlTooLarge = "too large for an XML document (2 GiB or more)";

// The named file, or standard input for "-".
FileResult OpenInput(const std::string& path, std::istream& in, InputFile& file) {
    // Only a named file can fail to open here; for "-" the result is always a success.
    if (!IsStdin(path)) return InputFile::Open(path, file);
    file = InputFile::Borrow(in);
    return FileResult::Success();
}

// A package's table, through the formats module, opened only now.
PackageTableResult ReadPackageThroughModule(const std::string& path,
                                            const std::optional<std::string>& member,
                                            const TableReader& read) {
    // A module that cannot be opened becomes a Failed result with the loader's reason, so callers
    // handle it like any other package that could not be read.
    const FormatsModuleLoad formats = OpenFormatsModule();
    if (formats.module == nullptr)
        return {PackageTableResult::Status::Failed, formats.reason, {}};
    return formats.module->read_package_table(path, member, read);
}

// Reads the table of a PIT file, of a package (its .pit member, or
// `member`), or of standard input for "-" (a PIT file).
FileResult LoadWith(const std::string& path, const std::optional<std::string>& member,
                    std::istream& in, const TableReader& read, bool member_if_package = false) {
    // The module is reached through the function passed here, so it is opened only if
    // ReadTableFileWith calls that function.
    if (!IsStdin(path))
        return ReadTableFileWith(ReadPackageThroughModule, path, member, read, nullptr,
                                 member_if_package);
    // With `member_if_package` set, a member given together with standard input is ignored instead
    // of refused.
    if (member && !member_if_package) {
        return FileResult::Failure("--member chooses a package's member, not one of a pipe");
    }
    InputFile file;
    if (FileResult opened = OpenInput(path, in, file); !opened) return opened;
    return read(file);
}

// The table as far as `count` reaches.
FileResult LoadTable(const std::string& path, const std::optional<std::string>& member,
                     std::istream& in, PitTable& table, bool member_if_package = false) {
    return LoadWith(
        path, member, in, [&](InputFile& file) { return ReadPitTable(file, table); },
        member_if_package);
}

// Only the header.
FileResult LoadHeader(const std::string& path, const std::optional<std::string>& member,
                      std::istream& in, PitHdr& header) {
    // Shares the path through LoadWith with LoadTable, so files, packages and standard input are
    // told apart in the same way for both; only the reader differs.
    return LoadWith(path, member, in, [&](InputFile& file) { return ReadPitHeader(file, header); });
}

// Writes the whole result at once; a failed write is a failure of the
// command, with the system's reason when there is one ("No space left on
// device").
int WriteResult(std::ostream& out, std::ostream& err, const std::string& text) {
    // Cleared so that an error left by an earlier call is not reported as the reason of this one.
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Without the flush, a failure of buffered bytes would show up only after the status had been
    // decided.
    out.flush();
    if (!out)
        return Fail(err, "standard output", errno != 0 ? std::strerror(errno) : "write error");
    return kExitOk;
}

// Reads the whole input, decides between JSON and XML, parses it and writes a PIT file. Nothing is
// written to `options.output` here until the parse has succeeded.
int RunImport(const CliOptions& options, std::istream& in, std::ostream& err) {
    InputFile file;
    std::string bytes;
    FileResult read = OpenInput(options.input, in, file);
    // The size limit holds for JSON as well, because the two formats are told apart only after
    // reading.
    if (read) read = ReadToEnd(file, kMaxXmlBytes, kXmlTooLarge, bytes);
    if (!read) return Fail(err, ShownName(options.input), read.reason);
    // JSON leaves here, before the UTF-8 test and before the formats module is opened for XML.
    if (LooksLikeJson(bytes)) {
        return ImportJsonTable(bytes, ShownName(options.input), options.output, err);
    }
    // Bytes that are not UTF-8 would turn into U+FFFD and then into wrong
    // name bytes; refuse them instead.
    if (!IsValidUtf8(bytes)) return Fail(err, ShownName(options.input), "not UTF-8 text");
    const FormatsModuleLoad formats = OpenFormatsModule();
    if (formats.module == nullptr) return Fail(err, ShownName(options.input), formats.reason);
    PitXml xml;
    const bool parsed = formats.module->parse_xml_utf8(xml, bytes);
    // Swapping with a temporary gives the memory back at once; clear() may keep the capacity.
    std::string().swap(bytes);  // large documents: the text is not needed past the parse
    if (!parsed) {
        // The diagnostics are the whole message, so they are printed without the program and file
        // name that Fail would add.
        err << ToUtf8(xml.diagnostics);
        err.flush();
        return kExitFailure;
    }
    PitHdr header = xml.header;
    // The count is taken from the records themselves, so the header written always agrees with
    // them.
    header.count = static_cast<uint32_t>(xml.items.size());
    const FileResult written = WritePitFile(options.output, WriteMode::Replace, header, xml.items);
    if (!written) return Fail(err, QuoteName(options.output), written.reason);
    return kExitOk;
}

// The header line needs the 28 bytes of the header, not the records.
int RunHeader(const CliOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
              OutputTarget target) {
    PitHdr header;
    if (FileResult loaded = LoadHeader(options.input, options.member, in, header); !loaded) {
        return Fail(err, ShownName(options.input), loaded.reason);
    }
    return WriteReadableOutput(out, err, ToUtf8(HeaderLineText(header)) + "\n", target);
}

// The failure of a memory map in the command line's words: "cannot write
// NAME: REASON" (the window tells it in its own texts).
int MemmapFailure(std::ostream& err, const std::string& name, const MemoryMapResult& result) {
    // Several errors are joined in one line, as in "first; second".
    std::string reason;
    for (const SheetError& error : result.errors) {
        reason += (reason.empty() ? "" : "; ") + error.reason;
    }
    return Fail(err, "cannot write " + name, reason);
}

// The workbook on standard output: written to a private folder in the
// system's temporary folder, then copied out whole, so a failure writes
// nothing.
int RunMemmapToOutput(const PitTable& table, std::ostream& out, std::ostream& err,
                      OutputTarget target) {
    // Refused before any work is done, so no temporary folder is made for it.
    if (target == OutputTarget::Terminal) {
        return Fail(err, "standard output",
                    "a workbook is not written to a terminal; redirect it or give -o FILE");
    }
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    PrivateFolder scratch;
    FileResult made = scratch.Reserve(folder, "varn_pit-memmap");
    if (made) made = scratch.Make();
    if (!made)
        return Fail(err, "cannot write a temporary workbook in " + QuoteName(folder), made.reason);
    // The export takes a path, not a stream, which is why the workbook goes through a file on its
    // way to standard output.
    const std::string path = scratch.Path() + "/memmap.xlsx";
    const FormatsModuleLoad formats = OpenFormatsModule();
    if (formats.module == nullptr) return Fail(err, "memmap", formats.reason);
    if (const MemoryMapResult result = formats.module->export_memory_map(path, table.Rows());
        !result) {
        return MemmapFailure(err, "standard output", result);
    }
    InputFile file;
    std::string bytes;
    FileResult read = InputFile::Open(path, file);
    // The limit is the most a string can hold, so in practice memory sets the bound. Running out
    // of it is caught in RunVarnPit.
    if (read) read = ReadToEnd(file, std::string().max_size(), "too large", bytes);
    if (!read) return Fail(err, "cannot read the temporary workbook back", read.reason);
    // The bytes are in memory by now, so the folder is removed before the output is written,
    // whether or not that write succeeds.
    scratch.Remove();
    return WriteResult(out, err, bytes);
}

int RunMemmap(const PitTable& table, const CliOptions& options, std::ostream& out,
              std::ostream& err, OutputTarget target) {
    // A file named with -o skips the temporary copy: the module writes to it directly.
    if (options.output == "-") return RunMemmapToOutput(table, out, err, target);
    const FormatsModuleLoad formats = OpenFormatsModule();
    if (formats.module == nullptr) return Fail(err, "memmap", formats.reason);
    const MemoryMapResult result = formats.module->export_memory_map(options.output, table.Rows());
    if (result) return kExitOk;
    // The message uses the file name the module gives for this output, not the text of the option.
    return MemmapFailure(err, QuoteName(formats.module->memory_map_file_name(options.output)),
                         result);
}

// Works in stages, each of which may return: help and version, the commands with functions of
// their own, import and header, and last the commands that need a loaded table.
int RunCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, OutputTarget target) {
    const CommandLineSplit split = SplitCommandLine(args);
    if (!split.ok) return UsageError(err, split.error);
    const CommandLine& line = split.line;
    switch (line.ask) {
        case CommandLine::Ask::Help:
            // Help may come without a command, and then shows the general text.
            return WriteResult(out, err,
                               line.command ? CommandUsageText(*line.command) : UsageText());
        case CommandLine::Ask::Version:
            return WriteResult(out, err, std::string(kProgram) + " " + VARN_VERSION + "\n");
        case CommandLine::Ask::Run:
            break;
    }
    // The pointer is used without a test, so a split line that asks to run must name a command.
    const std::string_view command = line.command->name;
    if (command == "diff") return RunDiff(line, in, out, err, target);
    if (command == "check") return RunCheck(line, in, out, err, target);
    if (command == "json") return RunJson(line, in, out, err);
    if (command == "layout") return RunLayout(line, in, out, err);
    if (command == "images") {
        const FormatsModuleLoad formats = OpenFormatsModule();
        if (formats.module == nullptr) return Fail(err, "images", formats.reason);
        return formats.module->run_images(line, out, err, target);
    }
    // What is left must be in the table of ReadCommandOptions; any other name comes back as a
    // usage error.
    const CliParse parse = ReadCommandOptions(line);
    if (!parse.ok) return UsageError(err, parse.error);
    const CliOptions& options = parse.options;
    // These two leave before the table is loaded: the input of import is JSON or XML, not a PIT
    // file, and header needs no records.
    switch (options.command) {
        case CliCommand::Import:
            return RunImport(options, in, err);
        case CliCommand::Header:
            return RunHeader(options, in, out, err, target);
        default:
            break;
    }

    PitTable table;
    if (FileResult loaded = LoadTable(options.input, options.member, in, table); !loaded) {
        return Fail(err, ShownName(options.input), loaded.reason);
    }
    std::vector<std::size_t> rows;
    if (options.rows) {
        // The ranges can be checked only now, when the row count is known. A row that does not
        // exist is still a usage error, although the file was read without trouble.
        auto selected = SelectRows(*options.rows, table.RowCount());
        if (!selected) {
            return UsageError(err, "--rows names a row that " + ShownName(options.input) +
                                       " does not have (it has " +
                                       std::to_string(table.RowCount()) + " rows)");
        }
        rows = std::move(*selected);
    } else {
        for (std::size_t row = 0; row < table.RowCount(); ++row) rows.push_back(row);
    }
    const NumberFormat format{options.hex, options.mb};
    // Only text and xml use `rows`; list and memmap get the whole table.
    switch (options.command) {
        case CliCommand::List:
            return StreamOutput(out, err, target,
                                [&](RowOutput& rendering) { WriteListLines(table, format, rendering); });
        case CliCommand::Text:
            return StreamOutput(out, err, target, [&](RowOutput& rendering) {
                WriteTextTable(table, rows, format, rendering);
            });
        case CliCommand::Xml:
            return StreamOutput(out, err, target,
                                [&](RowOutput& rendering) { WriteXmlDocument(table, rows, rendering); });
        case CliCommand::Memmap:
            return RunMemmap(table, options, out, err, target);
        default:
            return UsageError(err, "unknown command");
    }
}

}  // namespace

// Returns the usage error, or the empty text when all is well. `member` is left as it was when the
// option is absent.
std::string ReadMemberOption(const CommandLine& line, std::optional<std::string>& member) {
    const std::vector<std::string> members = line.Values("--member");
    if (members.size() > 1) return "--member given twice";
    if (!members.empty()) member = members.front();
    return {};
}

FileResult LoadInputTable(const std::string& path, const std::optional<std::string>& member,
                          std::istream& in, PitTable& table, bool member_if_package) {
    return LoadTable(path, member, in, table, member_if_package);
}

std::string InputName(const std::string& path) { return ShownName(path); }

int FailWith(std::ostream& err, const std::string& name, const std::string& reason) {
    return Fail(err, name, reason);
}

int UsageFailure(std::ostream& err, const std::string& reason) { return UsageError(err, reason); }

int WriteOutput(std::ostream& out, std::ostream& err, const std::string& text) {
    return WriteResult(out, err, text);
}

// Lets `render` produce its text piece by piece and passes each piece on to `out`, so the result
// need not be held as one string as in WriteResult. A failure can therefore come after part of the
// output has been written.
int StreamOutput(std::ostream& out, std::ostream& err, OutputTarget target,
                 const std::function<void(RowOutput&)>& render) {
    int write_error = 0;
    RowOutput rendering([&](std::string_view bytes) {
        errno = 0;
        if (target == OutputTarget::Terminal) {
            // Control characters are made visible for a terminal only; a file or a pipe gets the
            // bytes unchanged.
            const std::string shown = ShowControlsVisibly(bytes);
            out.write(shown.data(), static_cast<std::streamsize>(shown.size()));
        } else {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        // Saved right after the write, before other calls can change errno. The returned value
        // tells RowOutput whether the stream still works.
        write_error = errno;
        return static_cast<bool>(out);
    });
    render(rendering);
    // Finish reports whether the writing went well. The flush is tried only then, so that it
    // cannot replace the reason of an earlier failure.
    bool written = rendering.Finish();
    if (written) {
        errno = 0;
        written = static_cast<bool>(out.flush());
        write_error = errno;
    }
    if (!written) {
        return Fail(err, "standard output",
                    write_error != 0 ? std::strerror(write_error) : "write error");
    }
    return kExitOk;
}

// For text that is already complete, where StreamOutput would serve for text made in pieces; both
// treat control characters on a terminal alike.
int WriteReadableOutput(std::ostream& out, std::ostream& err, const std::string& text,
                        OutputTarget target) {
    return WriteResult(out, err,
                       target == OutputTarget::Terminal ? ShowControlsVisibly(text) : text);
}

int RunVarnPit(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, OutputTarget target) {
    // Running out of memory anywhere ends the command as any failure does:
    // one line naming the file, status 1, nothing on standard output. What
    // the command held is freed by then, so the message has room.
    try {
        return RunCommand(args, in, out, err, target);
    } catch (const std::bad_alloc&) {
        const std::string reason = std::strerror(ENOMEM);
        // The line split inside RunCommand was destroyed when the exception left it, so the
        // arguments are split again to find the file's name.
        const CommandLineSplit split = SplitCommandLine(args);
        // Without an operand there is no file to name, and the message holds the reason alone.
        if (!split.ok || split.line.operands.empty()) {
            err << kProgram << ": " << reason << '\n';
            return kExitFailure;
        }
        return Fail(err, ShownName(split.line.operands.front()), reason);
    }
}
