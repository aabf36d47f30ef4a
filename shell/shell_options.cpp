// The preference blocks of the main frame and the history window.

#include "shell/history.h"
#include "shell/main_frame.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>

void CMainFrame::PrintfOptions(std::FILE* file)
{
    std::fprintf(file, "\n// main frame options\n");
    std::fprintf(file, "view_equation_bar= %d\n",
        steps.equationBarShown && steps.equationBarShown() ? 1 : 0);
    // The live window: its maximised state and the rectangle it returns to.
    const int full = isMaximized() ? 1 : (isVisible() ? 0 : fullScreen);
    StoredRectFromWindow();
    std::fprintf(file, "main_full= %d\n", full);
    std::fprintf(
        file, "main_loc= %d %d %d %d\n", mainLoc.top, mainLoc.left, mainLoc.bottom, mainLoc.right);
    std::fprintf(file, "custom_colors16= \n");
    for (std::uint32_t c : customColors)
        std::fprintf(file, "%x ", c);
    std::fprintf(file, "\n");
    std::fprintf(file, "open_directory= %s\n", openFolder.c_str());
}

void CMainFrame::StoredRectFromWindow()
{
    if (!isVisible())
        return;
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    // Never larger than the screen: such a size would come back at the next start.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize most = screen ? screen->virtualGeometry().size() : g.size();
    const int w = std::min(g.width(), most.width()), h = std::min(g.height(), most.height());
    mainLoc = qv::StoredRect { g.top(), g.left(), g.top() + h, g.left() + w };
}

void CHistory::PrintfOptions(std::FILE* file)
{
    if (displayed_)
        SaveLocation();
    std::fprintf(file, "\n// history options\n");
    std::fprintf(file, "view_history= %d\n", displayed_ ? 1 : 0);
    std::fprintf(file, "history_minimized= %d\n", minimized);
    std::fprintf(file, "history_loc= %d %d %d %d\n", loc.top, loc.left, loc.bottom, loc.right);
}
