#pragma once

#include <stdexcept>
#include <string>

namespace devserver {

// A refused operation; its text goes to the client as the envelope's "error".
class ApiError : public std::runtime_error {
public:
    explicit ApiError(const std::string& text) : std::runtime_error(text) {}
};

} // namespace devserver
