/*
 * Fills a window's document in one call; a null frame is stored too, and then no window title is
 * set.
 */
#include "views/base/mdi_doc.h"

#include "views/base/mdi_frame.h"

void CMdiDoc::Attach(CMdiFrame* frame, WindowItem* item, COstData* first, std::unique_ptr<CLook> look,
    const std::string& title)
{
    m_title = title;
    if (frame)
        frame->setWindowTitle(QString::fromStdString(m_title));
    m_frame = frame;
    m_item = item;
    m_data[0] = first;
    m_look = std::move(look);
}
