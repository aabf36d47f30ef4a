/*
 * Decides whether what an earlier step made can be used again. From Start to Finish the step notes
 * each array it reads or writes, and Current later compares those notes with what the data space
 * holds. Stamps are compared first; the digest, which reads the whole array, is taken only when a
 * stamp differs.
 */
#include "inversion/model/step_record.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "mrelib/digest.h"

#include <algorithm>

namespace qv {

uint64_t ContentDigest(const COstData& array)
{
    const void* p = array.GetBuffer();
    // An array without a buffer counts as zero bytes; its type and sizes still enter the digest.
    uint64_t d = byte_digest(p, p ? array.GetBytes() : 0);
    d = digest_fold(d, uint64_t(int64_t(array.GetType())));
    for (int a = 0; a < 6; ++a)
        d = digest_fold(d, array.GetRes(a));
    return d;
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
    // Note leaves an entry under this name even when it returns early, so find cannot give null
    // here.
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
        // A name absent then and now has stamp 0 twice and passed above. An array that vanished,
        // or appeared where none was, fails here without a digest.
        if (!now || !e.stamp || ContentDigest(*now) != e.digest)
            return false;
        e.stamp = stamp;
    }
    return true;
}

} // namespace qv
