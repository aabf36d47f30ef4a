/*
 * Sets up the arrays, fake windows and routing that the model tests work on. The constructor ties
 * the global routing hooks to the fixture's own flags and command list, so a test steers routing
 * by setting a flag. The destructor empties the hooks, since they capture the fixture.
 */
#include "tests/shell/model/model_fixture.h"

#include <cstdio>
#include <cstring>

namespace qv::test {

ModelFixture::ModelFixture()
{
    routingHooks().historyActive = [this] { return historyActive; };
    routingHooks().sendToHistory = [this](int id) { historyCommands.push_back(id); };
    routingHooks().desktopActive = [this] { return desktopActive; };
}

ModelFixture::~ModelFixture()
{
    routingHooks() = {};
}

COstData* ModelFixture::floats(
    const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, float offset)
{
    COstData* d = data.NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
    auto* p = static_cast<float*>(d->GetBuffer());
    for (std::uint64_t i = 0; i < d->GetCount(); ++i)
        p[i] = static_cast<float>(i) * 0.5f + offset;
    return d;
}

FakeView& ModelFixture::window(
    int kind, const char* name, int selection, std::vector<COstData*> arrays)
{
    views.push_back(std::make_unique<FakeView>(kind));
    FakeView& v = *views.back();
    // At most three arrays fit the slots; further ones are ignored.
    for (size_t s = 0; s < arrays.size() && s < 3; ++s)
        v.m_data[s] = arrays[s];
    WindowItem* item = windows.NewData();
    std::snprintf(item->name, sizeof item->name, "%s", name);
    item->selection = selection;
    v.AttachItem(item);
    // Sorted again once the name is set, so tests can fix the window order through names such as
    // "1" and "2".
    windows.SortList();
    return v;
}

std::vector<float> ModelFixture::values(const COstData* array) const
{
    std::vector<float> out(array->GetCount());
    if (!out.empty())
        std::memcpy(out.data(), array->GetBuffer(), out.size() * sizeof(float));
    return out;
}

} // namespace qv::test
