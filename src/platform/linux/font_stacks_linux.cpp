// fontconfig's answer to "is this family drawn as itself", asked the way WebKitGTK asks it for each family of a
// font-family list: the family after the system's configuration, then the best match, whose families must hold
// that one (or one bound to it as an equal). And the configuration of the web processes, with the shortcuts for
// the families the page's lists start with.
#include <fontconfig/fontconfig.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/atomic_file.h"
#include "common/text_fold.h"
#include "platform/font_stacks.h"

namespace helvo::platform {

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool same_name(std::string_view a, const FcChar8* b) { return equals_ascii_case(a, reinterpret_cast<const char*>(b)); }

// fontconfig's best match for a request naming this family alone (with `scalable`, outline fonts only), after the
// system's rules; `configured`, when given, receives the family those rules leave first in the request.
Pattern best_match(std::string_view family, bool scalable, std::string* configured = nullptr) {
    if (family.empty() || !FcInit()) return nullptr;
    Pattern pattern(FcPatternCreate());
    const std::string name(family);
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str())) ||
        (scalable && !FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue))) {
        return nullptr;
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    if (configured) {
        FcChar8* first = nullptr;
        if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &first) != FcResultMatch) return nullptr;
        *configured = reinterpret_cast<const char*>(first);
    }
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, pattern.get(), &result));
}

}  // namespace

bool system_draws_family(std::string_view family) {
    std::string wanted;
    const Pattern match = best_match(family, true, &wanted);
    if (!match) return false;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(match.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && (binding == FcValueBindingStrong || same_name(wanted, value.u.s)))
            return true;
    }
    return false;
}

bool system_has_family(std::string_view family) {
    const Pattern match = best_match(family, false);
    if (!match) return false;
    FcChar8* own = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &own) == FcResultMatch; ++i) {
        if (same_name(family, own)) return true;
    }
    return false;
}

namespace {

// The FONTCONFIG_FILE that the shortcuts' file stands in for ("" where none was set): a restart of this program in
// place inherits the environment that names the shortcuts.
constexpr const char* config_under_shortcuts = "HELVO_FONTCONFIG_FILE_UNDER";

}  // namespace

void drop_font_lookup_shortcuts(const std::filesystem::path& file) {
    const char* current = std::getenv("FONTCONFIG_FILE");
    if (!current || current != file.string()) return;
    const char* under = std::getenv(config_under_shortcuts);
    if (under && *under) {
        ::setenv("FONTCONFIG_FILE", under, 1);
    } else {
        ::unsetenv("FONTCONFIG_FILE");
    }
}

namespace {

// The shortcuts' folder, private to this user: made with mode 0700 when missing; one that exists must be a folder of
// this user's own, never a link, and is set to 0700. Its parent (the runtime folder) is made when missing.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(fmt::format("{} oluşturulamadı: {}", folder.string(), errno_text(errno)));
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(fmt::format("{} bir klasör değil: {}", folder.string(), errno_text(errno)));
    struct stat info {};
    std::expected<void, std::string> result;
    if (::fstat(fd, &info) != 0) {
        result = std::unexpected(fmt::format("{} okunamadı: {}", folder.string(), errno_text(errno)));
    } else if (info.st_uid != ::geteuid()) {
        result = std::unexpected(fmt::format("{} başka bir kullanıcının", folder.string()));
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        result = std::unexpected(fmt::format("{} yalnız sahibine açılamadı: {}", folder.string(), errno_text(errno)));
    }
    ::close(fd);
    return result;
}

}  // namespace

std::expected<void, std::string> use_font_lookup_shortcuts(const std::vector<std::string>& families,
                                                           const std::filesystem::path& file) {
    if (families.empty()) return std::unexpected(std::string("kısaltılacak yazı tipi ailesi yok"));
    FcChar8* current = FcConfigFilename(nullptr);
    if (!current) return std::unexpected(std::string("fontconfig yapılandırma dosyası bulunamadı"));
    const std::string system_config(reinterpret_cast<const char*>(current));
    FcStrFree(current);
    if (auto folder = make_private_folder(file.parent_path()); !folder) return std::unexpected(folder.error());
    // A temporary that an earlier run left when it ended before its rename.
    remove_stale_atomic_temps(file.parent_path());
    // Written whole and moved into place (a web process started meanwhile reads the old file or the new one), through
    // a temporary created anew, owner-only: a file or link already under its name is never written through.
    if (auto written = write_file_atomic(file, font_lookup_shortcuts(system_config, families), {.owner_only = true});
        !written) {
        return std::unexpected(fmt::format("{} yazılamadı: {}", file.string(), os_error_text(written.error())));
    }
    const char* under = std::getenv("FONTCONFIG_FILE");
    ::setenv(config_under_shortcuts, under ? under : "", 1);
    ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
    return {};
}

}  // namespace helvo::platform
