/*
 * Keeps image buttons in two structures at once: the entries list, which owns them, and a doubly
 * linked caption order that starts at first and decides the rows on screen. Adding and removing
 * must update both. Painting walks the caption order into an off-screen bitmap and copies it to
 * the window in one go. Dragging with the right button changes the scroll offsets, which shift the
 * entries but not the background.
 */
#include "wobject/wobject_list_view.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/window_input.h"
#include "wobject/wobject_bitmap.h"
#include "wobject/wobject_font.h"

namespace {
int next_list_view_id = 63000;
}  // namespace

WObjectListView::WObjectListView(int32_t v1, int32_t v2, platform::Window parentWindow, const WObjectRect& r,
                                 WObjectFont* captionFont) {
    status = WOBJECT_FAILED;
    value1 = v1;
    value2 = v2;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!parentWindow || !captionFont) return;
    parent = parentWindow;
    font = captionFont;
    rect = r;
    platform::WindowDesc desc;
    desc.className = WOBJECT_LIST_VIEW_CLASS;
    desc.style = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPSIBLINGS;
    desc.x = rect.left;
    desc.y = rect.top;
    desc.width = rect.right - rect.left;
    desc.height = rect.bottom - rect.top;
    desc.parent = parent;
    desc.id = next_list_view_id++;
    window = platform::CreateWindow(desc);
    if (!window) return;
    // Messages sent during creation come before this and are answered by ListViewWndProc without a
    // view.
    platform::SetWindowUserData(window, this);
    status = WOBJECT_OK;
}

WObjectListView::~WObjectListView() {
    // The user data still points here while the window is destroyed, so the background and entries
    // go first; without a background, Paint returns at once. The font is not deleted, as it
    // belongs to the caller.
    ClearBackground();
    entries.DeleteAll();
    first = nullptr;
    if (window) {
        if (platform::GetCapture() == window) platform::ReleaseCapture();
        platform::DestroyWindow(window);
    }
}

WObjectImageButton* WObjectListView::AddEntry(Image* i0, Image* i1, Image* i2, Image* i3, const char* caption,
                                              intptr_t userValue) {
    if (status != WOBJECT_OK) return nullptr;
    auto* button = new WObjectImageButton(i0, i1, i2, i3);
    if (!button->IsOk()) {
        // Deletes the images along with the button.
        delete button;
        return nullptr;
    }
    button->caption = caption ? caption : "";
    button->userValue = userValue;
    // Before the first entry whose caption is not smaller.
    WObjectImageButton* before = first;
    WObjectImageButton* after = nullptr;
    // Compares bytes, so capitals sort before small letters. The walk stops at an equal caption,
    // which puts a new "b" ahead of an existing "b".
    while (before && std::strcmp(before->caption.c_str(), button->caption.c_str()) < 0) {
        after = before;
        before = before->nextInOrder;
    }
    button->previousInOrder = after;
    button->nextInOrder = before;
    if (after)
        after->nextInOrder = button;
    else
        first = button;
    if (before) before->previousInOrder = button;
    entries.PushFront(button);
    platform::InvalidateWindow(window);
    return button;
}

void WObjectListView::RemoveEntry(WObjectImageButton* entry) {
    bool found = false;
    // Compares addresses only, without reading through the pointer, so null or an entry that is
    // not in this list is ignored.
    for (ListNode* n = entries.head; n; n = n->next)
        if (n == entry) found = true;
    if (!found) return;
    if (entry->previousInOrder)
        entry->previousInOrder->nextInOrder = entry->nextInOrder;
    else
        first = entry->nextInOrder;
    if (entry->nextInOrder) entry->nextInOrder->previousInOrder = entry->previousInOrder;
    entries.Remove(entry);
    delete entry;
    platform::InvalidateWindow(window);
}

