#pragma once
// Data and window spaces, a recording host and an MDI area for the widget tests; 2-D windows
// open in that area.

#include "core/data_space.h"
#include "core/window_space.h"
#include "tests/support/recording_host.h"
#include "tests/views/tool_link_double.h"
#include "views/base/kind_record.h"
#include "views/model/twod_model.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {

class ViewsWidgetTest : public ::testing::Test {
protected:
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    RecordingHostScope rec;
    // What the views ask of the tools.
    ToolLinkScope links;
    QMdiArea area;
    qv::views::TwoDState savedState = qv::views::twoD();

    void SetUp() override
    {
        data.InitReservedData();
        data.SetUniqueNames();
        area.resize(1000, 800);
        area.show();
        area.activateWindow();
        (void)QTest::qWaitForWindowActive(&area);
        qv::views::SetMdiArea(&area);
        qv::views::SetOverlayMode2d(0);
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        flush();
        qv::views::SetMdiArea(nullptr);
        qv::views::twoD() = savedState;
        qv::views::SetOverlayMode2d(0);
    }
    // Runs the deferred deletions of closed windows.
    static void flush()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class F>
    COstData* floats(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, F f,
        std::uint64_t nt = 1)
    {
        COstData* a = data.NewData(8, nx, ny, nz, nt, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = f(i);
        return a;
    }
    static CView2d* viewOf(CFrame2d* frame) { return frame ? static_cast<CView2d*>(frame->widget()) : nullptr; }
    // The view rendered into an image of its size.
    static QImage render(CView2d* view)
    {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        view->render(&image);
        return image;
    }
};

} // namespace qv::test
