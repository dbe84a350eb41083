/*
 * Turns sets of images into bitmaps and lays them out as frames and strips of varying size. Each
 * constructor lists its images in a fixed order, has the shared Build make the bitmaps, and copies
 * the results into named members by index, so the two orders must agree. The base class owns the
 * bitmaps; the named members only point at them. Drawing asks CanDraw first, then derives the
 * rectangles from the pieces' own sizes, a missing piece counting as 0 by 0.
 */
#include "wobject/wobject_frames.h"

WObjectPieces::~WObjectPieces() {
    // Slots of absent optional images are null, which delete accepts; after an early return in
    // Build the count is still 0.
    for (int i = 0; i < ownedCount; ++i) delete owned[i];
    delete[] owned;
}

void WObjectPieces::Build(Image* const* images, WObjectBitmap** pieces, const bool* required, int count) {
    status = WOBJECT_FAILED;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    // Checked before anything is allocated, so a missing required image leaves all the pieces
    // null.
    for (int i = 0; i < count; ++i)
        if (required[i] && !images[i]) return;
    owned = new WObjectBitmap*[count]();
    ownedCount = count;
    bool all = true;
    for (int i = 0; i < count; ++i) {
        if (!images[i]) continue;
        // Stored before the check, so a bitmap that fails is still deleted with the object, while
        // its entry in pieces stays null.
        owned[i] = new WObjectBitmap(images[i]);
        if (owned[i]->IsOk())
            pieces[i] = owned[i];
        else
            all = false;
    }
    // An absent optional image does not prevent success, but one that was given and failed does.
    if (all) status = WOBJECT_OK;
}

void WObjectPieces::Tile(const WObjectBitmap* piece, platform::DeviceContext dc, int l, int t, int r, int b) {
    if (piece) piece->Draw(dc, l, t, r, b);
}

bool WObjectPieces::CanDraw(platform::DeviceContext dc, int l, int t, int r, int b) const {
    return status == WOBJECT_OK && dc && r - l >= 1 && b - t >= 1;
}

WObjectFrame9::WObjectFrame9(Image* tl, Image* t, Image* tr, Image* l, Image* r, Image* bl, Image* b, Image* br,
                             Image* c) {
    Image* images[9] = {tl, t, tr, l, r, bl, b, br, c};
    WObjectBitmap* pieces[9] = {};
    const bool required[9] = {true, true, true, true, true, true, true, true, false};
    Build(images, pieces, required, 9);
    topLeft = pieces[0];
    top = pieces[1];
    topRight = pieces[2];
    left = pieces[3];
    right = pieces[4];
    bottomLeft = pieces[5];
    bottom = pieces[6];
    bottomRight = pieces[7];
    centre = pieces[8];
}

void WObjectFrame9::Draw(platform::DeviceContext dc, int l, int t, int r, int b) const {
    if (!CanDraw(dc, l, t, r, b)) return;
    // The centre is inset by the edges' thickness, not the corners', and goes first so that larger
    // corners cover it. With 8 x 8 corners and 4-pixel edges in a 100 x 60 frame, it spans 4 to 96
    // across and 4 to 56 down, while the top edge runs from 8 to 92.
    Tile(centre, dc, l + W(left), t + H(top), r - W(right), b - H(bottom));
    Tile(topLeft, dc, l, t, l + W(topLeft), t + H(topLeft));
    Tile(top, dc, l + W(topLeft), t, r - W(topRight), t + H(top));
    Tile(topRight, dc, r - W(topRight), t, r, t + H(topRight));
    Tile(left, dc, l, t + H(topLeft), l + W(left), b - H(bottomLeft));
    Tile(right, dc, r - W(right), t + H(topRight), r, b - H(bottomRight));
    Tile(bottomLeft, dc, l, b - H(bottomLeft), l + W(bottomLeft), b);
    Tile(bottom, dc, l + W(bottomLeft), b - H(bottom), r - W(bottomRight), b);
    Tile(bottomRight, dc, r - W(bottomRight), b - H(bottomRight), r, b);
}

WObjectInsets WObjectFrame9::Insets() const { return {W(left), H(top), W(right), H(bottom)}; }

WObjectFrame4::WObjectFrame4(Image* c, Image* t, Image* l, Image* b) {
    Image* images[4] = {c, t, l, b};
    WObjectBitmap* pieces[4] = {};
    const bool required[4] = {true, true, true, true};
    Build(images, pieces, required, 4);
    corner = pieces[0];
    top = pieces[1];
    left = pieces[2];
    body = pieces[3];
}

void WObjectFrame4::Draw(platform::DeviceContext dc, int l, int t, int r, int b) const {
    if (!CanDraw(dc, l, t, r, b)) return;
    Tile(corner, dc, l, t, l + W(corner), t + H(corner));
    Tile(top, dc, l + W(corner), t, r, t + H(top));
    Tile(left, dc, l, t + H(corner), l + W(left), b);
    // Runs to the far right and bottom, as this frame has no pieces there.
    Tile(body, dc, l + W(left), t + H(top), r, b);
}

WObjectStripV::WObjectStripV(Image* t, Image* m, Image* b) {
    Image* images[3] = {t, m, b};
    WObjectBitmap* pieces[3] = {};
    const bool required[3] = {true, false, true};
    Build(images, pieces, required, 3);
    top = pieces[0];
    middle = pieces[1];
    bottom = pieces[2];
}

void WObjectStripV::Draw(platform::DeviceContext dc, int l, int t, int r, int b) const {
    if (!CanDraw(dc, l, t, r, b)) return;
    Tile(top, dc, l, t, r, t + H(top));
    // With a height of 100 and ends of 10 and 15, the middle spans 10 to 85; without a middle that
    // span is left undrawn.
    Tile(middle, dc, l, t + H(top), r, b - H(bottom));
    Tile(bottom, dc, l, b - H(bottom), r, b);
}

WObjectInsets WObjectStripV::Insets() const { return {0, H(top), 0, H(bottom)}; }

WObjectStripH::WObjectStripH(Image* l, Image* m, Image* r) {
    Image* images[3] = {l, m, r};
    WObjectBitmap* pieces[3] = {};
    const bool required[3] = {true, false, true};
    Build(images, pieces, required, 3);
    left = pieces[0];
    middle = pieces[1];
    right = pieces[2];
}

void WObjectStripH::Draw(platform::DeviceContext dc, int l, int t, int r, int b) const {
    if (!CanDraw(dc, l, t, r, b)) return;
    Tile(left, dc, l, t, l + W(left), b);
    Tile(middle, dc, l + W(left), t, r - W(right), b);
    Tile(right, dc, r - W(right), t, r, b);
}

WObjectInsets WObjectStripH::Insets() const { return {W(left), 0, W(right), 0}; }
