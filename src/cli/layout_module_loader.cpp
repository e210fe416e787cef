/*
 * Locates the drawing module on disk, opens it and hands back the table its entry function
 * returns, or a null table with a reason for the user. Candidate paths are tried in order, and the
 * first that loads with the expected version wins. The outcome is kept for the rest of the run, a
 * failure included.
 */
#include "layout_module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "draw/layout_module.h"

namespace {

// Where the module may be, in the order tried.
std::vector<std::filesystem::path> ModuleCandidates() {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(program.parent_path() / kLayoutModuleFile);
        // Installed under any prefix: PREFIX/bin/varn_pit and the module in
        // PREFIX/lib/TRIPLET/varn_pit_viewer/, whatever prefix the build was given.
        candidates.push_back(program.parent_path().parent_path() / VARN_LAYOUT_MODULE_SUBDIR /
                             kLayoutModuleFile);
    }
    candidates.push_back(std::filesystem::path(VARN_LAYOUT_MODULE_DIR) / kLayoutModuleFile);
    return candidates;
}

LayoutModuleLoad Open() {
    // Holds the failure of the last candidate that existed; absent ones leave it alone, so this
    // text survives when none was found.
    std::string reason = "not found";
    for (const std::filesystem::path& candidate : ModuleCandidates()) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        // RTLD_NOW resolves the module's functions here, so a missing symbol fails this candidate
        // instead of a later call.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            reason = why != nullptr ? why : candidate.string() + ": cannot be opened";
            continue;
        }
        const auto entry = reinterpret_cast<LayoutModuleEntry>(dlsym(handle, kLayoutModuleEntry));
        const LayoutModule* module = entry != nullptr ? entry() : nullptr;
        if (module == nullptr || module->version != kLayoutModuleVersion) {
            reason = candidate.string() + ": not the drawing module of this varn_pit";
            dlclose(handle);
            continue;
        }
        // The handle stays open, since the table may lie inside the library.
        return {module, {}};
    }
    return {nullptr, "the drawing module " + std::string(kLayoutModuleFile) + " " +
                         (reason == "not found" ? std::string("was not found") : reason)};
}

}  // namespace

LayoutModuleLoad OpenLayoutModule() {
    static const LayoutModuleLoad opened = Open();
    return opened;
}
