/*
 * Writes a message to stderr and then, where a screen is in use, shows it in a modal box.
 * ShowMessageBox picks the way: a box drawn directly with Xlib when SDL runs on X11, and SDL's own
 * box for other drivers or when the Xlib one could not be made. The Xlib box fixes its layout once
 * from the text and font, then alternates between draining X events and a short poll. The call
 * blocks until the box is closed or a quit signal is seen.
 */
#include "platform/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform {

namespace {

// The box's looks: grey-brown ground, light text, one OK button.
constexpr unsigned long BACKGROUND = 0x383635, TEXT = 0xD1CFCD, BUTTON = 0x696663, BUTTON_BORDER = 0x8C8781;
constexpr int MARGIN = 12, LINE_GAP = 2, BUTTON_WIDTH = 80, BUTTON_PAD = 6, MIN_WIDTH = 200;
// How long the box waits for the server before it looks at the quit flag again.
constexpr int TURN_MS = 50;
// Lines and their length: the programs' texts are a few short lines.
constexpr size_t MAX_LINES = 16, MAX_LINE = 200;

// Splits at newlines, starting from one line, so empty text still gives one empty line. Characters
// past MAX_LINE are dropped up to the next newline, not wrapped.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* c = text; *c && lines.size() <= MAX_LINES; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else if (lines.back().size() < MAX_LINE)
            lines.back() += *c;
    }
    // The loop stops only once a line too many has been started, so 20 lines of input reach 17
    // here and are cut to 16.
    if (lines.size() > MAX_LINES) lines.resize(MAX_LINES);
    return lines;
}

int TextWidth(XFontStruct* font, const std::string& s) { return XTextWidth(font, s.data(), int(s.size())); }

