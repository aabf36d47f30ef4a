#pragma once
// ViewSnapshot: renders a data view into an off-screen 24-bit bitmap for the clipboard and for
// saved pictures and movies. The copy and save dialogs fill their format box through it, then
// ask it to prepare, draw and hand over the bitmap. Plots (1-D, x-y) are drawn at one, two or
// four times their size, optionally shrunk back by averaging blocks (smoother lines); images
// (2-D, RGB) are copied as they are shown, 24 bits per pixel. The views do the drawing; the
// snapshot chooses and sequences it.

#include <memory>

class CMdiView;
class QComboBox;
class QImage;
struct BitmapInfoHeader;

class ViewSnapshot {
public:
    ViewSnapshot(CMdiView* view, QComboBox* formatBox); // neither owned
    ~ViewSnapshot();
    ViewSnapshot(const ViewSnapshot&) = delete;
    ViewSnapshot& operator=(const ViewSnapshot&) = delete;

    // Fills the format box with the texts of the view's kind and selects the first; an edit
    // view (or any kind without pictures) gets none.
    void FillFormats();
    // Makes the bitmaps of the selected format; false when no bitmap could be made.
    bool InitBitmap();
    // Draws the view at its current position into the bitmaps.
    void Draw();
    // The picture to hand over (the averaged one of an anti-alias format); null when there is
    // none.
    const QImage* GetBitmap() const;
    // The 24-bit header of GetBitmap's picture; null when there is none.
    std::unique_ptr<BitmapInfoHeader> GetBitmapInfo() const;

private:
    CMdiView* m_view;
    QComboBox* m_formatBox;
    std::unique_ptr<QImage> m_bitmap;
    std::unique_ptr<QImage> m_small;
    int m_kind;
    bool m_antiAlias = false;
};
