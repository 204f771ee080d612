// fontconfig's answer to "is this family drawn as itself", asked the way WebKitGTK asks it for each family of a
// font-family list: the family after the system's configuration, then the best match, whose families must hold
// that one (or one bound to it as an equal).
#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "common/text_fold.h"
#include "platform/font_stacks.h"

namespace helvo::platform {

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool same_name(std::string_view a, const FcChar8* b) { return equals_ascii_case(a, reinterpret_cast<const char*>(b)); }

}  // namespace

bool system_draws_family(std::string_view family) {
    if (!FcInit()) return false;
    Pattern pattern(FcPatternCreate());
    const std::string name(family);
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str())) ||
        !FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue)) {
        return false;
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcChar8* configured = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &configured) != FcResultMatch) return false;
    const std::string wanted(reinterpret_cast<const char*>(configured));
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return false;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(match.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && (binding == FcValueBindingStrong || same_name(wanted, value.u.s)))
            return true;
    }
    return false;
}

}  // namespace helvo::platform
