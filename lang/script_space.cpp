/*
 * Keeps the script list in one vector and answers name questions by scanning it from the front.
 * Reading a folder appends an item per entry through NewData, fills in its size and first line,
 * and sorts once at the end. The first use of scriptSpace() creates the store and hooks it into
 * the lexer, whose lookups then end in GetLongestData. Callers hold pointers into the vector, so
 * whatever adds, removes or reorders items changes what those pointers refer to.
 */
#include "lang/script_space.h"

#include "core/host.h"
#include "core/plain_file.h"
#include "lang/script_names.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

int lookupScript(const char* text, void** item)
{
    CScriptItem* found = nullptr;
    const int n = scriptSpace().GetLongestData(text, &found);
    if (n > 0 && item)
        *item = found;
    return n;
}

// The first line of a file as text mode reads it: at most 199 characters, the line feed
// included when it fits; a carriage return before the line feed is dropped.
std::string readFirstLine(const fs::path& file)
{
    std::string line;
    // A pipe, a device or a kernel file may wait for ever: only plain files are read.
    std::string why;
    std::FILE* f = qv::OpenPlainStream(file.string(), "rb", why);
    if (!f)
        return line;
    int c = 0;
    while (static_cast<int>(line.size()) < CScriptSpace::kFirstLineSize - 1
        && (c = std::fgetc(f)) != EOF) {
        // One character is read ahead to tell a line end from a lone carriage return: "a\r\nb"
        // gives "a\n", while in "a\rb" the b is put back, the return is kept and the line goes on.
        if (c == '\r') {
            const int next = std::fgetc(f);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    std::fclose(f);
    return line;
}

} // namespace

CScriptSpace& scriptSpace()
{
    // The lambda runs once, so the store and its hook are set up together. SetScriptNameLookup
    // must not call the lookup while installing it: lookupScript calls scriptSpace() and would
    // re-enter this initialisation.
    static CScriptSpace* space = [] {
        static CScriptSpace s;
        SetScriptNameLookup(lookupScript);
        return &s;
    }();
    return *space;
}

// The store exists, and the lexer knows it, before the first line is read.
namespace {
const bool kInstalled = (scriptSpace(), true);
}

std::string ScriptFolder()
{
    std::string folder = qv::host().appPath(qv::Host::Path::CurrentScriptFolder);
    if (folder.empty())
        folder = qv::host().appPath(qv::Host::Path::ScriptFolder);
    return folder;
}

// Lists the default folder even while a current script folder is set; ScriptFolder() makes that
// choice only for reading a script's text.
void CScriptSpace::ReadDirectory()
{
    ReadDirectory(qv::host().appPath(qv::Host::Path::ScriptFolder));
}

void CScriptSpace::ReadDirectory(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code ec;
    // With the error code a folder that can not be opened throws nothing and adds no items.
    fs::directory_iterator it(folder, ec);
    if (!ec) {
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (name == "." || name == "..")
                continue;
            std::uintmax_t size = 0;
            std::error_code sizeError;
            if (it->is_regular_file(sizeError)) {
                size = it->file_size(sizeError);
                if (sizeError)
                    size = 0;
            }
            // Only plain files are read (readFirstLine): a kernel file (a folder such as /proc
            // chosen as the script folder) may wait for ever.
            std::string first = it->is_regular_file(sizeError) ? readFirstLine(path) : "";
            // The pointer is used up within this pass, because the next NewData may move the whole
            // vector.
            CScriptItem* item = NewData(name.c_str());
            if (!item)
                continue;
            item->size = static_cast<int>(static_cast<std::uint32_t>(size & 0xffffffffu));
            item->firstLine = std::move(first);
        }
    }
    SortList();
}

CScriptItem* CScriptSpace::NewData(const char* name)
{
    // The item is named before it joins the list, so it can not collide with itself, and an
    // exception leaves the list as it was.
    try {
        CScriptItem item;
        UniqueName(&item, name);
        m_items.push_back(std::move(item));
        return &m_items.back();
    } catch (...) {
        return nullptr;
    }
}

void CScriptSpace::UniqueName(CScriptItem* item, const char* name)
{
    if (!item)
        return;
    std::string candidate = name ? name : "";
    if (m_uniqueNames && FindData(candidate.c_str())) {
        std::string tried = candidate;
        for (int i = 0; i < 20; ++i) {
            tried += ".new";
            if (!FindData(tried.c_str()))
                break;
        }
        candidate = tried;
    }
    item->name = std::move(candidate);
}

void CScriptSpace::DelData(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_items.erase(m_items.begin() + index);
}

void CScriptSpace::DelAllImages()
{
    // Going from the back, no remaining item has to shift.
    for (int i = GetCount() - 1; i >= 0; --i)
        DelData(i);
}

// Orders by byte value, so "B.txt" comes before "a.txt". Contents are swapped between slots: a
// pointer taken earlier may name another script afterwards.
void CScriptSpace::SortList()
{
    if (!m_sorted)
        return;
    const std::size_t n = m_items.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (std::strcmp(m_items[i].name.c_str(), m_items[j].name.c_str()) >= 0)
                std::swap(m_items[i], m_items[j]);
}

CScriptItem* CScriptSpace::GetData(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_items[static_cast<std::size_t>(index)];
}

CScriptItem* CScriptSpace::FindData(const char* name)
{
    if (!name)
        return nullptr;
    for (CScriptItem& item : m_items)
        if (!item.name.empty() && item.name == name)
            return &item;
    return nullptr;
}

int CScriptSpace::GetLongestData(const char* text, CScriptItem** item)
{
    if (!text)
        return 0;
    int longest = 0;
    for (CScriptItem& it : m_items) {
        const std::size_t n = it.name.size();
        // Only a strictly longer name replaces the match, which also passes over empty names. With
        // "fit" and "fit2" stored, "fit2(x)" gives 3, then 4. No word end is required: "fitting"
        // still matches "fit" with 3.
        if (n > static_cast<std::size_t>(longest) && std::strncmp(text, it.name.c_str(), n) == 0) {
            longest = static_cast<int>(n);
            if (item)
                *item = &it;
        }
    }
    return longest;
}

// Compares addresses and never reads through item, so a stale pointer may be passed; a match means
// the slot is in use, not that it holds the same script.
int CScriptSpace::IsDataValid(const CScriptItem* item) const
{
    for (const CScriptItem& it : m_items)
        if (&it == item)
            return 1;
    return 0;
}

int CScriptSpace::GetBytes() const
{
    long long sum = 0;
    for (const CScriptItem& it : m_items)
        sum += it.size;
    return static_cast<int>(sum);
}

void CScriptSpace::ClearSel(int mask)
{
    for (CScriptItem& it : m_items)
        it.selection &= ~mask;
}

int CScriptSpace::CountSel(int mask) const
{
    int n = 0;
    for (const CScriptItem& it : m_items)
        if (it.selection & mask)
            ++n;
    return n;
}

CScriptItem* CScriptSpace::GetSel(int mask, int n)
{
    // n counts down on selected items only, so n = 0 gives the first and n = 2 the third.
    for (CScriptItem& it : m_items)
        if ((it.selection & mask) && n-- == 0)
            return &it;
    return nullptr;
}
