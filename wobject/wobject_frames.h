// Resizable skins from pieces: nine- and four-piece frames and three-slice strips. Pieces
// that span a varying length are tiled, never stretched.
#pragma once
#include "platform/drawing.h"
#include "support/image.h"
#include "wobject/wobject.h"
#include "wobject/wobject_bitmap.h"

// What a popup keeps free around its content.
struct WObjectInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Pieces are made from the caller's images (which stay the caller's); a missing piece is
// a null pointer.
class WObjectPieces : public WObject {
public:
    ~WObjectPieces() override;
    WObjectPieces(const WObjectPieces&) = delete;
    WObjectPieces& operator=(const WObjectPieces&) = delete;

protected:
    WObjectPieces() = default;
    // Makes every given piece; `required` marks those that must be there.
    void Build(Image* const* images, WObjectBitmap** pieces, const bool* required, int count);
    static int W(const WObjectBitmap* piece) { return piece ? piece->width : 0; }
    static int H(const WObjectBitmap* piece) { return piece ? piece->height : 0; }
    static void Tile(const WObjectBitmap* piece, platform::DeviceContext dc, int l, int t, int r, int b);
    bool CanDraw(platform::DeviceContext dc, int l, int t, int r, int b) const;

private:
    WObjectBitmap** owned = nullptr;
    int ownedCount = 0;
};

class WObjectFrame9 : public WObjectPieces {
public:
    WObjectFrame9(Image* topLeft, Image* top, Image* topRight, Image* left, Image* right, Image* bottomLeft,
                  Image* bottom, Image* bottomRight, Image* centre);
    void Draw(platform::DeviceContext dc, int l, int t, int r, int b) const;
    WObjectInsets Insets() const;

    WObjectBitmap* topLeft = nullptr;
    WObjectBitmap* top = nullptr;
    WObjectBitmap* topRight = nullptr;
    WObjectBitmap* left = nullptr;
    WObjectBitmap* right = nullptr;
    WObjectBitmap* bottomLeft = nullptr;
    WObjectBitmap* bottom = nullptr;
    WObjectBitmap* bottomRight = nullptr;
    WObjectBitmap* centre = nullptr;
};

class WObjectFrame4 : public WObjectPieces {
public:
    WObjectFrame4(Image* corner, Image* top, Image* left, Image* body);
    void Draw(platform::DeviceContext dc, int l, int t, int r, int b) const;

    WObjectBitmap* corner = nullptr;
    WObjectBitmap* top = nullptr;
    WObjectBitmap* left = nullptr;
    WObjectBitmap* body = nullptr;
};

class WObjectStripV : public WObjectPieces {
public:
    WObjectStripV(Image* top, Image* middle, Image* bottom);
    void Draw(platform::DeviceContext dc, int l, int t, int r, int b) const;
    WObjectInsets Insets() const;

    WObjectBitmap* top = nullptr;
    WObjectBitmap* middle = nullptr;
    WObjectBitmap* bottom = nullptr;
};

class WObjectStripH : public WObjectPieces {
public:
    WObjectStripH(Image* left, Image* middle, Image* right);
    void Draw(platform::DeviceContext dc, int l, int t, int r, int b) const;
    WObjectInsets Insets() const;

    WObjectBitmap* left = nullptr;
    WObjectBitmap* middle = nullptr;
    WObjectBitmap* right = nullptr;
};
