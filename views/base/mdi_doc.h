#pragma once
// CMdiDoc: what a data window shows: its window entry, up to three arrays (not owned), the
// title suffix, the look (handed on to the view, which owns it from its initial update), the
// kind and the frame.

#include "views/model/look.h"

#include <memory>
#include <string>

class COstData;
class CMdiFrame;
struct WindowItem;

class CMdiDoc {
public:
    explicit CMdiDoc(int kind)
        : m_kind(kind)
    {
    }
    CMdiDoc(const CMdiDoc&) = delete;
    CMdiDoc& operator=(const CMdiDoc&) = delete;
    virtual ~CMdiDoc() = default;

    // Gives the document its frame (which takes the title), its window entry, its first array
    // and its look.
    void Attach(CMdiFrame* frame, WindowItem* item, COstData* first, std::unique_ptr<CLook> look,
        const std::string& title);

    WindowItem* m_item = nullptr;
    COstData* m_data[3] = { nullptr, nullptr, nullptr };
    std::string m_suffix;
    std::unique_ptr<CLook> m_look;
    int m_kind;
    CMdiFrame* m_frame = nullptr;
    std::string m_title;
};
