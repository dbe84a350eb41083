// Base of every support-library object that can fail: constructors set the code, callers
// test it right after construction.
#pragma once
#include <cstdint>

class ErrorObject {
public:
    virtual ~ErrorObject() = default;
    virtual const char* GetErrorString() const;

    bool IsOk() const { return errorCode == 0; }
    bool Failed() const { return errorCode != 0; }

    int32_t errorCode = 0;
};

// The text of `code` in a class's table: entry (code - base), where entry 0 is the
// class's "no error" text; codes outside the table give entry 0.
const char* LookupErrorText(const char* const* table, int count, int32_t base, int32_t code);