// A box on a connection of its own, with the program's loop rule: it ends on OK (a click,
// Return, Escape or space), on the window manager's close, and when a quit signal has come.
// False when no X display or font could be had (nothing was shown).
bool ShowXMessageBox(const char* text, const char* title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XFontStruct* font = XLoadQueryFont(display, "-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1");
    // Falls back to the server's usual built-in alias when no font matches the pattern.
    if (!font) font = XLoadQueryFont(display, "fixed");
    if (!font) {
        XCloseDisplay(display);
        return false;
    }
    const std::vector<std::string> lines = Lines(text);
    // With an ascent of 11 and a descent of 3, a line takes 16 pixels and the button 26. Two lines
    // then give a height of 12 + 32 + 12 + 26 + 12 = 94, with the button at y 56. Text 100 pixels
    // wide needs only 124, so the minimum of 200 applies and the button starts at x 60.
    const int lineHeight = font->ascent + font->descent + LINE_GAP;
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, TextWidth(font, line));
    const int buttonHeight = font->ascent + font->descent + 2 * BUTTON_PAD;
    const int width = std::max(MIN_WIDTH, textWidth + 2 * MARGIN);
    const int height = MARGIN + int(lines.size()) * lineHeight + MARGIN + buttonHeight + MARGIN;
    const int buttonX = (width - BUTTON_WIDTH) / 2, buttonY = height - MARGIN - buttonHeight;

    const int screen = DefaultScreen(display);
    // Centred, but never at a negative position when the box is larger than the screen.
    const int x = std::max(0, (DisplayWidth(display, screen) - width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - height) / 2);
    ::Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height),
                                          0, BUTTON_BORDER, BACKGROUND);
    XSelectInput(display, window, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask);
    XStoreName(display, window, title);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    // Xlib reads format 32 property data as an array of longs, whatever their size, so the values
    // passed here and for the process id must be long-sized variables.
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    const long pid = long(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSizeHints* size = XAllocSizeHints();
    if (size) {
        size->flags = PPosition | PMinSize | PMaxSize;
        size->x = x;
        size->y = y;
        // Equal minimum and maximum ask the window manager for a fixed size, since the layout is
        // not computed again after this.
        size->min_width = size->max_width = width;
        size->min_height = size->max_height = height;
        XSetWMNormalHints(display, window, size);
        XFree(size);
    }
    // Asks for a message when the user closes the window; without it the window manager may cut
    // the connection, and Xlib's default handling of that ends the whole program.
    Atom closeAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closeAtom, 1);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetFont(display, gc, font->fid);
    XMapRaised(display, window);

    // Redraws everything from the captured layout. Text is placed by its baseline, hence the
    // font's ascent added to each top edge.
    auto paint = [&] {
        XClearWindow(display, window);
        XSetForeground(display, gc, TEXT);
        for (size_t i = 0; i < lines.size(); ++i)
            XDrawString(display, window, gc, MARGIN, MARGIN + int(i) * lineHeight + font->ascent, lines[i].data(),
                        int(lines[i].size()));
        XSetForeground(display, gc, BUTTON);
        XFillRectangle(display, window, gc, buttonX, buttonY, BUTTON_WIDTH, unsigned(buttonHeight));
        XSetForeground(display, gc, BUTTON_BORDER);
        // An X outline covers one pixel more than the size given, so one is taken off to keep the
        // border on the filled area.
        XDrawRectangle(display, window, gc, buttonX, buttonY, BUTTON_WIDTH - 1, unsigned(buttonHeight - 1));
        XSetForeground(display, gc, TEXT);
        const std::string ok = "OK";
        XDrawString(display, window, gc, buttonX + (BUTTON_WIDTH - TextWidth(font, ok)) / 2,
                    buttonY + BUTTON_PAD + font->ascent, ok.data(), int(ok.size()));
        XFlush(display);
    };
    auto onButton = [&](int px, int py) {
        return px >= buttonX && px < buttonX + BUTTON_WIDTH && py >= buttonY && py < buttonY + buttonHeight;
    };

    bool done = false, pressed = false;
    while (!done) {
        // The queue is emptied before polling: events Xlib has already read no longer make the
        // socket readable, so a poll would not wake for them.
        while (!done && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    // Exposures come in runs counting down to 0; painting on the last one draws
                    // the box once for the run.
                    if (event.xexpose.count == 0) paint();
                    break;
                case ButtonPress:
                    // A click counts only if the left button goes down and comes up on OK, so
                    // sliding off before the release cancels it.
                    pressed = event.xbutton.button == Button1 && onButton(event.xbutton.x, event.xbutton.y);
                    break;
                case ButtonRelease:
                    done = pressed && event.xbutton.button == Button1 && onButton(event.xbutton.x, event.xbutton.y);
                    pressed = false;
                    break;
                case KeyPress: {
                    // Index 0 takes the key's unshifted symbol, so Shift or Caps Lock makes no
                    // difference.
                    const KeySym key = XLookupKeysym(&event.xkey, 0);
                    done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
                    break;
                }
                case ClientMessage:
                    done = event.xclient.format == 32 && Atom(event.xclient.data.l[0]) == closeAtom;
                    break;
                default: break;
            }
        }
        // As every loop of the programs: a quit signal ends it.
        if (done || QuitSignalled()) break;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        // The result is not needed: input, a time-out or an interrupting signal all lead back to
        // the event queue and the quit check.
        poll(&wait, 1, TURN_MS);
    }
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XFreeFont(display, font);
    XCloseDisplay(display);
    return true;
}

}  // namespace

// Null arguments become empty strings. The message goes to stderr before any early return, so it
// is written even when no box is shown.
void ShowMessageBox(const char* text, const char* title) {
    text = text ? text : "";
    title = title ? title : "";
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    if (QuitSignalled() || !HasDisplay()) return;
    // These two drivers draw to no visible screen, so nobody could dismiss a box.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) return;
    // On X the box is the program's own, which ends on a quit signal; SDL's box elsewhere.
    if (SDL_strcmp(driver, "x11") == 0 && ShowXMessageBox(text, title)) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

}  // namespace platform
