#include "module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "cli/formats_module.h"
#include "draw/layout_module.h"

namespace {

// Where a module may be, in the order tried.
std::vector<std::filesystem::path> ModuleCandidates(const char* file) {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(program.parent_path() / file);
        // Installed under any prefix: PREFIX/bin/varn_pit and the modules in
        // PREFIX/lib/TRIPLET/varn_pit_viewer/, whatever prefix the build was given.
        candidates.push_back(program.parent_path().parent_path() / VARN_LAYOUT_MODULE_SUBDIR /
                             file);
    }
    candidates.push_back(std::filesystem::path(VARN_LAYOUT_MODULE_DIR) / file);
    return candidates;
}

// Opens the module `file` and gives the table its entry returns, when that
// table is of this build (`version`). `what` names the module for the user.
template <class Module>
ModuleLoad<Module> Open(const char* file, const char* entry_name, int version,
                        const std::string& what) {
    using Entry = const Module* (*)();
    std::string reason = "not found";
    for (const std::filesystem::path& candidate : ModuleCandidates(file)) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            reason = why != nullptr ? why : candidate.string() + ": cannot be opened";
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, entry_name));
        const Module* module = entry != nullptr ? entry() : nullptr;
        if (module == nullptr || module->version != version) {
            reason = candidate.string() + ": not the " + what + " of this varn_pit";
            dlclose(handle);
            continue;
        }
        return {module, {}};
    }
    return {nullptr, "the " + what + " " + std::string(file) + " " +
                         (reason == "not found" ? std::string("was not found") : reason)};
}

}  // namespace

LayoutModuleLoad OpenLayoutModule() {
    static const LayoutModuleLoad opened = Open<LayoutModule>(
        kLayoutModuleFile, kLayoutModuleEntry, kLayoutModuleVersion, "drawing module");
    return opened;
}

FormatsModuleLoad OpenFormatsModule() {
    static const FormatsModuleLoad opened = Open<FormatsModule>(
        kFormatsModuleFile, kFormatsModuleEntry, kFormatsModuleVersion, "formats module");
    return opened;
}
