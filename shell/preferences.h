#pragma once
// The preferences file: a flat stream of whitespace-separated tokens, a key ending in "="
// followed by its values, one block per component.
//
// Reading offers every token to every component's reader in one fixed order; a reader
// whose key matches reads its values at once. Writing calls every component's writer in
// its own fixed order on a fresh file. Each component takes its place with one line:
//     app.preferences.set(qv::PrefComponent::Zoom, reader, writer);
//
// Settings of components that read but write nothing (and the inversion parameter sets
// after "mu_estimation_options") are kept: their text as read is written back in the
// place of the component that read them, so an edited setting survives a confirmed exit.
// A component that writes a block decides itself what it keeps.

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class OptionReader;

namespace qv {

// ORDER: the reading order of the components; writing order is writerOrder().
enum class PrefComponent : int {
    MainFrame,
    Copy,
    Open,
    Load,
    SaveAs,
    Kind1d,
    Kind2d,
    KindXy,
    KindRgb,
    Desktop,
    Script,
    New1d,
    New2d,
    NewRgb,
    NewXy,
    History,
    Pipe,
    Print,
    Rename,
    Unwrap,
    WinLev,
    Zoom,
    Format,
    Units,
    DataSpace,
    WaveDir,
    MuOptions, // reads only after the token "mu_estimation_options"
};
inline constexpr int kPrefComponentCount = 27;

class PreferencesRegistry {
public:
    using Reader = std::function<void(OptionReader&)>;
    using Writer = std::function<void(std::FILE*)>;

    // A component's reader and writer; either may be empty (reads or writes nothing).
    void set(PrefComponent component, Reader reader, Writer writer);

    // Reads the file; a missing or unreadable file changes nothing. Reading ends at the
    // end of the file or at a token that cannot be read (longer than 126 characters).
    void read(const std::string& path);
    // The same from text already in memory ("\r\n" or "\n" line ends).
    void readText(std::string_view text);

    // The text of a fresh file, lines ended by "\n".
    std::string compose() const;
    // Writes a fresh file with "\r\n" line ends; false when it cannot be written.
    bool write(const std::string& path) const;

    // Settings read but not written by their component, with the text read for them.
    struct Kept {
        PrefComponent owner;
        std::string key;
        std::string text;
    };
    const std::vector<Kept>& kept() const { return kept_; }

    static const std::array<PrefComponent, kPrefComponentCount>& writerOrder();
    static const char* name(PrefComponent component);

private:
    struct Entry {
        Reader reader;
        Writer writer;
    };
    void keep(PrefComponent owner, const std::string& key, std::string text);

    std::array<Entry, kPrefComponentCount> entries_ {};
    std::vector<Kept> kept_;
};

// The file's text with "\n" line ends turned into "\r\n", and back.
std::string toCrLf(std::string_view text);
std::string fromCrLf(std::string_view text);

} // namespace qv
