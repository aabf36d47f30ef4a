#pragma once
// The kind records: one global record per view kind owns the kind's document template (the
// resource id of its menu and keys and its window title) and, in the derived records, the
// kind's shared state and options. Where the frames of data windows live: the MDI area of
// the main frame, or the area a test installs.

#include "shell/doc_templates.h"

#include <memory>
#include <string>

class QMdiArea;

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

// The MDI area new data windows open in: the installed one, else the main frame's.
QMdiArea* MdiArea();
// Installs an area (tests); null goes back to the main frame's. Answers the previous one.
QMdiArea* SetMdiArea(QMdiArea* area);

} // namespace qv::views
