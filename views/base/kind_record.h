#pragma once
// The kind records: one global record per view kind owns the kind's document template (the
// resource id of its menu and keys and its window title) and, in the derived records, the
// kind's shared state and options. Where the frames of data windows live: the MDI area of
// the main frame, or the area a test installs.

#include "core/window_space.h"
#include "shell/doc_templates.h"
#include "shell/preferences.h"

#include <QMdiArea>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

class COstrelApp;

class CMdi {
public:
    CMdi(const char* owner, int resourceId, const char* title, const char* typeName);
    CMdi(const CMdi&) = delete;
    CMdi& operator=(const CMdi&) = delete;
    virtual ~CMdi();

    // Makes the kind's template (once) and answers it; null on failure.
    qv::DocTemplate* NewTemplate();
    qv::DocTemplate* Template() const { return m_template.get(); }

    const std::string m_owner; // the record's name in the template registry
    const int m_resourceId;
    const std::string m_title; // the window title field of the document string
    const std::string m_typeName; // the file-type name field

private:
    std::unique_ptr<qv::DocTemplate> m_template;
};

// ORDER: the kind records of the data views (the 2-D record lives with its views).
CMdi& C1dRecord();
CMdi& CXyRecord();
CMdi& CRgbRecord();
CMdi& CMdiEditRecord();

namespace qv::views {

// Registers a view kind with the application: its record makes the kind's template, and the
// kind's preference block is read and written by the given steps.
void RegisterKind(COstrelApp& app, CMdi& record, PrefComponent block, PreferencesRegistry::Reader scan,
    PreferencesRegistry::Writer print);

// The main frame's colour dialog on one of a kind's colours (location: the calling step's
// name); true when a colour was chosen, false without a main frame.
bool ChooseKindColor(const char* location, std::uint32_t& colour, QWidget* parent);

// The MDI area new data windows open in: the installed one, else the main frame's.
QMdiArea* MdiArea();
// Installs an area (tests); null goes back to the main frame's. Answers the previous one.
QMdiArea* SetMdiArea(QMdiArea* area);

// An array with a size of 0 on any axis (or no buffer) has nothing a window could show: no
// window of any kind opens on it, whoever asks (the desktop, the display forms, a workspace
// or the crash file, a script's step), and the status line and the history say
// "<name> has no elements to show". True when one of the arrays (nulls are passed over) is
// refused so.
bool RefuseWithoutElements(std::initializer_list<const COstData*> arrays);
inline constexpr const char* kNoElementsToShow = " has no elements to show";

// Opens a data window of a kind in the MDI area: a new window entry, the kind's template, a
// frame holding the entry, the first array and a new document, and a view, shown. attach(entry,
// frame, document) gives the document its data (and the frame any further arrays); the entry
// leaves the window space again when a step before the view's initial update fails. The frame
// and its view, or nulls (no area, no entry, an array without elements among first and more).
template <class Frame, class Doc, class View, class Attach>
std::pair<Frame*, View*> OpenDataWindow(
    CMdi& record, COstData* first, Attach&& attach, std::initializer_list<const COstData*> more = {})
{
    if (RefuseWithoutElements({ first }) || RefuseWithoutElements(more))
        return { nullptr, nullptr };
    QMdiArea* area = MdiArea();
    if (!area)
        return { nullptr, nullptr };
    CWindowSpace& windows = qv::globalWindowSpace();
    WindowItem* item = windows.NewData();
    if (!item)
        return { nullptr, nullptr };
    struct EntryGuard {
        CWindowSpace& windows;
        WindowItem* item;
        ~EntryGuard()
        {
            if (item)
                windows.DelData(item);
        }
    } guard { windows, item };
    record.NewTemplate();
    auto* frame = new Frame;
    auto doc = std::make_unique<Doc>();
    Doc* d = doc.get();
    frame->AttachData(item, first, std::move(doc));
    std::forward<Attach>(attach)(item, *frame, *d);
    auto* view = new View;
    frame->setWidget(view);
    area->addSubWindow(frame);
    guard.item = nullptr; // the view owns the entry from its initial update on
    view->OnInitialUpdate(*d);
    frame->show();
    return { frame, view };
}

} // namespace qv::views
