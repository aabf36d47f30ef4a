/*
 * Converts spacings between the text of the edits and floats, and sets all six of an array in one
 * call.
 */
#include "tools/display/model/units_model.h"
#include "core/number_read.h"

#include "core/number_text.h"
#include "core/ost_data.h"

#include <cmath>

namespace qv::display {

float ReadSpacing(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const qv::RealRead r = qv::ReadRealPrefix(text.substr(i));
    // A length of 0 means no number was found, which is different from a typed 0 but gives the
    // same result.
    return r.length == 0 ? 0.0f : qv::NarrowToFloat(r.value);
}

std::string SpacingText(float value)
{
    std::string text;
    FormatFloat(text, "default", value);
    return text;
}

void ApplySpacingTexts(COstData& array, const std::array<std::string, kSpacingCount>& texts)
{
    float s[kSpacingCount];
    // An empty or unreadable text sets its spacing to 0; the array's old value is not kept.
    for (int i = 0; i < kSpacingCount; ++i)
        s[i] = ReadSpacing(texts[static_cast<std::size_t>(i)]);
    array.SetSpacing(s[0], s[1], s[2], s[3], s[4], s[5]);
}

} // namespace qv::display
