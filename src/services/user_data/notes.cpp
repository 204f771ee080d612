#include "services/user_data/notes.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/path_id.h"
#include "common/unicode.h"
#include "common/utf8.h"

namespace helvo::services::user_data {

namespace fs = std::filesystem;

namespace {

// What is wrong with text that is not UTF-8, as "invalid utf-8 sequence of N bytes from index I" or, for a
// sequence cut off by the end, "incomplete utf-8 byte sequence from index I".
std::string utf8_error_text(std::string_view bytes) {
    const std::size_t at = utf8::valid_prefix_length(bytes);
    const std::size_t length = utf8::next(bytes, at).length;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (at + length == bytes.size() && lead >= 0xC2 && lead <= 0xF4) {
        return fmt::format("incomplete utf-8 byte sequence from index {}", at);
    }
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", length, at);
}

std::string_view trim_end_white_space(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = utf8::next(text, pos);
        pos += step.length;
        if (!unicode::is_white_space(step.code_point)) end = pos;
    }
    return text.substr(0, end);
}

bool is_blank(std::string_view text) { return unicode::trim_white_space(text).empty(); }

// Held from a writer's comparison to the end of its write, so two writers that read the same note never both win.
std::mutex& note_write_lock() {
    static std::mutex lock;
    return lock;
}

std::unexpected<NoteWriteRefusal> refuse(std::string message) {
    return std::unexpected(NoteWriteRefusal{std::move(message), std::nullopt});
}

bool exists_following_links(const fs::path& path) {
    std::error_code ec;
    (void)fs::status(path, ec);
    return !ec;
}

// Merges patients/<id>/notes into notes.md (see the header). Only files whose content went into the note, or that
// were blank, are deleted; the folder goes only when nothing is left in it.
std::expected<void, std::string> merge_legacy_notes(UserStore& store, std::string_view patient_id) {
    const fs::path folder = store.patient_dir(patient_id) / "notes";
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    // A link in place of the folder is not followed: deleting through it could reach files of someone else.
    if (ec || status.type() != fs::file_type::directory) return {};
    auto entries = list_folder(folder);
    if (!entries) return std::unexpected(entries.error());

    auto notes = list_legacy_notes(*entries);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const LegacyNote& a, const LegacyNote& b) { return a.name < b.name; });
    std::string merged;
    std::vector<fs::path> done;
    for (const LegacyNote& note : notes) {
        auto bytes = read_file_bytes(note.path);
        if (!bytes) continue;
        auto text = decode_note(store, *bytes, path_display(note.path));
        keys::wipe(*bytes);
        if (!text) continue;
        done.push_back(note.path);
        if (is_blank(*text)) continue;
        if (!merged.empty()) merged += "\n\n";
        merged += "## ";
        merged += note.name;
        merged += "\n\n";
        merged += trim_end_white_space(*text);
        keys::wipe(*text);
    }
    if (!merged.empty()) {
        auto written = write_encrypted_note(store, note_path(store, patient_id), merged);
        keys::wipe(merged);
        if (!written) return written;
    }
    for (const fs::path& path : done) fs::remove(path, ec);
    // Removes the folder only when it is empty now.
    fs::remove(folder, ec);
    return {};
}

}  // namespace

std::expected<void, std::string> validate_patient_id(std::string_view patient_id) {
    if (patient_id.empty() || patient_id.size() > max_patient_id_bytes) {
        return std::unexpected(std::string("Geçersiz hasta ID"));
    }
    // The id becomes one folder name: besides separators and "..", "." alone (the patients folder itself) and
    // control characters are refused as well.
    if (!is_path_safe_id(patient_id) || patient_id.find("..") != std::string_view::npos) {
        return std::unexpected(std::string("Hasta ID güvenlik ihlali"));
    }
    return {};
}

fs::path note_path(const UserStore& store, std::string_view patient_id) {
    return store.patient_dir(patient_id) / "notes.md";
}

std::expected<std::string, std::string> decode_note(UserStore& store, std::string_view bytes,
                                                    std::string_view path_text) {
    if (bytes.empty()) return std::string();
    if (static_cast<std::uint8_t>(bytes.front()) == keys::engine_blob_version) {
        const auto& key = store.key().key();
        if (!key) return std::unexpected(fmt::format("Not şifre anahtarı alınamadı: {}", key.error().display()));
        auto plain = keys::decrypt_engine_blob(key->view(), keys::bytes_of(bytes));
        if (!plain) {
            return std::unexpected(fmt::format("Not çözülemedi ({}): {}", path_text, plain.error().display()));
        }
        const auto view = plain->view();
        std::string text(reinterpret_cast<const char*>(view.data()), view.size());
        if (!utf8::is_valid(text)) {
            std::string error = fmt::format("Not UTF-8 değil: {}", utf8_error_text(text));
            keys::wipe(text);
            return std::unexpected(std::move(error));
        }
        return text;
    }
    if (!utf8::is_valid(bytes)) return std::unexpected(fmt::format("Not UTF-8 değil: {}", utf8_error_text(bytes)));
    return std::string(bytes);
}

