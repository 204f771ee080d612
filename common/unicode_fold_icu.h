#pragma once
// Folds that make texts a reader could take for one another compare equal, on ICU's Unicode data: invisible
// characters dropped, the compatibility form with case folded (NFKC_Casefold), and the confusable skeleton of
// Unicode's security mechanisms (UTS #39). Each fold is a small function of its own so that what reads texts by
// look (user ids, names to be masked) takes exactly the steps it needs; look_alike_fold chains them as ids need.
//
// helvo alone links these (library helvo_common_icu): the desktop agent never folds by look, and the Windows cross
// build has no ICU.
//
// Texts are UTF-8; ill-formed bytes are read as U+FFFD. The results are comparison keys, never text to show or to
// store: a skeleton is decomposed (NFD) and may hold other scripts' letters than its text. ICU failing (its data
// missing, memory exhausted) throws std::runtime_error: a fold is never guessed. Pure; safe from any thread.

#include <string>
#include <string_view>

namespace helvo::unicode {

// Whether `cp` is a default-ignorable code point (Unicode's Default_Ignorable_Code_Point): a character that shows
// nothing where a font has no glyph for it, such as the zero-width space and joiners, the soft hyphen, the
// byte-order mark, variation selectors and bidirectional controls.
bool is_default_ignorable(char32_t cp);

// `text` without its default-ignorable code points.
std::string drop_default_ignorables(std::string_view text);

// How the letter I is folded. `standard` is Unicode's default folding (I to i; İ, U+0130, to i and a combining dot
// above). `turkish` folds as Turkish pairs its letters: I to ı (U+0131), İ to i.
enum class IFolding { standard, turkish };

// NFKC_Casefold: the compatibility form (full-width and styled letters as plain ones, ligatures apart, U+2011 as
// U+2010), case folded, default-ignorable code points dropped; with IFolding::turkish the letter I is folded the
// Turkish way first.
std::string nfkc_casefold(std::string_view text, IFolding i_folding = IFolding::standard);

// The confusable skeleton (UTS #39): each character replaced by the prototype of the characters that look like it
// (the Cyrillic а and the Latin a are both a, U+2010 and "-" are "-", the digit 0 is O). Letter case is kept: an
// upper-case letter has prototypes of its own.
std::string confusable_skeleton(std::string_view text);

// The form two texts share when a reader could take one for the other: default-ignorable code points dropped,
// NFKC_Casefold with the Turkish I (so I, ı, İ and i all end as i once the skeleton reads ı as i), the confusable
// skeleton, and NFKC_Casefold once more (the skeleton's prototypes include capitals, such as O for the digit 0,
// which then fold to o).
// Letter case is folded before the skeleton, so a capital I is read as i, never as the l it resembles in many
// fonts.
std::string look_alike_fold(std::string_view text);

// `text` in Latin letters and then, where ICU has a rule for it, in plain ASCII (the transform "Any-Latin;
// Latin-ASCII"): other scripts transliterated ("Смирнова" Smirnova, "محمد" mhmd), Latin letters without their marks
// or as the ASCII letters they are made of ("ş" s, "ß" ss, "ø" o, small capitals as capitals). Letters ICU has no
// rule for are left as they are. Case is kept.
std::string latin_ascii(std::string_view text);

}  // namespace helvo::unicode
