/*
 * Keeps one record per view kind, built on first use, and links it to the application's template
 * and preference registries. RegisterKind hands over a step that runs NewTemplate, and the record
 * keeps the template that call makes. MdiArea and SetMdiArea share one static pointer, which takes
 * precedence over the main frame's area.
 */
#include "views/base/kind_record.h"

#include "core/diagnostics.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "shell/app.h"
#include "shell/main_frame.h"

#include <QMdiArea>
#include <QPointer>

CMdi::CMdi(const char* owner, int resourceId, const char* title, const char* typeName)
    : m_owner(owner)
    , m_resourceId(resourceId)
    , m_title(title)
    , m_typeName(typeName)
{
}

CMdi::~CMdi() = default;

qv::DocTemplate* CMdi::NewTemplate()
{
    return qv::Guarded("CMdi::NewTemplate", static_cast<qv::DocTemplate*>(nullptr), [&] {
        // The fields are filled before the move into m_template, so an exception part-way leaves
        // it empty and a later call starts afresh.
        if (!m_template) {
            auto t = std::make_unique<qv::DocTemplate>();
            t->owner = m_owner;
            t->resourceId = m_resourceId;
            t->title = m_title;
            m_template = std::move(t);
        }
        return m_template.get();
    });
}

CMdi& C1dRecord()
{
    static CMdi record("C1d", 116, "Quilvar", "quilvar 1d image");
    return record;
}

CMdi& CXyRecord()
{
    static CMdi record("CXy", 120, "Quilvar", "quilvar xy plot");
    return record;
}

CMdi& CRgbRecord()
{
    static CMdi record("CRgb", 119, "Quilvar", "quilvar rgb image");
    return record;
}

CMdi& CMdiEditRecord()
{
    static CMdi record("CMdiEdit", 118, "", "");
    return record;
}

namespace qv::views {

namespace {
QPointer<QMdiArea>& installedArea()
{
    // A QPointer turns null when its area is destroyed, so MdiArea then falls back to the main
    // frame instead of using a dangling pointer.
    static QPointer<QMdiArea> area;
    return area;
}
} // namespace

void RegisterKind(COstrelApp& app, CMdi& record, PrefComponent block, PreferencesRegistry::Reader scan,
    PreferencesRegistry::Writer print)
{
    // The lambda captures the record by reference, so the record must outlive it; the
    // function-local statics above suit this.
    app.templates.provide(record.m_owner, [&record] { return record.NewTemplate(); });
    app.preferences.set(block, std::move(scan), std::move(print));
}

bool ChooseKindColor(const char* location, std::uint32_t& colour, QWidget* parent)
{
    return qv::Guarded(location, false, [&] {
        CMainFrame* frame = CMainFrame::Instance();
        return frame && frame->ChooseColor(colour, parent, false);
    });
}

bool RefuseWithoutElements(std::initializer_list<const COstData*> arrays)
{
    for (const COstData* a : arrays) {
        // A null entry is skipped, while a missing buffer or a count of 0 refuses; the first such
        // array ends the loop, so one call reports one name.
        if (!a || (a->GetBuffer() && a->GetCount() != 0))
            continue;
        const std::string text = std::string(a->GetName() ? a->GetName() : "") + kNoElementsToShow;
        qv::host().statusText(text);
        qv::host().historyText(text + "\r\n");
        return true;
    }
    return false;
}

QMdiArea* MdiArea()
{
    if (QMdiArea* a = installedArea())
        return a;
    CMainFrame* frame = CMainFrame::Instance();
    return frame ? frame->MdiArea() : nullptr;
}

QMdiArea* SetMdiArea(QMdiArea* area)
{
    QMdiArea* previous = installedArea();
    installedArea() = area;
    return previous;
}

} // namespace qv::views
