#pragma once
// CScriptSpace: the process-wide list of the script files of the default script folder, one
// item per directory entry with its name, size and first line. The lexer finds script names in
// it, a script call checks its item against it, the script list window shows and edits it.
//
// Items are addressed by pointer; a pointer stays valid only until the next insert or delete.

#include <string>
#include <vector>

struct CScriptItem {
    int selection = 0;     // bits of the script list window and the name controls
    int size = 0;          // file size in bytes (low 32 bits)
    std::string name;      // the file name with its extension
    std::string firstLine; // up to 199 characters, the line feed included when it fits
};

class CScriptSpace {
public:
    static constexpr int kFirstLineSize = 200; // the first line keeps at most this less one

    CScriptSpace() = default;
    CScriptSpace(const CScriptSpace&) = delete;
    CScriptSpace& operator=(const CScriptSpace&) = delete;

    // Appends one item per entry of the default script folder (subfolders included) and
    // sorts; callers empty the store first. ReadDirectory(folder) lists that folder instead.
    void ReadDirectory();
    void ReadDirectory(const std::string& folder);

    // Appends an item with a unique copy of name; null on failure. Does not sort.
    CScriptItem* NewData(const char* name);
    // Sets the item's name to name, or with the unique-names flag set and the name taken, to
    // the first free of name ".new", ".new.new", ... (twenty tries; the last one stays).
    void UniqueName(CScriptItem* item, const char* name);
    void DelData(int index);
    void DelAllImages();
    void SortList();

    CScriptItem* GetData(int index);
    CScriptItem* FindData(const char* name);
    // Length of the longest item name that is a prefix of text (0 when none); item gets the
    // first such item and is left alone when there is none.
    int GetLongestData(const char* text, CScriptItem** item);
    int IsDataValid(const CScriptItem* item) const;
    int GetBytes() const;

    void ClearSel(int mask);
    int CountSel(int mask) const;
    CScriptItem* GetSel(int mask, int n);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    void SetUniqueNames(int on = 1) { m_uniqueNames = on; }
    void SetSorted(int on) { m_sorted = on; }

private:
    int m_sorted = 1;
    int m_uniqueNames = 0;
    std::vector<CScriptItem> m_items;
};

// The one store of the program. It answers the lexer's script-name lookup from the start.
CScriptSpace& scriptSpace();

// The folder scripts are read from: the current script folder, or the default script folder
// while the current one is empty.
std::string ScriptFolder();
