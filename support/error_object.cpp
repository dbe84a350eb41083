/*
 * Turns error codes into fixed texts, which callers must not free.
 */
#include "support/error_object.h"

const char* ErrorObject::GetErrorString() const { return "No errors have occured."; }

const char* LookupErrorText(const char* const* table, int count, int32_t base, int32_t code) {
    // In 64 bits the subtraction cannot overflow.
    int64_t index = int64_t(code) - base;
    if (code == 0 || index < 0 || index >= count) index = 0;
    return table[index];
}
