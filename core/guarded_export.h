#pragma once
// The body of a function exported across a C boundary (the shared libraries' exports): no
// exception leaves it. Header only, so a library that links nothing of core can use it.

namespace qv {

// Runs body and returns its result; when it throws, the result of onError, and 1 when that
// throws too.
template <class Body, class OnError> int GuardedExport(Body&& body, OnError&& onError) noexcept
{
    try {
        return body();
    } catch (...) {
        try {
            return onError();
        } catch (...) {
            return 1;
        }
    }
}

} // namespace qv
