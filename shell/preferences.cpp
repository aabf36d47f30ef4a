#include "shell/preferences.h"

#include "core/plain_file.h"

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

namespace qv {

void PreferencesRegistry::set(PrefComponent component, Reader reader, Writer writer)
{
    entries_[static_cast<size_t>(component)] = Entry { std::move(reader), std::move(writer) };
}

const std::array<PrefComponent, kPrefComponentCount>& PreferencesRegistry::writerOrder()
{
    using P = PrefComponent;
    // ORDER: the writing order; the load options come before the open options and the
    // units tool before the number-format tool.
    static const std::array<PrefComponent, kPrefComponentCount> order
        = { P::MainFrame, P::Copy, P::Load, P::Open, P::SaveAs, P::Kind1d, P::Kind2d, P::KindXy,
              P::KindRgb, P::Desktop, P::Script, P::New1d, P::New2d, P::NewRgb, P::NewXy,
              P::History, P::Pipe, P::Print, P::Rename, P::Unwrap, P::WinLev, P::Zoom, P::Units,
              P::Format, P::DataSpace, P::WaveDir, P::MuOptions };
    return order;
}

const char* PreferencesRegistry::name(PrefComponent component)
{
    static const char* const names[kPrefComponentCount] = { "CMainFrame", "CCopy", "COpen", "CLoad",
        "CSaveAs", "C1d", "C2d", "CXy", "CRgb", "CDesktop", "CScript", "CNew1d", "CNew2d",
        "CNewRgb", "CNewXy", "CHistory", "CPipe", "CPrint", "CRename", "CUnwrap", "GWinLev",
        "CZoom", "CFormat", "CUnits", "CDataSpace", "CWaveDir", "CMuOptions" };
    return names[static_cast<size_t>(component)];
}

void PreferencesRegistry::keep(PrefComponent owner, const std::string& key, std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // A repeated key: the later occurrence wins.
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->key == key) {
            kept_.erase(it);
            break;
        }
    }
    kept_.push_back(Kept { owner, key, std::move(text) });
}

namespace {

// The keys a block writes: the first word of each line when it ends in "=", and the
// keyword of the parameter sets.
void collectKeys(const std::string& block, std::set<std::string>& keys)
{
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        if (first.back() == '=' || first == "mu_estimation_options")
            keys.insert(first);
    }
}

std::string runWriter(const PreferencesRegistry::Writer& writer)
{
    if (!writer)
        return {};
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    if (!f)
        return {};
    writer(f);
    std::fclose(f);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

std::string PreferencesRegistry::compose() const
{
    std::array<std::string, kPrefComponentCount> blocks;
    std::set<std::string> written;
    for (PrefComponent c : writerOrder()) {
        blocks[static_cast<size_t>(c)] = runWriter(entries_[static_cast<size_t>(c)].writer);
        collectKeys(blocks[static_cast<size_t>(c)], written);
    }
    std::string out;
    for (PrefComponent c : writerOrder()) {
        out += blocks[static_cast<size_t>(c)];
        // A component that writes a block writes what it means to keep; the settings of
        // a component that writes nothing are written back as they were read.
        if (!blocks[static_cast<size_t>(c)].empty())
            continue;
        for (const Kept& k : kept_) {
            if (k.owner != c || written.count(k.key))
                continue;
            if (!out.empty() && out.back() != '\n')
                out += '\n';
            out += k.text;
            out += '\n';
        }
    }
    return out;
}

std::string toCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string fromCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

void PreferencesRegistry::read(const std::string& path)
{
    // Only a plain file is read: a pipe or a kernel file under the name would wait for ever.
    std::string why;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(qv::OpenPlainStream(path, "rb", why), &std::fclose);
    if (!in)
        return;
    std::string raw;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0)
        raw.append(block, got);
    if (std::ferror(in.get()))
        return;
    readText(raw);
}

bool PreferencesRegistry::write(const std::string& path) const
{
    const std::string text = toCrLf(compose());
    // Write beside the file, then put it in place, so a failed write loses nothing.
    const std::string temp = path + ".new";
    {
        // Written only into a plain file: nothing goes into a pipe left under the name.
        std::string why;
        std::FILE* out = qv::OpenPlainStream(temp, "wb", why);
        if (!out)
            return false;
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        if (std::fclose(out) != 0 || !written) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace qv
