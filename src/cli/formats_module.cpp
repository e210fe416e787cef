// The formats module: the package reader, the workbook and the XML reader
// behind the plain interface of formats_module.h.
#include "formats_module.h"

#include <iterator>
#include <ostream>

#include "cli/images_command.h"
#include "memmap/memory_map.h"
#include "package/image_check.h"
#include "render/xml_reader.h"

namespace {

MemoryMapResult ExportMap(const std::string& path, std::span<const PitItem> items) {
    return ExportMemoryMap(path, items);
}

bool ParseXml(PitXml& xml, std::string_view utf8) { return ProcessXmlParseUtf8(xml, utf8); }

int CheckImageSources(const PitTable& table, const std::vector<std::string>& sources,
                      std::ostream& err, std::vector<Finding>& findings) {
    ImageCatalog catalog;
    // A failed scan returns before `findings` is touched, so the caller's list stays as it was.
    if (const int scanned = ScanImageSources(table, sources, catalog, err); scanned != kExitOk)
        return scanned;
    std::vector<Finding> images = CheckImages(table.Rows(), catalog);
    // Appended after the findings the caller already has; the move iterators let their strings be
    // handed over.
    findings.insert(findings.end(), std::make_move_iterator(images.begin()),
                    std::make_move_iterator(images.end()));
    return kExitOk;
}

// Filled by position, so the order must follow the fields of FormatsModule.
constexpr FormatsModule kModule = {
    kFormatsModuleVersion, ReadPackageTable, ExportMap, MemoryMapFileName, ParseXml, RunImages,
    CheckImageSources,
};

}  // namespace

// C linkage keeps the symbol equal to kFormatsModuleEntry. The table is static, so the pointer
// holds only while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const FormatsModule* varn_formats_module() {
    return &kModule;
}
