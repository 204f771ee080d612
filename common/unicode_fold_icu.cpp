#include "common/unicode_fold_icu.h"

#include <memory>
#include <stdexcept>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>

#include "common/utf8.h"

namespace helvo::unicode {

namespace {

void throw_if_failed(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + what + ": " + u_errorName(status));
}

// Calls `fill(buffer, capacity, status)`, which writes into the buffer and answers the length it needs, once with
// room for the input's length and again with the length asked for when that was too little.
template <class Fill>
std::u16string filled(std::size_t guess, const char* what, Fill fill) {
    std::u16string out(guess + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = fill(out.data(), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = fill(out.data(), static_cast<int32_t>(out.size()), status);
    }
    throw_if_failed(status, what);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string normalized(const UNormalizer2* form, const std::u16string& text, const char* what) {
    return filled(text.size(), what, [&](char16_t* out, int32_t capacity, UErrorCode& status) {
        return unorm2_normalize(form, text.data(), static_cast<int32_t>(text.size()), out, capacity, &status);
    });
}

const UNormalizer2* nfkc() {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFKCInstance(&status);
    throw_if_failed(status, "NFKC");
    return form;
}

const UNormalizer2* nfkc_cf() {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFKCCasefoldInstance(&status);
    throw_if_failed(status, "NFKC_Casefold");
    return form;
}

std::u16string nfkc_casefold16(const std::u16string& text, IFolding i_folding) {
    if (i_folding == IFolding::standard) return normalized(nfkc_cf(), text, "NFKC_Casefold");
    // İ is composed first (a decomposed I and dot above become U+0130), so that the Turkish folding sees it.
    const std::u16string composed = normalized(nfkc(), text, "NFKC");
    const std::u16string folded =
        filled(composed.size(), "case folding", [&](char16_t* out, int32_t capacity, UErrorCode& status) {
            return u_strFoldCase(out, capacity, composed.data(), static_cast<int32_t>(composed.size()),
                                 U_FOLD_CASE_EXCLUDE_SPECIAL_I, &status);
        });
    return normalized(nfkc_cf(), folded, "NFKC_Casefold");
}

// One checker for the process: ICU allows concurrent skeleton calls on a checker nobody reconfigures. It is never
// closed, so no thread still folding at exit meets a closed one.
const USpoofChecker* spoof_checker() {
    static const USpoofChecker* const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&status);
        throw_if_failed(status, "confusables");
        uspoof_setChecks(made, USPOOF_CONFUSABLE, &status);
        throw_if_failed(status, "confusables");
        return made;
    }();
    return checker;
}

std::u16string skeleton16(const std::u16string& text) {
    return filled(text.size(), "skeleton", [&](char16_t* out, int32_t capacity, UErrorCode& status) {
        return uspoof_getSkeleton(spoof_checker(), 0, text.data(), static_cast<int32_t>(text.size()), out, capacity,
                                  &status);
    });
}

// One transform per thread: a transliterator keeps state while it works, and making one takes a while.
const icu::Transliterator& latin_ascii_transform() {
    thread_local const std::unique_ptr<icu::Transliterator> transform = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        throw_if_failed(status, "Any-Latin; Latin-ASCII");
        return made;
    }();
    return *transform;
}

}  // namespace

bool is_default_ignorable(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

std::string drop_default_ignorables(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Step step = utf8::next(text, pos);
        if (!is_default_ignorable(step.code_point)) utf8::append(out, step.code_point);
        pos += step.length;
    }
    return out;
}

std::string nfkc_casefold(std::string_view text, IFolding i_folding) {
    return utf8::from_utf16(nfkc_casefold16(utf8::to_utf16(text), i_folding));
}

std::string confusable_skeleton(std::string_view text) { return utf8::from_utf16(skeleton16(utf8::to_utf16(text))); }

std::string look_alike_fold(std::string_view text) {
    const std::u16string folded = nfkc_casefold16(utf8::to_utf16(drop_default_ignorables(text)), IFolding::turkish);
    // The skeleton never leaves a dotless ı, and a capital it gives folds as any other language reads it.
    return utf8::from_utf16(nfkc_casefold16(skeleton16(folded), IFolding::standard));
}

std::string latin_ascii(std::string_view text) {
    const std::u16string units = utf8::to_utf16(text);
    icu::UnicodeString s(units.data(), static_cast<int32_t>(units.size()));
    latin_ascii_transform().transliterate(s);
    return utf8::from_utf16(std::u16string_view(s.getBuffer(), static_cast<std::size_t>(s.length())));
}

}  // namespace helvo::unicode
