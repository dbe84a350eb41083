#include "platform/internal.h"

namespace platform::detail {

// No input hooks are installed yet: fetched input is swallowed, as the hooks would.
void DispatchInputEvent(const SDL_Event&) {}

void BeforeFetch() {}

}  // namespace platform::detail
