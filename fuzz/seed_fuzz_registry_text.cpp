// Writes the seed corpus of fuzz_registry_text: registry files as the setup program
// writes them, with every value form.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry_text.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    using platform::detail::RegistryKeyData;
    // Each value is a name, a registry type and its raw bytes; 4 is a DWORD, 1 a string, 3 binary
    // and 7 a multi-string. The explicit lengths keep the zero bytes, so "location" ends with its
    // terminator while "raw" is a string without one.
    std::vector<RegistryKeyData> keys = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrinel",
         {{"installed", 4, std::string("\1\0\0\0", 4)},
          {"location", 1, std::string("/home/p/tavrinel\0", 17)},
          {"parameters", 1, std::string("\0", 1)},
          {"raw", 1, "AB"},
          {"", 3, "\x01\x02"},
          {"odd", 7, "\xff"}}},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", {{"q", 1, std::string("a \"b\" \\c\0", 10)}}}};
    std::ofstream(dir / "setup.reg", std::ios::binary) << platform::detail::FormatRegistryText(keys);
    // Written by hand to have a hex list carried over a line end by a backslash: "bin" is 01 02 03
    // 04. "@" names the key's default value.
    std::ofstream(dir / "continued.reg", std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"bin\"=hex:01,02,\\\r\n  03,04\r\n@=\"x\"\r\n\"d\"=dword:0000002a\r\n";
    return 0;
}
