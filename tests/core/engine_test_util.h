#pragma once
// Small helpers shared by the element-engine tests: typed arrays made from value lists and
// hex forms of element bytes exchanged with the NumPy peer.

#include "core/ost_data.h"
#include "core/value_convert.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// An owning array of type t with the given component values (two per element when complex).
inline std::unique_ptr<COstData> MakeArray(ElementType t, std::initializer_list<double> values)
{
    auto a = std::make_unique<COstData>();
    const std::uint64_t n = values.size() / (t > 9 ? 2 : 1);
    a->SetTypeRes(t, n, 1, 1, 1, 1, 1);
    a->Allocate();
    char* p = static_cast<char*>(a->GetBuffer());
    for (double v : values) {
        DispatchType<10>(t % 10, [&](auto b) {
            using T = BaseT<decltype(b)::value>;
            StoreAs<T>(p, static_cast<T>(v));
            p += sizeof(T);
        });
    }
    return a;
}

// Component i of an array as double.
inline double ComponentAt(const COstData& a, std::uint64_t i)
{
    return DispatchType<10>(a.GetType() % 10, [&](auto b) {
        using T = BaseT<decltype(b)::value>;
        return static_cast<double>(
            LoadAs<T>(static_cast<const char*>(a.GetBuffer()) + i * sizeof(T)));
    });
}

inline std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const void* p, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<const unsigned char*>(p)[i];
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

} // namespace qv::test