std::expected<void, std::string> write_encrypted_note(UserStore& store, const fs::path& path, std::string_view text) {
    const auto& key = store.key().key();
    if (!key) {
        return std::unexpected(
            fmt::format("Not şifre anahtarı alınamadı (kayıt yapılmadı): {}", key.error().display()));
    }
    auto blob = keys::encrypt_engine_blob(key->view(), keys::bytes_of(text));
    if (!blob) return std::unexpected(fmt::format("Not şifrelenemedi: {}", blob.error().display()));
    // All or nothing: written in place, a failure part-way would have cut the only copy of the note.
    auto written = write_file_atomic(path, std::span<const std::uint8_t>(*blob));
    if (!written) return std::unexpected(fmt::format("Not dosyası yazılamadı: {}", os_error_text_tr(written.error())));
    return {};
}

std::vector<LegacyNote> list_legacy_notes(const std::vector<fs::directory_entry>& entries) {
    std::vector<LegacyNote> notes;
    for (const auto& entry : entries) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".md") continue;
        const fs::path stem = name.stem();
        if (stem.empty()) continue;
        notes.push_back({path_display(stem), entry.path()});
    }
    return notes;
}

std::expected<std::optional<std::string>, std::string> note_read(UserStore& store, std::string_view patient_id) {
    if (auto ok = validate_patient_id(patient_id); !ok) return std::unexpected(ok.error());
    const fs::path path = note_path(store, patient_id);
    if (!exists_following_links(path)) {
        if (auto merged = merge_legacy_notes(store, patient_id); !merged) return std::unexpected(merged.error());
    }
    auto bytes = read_file_bytes(path);
    if (!bytes) {
        if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
        return std::unexpected(fmt::format("dosya açılamadı: {}", os_error_text_tr(bytes.error())));
    }
    auto text = decode_note(store, *bytes, path_display(path));
    keys::wipe(*bytes);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

std::string note_too_long_text(std::size_t bytes) {
    // One decimal, with the Turkish decimal comma, rounded up: a note over the limit never reads as within it.
    const std::size_t tenths = (bytes * 10 + (std::size_t{1} << 20) - 1) >> 20;
    return fmt::format("Not çok uzun ({},{} MB); bir not en fazla {} MB olabilir. Not kaydedilmedi.", tenths / 10,
                       tenths % 10, max_note_bytes >> 20);
}

std::expected<void, NoteWriteRefusal> note_write(UserStore& store, std::string_view patient_id, std::string_view text,
                                                 std::optional<std::string_view> read_before) {
    if (auto ok = validate_patient_id(patient_id); !ok) return refuse(ok.error());
    if (text.size() > max_note_bytes) return refuse(note_too_long_text(text.size()));
    const std::scoped_lock lock(note_write_lock());
    if (read_before) {
        auto stored = note_read(store, patient_id);
        // The stored note could not be read to compare with: it is not written over.
        if (!stored) return refuse(fmt::format("Kayıtlı not okunamadığı için üzerine yazılmadı ({})", stored.error()));
        std::string now = stored->value_or(std::string());
        const bool unchanged = now == *read_before;
        // A note that already holds this text (an earlier answer that was lost, two windows that typed alike) is
        // stored as asked.
        const bool same = now == text;
        if (!unchanged && !same) {
            return std::unexpected(NoteWriteRefusal{
                "Not bu arada başka bir pencerede değiştirildi; bu metin onun üzerine kaydedilmedi.", std::move(now)});
        }
        keys::wipe(now);
        if (same) return {};
    }
    const fs::path path = note_path(store, patient_id);
    std::error_code ec;
    if (is_blank(text)) {
        const auto status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) return {};
        if (!ec) fs::remove(path, ec);
        if (ec) return refuse(fmt::format("Boş not silinemedi: {}", os_error_text_tr(ec)));
        return {};
    }
    fs::create_directories(store.patient_dir(patient_id), ec);
    if (ec) return refuse(fmt::format("Hastanın not klasörü oluşturulamadı: {}", os_error_text_tr(ec)));
    if (auto written = write_encrypted_note(store, path, text); !written) return refuse(std::move(written.error()));
    return {};
}

}  // namespace helvo::services::user_data
