#include "inversion/model/step_record.h"

#include "core/data_space.h"
#include "core/ost_data.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

uint64_t rotl(uint64_t v, int r)
{
    return (v << r) | (v >> (64 - r));
}

uint64_t lane(uint64_t h, uint64_t w)
{
    return rotl(h + w * kPrime2, 31) * kPrime1;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    return h ^ (h >> 32);
}

} // namespace

uint64_t ContentDigest(const COstData& array)
{
    // Four independent lanes over 32-byte blocks, then the tail word by word and byte by
    // byte, all folded with the type and the sizes.
    uint64_t h[4] = { kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1 };
    const auto* p = static_cast<const unsigned char*>(array.GetBuffer());
    const uint64_t bytes = p ? array.GetBytes() : 0;
    uint64_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            h[k] = lane(h[k], w);
        }
    uint64_t d = rotl(h[0], 1) + rotl(h[1], 7) + rotl(h[2], 12) + rotl(h[3], 18);
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        d = lane(d, w);
    }
    for (; i < bytes; ++i)
        d = lane(d, p[i]);
    d = lane(d, uint64_t(int64_t(array.GetType())));
    for (int a = 0; a < 6; ++a)
        d = lane(d, array.GetRes(a));
    return mix(d ^ bytes);
}

void StepRecord::Start()
{
    entries_.clear();
    finished_ = false;
}

void StepRecord::Clear()
{
    Start();
}

StepRecord::Entry* StepRecord::find(const std::string& name)
{
    for (Entry& e : entries_)
        if (e.name == name)
            return &e;
    return nullptr;
}

void StepRecord::Note(const std::string& name, const COstData* array)
{
    Entry* e = find(name);
    const uint64_t stamp = array ? array->GetChangeStamp() : 0;
    // A state already noted keeps its digest (a step reads the magnitude for every
    // component, both parts of a harmonic one after the other): no two states share a stamp.
    if (e && stamp && e->stamp == stamp)
        return;
    if (!e) {
        entries_.push_back(Entry { name });
        e = &entries_.back();
    }
    e->stamp = stamp;
    e->digest = array ? ContentDigest(*array) : 0;
}

void StepRecord::NoteProduct(const COstData& array)
{
    const std::string name = array.GetName();
    Note(name, &array);
    find(name)->product = true;
}

bool StepRecord::Current(CDataSpace& space, const std::vector<std::string>& products) const
{
    if (!finished_)
        return false;
    for (const std::string& p : products) {
        const auto made = std::find_if(entries_.begin(), entries_.end(),
            [&](const Entry& e) { return e.product && e.name == p; });
        if (made == entries_.end())
            return false;
    }
    for (Entry& e : entries_) {
        const COstData* now = space.FindData(e.name.c_str());
        const uint64_t stamp = now ? now->GetChangeStamp() : 0;
        if (stamp == e.stamp)
            continue;
        if (!now || !e.stamp || ContentDigest(*now) != e.digest)
            return false;
        e.stamp = stamp;
    }
    return true;
}

} // namespace qv
