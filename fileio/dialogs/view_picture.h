#pragma once
// The picture of a data view as the save and copy dialogs use it: the formats a view offers
// (filled into a combo box), and a bitmap drawn at the view's current position in the format
// chosen there. The program makes them from the views' snapshot; tests put in their own maker.

#include <functional>
#include <memory>

class CMdiView;
class QComboBox;
class QImage;

namespace qv {

class ViewPicture {
public:
    virtual ~ViewPicture() = default;
    // Fills the combo with the view's formats and selects the first.
    virtual void FillFormats() = 0;
    // Makes the bitmap for the chosen format; false when none could be made.
    virtual bool InitBitmap() = 0;
    // Draws the view at its current position into the bitmap.
    virtual void Draw() = 0;
    // The bitmap, null before InitBitmap or when there is none.
    virtual const QImage* GetBitmap() const = 0;
};

using ViewPictureMaker = std::function<std::unique_ptr<ViewPicture>(CMdiView* view, QComboBox* formats)>;

// The maker of the run (empty until the program or a test sets it).
ViewPictureMaker& viewPictureMaker();

// A picture of the view with the combo, or null without a maker or view.
std::unique_ptr<ViewPicture> MakeViewPicture(CMdiView* view, QComboBox* formats);

} // namespace qv
