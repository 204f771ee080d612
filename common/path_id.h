#pragma once
// The one check for an id that becomes a folder or file name (user, patient, run, package ids), the same on every
// system so that a data folder means the same everywhere: not empty, at most 255 bytes (the longest file name the
// file systems we run on accept), no "/", "\", NUL or other control characters, none of the characters Windows
// keeps out of names (: * ? | < > "), no "." or blank at the end (Windows drops them, so "ayse." would be "ayse"'s
// folder and ".." the parent), and no name Windows keeps for a device (is_windows_device_name). Refused ids change
// nothing; the caller answers with the error text. Checks with stricter rules of their own (package ids, patient
// ids) run in addition to this one, or ask is_windows_device_name themselves.
//
// The one check for a user id, wherever one is taken (serving a user, remembering one, naming one in a command, the
// key and session files): the id check above, and besides
// - no Unicode white space at either end: the remembered user is read back without it (an older version's file
//   may end in a line break), so " ayse" would come back as another clinician, "ayse";
// - none of the names the program keeps for its own files beside the users' ("default" names the device key's
//   files, as ".master-default.primary"), in any ASCII letter case (Windows reads file names without it).
// Refused with the same text as check_path_id (is_user_id asks these alone). And, given the ids of the clinicians
// the device already keeps something for (`stored`):
// - no look-alike of one of them: an id that is not itself stored but reads as a stored one once letter case,
//   compatibility forms, look-alike letters of other scripts and invisible characters are set aside
//   (unicode::look_alike_fold: "U-KAAN", "u‑kaan" with a Unicode hyphen or "u-ka" + U+200B + "an" beside "u-kaan")
//   would on Windows, whose file and credential names ignore letter case, open that clinician's folder and
//   credential entries, and anywhere read as theirs. Refused with "Bu kimlik, bu bilgisayardaki başka bir
//   kullanıcının kimliğine çok benziyor; veriler karışmasın diye kabul edilmedi: {id}", the id cut as above and its
//   invisible characters written as <U+200B>; the stored clinician is not named. An id spelled exactly as stored
//   passes, so two look-alikes an earlier version kept side by side (on Linux) each stay their own clinician's.
//
// The one check for a path the page hands to a file command: a path holding NUL is refused before it reaches the
// file system (the operating system would read only up to the NUL and act on another file).
// Pure; safe from any thread. helvo alone links these (library helvo_common_icu: the look-alike check folds on ICU).

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace helvo {

inline constexpr std::size_t path_id_max_bytes = 255;
// How much of a refused id its error text repeats, in bytes (then "…").
inline constexpr std::size_t path_id_shown_bytes = 64;

bool is_path_safe_id(std::string_view id);

// Whether Windows takes `name` for a device instead of a file: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9,
// LPT0 to LPT9 and COM or LPT with ¹ ² ³, in any letter case, alone or before an extension ("nul.json", "Com1.tar.gz"), blanks
// before the extension or the end included (Windows drops them).
bool is_windows_device_name(std::string_view name);

// Nothing, or "Geçersiz kimlik: {id}" with the id cut to its first 64 bytes (whole characters) and "…" when longer.
std::expected<void, std::string> check_path_id(std::string_view id);

bool is_user_id(std::string_view id);
std::expected<void, std::string> check_user_id(std::string_view id, std::span<const std::string> stored);

// `id` as an error text repeats it: whole when it is no longer than an id can be (path_id_max_bytes), else cut to its
// first 64 bytes (whole characters) and "…", so an id of any size never floods a log line or a dialog.
std::string shown_id(std::string_view id);

// Nothing, or "Invalid argument (os error 22)" (the system's text for EINVAL) when the path holds NUL.
std::expected<void, std::string> check_path_argument(std::string_view path);

}  // namespace helvo
