#include "engine/owned_string.h"

#include <cstring>

namespace {
char* CopyText(const char* text) {
    size_t len = std::strlen(text);
    char* copy = new char[len + 1];
    std::memcpy(copy, text, len + 1);
    return copy;
}
}  // namespace

OwnedString::OwnedString(const OwnedString& other) : text(other.text ? CopyText(other.text) : nullptr) {}

OwnedString& OwnedString::operator=(const OwnedString& other) {
    if (this != &other) {
        if (other.text)
            Assign(other.text);
        else {
            delete[] text;
            text = nullptr;
        }
    }
    return *this;
}

OwnedString::~OwnedString() { delete[] text; }

void OwnedString::Assign(const char* newText) {
    // The new copy is made first, so assigning a string its own text is safe.
    char* copy = CopyText(newText ? newText : "");
    delete[] text;
    text = copy;
}
