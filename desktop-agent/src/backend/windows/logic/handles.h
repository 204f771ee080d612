#pragma once
// The two kinds of handle the Windows backend's logic passes around without knowing what they are: an element of
// the accessibility tree (a counted COM reference on Windows, anything the tests like on Linux) and a native
// window handle as a number.

#include <cstdint>
#include <memory>
#include <utility>

namespace helvo::agent::win {

// A native window handle; 0 is "no window".
using WindowHandle = std::uint64_t;

// One element, held by a counted reference: copies share it and the last copy releases it (through the deleter
// the maker gave). Only the worker thread that made it copies or drops it.
class ElementHandle {
public:
    ElementHandle() = default;
    explicit ElementHandle(std::shared_ptr<void> element) : element_(std::move(element)) {}

    void* get() const { return element_.get(); }
    explicit operator bool() const { return element_ != nullptr; }
    // How many handles share the element (the tests check that the table lets elements go).
    long use_count() const { return element_.use_count(); }

private:
    std::shared_ptr<void> element_;
};

}  // namespace helvo::agent::win
