#pragma once
// The doctor's note of a patient: one free text per patient, the only clinical record the program writes itself.
// It lives in patients/<id>/notes.md of the active data folder, always sealed as an EngineBlob under the current
// user's key when written. A notes.md that does not start with 0x01 is an older plain note and reads as its text
// until the next write; a notes.md of zero bytes is the empty note.
//
// Older versions kept several notes per patient as files <name>.md in a folder patients/<id>/notes. The first read
// of a patient without notes.md merges them into one note ("## <name>" headings, in name order) and then deletes
// the files it merged or found blank; a note it could not read or open stays, and so does the folder while
// anything is left in it. Once notes.md exists, the folder is never merged again.
//
// Several windows may show one patient's note. A writer that says which note it read is refused when the stored
// note has changed since (another window saved meanwhile): the refusal carries the note stored now, so the writer
// can take it in, and nothing of the other window's text is overwritten. The comparison and the write happen under
// one process-wide lock.
//
// Nothing here is logged. Threading: like UserStore, one command's store on one thread; note_write takes the lock
// above for its comparison and write.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/user_data/storage.h"

namespace helvo::services::user_data {

inline constexpr std::size_t max_patient_id_bytes = 64;

// The largest note stored, in bytes of UTF-8: some thousand pages of text, far beyond what anyone types about one
// patient, and small enough for every window to read, compare and seal at once.
inline constexpr std::size_t max_note_bytes = std::size_t{2} << 20;

// 1 to 64 bytes ("Geçersiz hasta ID"), then one folder name without ".." anywhere ("Hasta ID güvenlik ihlali").
std::expected<void, std::string> validate_patient_id(std::string_view patient_id);

std::filesystem::path note_path(const UserStore& store, std::string_view patient_id);

// The note text of stored bytes (`path_text` names the file in messages): nothing is the empty text; a sealed
// note is opened with the user's key; the text must be UTF-8.
std::expected<std::string, std::string> decode_note(UserStore& store, std::string_view bytes,
                                                    std::string_view path_text);

// Seals the text under the user's key and replaces the file with the blob, all or nothing: a failed write leaves
// the previous note as it was.
std::expected<void, std::string> write_encrypted_note(UserStore& store, const std::filesystem::path& path,
                                                      std::string_view text);

struct LegacyNote {
    std::string name;  // the file name without its last extension, as text
    std::filesystem::path path;
};

// The entries of a legacy folder listing whose extension is exactly "md" and that have a stem, in listing order.
std::vector<LegacyNote> list_legacy_notes(const std::vector<std::filesystem::directory_entry>& entries);

// The patient's note, or nothing when there is none (after merging a legacy folder when notes.md is missing).
std::expected<std::optional<std::string>, std::string> note_read(UserStore& store, std::string_view patient_id);

// Why a note was not stored: the text the user sees, and, when the note changed since the writer read it, the note
// stored now (the empty text when there is none).
struct NoteWriteRefusal {
    std::string message;
    std::optional<std::string> stored_now;
};

// Stores the text as the patient's note. Empty or blank text deletes notes.md instead (and leaves a legacy folder
// alone). A text over max_note_bytes is refused. With `read_before` (the note the writer read, the empty text for
// none), the write goes ahead only while the stored note is still that one, or already is `text`; a stored note that
// cannot be read is never replaced then.
std::expected<void, NoteWriteRefusal> note_write(UserStore& store, std::string_view patient_id, std::string_view text,
                                                 std::optional<std::string_view> read_before = std::nullopt);

// "Not çok uzun (30,0 MB); bir not en fazla 2 MB olabilir. Not kaydedilmedi." (the size rounded up to a tenth)
std::string note_too_long_text(std::size_t bytes);

}  // namespace helvo::services::user_data
