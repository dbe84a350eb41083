// A skinned, vertically scrolling list of image buttons with captions, in ascending caption
// order; the user scrolls by dragging with the right mouse button.
#pragma once
#include <cstdint>
#include <memory>
#include <variant>

#include "support/node_list.h"
#include "wobject/wobject.h"
#include "wobject/wobject_frames.h"
#include "wobject/wobject_image_button.h"
#include "wobject/wobject_splash.h"

class WObjectFont;

constexpr const char* WOBJECT_LIST_VIEW_CLASS = "WObjectListViewClass";

class WObjectListView : public WObject {
public:
    // `values` are kept for the caller; the parent and the font are required.
    WObjectListView(int32_t value1, int32_t value2, platform::Window parent, const WObjectRect& rect,
                    WObjectFont* font);
    ~WObjectListView() override;
    WObjectListView(const WObjectListView&) = delete;
    WObjectListView& operator=(const WObjectListView&) = delete;

    // The skins a background can be: a tiled bitmap, a four- or nine-piece frame, a vertical
    // or a horizontal strip; at most one is held, and it is drawn over the whole view.
    using Background =
        std::variant<std::monostate, std::unique_ptr<WObjectBitmap>, std::unique_ptr<WObjectFrame4>,
                     std::unique_ptr<WObjectFrame9>, std::unique_ptr<WObjectStripV>, std::unique_ptr<WObjectStripH>>;
    // Takes the skin, of any of those kinds; the one held before is deleted. A null skin
    // leaves no background.
    template <class Skin> void SetBackground(Skin* skin) {
        if (status != WOBJECT_OK) return;
        ClearBackground();
        if (skin) background.emplace<std::unique_ptr<Skin>>(skin);
    }
    void ClearBackground() { background = std::monostate{}; }

    // Takes the images; a null caption counts as "". Returns the entry or null.
    WObjectImageButton* AddEntry(Image* image0, Image* image1, Image* image2, Image* image3, const char* caption,
                                 intptr_t userValue);
    void RemoveEntries(const char* caption);
    void RemoveEntry(WObjectImageButton* entry);
    void RemoveEntryAt(int32_t position);
    void Paint(platform::DeviceContext dc);
    WObjectImageButton* FirstInOrder() const { return first; }

    NodeList entries;
    int32_t value1 = 0, value2 = 0;
    WObjectFont* font = nullptr;
    WObjectRect rect;
    platform::Window parent = nullptr;
    Background background;
    int32_t dragging = 0;
    int32_t scrollX = 0, scrollY = 0;
    int32_t lastX = 0, lastY = 0;
    platform::Window window = nullptr;

    intptr_t Message(uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    WObjectImageButton* first = nullptr;
};

intptr_t ListViewWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
