// The heap-owned text that names textures, materials, scene nodes and the render driver.
#pragma once

class OwnedString {
public:
    OwnedString() = default;
    OwnedString(const OwnedString& other);
    OwnedString& operator=(const OwnedString& other);
    ~OwnedString();

    void Assign(const char* text);
    // The text, or "NULL" when empty; name lookups compare with this.
    const char* Get() const { return text ? text : "NULL"; }
    bool IsEmpty() const { return text == nullptr; }

private:
    char* text = nullptr;
};
