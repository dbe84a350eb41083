/*
 * Empties the message queue in bounded batches through the platform layer, so one call hands back
 * control after at most limit messages.
 */
#include "support/message_pump.h"

#include "platform/messages.h"

bool QuitSignalled() { return platform::QuitSignalled(); }

int HandleWaitingMessages(int limit) {
    int handled = 0;
    while (handled < limit && platform::WaitingMessage()) {
        platform::Message message;
        if (!platform::GetMessage(&message)) return -1;
        platform::TranslateMessage(message);
        platform::DispatchMessage(message);
        ++handled;
    }
    return handled;
}
