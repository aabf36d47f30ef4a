#pragma once
// CDataSpace: a store of named data arrays that owns its entries.
//
// The one global space holds every array the user sees (kept sorted by name with unique
// names); the expression language makes a local space per script call and a temporaries
// space per interpreter (unsorted). An entry may be an alias for another array: lookups by
// name and by position follow the chain, the raw accessors do not.
//
// Order: a sorted space keeps ascending unsigned byte order of the names, and entries of equal
// names in the order that re-sorting the list after each insertion gives (every re-sort
// reverses each run of equal names, and a new entry comes first in its run). Lookups and
// insertions take logarithmic time; positions are served from a list rebuilt after changes.

#include "core/ost_data.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class OptionReader;
struct WindowItem;

class CDataSpace {
public:
    CDataSpace();
    CDataSpace(const CDataSpace&) = delete;
    CDataSpace& operator=(const CDataSpace&) = delete;
    ~CDataSpace();

    // Keeps the list sorted by name from now on (the global space, at start-up).
    void InitReservedData();
    // Makes new names unique by appending ".".
    void SetUniqueNames();
    int GetCount() const { return static_cast<int>(m_members.size()); }
    int IsSorted() const { return m_sorted; }
    int IsUniqueNames() const { return m_uniqueNames; }
    // Marks the space as a running tool's names (the equation form's "this"): an array one of
    // its aliases stands for is in use, as one a name of the global space stands for.
    void SetHoldsTargets() { m_holdsTargets = 1; }
    int HoldsTargets() const { return m_holdsTargets; }

    // New arrays, inserted; null on failure (nothing reported, the space unchanged).
    COstData* NewData(ElementType type, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
        std::uint64_t nt, std::uint64_t nu, std::uint64_t nv, const char* name);
    COstData* NewData(const char* name);
    COstData* NewData(const COstData* model, const char* name);
    COstData* NewData();
    // Inserts an existing array (the space owns it from now on) under a unique form of name.
    COstData* AddToList(COstData* array, const char* name);

    int DelData(const char* name);
    int DelData(COstData* array);
    void DelData(int position);

    // The list slot holding array; throws "internal error, invalid data" when it is no entry.
    // The slot stays valid until the space changes.
    COstData** FindSlot(const COstData* array);
    // First entry of that exact name, followed through its alias chain; null when absent.
    COstData* FindData(const char* name);
    // Entry at a position, followed through its alias chain; null at or past the end.
    COstData* GetData(int position);
    // The raw entry at a position; null at or past the end.
    COstData* GetListItem(int position);
    // Position of the first entry of that own name; 0 when absent.
    int GetIndex(const char* name);
    // Length of the longest entry name that begins text (0 when none); out gets that entry.
    int GetLongestData(const char* text, COstData** out);
    // FindData here; when absent a new typeless array of that name in the GLOBAL data space.
    COstData* FindOrNewData(const char* name);
    // The level and window companion arrays of a window ("<name>.level", "<name>.window").
    COstData* FindLevelData(const WindowItem* item);
    COstData* FindWindowData(const WindowItem* item);

    int IsDataValid(const COstData* pointer);
    // The same without touching the last known location (the kept references ask it often).
    bool Holds(const COstData* pointer) const { return pointer && m_members.count(pointer) != 0; }
    int IsAnyModified();
    std::uint64_t GetBytes();
    int GetNonNullCount();
    void ClearSel(unsigned mask);
    int CountSel(unsigned mask);
    COstData* GetSel(unsigned mask, int n);
    // Where the selected arrays are shown (see CWindowSpace::GetViewFlags).
    int CountSelShown(unsigned mask, int kinds);
    COstData* GetSelShown(unsigned mask, int kinds, int n);

    // Deletes every alias entry (without freeing the buffers they stand for) / every entry
    // without a type.
    void PurgeAliases();
    void PurgeEmpty();

    // Re-sorts the list by the exchange-sort rule (a sorted list: each run of equal names
    // reverses). Only when the sorted flag is set.
    void SortList();
    // Copies name (cut at 127 bytes) into a 128-byte field and, with unique names, appends
    // "." while the name is taken and shorter than 127 characters.
    void UniqueName(char* field, const char* name);

    // The data space's block of the preferences file, and its reader.
    void PrintfOptions(std::FILE* file);
    void ScanfOptions(OptionReader& reader);

private:
    friend class COstData;
    struct Key {
        std::string name;
        std::int64_t rank;
    };
    struct KeyLess {
        bool operator()(const Key& a, const Key& b) const
        {
            int c = a.name.compare(b.name);
            return c < 0 || (c == 0 && a.rank < b.rank);
        }
    };
    using Index = std::map<Key, COstData*, KeyLess>;

    bool insert(COstData* array);
    void remove(COstData* array, int position, bool freeBuffers);
    // An entry has left the store and is about to be destroyed.
    void leaving(COstData* array);
    void rename(COstData* array, const char* name);
    const std::vector<COstData*>& list();
    // The first entry of that own name in list order (raw); null when absent.
    COstData* firstNamed(const char* name);
    int positionOf(const COstData* array);
    void purge(bool (*doomed)(const COstData*));

    int m_sorted = 0;
    int m_uniqueNames = 0;
    int m_holdsTargets = 0;
    Index m_index;
    std::unordered_set<const COstData*> m_members;
    std::vector<COstData*> m_list; // unsorted: the list itself; sorted: rebuilt on demand
    bool m_listValid = true;
    bool m_flipped = false; // runs of equal names are in descending rank order
    std::int64_t m_lowRank = 0;
    std::int64_t m_highRank = 0;
};

int IsReservedName(const char* name);
int IsUserDataName(const char* name);

namespace qv {

// The global data space; tests may install another for a while.
CDataSpace& globalDataSpace();
CDataSpace* setGlobalDataSpace(CDataSpace* space);

class ScopedGlobalDataSpace {
public:
    explicit ScopedGlobalDataSpace(CDataSpace& space)
        : previous_(setGlobalDataSpace(&space))
    {
    }
    ScopedGlobalDataSpace(const ScopedGlobalDataSpace&) = delete;
    ScopedGlobalDataSpace& operator=(const ScopedGlobalDataSpace&) = delete;
    ~ScopedGlobalDataSpace() { setGlobalDataSpace(previous_); }

private:
    CDataSpace* previous_;
};

} // namespace qv
