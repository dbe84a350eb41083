/*
 * Wraps the dynamic loader behind a heap-allocated record that LoadLibrary creates and FreeLibrary
 * deletes, so a handle must not be used once it is freed; a failed load returns null and leaves
 * its text in a static string.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>

#include "platform/system.h"

namespace platform {

struct LibraryRecord {
    void* handle;
};

namespace {
std::string& LastError() {
    static std::string text;
    return text;
}
}  // namespace

std::string ResolveLibraryPath(const char* fileName) {
    if (!fileName || !*fileName) return {};
    std::string name = fileName;
    size_t len = name.size();
    // The case is ignored and something must precede the extension: "Maps.DLL" becomes "Maps.so",
    // while a bare ".dll" stays.
    if (len > 4 && strcasecmp(name.c_str() + len - 4, ".dll") == 0) name.replace(len - 4, 4, ".so");
    if (name.find('/') == std::string::npos) name = GetModuleFolder() + name;
    return name;
}

Library LoadLibrary(const char* fileName) {
    std::string path = ResolveLibraryPath(fileName);
    if (path.empty()) {
        LastError() = "no file name";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its text as it returns it, so it is called once and kept.
        const char* e = dlerror();
        LastError() = e ? e : "cannot load";
        return nullptr;
    }
    return new LibraryRecord{handle};
}

void* GetProcAddress(Library library, const char* name) {
    if (!library || !name) return nullptr;
    dlerror();
    return dlsym(library->handle, name);
}

void FreeLibrary(Library library) {
    if (!library) return;
    dlclose(library->handle);
    delete library;
}

const char* LastLibraryError() { return LastError().c_str(); }

}  // namespace platform
