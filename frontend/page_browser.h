// The page mechanism the four browsers share: a text effect from the shared pool for each
// page, one model icon of a set shown at a time, and "Previous" and "Next" buttons that page
// once per press.
#pragma once
#include <cstdint>
#include <string>

class Font;
class Icon3D;
class RenderDevice;
class ScreenRun;
class TextEffect;

// Where "Previous" and "Next" come to rest.
constexpr int32_t PREVIOUS_ICON_X = 540, PREVIOUS_ICON_Y = 180;
constexpr int32_t NEXT_ICON_X = 540, NEXT_ICON_Y = 280;

// The buttons and the emblem every browser shows around its page.
struct BrowserButtons {
    Icon3D* emblem;
    Icon3D* back;
    Icon3D* plus;   // "Next"
    Icon3D* minus;  // "Previous"
};

// The heading (title, subtitle and the screen's own name, which do not drift) and "Back",
// with "Previous" and "Next" when the screen pages.
void AddBrowserTexts(TextEffect* heading, TextEffect* buttons, Font* font, const char* title, const char* subtitle,
                     const char* name, bool paging);
// The emblem, "Back" and, when the screen pages, "Previous" and "Next" fly in after 1000 ms.
void LaunchBrowserButtons(const BrowserButtons& icons, bool paging);
// Their animation in every frame; a button never launched is not placed.
void AnimateBrowserButtons(RenderDevice* device, TextEffect* motion, float t, const BrowserButtons& icons);

class PageBrowser {
public:
    // Takes the first page from the pool.
    PageBrowser();
    PageBrowser(const PageBrowser&) = delete;
    PageBrowser& operator=(const PageBrowser&) = delete;

    // Hides every model of the set, then shows the one of `shownModel` when `show` is set.
    void ShowModel(Icon3D* const* models, int32_t modelCount, bool show) const;
    // The icon of `shownModel`; null for a model number outside the set (a damaged record
    // file), which then shows no model rather than reading past the set.
    Icon3D* Shown(Icon3D* const* models, int32_t modelCount) const;
    // A page is built at most once per request.
    bool WantsBuild() const { return pageDirty != 0; }
    void Built(float t) {
        pageTime = t + 500;
        pageDirty = 0;
    }
    // The hit test of one paging button: on a press that is not held over from the last
    // page the page goes back to the pool, a fresh one is taken and `current` steps by
    // `step` with wrap-around until `wanted` accepts the record (every record when null).
    // The search makes at most one pass over the store: a store without a wanted record
    // keeps its page.
    void TestButton(ScreenRun& run, Icon3D* button, int32_t& latch, int32_t step, bool (*wanted)(int32_t index));
    // When leaving: every pool effect goes back.
    void ReleaseAll();
    // After the loop: a page taken by paging during the fade-out, or left by WM_QUIT, goes
    // back too, so its letters do not stay on the next screen.
    void GiveBack();

    int32_t current = 0;
    int32_t count = 0;
    int32_t pageDirty = 1;
    int32_t shownModel = 0;
    float pageTime = 0;
    TextEffect* page = nullptr;
    int32_t nextLatch = 0;
    int32_t previousLatch = 0;

private:
    bool held = false;  // `page` is taken from the pool
};

// A record's text field as a string cut within its width.
template <size_t N> std::string FieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}
