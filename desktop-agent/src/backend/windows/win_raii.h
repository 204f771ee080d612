#pragma once
// Owners for the COM and Win32 resources of the Windows backend: each releases what it holds exactly once, when it
// goes out of scope, whatever path the code takes out of it.

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <string>
#include <utility>

#include "common/utf8.h"

namespace helvo::agent::win {

// A counted COM interface pointer.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
        if (ptr_) ptr_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(T* ptr) {
        ComPtr result;
        result.ptr_ = ptr;
        return result;
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // For out-parameters: releases what is held and gives the slot to fill.
    T** put() {
        reset();
        return &ptr_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    T* detach() { return std::exchange(ptr_, nullptr); }
    void reset() {
        if (ptr_) std::exchange(ptr_, nullptr)->Release();
    }

private:
    T* ptr_ = nullptr;
};

class Bstr {
public:
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(value_); }
    BSTR* put() {
        SysFreeString(std::exchange(value_, nullptr));
        return &value_;
    }
    BSTR get() const { return value_; }
    // The text as UTF-8, unpaired surrogates replaced.
    std::string utf8() const {
        if (!value_) return {};
        return utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(value_), SysStringLen(value_)));
    }

private:
    BSTR value_ = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT* put() {
        VariantClear(&value_);
        return &value_;
    }
    VARIANT* get() { return &value_; }
    VARTYPE type() const { return value_.vt; }

private:
    VARIANT value_;
};

// A kernel handle closed with CloseHandle; INVALID_HANDLE_VALUE and null both mean none.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~UniqueHandle() {
        if (valid()) CloseHandle(handle_);
    }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE* put() { return &handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Text of a NUL-terminated UTF-16 buffer of at most `max` units, as UTF-8.
inline std::string wide_to_utf8(const wchar_t* text, std::size_t max) {
    std::size_t n = 0;
    while (n < max && text[n] != 0) ++n;
    return utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), n));
}

}  // namespace helvo::agent::win
