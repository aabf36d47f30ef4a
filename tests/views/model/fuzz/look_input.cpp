#include "tests/views/model/fuzz/look_input.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "views/model/look.h"

#include <cstdio>
#include <cstdlib>

namespace qv::test {

namespace {

// Reads one block as the workspace reader does: integers thrown end the reading, and so does
// a field refused for a value its users can't take.
void readOnce(const std::uint8_t* data, std::size_t size, int kind, int newFormat)
{
    std::FILE* f = std::tmpfile();
    if (!f)
        return;
    if (size)
        std::fwrite(data, 1, size, f);
    std::rewind(f);
    CLook look(kind);
    OptionReader reader(f, newFormat);
    try {
        look.ScanfLook(reader);
    } catch (int) {
    } catch (const qv::OptionFieldError&) {
    }
    // Whatever was read writes and reads back without fault.
    std::FILE* g = std::tmpfile();
    if (g) {
        look.PrintfLook(g);
        std::rewind(g);
        OptionReader again(g, 1);
        CLook back(kind);
        try {
            again.NextToken(1); // "look="
            back.ScanfLook(again);
        } catch (int) {
            std::abort(); // a written block always reads back
        }
        std::fclose(g);
    }
    std::fclose(f);
}

} // namespace

void RunLookInput(const std::uint8_t* data, std::size_t size)
{
    CDataSpace space;
    qv::ScopedGlobalDataSpace scope(space);
    static const int kinds[] = { CMdiView::kKind1d, CMdiView::kKind2d, CMdiView::kKindRgb,
        CMdiView::kKindXy, CMdiView::kKindEdit };
    for (int kind : kinds)
        readOnce(data, size, kind, 1);
    readOnce(data, size, CMdiView::kKind2d, 0);
}

} // namespace qv::test
