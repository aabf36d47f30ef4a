#pragma once
// The failure that ends a phase unwrapping run with a message for the user.

#include <stdexcept>
#include <string>

namespace qv {

class UnwrapError : public std::runtime_error {
public:
    explicit UnwrapError(const std::string& text)
        : std::runtime_error(text)
    {
    }
};

} // namespace qv
