// Reading the preferences file, and the readers of the main frame's and the history's
// blocks.

#include "core/option_reader.h"
#include "shell/history.h"
#include "shell/main_frame.h"
#include "shell/preferences.h"

#include <cstring>

namespace qv {

namespace {
// Reads the inversion parameter sets' tokens when no reader of them is installed, so their
// words are not taken for other settings: the count of sets, then each set up to its "end_mu".
void skipParameterSets(OptionReader& reader)
{
    const int sets = reader.ReadInt();
    for (int i = 0; i < sets; ++i) {
        do {
            reader.NextToken(1);
        } while (std::strcmp(reader.GetToken(), "end_mu") != 0);
    }
}
} // namespace

void PreferencesRegistry::readText(std::string_view raw)
{
    std::string content = fromCrLf(raw);
    if (content.empty())
        return;
    std::FILE* f = fmemopen(content.data(), content.size(), "r");
    if (!f)
        return;
    kept_.clear();
    OptionReader reader(f, 1);
    const auto spanFrom = [&](size_t start) {
        const long now = std::ftell(f);
        if (start == std::string::npos || now < 0 || static_cast<size_t>(now) <= start)
            return std::string();
        return content.substr(start, static_cast<size_t>(now) - start);
    };
    try {
        for (;;) {
            reader.NextToken(1);
            const std::string token = reader.GetToken();
            const long after = std::ftell(f);
            const size_t start = after < 0 || static_cast<size_t>(after) < token.size()
                ? std::string::npos
                : content.rfind(token, static_cast<size_t>(after) - token.size());
            // Every token goes to every reader; a reader that read values after it claimed
            // it, and what it read is kept in case its component does not write it back.
            for (int i = 0; i < kPrefComponentCount - 1; ++i) {
                const Entry& e = entries_[static_cast<size_t>(i)];
                if (!e.reader)
                    continue;
                const long before = std::ftell(f);
                e.reader(reader);
                if (std::ftell(f) != before)
                    keep(static_cast<PrefComponent>(i), token, spanFrom(start));
            }
            if (token == "mu_estimation_options") {
                const Entry& mu = entries_[static_cast<size_t>(PrefComponent::MuOptions)];
                try {
                    if (mu.reader)
                        mu.reader(reader);
                    else
                        skipParameterSets(reader);
                } catch (int) {
                    keep(PrefComponent::MuOptions, token, spanFrom(start));
                    throw;
                }
                keep(PrefComponent::MuOptions, token, spanFrom(start));
            }
        }
    } catch (int) {
        // The end of the file, or a token too long to read: what was read stays.
    }
    std::fclose(f);
}

} // namespace qv

void CMainFrame::ScanfOptions(OptionReader& reader)
{
    int bar = equationBarFlag;
    if (reader.ScanInt("view_equation_bar=", bar))
        equationBarFlag = bar != 0 ? 1 : 0;
    int full = fullScreen;
    if (reader.ScanInt("main_full=", full))
        fullScreen = full != 0 ? 1 : 0;
    qv::StoredRect r = mainLoc;
    if (reader.ScanInt4("main_loc=", r.top, r.left, r.bottom, r.right))
        mainLoc = r; // limited to the screen when the window is placed
    unsigned colours[16];
    for (size_t i = 0; i < 16; ++i)
        colours[i] = customColors[i];
    if (reader.ScanHex16("custom_colors16=", colours)) {
        for (size_t i = 0; i < 16; ++i)
            customColors[i] = colours[i] & 0xFFFFFFu; // red, green and blue bytes only
    }
    std::string folder;
    if (reader.ScanString("open_directory=", folder)) {
        while (!folder.empty() && folder.back() == '\r')
            folder.pop_back();
        openFolder = folder;
    }
}

void CHistory::ScanfOptions(OptionReader& reader)
{
    int v = showAtStart;
    if (reader.ScanInt("view_history=", v))
        showAtStart = v != 0 ? 1 : 0;
    v = minimized;
    if (reader.ScanInt("history_minimized=", v))
        minimized = v != 0 ? 1 : 0;
    qv::StoredRect r = loc;
    if (reader.ScanInt4("history_loc=", r.top, r.left, r.bottom, r.right)
        && qv::isPlausibleWindowRect(r))
        loc = r;
}