void WObjectListView::RemoveEntries(const char* caption) {
    const char* wanted = caption ? caption : "";
    for (WObjectImageButton* e = first; e;) {
        // Read first because RemoveEntry may delete e.
        WObjectImageButton* next = e->nextInOrder;
        if (e->caption == wanted) RemoveEntry(e);
        e = next;
    }
}

void WObjectListView::RemoveEntryAt(int32_t position) {
    ListNode* n = entries.head;
    // Counts along the entries list, not the caption order, so position 0 need not be the top row.
    for (int32_t i = 0; n && i < position; ++i) n = n->next;
    if (position >= 0 && n) RemoveEntry(static_cast<WObjectImageButton*>(n));
}

void WObjectListView::Paint(platform::DeviceContext dc) {
    // Without a background nothing is painted, not even the entries.
    if (!dc || std::holds_alternative<std::monostate>(background)) return;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    platform::Bitmap canvas = platform::CreateCompatibleBitmap(w, h);
    if (!canvas) return;
    platform::DeviceContext memory = platform::CreateCompatibleDC(dc);
    platform::Bitmap old = platform::SelectBitmap(memory, canvas);
    std::visit(
        [&](const auto& skin) {
            // The compile-time test is needed because std::monostate has no Draw. The skin must
            // come before the entries, which blend with what is already on the canvas.
            if constexpr (!std::is_same_v<std::decay_t<decltype(skin)>, std::monostate>) skin->Draw(memory, 0, 0, w, h);
        },
        background);
    int y = -scrollY;
    for (WObjectImageButton* e = first; e; e = e->nextInOrder) {
        // In a view 200 wide and not scrolled, a first entry of 50 x 40 lands at x 75, y 0. With a
        // font 12 high its caption starts at y 40 and the next entry at y 52.
        e->Draw(memory, w / 2 - e->Width() / 2 - scrollX, y);
        font->DrawBlended(memory, w / 2 - font->TextWidth(e->caption.c_str()) / 2 - scrollX, y + e->Height(),
                          e->caption.c_str());
        y += e->Height() + font->Height();
    }
    platform::BitBlt(dc, 0, 0, w, h, memory, 0, 0, platform::SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    platform::SelectBitmap(memory, old);
    platform::DeleteDC(memory);
    platform::DeleteBitmap(canvas);
}

intptr_t WObjectListView::Message(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    switch (message) {
        case WM_RBUTTONDOWN:
            dragging = 1;
            // Keeps the drag going when the pointer leaves the window.
            SetCapture(window);
            lastX = PointParamX(lParam);
            lastY = PointParamY(lParam);
            return 0;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            if (!dragging) return 0;
            int x = PointParamX(lParam), y = PointParamY(lParam);
            // The content follows the pointer: moving up from y 100 to 80 adds 20 to scrollY.
            // Neither offset drops below 0.
            int newX = std::max(0, scrollX + (lastX - x)), newY = std::max(0, scrollY + (lastY - y));
            // Updated even when the offset was held at 0, so reversing the drag scrolls at once
            // instead of first making up the excess.
            lastX = x;
            lastY = y;
            if (newX != scrollX || newY != scrollY) {
                scrollX = newX;
                scrollY = newY;
                InvalidateWindow(window);
            }
            return 0;
        }
        case WM_RBUTTONUP:
            dragging = 0;
            if (GetCapture() == window) ReleaseCapture();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_CREATE: return 0;
        // The drawing itself happens in WM_ERASEBKGND; this only validates the window.
        case WM_PAINT: EndPaint(window, BeginPaint(window)); return 0;
        case WM_ERASEBKGND: Paint(reinterpret_cast<DeviceContext>(wParam)); return 1;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

intptr_t ListViewWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* view = static_cast<WObjectListView*>(platform::GetWindowUserData(window));
    // Claims the erase as done, so the default procedure does not fill the background.
    if (!view) return message == platform::WM_ERASEBKGND ? 1 : platform::DefWindowProc(window, message, wParam, lParam);
    return view->Message(message, wParam, lParam);
}
