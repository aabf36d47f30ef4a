#pragma once
// The frame of a list window in the window area (the data desktop, the script list): it opens
// on the rectangle its owner remembers, hands the commands it gets to its form, and when it
// closes it lets the owner save where it was and clears the owner's displayed flag.

#include "shell/command_target.h"

#include <QMdiSubWindow>

#include <functional>

class CFormFrame : public QMdiSubWindow, public qv::CommandTarget {
    Q_OBJECT
public:
    // The remembered rectangle and the least size the frame opens with.
    struct Place {
        int left, top, right, bottom;
        int minWidth, minHeight;
    };
    // The rectangle of settings that keep one (left, top, right, bottom).
    template <class Settings> static Place PlaceOf(const Settings& s, int minWidth, int minHeight)
    {
        return { s.left, s.top, s.right, s.bottom, minWidth, minHeight };
    }
    // name: the frame's object name; closing: the location a failure while closing reports.
    CFormFrame(const char* name, const Place& place, const char* closing,
        std::function<void()> saveLocation);
    ~CFormFrame() override;
    int* displayedFlag = nullptr;
    // The frame's normal rectangle and whether it is minimised, into the settings.
    template <class Settings> void StoreLocation(Settings& s) const
    {
        const QRect r = isMinimized() ? normalGeometry() : geometry();
        if (r.isValid()) {
            s.left = r.left();
            s.top = r.top();
            s.right = r.left() + r.width();
            s.bottom = r.top() + r.height();
        }
        s.minimized = isMinimized() ? 1 : 0;
    }

    bool handle(int id) override;
    std::optional<qv::CommandState> state(int id) const override;
    int MenuResource() const override { return 115; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    qv::CommandTarget* form() const;

    const char* closing_;
    std::function<void()> saveLocation_;
};
