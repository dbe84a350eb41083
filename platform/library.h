// Run-time library loading. A bare file name is looked for in the program's own folder,
// and the system's "x.dll" names resolve to "x.so".
#pragma once
#include <string>

namespace platform {

struct LibraryRecord;
using Library = LibraryRecord*;

std::string ResolveLibraryPath(const char* fileName);
Library LoadLibrary(const char* fileName);
void* GetProcAddress(Library library, const char* name);
void FreeLibrary(Library library);
// The loader's text for the last failure.
const char* LastLibraryError();

}  // namespace platform
