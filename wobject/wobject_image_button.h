// A picture with up to four state images drawn with per-pixel transparency over whatever
// lies under it. Here the fourth byte is transparency: 0 shows the picture, 255 the
// background (the opposite of the window font's opacity).
#pragma once
#include <cstdint>
#include <string>

#include "platform/drawing.h"
#include "support/image.h"
#include "support/node_list.h"
#include "wobject/wobject.h"

class WObjectBitmap;

class WObjectImageButton : public WObject, public ListNode {
public:
    // Takes the images (deleted with the button); all must have the first one's size.
    WObjectImageButton(Image* image0, Image* image1, Image* image2, Image* image3);
    ~WObjectImageButton() override;
    WObjectImageButton(const WObjectImageButton&) = delete;
    WObjectImageButton& operator=(const WObjectImageButton&) = delete;

    int SetState(int32_t newState);
    int32_t Width() const;
    int32_t Height() const;
    void Draw(platform::DeviceContext dc, int x, int y);

    int32_t state = 3;
    WObjectBitmap* composed = nullptr;
    int32_t shownImage = 0;
    Image* images[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t lastX = INT32_MAX;
    int32_t lastY = INT32_MAX;
    int32_t dirty = 1;
    std::string caption;
    intptr_t userValue = 0;
    WObjectImageButton* previousInOrder = nullptr;
    WObjectImageButton* nextInOrder = nullptr;
};

// One byte of the button's blend: `a` is the picture pixel's transparency.
inline uint8_t BlendButtonByte(uint8_t background, uint8_t picture, uint8_t a) {
    return uint8_t((background * a + picture * (256 - a)) / 256);
}
