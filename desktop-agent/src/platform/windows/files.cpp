// The file system on Windows: wide-character Win32 calls, standard input through the C runtime.
#include "platform/files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include "common/utf8.h"

namespace helvo::agent::platform {

namespace {

// 100-nanosecond ticks from 1601 to 1970.
constexpr uint64_t ticks_to_unix_epoch = 116444736000000000ULL;

uint64_t file_time_ms(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks < ticks_to_unix_epoch ? 0 : (ticks - ticks_to_unix_epoch) / 10000;
}

std::wstring wide(std::string_view text) {
    const std::u16string utf16 = utf8::to_utf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

// The text of a file name; unpaired surrogates (not valid text) become U+FFFD and are reported.
std::string name_text(std::wstring_view name, bool& valid) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(name.data()), name.size());
    std::string text = utf8::from_utf16(units);
    valid = utf8::to_utf16(text) == units;
    return text;
}

std::string join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) path += '\\';
    path += name;
    return path;
}

}  // namespace

long read_fd(int fd, char* buffer, std::size_t size) { return ::_read(fd, buffer, static_cast<unsigned>(size)); }

std::expected<FileHandle, CreateFailure> create_new_file(const std::string& path) {
    HANDLE handle =
        CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return reinterpret_cast<FileHandle>(handle);
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::unexpected(CreateFailure::exists);
    if (error == ERROR_ACCESS_DENIED) return std::unexpected(CreateFailure::access_denied);
    return std::unexpected(CreateFailure::other);
}

bool write_all(FileHandle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void close_file(FileHandle handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

void remove_file(const std::string& path) { (void)DeleteFileW(wide(path).c_str()); }

std::vector<FolderEntry> list_folder(std::string_view dir) {
    std::vector<FolderEntry> entries;
    const std::wstring pattern = wide(join(dir, "*"));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        entry.name = name_text(name, entry.extension_valid);
        entry.path = join(dir, entry.name);
        const DWORD attributes = found.dwFileAttributes;
        entry.regular =
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.written_ms = file_time_ms(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

PathStyle native_path_style() { return PathStyle::windows; }

}  // namespace helvo::agent::platform
