// The registry file's text from outside: any bytes parse into keys and values, and what
// the parse gives is written back as text that parses to the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::detail::ParseRegistryText;
    auto keys = ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string text = platform::detail::FormatRegistryText(keys);
    auto again = ParseRegistryText(text);
    if (again.size() != keys.size()) std::abort();
    for (size_t k = 0; k < keys.size(); ++k) {
        if (again[k].values.size() != keys[k].values.size()) std::abort();
        for (size_t v = 0; v < keys[k].values.size(); ++v) {
            const auto &a = keys[k].values[v], &b = again[k].values[v];
            if (a.type != b.type || a.bytes != b.bytes) std::abort();
        }
    }
    return 0;
}
