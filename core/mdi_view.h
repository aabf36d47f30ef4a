#pragma once
// CMdiView: the common base of the data views, as the libraries see it. The Qt views derive
// from it; the libraries read the kind word, the data slots and the stack positions, and call
// the virtual operations below.

#include <cstdint>

class COstData;
struct WindowItem;

class CMdiView {
public:
    // Kind words (also the view-kind bits of a WindowItem).
    static constexpr int kKind1d = 0x10000;
    static constexpr int kKind2d = 0x20000;
    static constexpr int kKindXy = 0x40000;
    static constexpr int kKindRgb = 0x80000;
    static constexpr int kKindEdit = 0x100000;
    static constexpr int kAnyKind = 0x1f0000;
    // The image of a window kind in window lists: 2 1-D, 3 2-D, 4 x-y, 7 RGB (the first kind
    // bit in that order); -1 for any other kind.
    static constexpr int ListImage(int kind)
    {
        return (kind & kKind1d)  ? 2
            : (kind & kKind2d)  ? 3
            : (kind & kKindXy)  ? 4
            : (kind & kKindRgb) ? 7
                                : -1;
    }

    // The axis the stack scrolling walks.
    enum ScrollAxis { kScrollNone = 0, kScrollZ, kScrollT, kScrollU, kScrollV, kScrollAll };

    explicit CMdiView(int kind = 0);
    CMdiView(const CMdiView&) = delete;
    CMdiView& operator=(const CMdiView&) = delete;
    // A view that goes without its close having been asked leaves the spaces now, so no item
    // of the window space keeps it.
    virtual ~CMdiView();

    int m_kind;
    // First, second and third data slot: 1-D plots, 2-D images and edit views use the first,
    // x-y plots the first two (x, y), RGB images all three.
    COstData* m_data[3] = { nullptr, nullptr, nullptr };
    void* m_window = nullptr; // the window handle of the platform layer
    WindowItem* m_item = nullptr; // set when the view is initialised (AttachItem)
    std::uint64_t m_position[4] = { 0, 0, 0, 0 }; // current z, t, u, v
    int m_scrollAxis = kScrollNone;
    bool m_ownsData; // the view's arrays go with it when it closes: every kind but the edit grid
    // Cleared by "save data and close" and whenever the view closes because one of its
    // arrays goes: the view then closes without deleting any array.
    bool m_deleteDataOnClose = true;
    // A number no other view of this run has had: tells a view from a later one that happens
    // to reuse its address (qv::ViewRef).
    const std::uint64_t m_serial;

    // Binds the view to its window item and copies the kind word into the item.
    void AttachItem(WindowItem* item);

    // Component selector shown (0 i, 1 q, 2 magnitude, 3 phase); 0 in the base.
    virtual int GetIqmp(int n);
    // Length of the scroll axis over the arrays the kind uses (the product of z, t, u and v
    // for "all"); 0 without a scroll axis. A view that maps the data axes onto its own (the
    // edit grid) answers from its own sizes.
    virtual std::uint64_t AxisLength();
    // Linear plane index z + Z (t + T (u + U v)) in the array of step n along the scroll axis,
    // every coordinate and size taken in the array's own sizes.
    virtual std::uint64_t StackIndex(const COstData* array, std::uint64_t n);
    // Redraws when an array of a used slot is marked modified (re-laid out when its sizes
    // changed, re-scaled on a rescale request); nothing otherwise.
    virtual void ResizeDraw();
    // Guarded: closes the view's window at once.
    void OnViewCancel();
    // Closes the view without deleting any of its arrays (one of them goes).
    void CloseKeepingData();
    // What closing a view does to the spaces, at the moment its close is asked (the platform
    // window may go later): the tools forget the window and its arrays (OnRelease); its
    // window item leaves the window space; an owning view drops its arrays (DropArrays) unless
    // its delete-data flag was cleared; every data slot is emptied, so nothing reads an array
    // through the view afterwards. Once only; later calls do nothing.
    void ReleaseFromSpaces();
    bool IsReleased() const { return m_released; }
    // A command message sent to the view's window (handled before the call returns).
    virtual void HandleCommand(int id);

    // Number of data slots the kind uses.
    int SlotCount() const;

    // Draws again; the base does nothing.
    virtual void Redraw(bool relayout, bool rescale);

    // Address of the array's x-y plane at the view's z, t, u, v positions, each taken modulo
    // the array's size on that axis; null for an array without buffer or with an empty axis.
    char* CurrentPlane(const COstData* array) const;

    // The mouse mode shared by every view of one kind (the 1-D, 2-D and RGB kinds keep one
    // each; every other kind reads 0). The ROI model reads it to know which ROI is in force.
    static int MouseMode(int kind);
    // Stores the mouse mode of the 1-D, 2-D or RGB kind (others are ignored) and calls
    // MouseModeChanged on every view of that kind in the global window space.
    static void SetMouseMode(int kind, int mode);
    // The kind's mouse mode changed: the platform view checks its toolbar button and redraws
    // when it is the active view. The base does nothing.
    virtual void MouseModeChanged();

protected:
    // Closes the window: releases the view from the spaces at once (ReleaseFromSpaces), then
    // the platform window goes. The base only releases.
    virtual void CloseWindow();
    // The view is being released: the platform tells the tools. The base does nothing.
    virtual void OnRelease();

private:
    // An owning view's arrays go with it: x-y and RGB views delete every array they show; the
    // others close the other views of their first array, move its content into "recycle_bin"
    // (undoable, labelled with the array's name) and delete it from the global data space.
    void DropArrays();

    bool m_released = false;
};
