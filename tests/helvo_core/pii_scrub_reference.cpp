// The scrubber rule by rule: its rules as regular expressions, each applied to the whole text in turn. The
// program's scrubber must give exactly its output; the differential test and the benchmark compare the two.
#include "pii_scrub_reference.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "common/regex.h"

namespace helvo::services::reference {

namespace {

struct Rule {
    Regex pattern;
    std::string replacement;
    // (a rule written as code instead: the text it gives)
    std::function<std::string(const std::string&)> code{};
};

// PCRE2's \b does not follow the Unicode word definition (it treats "²" as a word character and combining marks
// as non-word), so every boundary is written out as a look-around over the Unicode word characters. Next to a
// \d the boundary only needs to look at the other side, since a digit is always a word character.
std::string expand_boundaries(std::string_view pattern) {
    const std::string word = fmt::format("[{}]", regex_word_class);
    const std::string not_after_word = fmt::format("(?<!{})", word);
    const std::string not_before_word = fmt::format("(?!{})", word);
    const std::string any_boundary = fmt::format("(?:(?<={0})(?!{0})|(?<!{0})(?={0}))", word);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "%%") {  // a literal "%"
            out.push_back('%');
            ++i;
        } else if (pattern.substr(i, 2) == "%<") {  // boundary before a word character
            out += not_after_word;
            ++i;
        } else if (pattern.substr(i, 2) == "%>") {  // boundary after a word character
            out += not_before_word;
            ++i;
        } else if (pattern.substr(i, 2) == "%b") {  // boundary next to characters of either kind
            out += any_boundary;
            ++i;
        } else if (pattern.substr(i, 2) == "%w") {  // a word character
            out += word;
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

// A key word's letter as the characters written for it: either case, a Turkish letter or its Latin look-alike, and
// the odd case partners of k and s.
std::string letter_class(char letter) {
    switch (letter) {
        case 'c': return "[cCçÇ]";
        case 'g': return "[gGğĞ]";
        case 'i': return "[iIİı]";
        case 'k': return "[kK\u212A]";
        case 'o': return "[oOöÖ]";
        case 's': return "[sS\u017FşŞ]";
        case 'u': return "[uUüÜ]";
        case '.': return "\\.";
        case '-': return "\\-";
        case '_': return "_";
        default: return fmt::format("[{}{}]", letter, static_cast<char>(letter - 'a' + 'A'));
    }
}

std::string word_pattern(std::string_view word) {
    std::string out;
    for (char c : word) out += letter_class(c);
    return out;
}

std::string alternatives(const std::vector<std::string>& patterns) {
    std::string out = "(?:";
    for (std::size_t i = 0; i < patterns.size(); ++i) out += (i ? "|" : "") + patterns[i];
    return out + ")";
}

// The Turkish key words with the endings written after them, spelled out (folded: ı as i, ü as u, ç as c): the
// stem's own case endings and those of its plural, and groups of possessives, each alone or with the case endings
// it takes.
struct Possessed {
    std::vector<std::string_view> possessives;
    std::vector<std::string_view> cases;
};
struct Inflected {
    std::string_view stem;
    std::vector<std::string_view> cases;
    std::vector<Possessed> possessed;
};
const std::vector<Inflected>& inflected_key_words() {
    static const std::vector<Inflected> words = {
        {"sifre",
         {"yi", "ye", "de", "den", "yle", "nin", "leri", "lere", "lerde", "lerden", "lerle", "lerin"},
         {{{"m", "n", "miz", "niz", "lerim", "lerin", "lerimiz", "leriniz"}, {"i", "e", "de", "den", "le", "in"}},
          {{"si", "leri"}, {"ni", "ne", "nde", "nden", "yle", "nin"}}}},
        {"parola",
         {"yi", "ya", "da", "dan", "yla", "nin", "lari", "lara", "larda", "lardan", "larla", "larin"},
         {{{"m", "n", "miz", "niz", "larim", "larin", "larimiz", "lariniz"}, {"i", "a", "da", "dan", "la", "in"}},
          {{"si", "lari"}, {"ni", "na", "nda", "ndan", "yla", "nin"}}}},
        {"jeton",
         {"u", "a", "da", "dan", "la", "un", "lari", "lara", "larda", "lardan", "larla", "larin"},
         {{{"um", "un", "umuz", "unuz"}, {"u", "a", "da", "dan", "la", "un"}},
          {{"larim", "larin", "larimiz", "lariniz"}, {"i", "a", "da", "dan", "la", "in"}},
          {{"u"}, {"nu", "na", "nda", "ndan", "yla", "nun"}},
          {{"lari"}, {"ni", "na", "nda", "ndan", "yla", "nin"}}}},
        {"belirtec",
         {"i", "e", "te", "ten", "le", "in", "leri", "lere", "lerde", "lerden", "lerle", "lerin"},
         {{{"im", "in", "imiz", "iniz", "lerim", "lerin", "lerimiz", "leriniz"}, {"i", "e", "de", "den", "le", "in"}},
          {{"i", "leri"}, {"ni", "ne", "nde", "nden", "yle", "nin"}}}},
    };
    return words;
}

// The English key words as they stand.
std::string english_key_words() {
    std::vector<std::string> words;
    for (std::string_view word : {"jsessionid",
                                  "hazelcast.sessionid",
                                  "hazelcastsessionid",
                                  "sessionid",
                                  "password",
                                  "passwd",
                                  "passphrase",
                                  "passcode",
                                  "pass",
                                  "pwd",
                                  "pw",
                                  "requirepass",
                                  "storepass",
                                  "keypass",
                                  "bindpw",
                                  "rootpw",
                                  "authtok",
                                  "masterauth",
                                  "auth",
                                  "session_id",
                                  "sig",
                                  "signature",
                                  "secret",
                                  "token",
                                  "passwords",
                                  "passphrases",
                                  "secrets",
                                  "apikeys",
                                  "api_keys",
                                  "credentials",
                                  "creds",
                                  "apikey",
                                  "api_key",
                                  "api-key",
                                  "passkey",
                                  "privatekey",
                                  "secretkey",
                                  "accesskey",
                                  "masterkey",
                                  "cookie",
                                  "authorization"}) {
        words.push_back(word_pattern(word));
    }
    // "key" standing alone or as the capitalised end of a name ("apiKey"), not inside a word ("monkey", "Hotkey")
    words.push_back(R"((?:(?<![\p{Ll}\p{Lu}])|(?<=\p{Ll})(?=\p{Lu})))" + word_pattern("key"));
    return alternatives(words);
}

// The Turkish stems as they stand and in the plural, and the words read like one (a number after them goes too).
std::string turkish_stems() {
    std::vector<std::string> words;
    for (const Inflected& word : inflected_key_words()) words.push_back(word_pattern(word.stem));
    for (std::string_view plural : {"sifreler", "parolalar", "jetonlar", "belirtecler"}) {
        words.push_back(word_pattern(plural));
    }
    for (std::string_view word : {"pin", "anahtar", "anahtari", "anahtarlar"}) words.push_back(word_pattern(word));
    return alternatives(words);
}

// A password written in a sentence, as a look-ahead at its first character: a run of six or more characters
// without white space, quotes, ",", ";", "}" or "\", holding a digit and a letter, a small letter right before a
// capital, or a symbol (not "." or "-": "e-posta") between letters or digits; not opening with a bracket (a code,
// a marker), a date or time, an error's code ("ORA-01017") or a version.
std::string password_shape(const std::string& t = R"([^\s"',;}\\])") {
    const std::string letter = "[A-Za-zçğıöşüÇĞİÖŞÜ]";
    return "(?![(\\[<{])(?![0-9][0-9.:/+TZ\\-]*+(?!" + t + "))(?![A-Z]++-[0-9]++(?!" + t +
           "))(?![vV]?[0-9]++(?:\\.[0-9]++)++(?!" + t + "))(?=" + t + "{6})(?=" + t + "*?(?:[0-9]" + t + "*?" + letter +
           "|" + letter + t + "*?[0-9]|[a-zçğıöşü][A-ZÇĞİÖŞÜ]|[" + letter.substr(1, letter.size() - 2) +
           "0-9][_#$@!%%*&+=?][" + letter.substr(1, letter.size() - 2) + "0-9]))";
}

// The Turkish key words with one of their endings.
std::string inflected_key_word_forms() {
    std::vector<std::string> words;
    for (const Inflected& word : inflected_key_words()) {
        std::vector<std::string> endings;
        for (std::string_view ending : word.cases) endings.push_back(word_pattern(ending));
        for (const Possessed& group : word.possessed) {
            std::vector<std::string> cases;
            for (std::string_view ending : group.cases) cases.push_back(word_pattern(ending));
            for (std::string_view possessive : group.possessives) {
                endings.push_back(word_pattern(possessive) + alternatives(cases) + "?");
            }
        }
        words.push_back(word_pattern(word.stem) + alternatives(endings));
    }
    return alternatives(words);
}

// A sentence going on after the word of a password ("Parola Yönetimi prosedürü", "belirteci (token) yenilendi"):
// a digit and blanks or not, then two or more items (words of letters, no small letter before a capital, or a gloss
// of up to four in brackets) joined by a mark or none and blanks, one of the first four a gloss, a conjunction, a
// noun's stem or a word with a verb's ending.
std::string prose_run() {
    const std::string part = R"((?:\p{Lu}?+\p{Ll}++|\p{Lu}++))";
    const std::string word = fmt::format("(?:{0}(?:-{0})*+(?!%w))", part);
    const std::string gloss = fmt::format(R"((?:\({0}(?:[ \t]++{0}){{0,3}}\)))", word);
    const std::string item = fmt::format("(?:{}|{})", gloss, word);
    const std::string mark = R"((?:[,;.:]?+[ \t]++))";
    std::vector<std::string> conjunctions;
    for (std::string_view w :
         {"ile", "ve", "veya", "ama", "fakat", "icin", "gibi", "and", "or", "on", "in", "of", "for", "with", "the"}) {
        conjunctions.push_back(word_pattern(w) + "(?!%w)");
    }
    for (std::string_view w : {"yonetim", "prosedur", "politika", "cekilis", "etkinli", "service", "santa", "lezyon"}) {
        conjunctions.push_back(word_pattern(w));
    }
    // (each ending a branch of the look-behind of its own, as one of fixed length)
    std::string endings;
    for (std::string_view w : {"ldi", "ldu", "ndi", "ndu", "madi", "medi", "iyor", "uyor"}) {
        endings += (endings.empty() ? "" : "|") + word_pattern(w);
    }
    const std::string evidence =
        fmt::format("(?:{0}|(?={1}){2}|{2}(?<={3}))", gloss, alternatives(conjunctions), word, endings);
    return fmt::format(R"((?:[0-9][ \t]++)?+(?:(?:{0}{1}){{1,3}}{2}|{2}{1}{0}))", item, mark, evidence);
}

// The verbs of what happened to a password ("Şifremi unuttum"), by their stems, the words of a program's messages
// about one, whole ("Şifrenizi mi unuttunuz?", "Parolanız başarıyla değiştirildi."), and a count of times,
// characters or days ("Şifre 3 kez yanlış girildi"): the word after the key is none.
std::string password_verbs() {
    std::vector<std::string> verbs;
    for (std::string_view verb :
         {"unut", "degis", "sifirla", "yenile", "hatirla", "kaybet", "kilitle", "goster", "gizle"}) {
        verbs.push_back(word_pattern(verb));
    }
    for (std::string_view word :
         {"mi",           "mu",          "ve",         "veya",        "ile",         "icin",       "en",
          "cok",          "bos",         "da",         "de",          "ise",         "bir",        "lutfen",
          "tekrar",       "dogru",       "yanlis",     "hatali",      "gecersiz",    "zayif",      "guclu",
          "farkli",       "gerekli",     "gereklidir", "olmali",      "olmalidir",   "basariyla",  "basarili",
          "giriniz",      "girin",       "girildi",    "girilmedi",   "girmeniz",    "suresi",     "suresinin",
          "doldu",        "dolmustur",   "sona",       "icinde",      "kaydedildi",  "kimseyle",   "yonetici",
          "eslesmiyor",   "uyusmuyor",   "gonderildi", "alani",       "kurallari",   "politikasi", "girdim",
          "girdik",       "girdi",       "giremedim",  "giremiyorum", "girmedim",    "giriyorum",  "giris",
          "girilemedi",   "girilemiyor", "girilmis",   "girilmisti",  "girilmistir", "girilmemis", "girmis",
          "girmisti",     "girmistir",   "girmemis",   "girilir",     "girilerek",   "girip",      "baglandim",
          "baglanamadim", "yapamadim"}) {
        verbs.push_back(word_pattern(word) + "(?!%w)");
    }
    std::vector<std::string> counts;
    for (std::string_view word : {"kez", "defa", "karakter", "gun"}) counts.push_back(word_pattern(word));
    verbs.push_back(R"(\d++[ \t]++)" + alternatives(counts));
    verbs.push_back(prose_run());
    return alternatives(verbs);
}

// A word in either case of its ASCII letters (and of nothing else: no Kelvin sign, no long s).
std::string ascii_caseless(std::string_view word) {
    std::string out;
    for (char c : word) {
        if (c >= 'a' && c <= 'z') {
            out += fmt::format("[{}{}]", c, static_cast<char>(c - 'a' + 'A'));
        } else {
            out += c;
        }
    }
    return out;
}

std::string ascii_caseless_alternatives(std::initializer_list<std::string_view> words) {
    std::vector<std::string> patterns;
    for (std::string_view word : words) patterns.push_back(ascii_caseless(word));
    return alternatives(patterns);
}

// A letter of a mistyped name: as in key words, and "ñ" for "n" and "ł" for "l" ("contraseña", "hasło").
std::string mistype_class(char letter) {
    if (letter == 'n') return "[nNñÑ]";
    if (letter == 'l') return "[lLłŁ]";
    return letter_class(letter);
}

std::string mistype_pattern(std::string_view word) {
    std::string out;
    for (char c : word) out += mistype_class(c);
    return out;
}

// The real words a letter from a key word, which name no secret.
std::string words_near_key_words() {
    std::vector<std::string> words;
    for (std::string_view word : {"parol",  "parole", "passed", "passport", "payola", "secrete", "serif",  "sefir",
                                  "serfi",  "barola", "karola", "parala",   "polara", "parla",   "parkla", "parsla",
                                  "setret", "seyret", "sertce", "strece",   "tokens", "tokes",   "tokken"}) {
        words.push_back(word_pattern(word));
    }
    return alternatives(words);
}

// The names that are a key word only as a setting's name: other languages' words and shortened forms, and each
// key word mistyped once, spelled out edit by edit: two letters swapped or the letters after the first reordered
// (the first letter, then a lookahead for each other letter's count), a letter doubled, and in a key of six letters
// or more a letter dropped, added or changed.
std::string setting_only_key_names() {
    std::vector<std::string> names;
    for (std::string_view word :
         {"passwort", "kennwort", "contrasena", "clave", "senha", "wachtwoord", "losenord", "passord", "haslo", "heslo",
          "jelszo", "salasana", "lozinka", "mot_de_passe", "psw", "pswd", "pasw", "pwsd", "passw"}) {
        names.push_back(mistype_pattern(word));
    }
    names.push_back(mistype_pattern("mot") + "[ \\t]++" + ascii_caseless("de") + "[ \\t]++" + ascii_caseless("passe"));
    const std::string any = "%w";
    for (std::string_view key : {"password", "passwd", "sifre", "parola", "secret", "token", "passwort", "kennwort"}) {
        const auto part = [&](std::size_t from, std::size_t to) {
            return mistype_pattern(key.substr(from, to - from));
        };
        const std::size_t n = key.size();
        for (std::size_t i = 0; i < n; ++i) {
            names.push_back(part(0, i + 1) + mistype_class(key[i]) + part(i + 1, n));
            if (n < 6) continue;
            names.push_back(part(0, i) + any + part(i + 1, n));
            names.push_back(part(0, i) + part(i + 1, n));
        }
        if (n >= 6) {
            for (std::size_t i = 0; i <= n; ++i) names.push_back(part(0, i) + any + part(i, n));
        }
        std::string rest_letters;
        for (char c : key.substr(1)) {
            if (rest_letters.find(c) == std::string::npos) rest_letters += c;
        }
        std::vector<std::string> classes;
        for (char c : rest_letters) classes.push_back(mistype_class(c));
        const std::string letter = alternatives(classes);
        std::string reordered = mistype_class(key[0]) + fmt::format("(?=(?:{}){{{}}}(?!%w))", letter, n - 1);
        for (char c : rest_letters) {
            const auto count = std::ranges::count(key.substr(1), c);
            reordered += fmt::format("(?=(?:(?:(?!{0}){1})*+{0}){{{2}}})", mistype_class(c), letter, count);
        }
        names.push_back(reordered + fmt::format("(?:{}){{{}}}", letter, n - 1));
    }
    return alternatives(names);
}

// The column types a database's schema shows, whole words in either ASCII case.
std::string sql_column_types() {
    return ascii_caseless_alternatives({"varchar",   "nvarchar",
                                        "varchar2",  "nvarchar2",
                                        "char",      "nchar",
                                        "character", "text",
                                        "tinytext",  "mediumtext",
                                        "longtext",  "int",
                                        "integer",   "bigint",
                                        "smallint",  "tinyint",
                                        "bit",       "boolean",
                                        "bool",      "date",
                                        "datetime",  "datetime2",
                                        "timestamp", "decimal",
                                        "numeric",   "number",
                                        "float",     "real",
                                        "double",    "blob",
                                        "binary",    "varbinary",
                                        "uuid",      "uniqueidentifier",
                                        "json",      "jsonb",
                                        "bytea",     "serial",
                                        "bigserial", "money",
                                        "clob",      "nclob",
                                        "raw",       "enum"});
}

// Where a command's name starts: after a blank, a line's start, a path's separator, a prompt's ">", a quote, or what
// joins commands.
constexpr std::string_view command_start = R"((?<![^ \t\r\n/\\>"'(`;&|]))";

// A password given to a client on its command line: after the client's name (in either case as Windows takes it,
// ".exe" or not, after a path or not, closing a quoted path or not) anywhere before it on the line, the option (glued
// to its value, apart from it, or either: `gap`), a value not starting with "-", to the end of the line; with a
// `user_mark`, the value is a user's name, the mark and a password, and the password goes.
std::string client_option(std::string_view clients, std::string_view option, std::string_view gap,
                          std::string_view user_option = {}, std::string_view user_mark = {}) {
    const std::string client = fmt::format(R"({}{}(?:\.[eE][xX][eE])?["']?(?=[ \t])[^\r\n]*?)", command_start, clients);
    const std::string user =
        user_option.empty() ? "" : fmt::format(R"(|(?<![^ \t\r\n]){}[ \t]*[^ \t\r\n\-][^ \t\r\n]*)", user_option);
    if (!user_mark.empty()) {
        return fmt::format(R"((?<keep>(?:{}{})[ \t]+{}{}(?=[^ \t\r\n\-])[^ \t\r\n{}]*{})(?=[^ \t\r\n])[^\r\n]+)",
                           client, user, option, gap, user_mark, user_mark);
    }
    return fmt::format(R"((?<keep>(?:{}{})[ \t]+{}{})(?=[^ \t\r\n\-])[^\r\n]+)", client, user, option, gap);
}

// A password given by its place on a client's command line: after the client's name and the word `option`, past the
// options (words starting with `mark`) after it and `words` other words, each followed by options, then `then` when
// there is one, a value not starting with the mark or "*", to the end of the line.
std::string client_word(std::string_view clients, std::string_view option, std::size_t words, std::string_view mark,
                        std::string_view then = {}) {
    const std::string options = fmt::format(R"((?:[ \t]++{}[^ \t\r\n]*+)*+)", mark);
    std::string gap = options;
    for (std::size_t i = 0; i < words; ++i) gap += fmt::format(R"([ \t]++(?!{})[^ \t\r\n]++{})", mark, options);
    if (!then.empty()) gap += "[ \t]++" + std::string(then);
    return fmt::format(
        R"((?<keep>{}{}(?:\.[eE][xX][eE])?["']?(?=[ \t])[^\r\n]*?[ \t]{}(?=[ \t]){}[ \t]++)(?=[^ \t\r\n{}*])[^\r\n]+)",
        command_start, clients, option, gap, mark);
}

// After `phrase` (blanks or its separator included), a password: a quoted run to the same quote or the line's end,
// else a word up to a blank, "," or ";"; not starting with a blank, "-" or a quote.
std::string phrase_password(std::string_view phrase) {
    return fmt::format(
        R"((?<keep>{}(?:(?<q>["'])|(?!["'])))(?=[^ \t\r\n\-"'])(?(<q>)(?:(?!\k<q>)[^\r\n])+|[^ \t\r\n,;]+))", phrase);
}

// An option's name in quotes in an argument list, and the comma after it: ["--password", "x"].
std::string quoted_option(std::string_view name) {
    return fmt::format(R"((?<![A-Za-z0-9_])(?<oq>["']){}\k<oq>[ \t]*,[ \t]*)", ascii_caseless(name));
}

// A table whose header row names a password column: every cell of that column below it, until a blank line or a
// row of another shape, becomes the marker (the scrubber's rule before the table's rows; written out here as code,
// cell by cell).
namespace table_columns {

struct Cell {
    std::size_t start, end;  // in the text, without the blanks around
    std::size_t column = 0;  // (lined up: characters from the line's start)
};

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed_folded(std::string cell) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < cell.size();) {
        const std::string_view rest = std::string_view(cell).substr(i);
        if (rest.starts_with("ş") || rest.starts_with("Ş")) {
            out += 's';
            i += 2;
        } else if (rest.starts_with("ı") || rest.starts_with("İ")) {
            out += 'i';
            i += 2;
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(cell[i])));
            ++i;
        }
    }
    return out;
}

bool password_word(const std::string& cell) {
    if (cell == "[REDACTED-SECRET]" || cell == "\"[REDACTED-SECRET]\"") return true;
    static const std::vector<std::string> words = {
        "sifre", "sifreler", "sifresi", "parola", "parolalar", "parolasi", "password", "passwords",  "passwd",
        "pwd",   "secret",   "secrets", "token",  "tokens",    "pin",      "pins",     "passphrase", "passphrases"};
    const std::string folded = trimmed_folded(cell);
    return std::ranges::find(words, folded) != words.end();
}

bool value_word(const std::string& cell) {
    std::string lower;
    for (char c : cell) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (std::size_t g = lower.find("Ğ"); g != std::string::npos; g = lower.find("Ğ")) lower.replace(g, 2, "ğ");
    return lower == "value" || lower == "değer" || lower == "deger";
}

struct Table {
    const std::string& text;
    const Regex& key_cell;
    const Regex& sql_type;

    std::string at(const Cell& c) const { return text.substr(c.start, c.end - c.start); }

    std::vector<Cell> split(std::size_t start, std::size_t end, char mark) const {
        if (mark == '|') {
            while (start < end && blank(text[start])) ++start;
            while (end > start && blank(text[end - 1])) --end;
            if (start < end && text[start] == '|') ++start;
            if (end > start && text[end - 1] == '|') --end;
        }
        std::vector<Cell> cells;
        std::size_t from = start;
        for (std::size_t i = start; i <= end; ++i) {
            if (i < end && text[i] != mark) continue;
            Cell c{from, i};
            while (c.start < c.end && blank(text[c.start])) ++c.start;
            while (c.end > c.start && blank(text[c.end - 1])) --c.end;
            cells.push_back(c);
            from = i + 1;
        }
        return cells;
    }

    std::vector<Cell> lined_up(std::size_t start, std::size_t end) const {
        std::vector<Cell> cells;
        std::size_t column = 0, blanks = 0;
        for (std::size_t i = start; i < end; ++column) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (i + length > end) length = 1;
            if (blank(text[i])) {
                ++blanks;
            } else {
                if (cells.empty() || blanks >= 2) cells.push_back({i, i, column});
                cells.back().end = i + length;
                blanks = 0;
            }
            i += length;
        }
        return cells;
    }

    bool sql_typed(const Cell& c) const {
        return c.start < c.end && *sql_type.is_match(text.substr(c.start, std::min<std::size_t>(c.end - c.start, 40)));
    }

    std::vector<std::size_t> secret_columns(const std::vector<Cell>& header) const {
        std::vector<std::size_t> columns;
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (sql_typed(header[i]) || value_word(at(header[i]))) return {};
            if (!password_word(at(header[i]))) continue;
            if (at(header[i]) == "[REDACTED-SECRET]" && i > 0 && *key_cell.is_match(at(header[i - 1]))) continue;
            columns.push_back(i);
        }
        return columns;
    }

    bool keeps(const Cell& c) const {
        const std::string cell = at(c);
        return c.start == c.end || sql_typed(c) || cell == "[REDACTED-SECRET]" ||
               cell.find_first_not_of("-=:") == std::string::npos;
    }
};

}  // namespace table_columns

std::string password_table_columns(const std::string& text, const Regex& key_cell, const Regex& sql_type) {
    using table_columns::Cell;
    const table_columns::Table t{text, key_cell, sql_type};
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.emplace_back(start, text.size());
            break;
        }
        lines.emplace_back(start, end);
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    const auto is_blank_line = [&](std::size_t i) {
        for (std::size_t k = lines[i].first; k < lines[i].second; ++k) {
            if (!table_columns::blank(text[k])) return false;
        }
        return true;
    };
    std::vector<Cell> masked;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t next = i + 1;
        bool headed = false;
        for (char mark : {'|', '\t', ';', ','}) {
            if (text.substr(lines[i].first, lines[i].second - lines[i].first).find(mark) == std::string::npos) continue;
            const std::vector<Cell> header = t.split(lines[i].first, lines[i].second, mark);
            const std::vector<std::size_t> secret = t.secret_columns(header);
            if (header.size() < 2 || secret.empty()) continue;
            if (i > 0 && !is_blank_line(i - 1) &&
                t.split(lines[i - 1].first, lines[i - 1].second, mark).size() == header.size()) {
                continue;
            }
            headed = true;
            for (next = i + 1; next < lines.size() && !is_blank_line(next); ++next) {
                const std::vector<Cell> row = t.split(lines[next].first, lines[next].second, mark);
                if (row.size() != header.size()) break;
                bool separator = true;
                for (const Cell& c : row)
                    separator = separator && c.start < c.end && t.at(c).find_first_not_of("-=:") == std::string::npos;
                if (separator) continue;
                for (std::size_t k : secret) {
                    Cell c = row[k];
                    if (c.end - c.start >= 2 && text[c.start] == '"' && text[c.end - 1] == '"') ++c.start, --c.end;
                    if (c.start < c.end && !t.sql_typed(c) && t.at(c) != "[REDACTED-SECRET]") masked.push_back(c);
                }
            }
            break;
        }
        if (!headed) {
            const std::vector<Cell> header = t.lined_up(lines[i].first, lines[i].second);
            const std::vector<std::size_t> secret =
                header.size() >= 2 ? t.secret_columns(header) : std::vector<std::size_t>{};
            if (!secret.empty()) {
                for (next = i + 1; next < lines.size() && !is_blank_line(next); ++next) {
                    // each header column's start in this row, by characters
                    std::vector<std::size_t> starts(header.size(), std::string::npos);
                    bool shaped = true;
                    std::size_t column = 0, h = 0;
                    for (std::size_t k = lines[next].first; k < lines[next].second && h < header.size(); ++column) {
                        const unsigned char c = static_cast<unsigned char>(text[k]);
                        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                        if (h > 0 && column + 1 == header[h].column && !table_columns::blank(text[k])) shaped = false;
                        if (column == header[h].column) starts[h++] = k;
                        k += length;
                    }
                    if (!shaped || starts[secret.back()] == std::string::npos) break;
                    const std::size_t end = lines[next].second;
                    for (std::size_t s : secret) {
                        const std::size_t a = starts[s];
                        const std::size_t limit =
                            s + 1 < header.size() && starts[s + 1] != std::string::npos ? starts[s + 1] : end;
                        std::size_t b = a;
                        while (b < end && !(table_columns::blank(text[b]) &&
                                            (b + 1 >= limit || b + 1 == end || table_columns::blank(text[b + 1])))) {
                            ++b;
                        }
                        if (!t.keeps(Cell{a, b})) masked.push_back(Cell{a, b});
                    }
                }
                headed = true;
            }
        }
        i = std::max(next, i + 1);
    }
    std::string out;
    std::size_t copied = 0;
    for (const Cell& c : masked) {
        out += text.substr(copied, c.start - copied);
        out += "[REDACTED-SECRET]";
        copied = c.end;
    }
    out += text.substr(copied);
    return out;
}

Regex compiled(const std::string& pattern);

std::vector<Rule> build_rules() {
    // %< %> %b stand for the word boundaries, %w for a word character and %% for a literal "%" (see
    // expand_boundaries).
    // The key words are spelled out once per pattern that uses them, as subroutines: (?&infl) the Turkish forms with
    // an ending, (?&stems) the stems as they stand, (?&eng) the English words, (?&key) any of them, (?&an) a line
    // announcing a value (below). Each pattern starts with `defines`.
    const std::string key = "(?&key)";
    // A key word may go on as a longer name: "password1", "PASSWORD_HBYS", "passwordConfirm".
    // (a tail that holds a setting's word is none: "key_size", "passwordMinLength")
    const std::string setting_part = fmt::format(
        R"((?:(?<=[_.\-0-9])|(?<=\p{{Ll}})(?=[A-Z])){}(?:(?=[_.\-0-9])|(?<=[a-z])(?=[A-Z])|(?![A-Za-z0-9_.\-])))",
        ascii_caseless_alternatives({"size",     "ttl",      "length",    "len",     "min",        "max",
                                     "count",    "secure",   "expiry",    "expires", "timeout",    "attempts",
                                     "history",  "lifetime", "age",       "days",    "retries",    "limit",
                                     "strength", "error",    "exception", "type",    "encryption", "policy",
                                     "url",      "uri",      "endpoint",  "header",  "name",       "mgmt"}));
    const std::string tail =
        fmt::format(R"((?:(?![A-Za-z0-9_.\-]*?{})(?:[0-9_.\-]|(?<=\p{{Ll}})[A-Z])[A-Za-z0-9_.\-]*+))", setting_part);
    // A quote: escaped by backslashes or not, as a JSON escape, or URL-encoded.
    const std::string quote = R"((?:\\*["']|\\+u00(?:22|27)|%%2[27]))";
    const std::string separator = "(?::=|=>|->|<-|%%3[aAdD]|[:=\u2192\u21D2\u279C\u27F6\u2190\uFF1A])";
    // A value: up to the same quote written the same way and not after a backslash, or to the end of the line.
    const std::string quoted_value = R"((?:(?!(?<!\\)\k<q>)[^\r\n])+)";
    // A value without quotes: its first word alone (without "=" or an opening bracket) where a clause of its own
    // plainly follows (another setting, or a clinical number after a clause's break), else the rest of the line.
    const std::string pair = R"([A-Za-z_][A-Za-z0-9_.\-]++(?:=[^ \t\r\n=]|:[^ \t\r\n:/\\]))";
    const std::string unit = ascii_caseless_alternatives(
        {"mg", "mcg", "ug", "g", "kg", "ml", "dl", "l", "mmol", "meq", "iu", "u", "mmhg", "ng", "pg", "cc"});
    const std::string clinical = fmt::format(
        R"((?:[0-9]++(?:[.,][0-9]++)?[ \t]?+{}(?:/[A-Za-z]++)?(?![A-Za-z0-9])|[0-9]++[xX][0-9]++(?![A-Za-z0-9])))",
        unit);
    const std::string lab = R"((?:[A-Za-z][^ \t\r\n]*+[ \t]++[0-9]++[.,][0-9]++(?![^ \t\r\n,;)])))";
    const std::string rest = fmt::format(R"((?=[^\r\n]*?(?<![^ \t])(?:{}|{})))", clinical, lab);
    const std::string clause_mark = "(?:-|\\||\u2014|\u2013|ama|fakat|ancak|but)";
    const std::string unquoted_value =
        fmt::format(R"((?:(?![^ \t\r\n]*?(?:[({{]|\[(?!REDACTED-)))(?:(?:(?![,;|]{0})[^ \t\r\n=])++(?=[,;|]{0})|)"
                    R"((?:(?![,;][ \t])[^ \t\r\n=])++(?=[,;][ \t]++(?:{0}|{1}))|)"
                    R"([^ \t\r\n=]++(?=[ \t]++(?:{2}[ \t]++(?:{0}|{1})|{0}|{3})))|[^\r\n]+))",
                    pair, rest, clause_mark, clinical);
    // (a cookie's, a session's or an authorisation's value is a secret whole, however it is built: the group
    // "whole", set at the start of the key word)
    const std::string whole_value = fmt::format(R"((?:(?=[^\s:=]*?{})(?<whole>))?)",
                                                ascii_caseless_alternatives({"cookie", "authorization", "session"}));
    const std::string line_value = fmt::format(R"((?(<whole>)[^\r\n]+|{}))", unquoted_value);
    const std::string value = fmt::format(R"((?(<q>){}|{}))", quoted_value, line_value);
    // What announces a value on the next line: at the end of its line, a key word standing alone (after no word
    // character, "_" or a small letter), with its separator or without, or the scheme of an authorisation; on a
    // line of its own, after anything.
    const std::string standing = R"((?:(?<!%w)|(?<=_)|(?<=\p{Ll})(?=\p{Lu})))";
    const std::string schemes = ascii_caseless_alternatives({"basic", "bearer", "digest", "negotiate", "ntlm"});
    const std::string announcer_body =
        fmt::format(R"((?:(?<=[\r\n])[^\r\n]*?)?(?:{0}{1}(?:{2}?{3}?[ \t]*+{4})?[ \t]*+|(?<!%w){5}[ \t]*+))", standing,
                    key, tail, quote, separator, schemes);
    // Right after a separator on its line, a name alone is the separator's value: it announces only with a
    // separator of its own, or as a scheme.
    const std::string after_separator_body =
        fmt::format(R"((?:(?<=[\r\n])(?&an)|(?<![\r\n])(?:{0}{1}{2}?{3}?[ \t]*+{4}[ \t]*+|(?<!%w){5}[ \t]*+)))",
                    standing, key, tail, quote, separator, schemes);
    const std::string defines = fmt::format(
        "(?(DEFINE)(?<infl>{})(?<stems>{})(?<eng>{})(?<key>(?&infl)|(?&eng)|(?&stems))"
        "(?<an>{})(?<ans>{}))",
        inflected_key_word_forms(), turkish_stems(), english_key_words(), announcer_body, after_separator_body);
    const std::string announcer = "(?&an)";
    // The words after which a sentence gives the word before them as what was typed: "X diye", "X olarak".
    const std::string typed_as = alternatives({word_pattern("yaziyorum"), word_pattern("yaziyoruz"),
                                               word_pattern("yaziniz"), word_pattern("yazdim"), word_pattern("yazdik"),
                                               word_pattern("yazin"), word_pattern("olarak"), word_pattern("diye")});
    // lines of announcements, each with its line break and the white space after it
    const std::string announcements = fmt::format(R"((?:{}(?:\r\n?|\n)\s*+)*+)", announcer);
    // an announcement where a value would start, with no value after it on its line
    const std::string no_announcement = fmt::format(R"((?!{}(?:[\r\n]|$)))", announcer);
    // the same, from right after a separator
    const std::string separator_announcements = R"((?:(?&ans)(?:\r\n?|\n)\s*+)*+)";
    const std::string no_separator_announcement = R"((?!(?&ans)(?:[\r\n]|$)))";
    // A word that is no secret where a value would be, and a JSON number.
    const std::string literal_words = ascii_caseless_alternatives(
        {"true", "false", "null", "none", "nil", "undefined", "yes", "no", "~", "read-host", "get-credential"});
    // (or a registry file's number, "dword:00000000"; or a function key before "=": "Anahtar: F5 = Kaydet")
    const std::string literal =
        fmt::format(R"((?!(?:{}|{}[0-9A-Fa-f]{{8}})(?=[\s,;}}\])&"'<]|$)|\[REDACTED-|[fF](?:1[0-2]|[1-9])[ \t]*+=))",
                    literal_words, ascii_caseless("dword:"));
    // A file's path alone to the end of the line: where a file of secrets is, no secret itself.
    const std::string file_path_alone =
        R"((?!(?:~?/|[A-Za-z]:\\)[A-Za-z0-9_.\-]++(?:[/\\][A-Za-z0-9_.\-]++)++[/\\]?+;?[ \t]*+(?=[\r\n]|$)))";
    // (the words alone, not a value masked already)
    const std::string literal_word = fmt::format(R"((?!{}(?=[\s,;}}\])&"'<]|$)))", literal_words);
    // A reference to where a secret is kept: a variable filled in, in quotes or not, and a program's read of its
    // environment, outside quotes.
    const std::string ref_name = "[A-Za-z_][A-Za-z0-9_]*+";
    const std::string ref_dotted = "[A-Za-z_][A-Za-z0-9_.]*+";
    const std::string quoted_reference = fmt::format(
        R"((?:\$\{{\{{[ \t]*+{0}[ \t]*+\}}\}}|\$\{{{0}\}}|\{{\{{[ \t]*+{0}[ \t]*+\}}\}}|%[A-Z_][A-Z0-9_]*+%))",
        ref_dotted);
    const std::string reference =
        fmt::format(R"((?:{0}|process\.env\.{1}|(?:os\.environ\[|process\.env\[)(?:"{1}"|'{1}')\]|)"
                    R"((?:os\.environ\.get\(|os\.getenv\(|System\.getenv\()(?:"{1}"|'{1}')\)))",
                    quoted_reference, ref_name);
    // A model's field defined, without a quote: an ORM's column, a document schema's field of a type.
    const std::string field_definition =
        R"((?:(?:models\.[A-Za-z]*Field|(?:db\.|sa\.)?Column|mapped_column)\([^"'\r\n]*\)[ \t]*+(?:[\r\n]|$)|)"
        R"(\{[ \t]*+type[ \t]*+:[ \t]*+(?:String|Number|Buffer)(?![A-Za-z0-9_])[^"'{}\r\n]*+\}[ \t]*+,?[ \t]*+(?:[\r\n]|$)))";
    // A value shown hidden by the program that printed it.
    const std::string shown_hidden =
        fmt::format(R"((?:\*{{3,}}+|{}))",
                    ascii_caseless_alternatives({R"(<redacted>)", R"(<hidden>)", R"(<none>)", R"(\[redacted\])",
                                                 R"(\[hidden\])", R"(\(none\))", R"(\(boş\))"}));
    // A message of what became of a password, where its value would be, to the end of the line: every word a
    // status word (with up to two Turkish endings), a word joining them, a number of one or two digits or a date,
    // at least one a status word, none shaped like a password.
    std::vector<std::string> status_words = {"[nN]/[aA]"};
    for (std::string_view word :
         {"yanlis",       "hatali",      "gecersiz",    "gecerli",      "doldu",          "dolmus",     "yenilendi",
          "yenilenmeli",  "degisti",     "degismedi",   "degistirildi", "degistirilmeli", "sifirlandi", "sifirlama",
          "sifirlanmali", "guncellendi", "eslesmiyor",  "eslesmedi",    "eslesti",        "kilitlendi", "kilitli",
          "dogru",        "onaylandi",   "onaylanmadi", "kabul",        "reddedildi",     "bos",        "birakilamaz",
          "gerekli",      "zorunlu",     "eksik",       "kisa",         "zayif",          "guclu",      "yok",
          "var",          "tanimli",     "tanimsiz",    "tanimlanmadi", "girilmedi",      "girildi",    "acildi",
          "olmali",       "ok",          "okay",        "correct",      "incorrect",      "valid",      "invalid",
          "wrong",        "changed",     "unchanged",   "mismatch",     "matched",        "locked",     "unlocked",
          "expired",      "renewed",     "refreshed",   "revoked",      "updated",        "required",   "missing",
          "reset",        "set",         "unset",       "empty",        "present",        "absent",     "weak",
          "strong",       "short",       "disabled",    "enabled",      "accepted",       "rejected",   "verified"}) {
        status_words.push_back(word_pattern(word));
    }
    std::vector<std::string> status_endings;
    for (std::string_view ending : {"dir", "dur", "tir", "tur", "di", "du", "ti", "tu", "mis", "mus", "ler", "lar",
                                    "sin", "sun", "siniz", "sunuz"}) {
        status_endings.push_back(word_pattern(ending));
    }
    std::vector<std::string> status_fillers;
    for (std::string_view word :
         {"en",   "az",    "karakter", "deneme",     "hak",       "kaldi",    "edildi",  "ekrani",    "suresi", "ve",
          "ile",  "daha",  "cok",      "henuz",      "zaten",     "not",      "no",      "is",        "was",    "has",
          "been", "be",    "must",     "too",        "very",      "at",       "of",      "the",       "and",    "or",
          "yet",  "least", "left",     "characters", "character", "attempts", "attempt", "remaining", "already"}) {
        status_fillers.push_back(word_pattern(word));
    }
    const std::string status_core = alternatives(status_words) + alternatives(status_endings) + "{0,2}";
    const std::string date_mark = R"([\-.:/T+Z])";
    const std::string status_date =
        fmt::format(R"((?:(?:[0-9]{{4}}(?:{0}++[0-9]{{1,2}}(?![0-9]))++|(?:[0-9]{{1,2}}{0}++)++[0-9]{{4}}(?![0-9])|)"
                    R"([0-9]{{1,2}}(?:{0}++[0-9]{{1,2}}(?![0-9]))++){0}*+))",
                    date_mark);
    // (each word's pattern written once, in a definition the phrase calls)
    const std::string status_token =
        fmt::format(R"((?!{0})[(<\[]?(?:(?&stcore)|{1}|[0-9]{{1,2}}|{2})[)>\].,;:!]*+(?![^ \t\r\n]))", password_shape(),
                    alternatives(status_fillers), status_date);
    // (a legend of symbols: "Key: + hafif, ++ orta", "Key: H = yüksek, L = düşük")
    const std::string legend_entry =
        R"((?:\p{Lu}[ \t]++=|(?:(?!%w)[^\s,;"'\\])++(?:[ \t]++=)?+)[ \t]++[\p{Ll}\p{Lu}]++(?!%w))";
    const std::string legend = legend_entry + "[ \t]*+,[ \t]*+" + legend_entry;
    const std::string status_phrase = fmt::format(
        R"((?(DEFINE)(?<stcore>{0})(?<sttok>{1}))(?:(?&sttok)[ \t]++)*?(?!{2})[(<\[]?(?&stcore)[)>\].,;:!]*+)"
        R"((?![^ \t\r\n])(?:[ \t]++(?&sttok))*+[ \t]*+(?:[\r\n]|$))",
        status_core, status_token, password_shape());
    // A value written in a secret's place: a template's or a program's reference, a call that asks for it, a type, a
    // placeholder or a mask; and, without a quote, a column set to the time.
    const std::string placeholder = fmt::format(
        R"((?:\{{\{{[ \t]*+(?:(?:\.[A-Za-z_][A-Za-z0-9_]*+)++|lookup\('[^'\r\n]*+'(?:[ \t]*+,[ \t]*+'[^'\r\n]*+')*+\)))"
        R"x([ \t]*+\}}\}}|\$\((?:{0})(?:[ \t]++[^()"'`\r\n]*+)?\)|\$(?:[eE]nv:)?[A-Z_][A-Z0-9_]*+|{1}|)x"
        R"(<%%=[ \t]*+{1}[ \t]*+%%>|(?:getpass\.getpass\(|getpass\(|input\(|raw_input\(|keyring\.get_password\())"
        R"([^()\r\n]*+\)|(?:string|number|boolean|String)(?:\[\])?[ \t]*+;|(?:(?i:bearer|basic)[ \t]++)?)"
        R"(<[a-z][a-z_\-]*+>|\*{{3,}}+|x{{4,}}+|X{{4,}}+))",
        "cat|vault|pass|gopass|secret-tool|security|kubectl|aws|az|gcloud|op|systemd-creds",
        R"([A-Za-z_][A-Za-z0-9_.]*+\[(?:"[A-Za-z0-9_:.\-]++"|'[A-Za-z0-9_:.\-]++')\])");
    const std::string time_set =
        R"((?i:now\(\)|current_timestamp\(\)|current_timestamp|getdate\(\)|sysdatetime\(\)|sysdate|current_date))"
        R"((?:[ \t]*+(?:[\r\n]|$|[,;)])|[ \t]++(?i:where)(?![A-Za-z0-9_])))";
    const std::string number = R"((?:-?[0-9]+(?:\.[0-9]+)?(?:[eE][+\-]?[0-9]+)?(?=[ \t]*+(?:[,}\]\r\n]|$))))";
    // A value's first word, and where it ends.
    const std::string word_char = R"((?:[^\s",;}'\\]|\\+(?![\\"'])))";
    const std::string word_end = R"((?:[\s",;}']|\\+["']|$))";
    // (after a Turkish stem a number goes unless it holds a mark of a date or time)
    const std::string plain_words = fmt::format(
        R"((?:Algorithm|Usage|Identifier|Info):{1}|(?:\p{{Ll}}+|\p{{Lu}}+)[.:)]?{1}|\((?:\p{{Ll}}+|\p{{Lu}}+)\){1}|(?:(?!%w){0})+{1}|)"
        R"(\d+[.:/+TZ\-][\d.:/+TZ\-]*{1})",
        word_char, word_end);
    const std::string plain = fmt::format(R"({0}|\d[\d.:/+TZ\-]*{1})", plain_words, word_end);
    // The two halves of a pair whose name member holds a key word: {"name": "DB_PASSWORD", "value": "x"},
    // <add key="DbPassword" value="x"/>, <setting name="Password"><value>x</value>, "- name: X\n  value: x".
    const std::string pair_prefix = "(?:" + ascii_caseless("parameter") + "|" + ascii_caseless("setting") + "|" +
                                    ascii_caseless("option") + "|" + ascii_caseless("property") + "|" +
                                    ascii_caseless("param") + "|" + ascii_caseless("attribute") + "|" +
                                    ascii_caseless("field") + ")?";
    const std::string naming_word = pair_prefix + ascii_caseless_alternatives({"name", "key"});
    const std::string value_word = pair_prefix + ascii_caseless("value");
    const std::string naming =
        fmt::format(R"((?<![A-Za-z0-9_])(?<nq>["']?){0}\k<nq>[ \t]*+[:=][ \t]*+(?<vq>["'])?)"
                    R"((?(<vq>)[^"'\r\n<>{{}}]*?|[^\s"'<>,;{{}}:=]*?){1}{2}?(?(<vq>)\k<vq>|(?=[\s,;}}]|$)))",
                    naming_word, key, tail);
    // (or a member named with a key word that holds an object: {"db.password": {"value": "x"}})
    const std::string named_object =
        fmt::format(R"((?<![A-Za-z0-9_])(?<bq>["'])[^"'\r\n<>{{}}]*?{0}{1}?\k<bq>[ \t]*+:[ \t]*+\{{)", key, tail);
    // (another pair's name: a naming word without a prefix, or a list's next item)
    const std::string pair_stop =
        fmt::format(R"((?:[{{}}]|</|/>|\n[ \t]*+-[ \t]|(?<![A-Za-z0-9_])["']?{}["']?[ \t]*+[:=]))",
                    ascii_caseless_alternatives({"name", "key"}));
    const std::string pair_value_open =
        fmt::format(R"((?:(?<![A-Za-z0-9_])(?<mq>["']?){}\k<mq>[ \t]*+[:=][ \t]*+|<{}>|>(?=[^\s<])))", value_word,
                    ascii_caseless("value"));
    // A key's opening line ends after its armour: blanks, then its line break or an escaped one ("\\n" in a
    // string); a key never closed keeps only the lines of base64 or armour headers after it.
    // (or a key written on one line, its closing marker on the same line)
    const auto key_opening_end = [](std::string_view closing) {
        return fmt::format(R"([ \t]*+(?:\r\n|\r|\n|(?=\\)|(?=[^\r\n]*?{})))", closing);
    };
    const std::string key_line =
        R"((?:[ \t]*+(?:(?:Proc-Type|DEK-Info|Comment): [^\r\n]*+|[A-Za-z0-9+/=\\]*+[ \t]*+)(?=[\r\n]|$)))";
    const std::string unclosed_key_body = fmt::format(R"((?=[\s\S]){0}(?:(?>\r\n|\r|\n){0})*+)", key_line);
    struct Source {
        std::string pattern;
        std::string_view replacement;
    };
    // How a command line's option stands to its value.
    constexpr std::string_view glued = "", apart = "[ \t]+", either = "[ \t]*";
    // echo or printf and their options; a place that shows a program reading a password from its input
    const std::string printer = R"((?i:echo|printf)(?:[ \t]++-[A-Za-z]++)*+)";
    const std::string reader = fmt::format(
        R"((?:(?i:stdin|passwd)|{0}sudo(?:[ \t]++-[A-Za-z]++(?![^ \t\r\n]))*?[ \t]++-[A-Za-z]*S[A-Za-z]*+(?![^ \t\r\n])|)"
        R"({0}(?i:kinit|cryptsetup)(?![^ \t\r\n])|)"
        R"({0}read(?:[ \t]++-[A-Za-z]++(?![^ \t\r\n]))*?[ \t]++-[A-Za-z]*s[A-Za-z]*+(?![^ \t\r\n])))",
        command_start);
    const std::string snmp_tools = ascii_caseless_alternatives(
        {"snmpwalk", "snmpbulkwalk", "snmpget", "snmpgetnext", "snmpbulkget", "snmpset", "snmptable", "snmptrap",
         "snmpinform", "snmpstatus", "snmpdelta", "snmpdf", "snmpusm", "snmpvacm", "snmpnetstat", "snmptranslate"});
    // a printable ASCII character a value holds, no quote, ",", ";", "}" nor "\\"
    const std::string ascii_value = R"([\x21\x23-\x26\x28-\x2B\x2D-\x3A\x3C-\x5B\x5D-\x7C\x7E])";
    // a user's name in a pair, after a domain and one or two "\\" or not; the password after it, looking like one
    // (printable ASCII without quotes , ; } "\\" or ":"), neither ":" nor a character beyond ASCII after it
    const std::string pair_user = R"((?:[A-Za-z0-9_.\-]++\\{1,2})?+[A-Za-z0-9_.\-]++)";
    const std::string pair_value = R"([\x21\x23-\x26\x28-\x2B\x2D-\x39\x3C-\x5B\x5D-\x7C\x7E])";
    const std::string pair_password = password_shape(pair_value) + pair_value + R"(++(?![^\x00-\x7F]|:))";
    // a value by its place after a quote (kept) to the quote, or a word, not starting with "-"
    const std::string placed_value = R"((?(<pq>)(?=[^\r\n"'\-])[^\r\n"']++|(?=[^ \t\r\n"'\-])[^ \t\r\n"']++))";
    const std::vector<Source> sources = {
        // A terminal's colour and weight codes are dropped: a key word printed in colour is the key word.
        {R"(\x1b\[[0-9;]*m)", ""},
        // A private key's block as a whole, whatever its body holds over however many lines; a block not closed
        // (a key printed line by line, cut short) to the end of the text.
        {fmt::format(
             R"(((?>-----BEGIN [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----{0}))(?:[\s\S]*?(\r?\n?-----END [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----)|{1}))",
             key_opening_end(R"(-----END [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----)"), unclosed_key_body),
         "$1[REDACTED-SECRET]$2"},
        // (an SSH2 key's armour)
        {fmt::format(
             R"(((?>---- BEGIN [A-Z0-9 ]*PRIVATE KEY ----{0}))(?:[\s\S]*?(\r?\n?---- END [A-Z0-9 ]*PRIVATE KEY ----)|{1}))",
             key_opening_end(R"(---- END [A-Z0-9 ]*PRIVATE KEY ----)"), unclosed_key_body),
         "$1[REDACTED-SECRET]$2"},
        // A password given to a client on its command line: "-p" after a database or remote-login client or a user
        // option "-u NAME", "-P" after the SQL Server clients and zip, "-p" glued to its value after the archivers
        // (and "-P" after 7-Zip, "-hp" after rar), "-pw" after the PuTTY tools, "-a" after redis-cli, "-w" after the
        // LDAP tools, "-k" after openssl, "-P" after ipmitool, "/rp" after schtasks; the password after a user's
        // name in curl's "-u name:x", lftp's "-u name,x" and smbclient's "-U name%x".
        {client_option(ascii_caseless_alternatives({"mysql", "mysqldump", "mysqladmin", "mariadb", "sshpass"}), "-p",
                       either, "-u"),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives(
                           {"sqlcmd", "bcp", "osql", "isql", "zip", "unzip", "tsql", "freebcp", "bsqldb"}),
                       "-P", either),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"7z", "7za", "7zr", "7zz", "rar", "unrar", "winrar"}), "-p", glued),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"7z", "7za", "7zr", "7zz"}), "-P", glued),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"rar", "unrar", "winrar"}), "-hp", glued),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"plink", "pscp", "psftp", "putty"}), "-pw", either),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"redis-cli"}), "-a", either), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"curl"}), "-u", either, {}, ":"), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"curl"}), "--user", apart, {}, ":"), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"lftp"}), "-u", either, {}, ","), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"smbclient", "rpcclient", "smbcacls"}), "-U", either, {}, "%"),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"ldapsearch", "ldapmodify", "ldapadd", "ldapdelete", "ldapmodrdn",
                                                    "ldappasswd", "ldapwhoami", "ldapcompare"}),
                       "-w", either),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"openssl"}), "-k", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"ipmitool"}), "-P", either), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"schtasks"}), "/rp", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"schtasks"}), "/RP", apart), "${keep}[REDACTED-SECRET]"},
        // "/P" after schtasks (the password of "/U"); "-N" and "-P" after ssh-keygen; a community and the
        // passphrases after the SNMP tools; the stores' and keys' passwords after keytool; "-pas" after the Firebird
        // tools; "/De" after dtexec; "-k" after dotnet; the password after httpie's "-a name:"; sonar's login.
        {client_option(ascii_caseless_alternatives({"schtasks"}), ascii_caseless("/p"), apart),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"ssh-keygen"}), "-N", either), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"ssh-keygen"}), "-P", either), "${keep}[REDACTED-SECRET]"},
        {client_option(snmp_tools, "-c", either), "${keep}[REDACTED-SECRET]"},
        {client_option(snmp_tools, "-A", either), "${keep}[REDACTED-SECRET]"},
        {client_option(snmp_tools, "-X", either), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-storepass", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-keypass", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-srcstorepass", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-deststorepass", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-srckeypass", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-destkeypass", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"keytool"}), "-new", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"gbak", "gfix", "gstat", "gsec", "nbackup", "isql-fb", "isql"}),
                       ascii_caseless("-pas"), apart),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"dtexec", "dtutil"}), ascii_caseless("/de"), apart),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"dtexec", "dtutil"}), ascii_caseless("/decrypt"), apart),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"dotnet"}), "-k", apart), "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"http", "https"}), "-a", either, {}, ":"),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"sonar-scanner", "mvn", "mvnw", "gradle", "gradlew"}),
                       R"(-Dsonar\.login=)", glued),
         "${keep}[REDACTED-SECRET]"},
        {client_option(ascii_caseless_alternatives({"dotnet", "sonarscanner", "sonarscanner\\.msbuild"}),
                       R"(/d:sonar\.login=)", glued),
         "${keep}[REDACTED-SECRET]"},
        // Passwords given by their place: "htpasswd -b FILE USER PASS" (-b among other letters), "net user NAME
        // PASS", "db2 connect to DB user NAME using PASS", "ansible-vault encrypt_string PASS", "dotnet
        // user-secrets set NAME VALUE".
        // ("n" among the letters prints the line and names no file: "htpasswd -nb USER PASS")
        {client_word(ascii_caseless_alternatives({"htpasswd"}), "-(?![A-Za-z]*n)[A-Za-z]*b[A-Za-z]*+", 2, R"(\-)"),
         "${keep}[REDACTED-SECRET]"},
        {client_word(ascii_caseless_alternatives({"htpasswd"}), "-(?=[A-Za-z]*n)[A-Za-z]*b[A-Za-z]*+", 1, R"(\-)"),
         "${keep}[REDACTED-SECRET]"},
        {client_word(ascii_caseless_alternatives({"net"}), ascii_caseless("user"), 1, "/"), "${keep}[REDACTED-SECRET]"},
        {client_word(ascii_caseless_alternatives({"db2"}), ascii_caseless("user"), 1, R"(\-)", ascii_caseless("using")),
         "${keep}[REDACTED-SECRET]"},
        {client_word(ascii_caseless_alternatives({"ansible-vault"}), "encrypt_string", 0, R"(\-)"),
         "${keep}[REDACTED-SECRET]"},
        {client_word(ascii_caseless_alternatives({"user-secrets"}), "set", 1, R"(\-)"), "${keep}[REDACTED-SECRET]"},
        // A Windows program's password option "/p:", unless its value is a property "Name=Value".
        {R"((?<keep>(?<![^ \t\r\n])/[pP]:)(?=[^ \t\r\n=]++(?![^ \t\r\n]))[^\r\n]+)", "${keep}[REDACTED-SECRET]"},
        // The password of "net use \\server\share PASSWORD /user:…": the first word after the share that is no
        // option; before the share only options, a drive or "*".
        {R"((?<keep>(?<![^ \t\r\n/\\>"'(`;&|])[nN][eE][tT][ \t]+[uU][sS][eE](?:[ \t]++(?:/[^ \t\r\n]*+|[A-Za-z]:(?![^ \t\r\n])|\*(?![^ \t\r\n])))*+)"
         R"([ \t]++\\\\[^ \t\r\n]*+(?:[ \t]++/[^ \t\r\n]*+)*+[ \t]++)(?=[^ \t\r\n/*])[^ \t\r\n]+)",
         "${keep}[REDACTED-SECRET]"},
        // A password a phrase gives: "IDENTIFIED BY" after a statement's word on its line (a database link's too), ConvertTo-SecureString,
        // an option's name in quotes in an argument list.
        {phrase_password(fmt::format(R"((?<![A-Za-z0-9_]){}(?![A-Za-z0-9_])[^\r\n]*?(?<![A-Za-z0-9_]){}[ \t]+)",
                                     ascii_caseless_alternatives({"user", "login", "role", "grant", "link"}),
                                     ascii_caseless("identified by"))),
         "${keep}[REDACTED-SECRET]"},
        {phrase_password(R"((?<![A-Za-z0-9_]))" + ascii_caseless("convertto-securestring") + "[ \t]+"),
         "${keep}[REDACTED-SECRET]"},
        {phrase_password(R"((?<![A-Za-z0-9_]))" + ascii_caseless("convertto-securestring -string") + "[ \t]+"),
         "${keep}[REDACTED-SECRET]"},
        {phrase_password(quoted_option("--password")), "${keep}[REDACTED-SECRET]"},
        {phrase_password(quoted_option("--passwd")), "${keep}[REDACTED-SECRET]"},
        {phrase_password(quoted_option("--token")), "${keep}[REDACTED-SECRET]"},
        {phrase_password(quoted_option("--secret")), "${keep}[REDACTED-SECRET]"},
        {phrase_password(quoted_option("--api-key")), "${keep}[REDACTED-SECRET]"},
        // A password fed to a program: what echo or printf prints into a pipe whose rest of the line shows a program
        // reading a password from its input ("--password-stdin", "-passin stdin", "chpasswd", "sudo -S", "kinit",
        // "cryptsetup", "read -s"); a
        // here-string after such a place on its line; what they print into a file given to an option whose name
        // holds "pass" ("--askpass <(echo x)"); the quoted text an expect script's send gives after a prompt word
        // on its line.
        {fmt::format(R"((?<keep>{}{}[ \t]++)(?=[^ \t|\r\n])[^|\r\n]*?(?=[ \t]*+\|[^\r\n]*?{}))", command_start, printer,
                     reader),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>(?<![^\r\n])[^\r\n]*?{}[^\r\n]*?<<<[ \t]*+))"
                     R"((?:"[^"\r\n]*+"?|'[^'\r\n]*+'?|(?!["'])[^ \t\r\n]++))",
                     reader),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>(?<![^ \t\r\n])-[^ \t\r\n]*?(?i:pass)[^ \t\r\n]*+[ \t]++<\([ \t]*+{}[ \t]++))"
                     R"((?=[^ \t)\r\n])[^)\r\n]*?(?=[ \t]*+\)))",
                     printer),
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>(?<![^\r\n])[^\r\n]*?(?i:pass|assword|parola|ifre)[^\r\n]*?(?<![^ \t;{])send[ \t]++(?:--[ \t]++)?")[^"\r\n]++(?="))",
         "${keep}[REDACTED-SECRET]"},
        // An SNMP agent's settings line giving a community or a user's passphrases, past its options and the words
        // before the secret: "rocommunity x [SOURCE]", "com2sec NAME SOURCE x", "createUser USER SHA x AES y".
        {R"((?<keep>(?<![^\r\n])[ \t]*+(?:(?:)" + ascii_caseless("rocommunity") + "|" + ascii_caseless("rwcommunity") +
             ")6?(?:[ \t]++-[^ \t\r\n]*+)*+|(?:" + ascii_caseless("com2sec") + "6?|" + ascii_caseless("createuser") +
             R"()(?:[ \t]++-[^ \t\r\n]*+)*+(?:[ \t]++(?!-)[^ \t\r\n]++){2})[ \t]++)(?=[^ \t\r\n])[^\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        // A table's row (a line starting with "|"): the text of the first cell after a cell holding a key word
        // alone.
        // (a schema's listing names a column's type, no password: "| sifre | varchar(64) |")
        // (a header above a markdown separator row names columns, and so does a key-value table's "Value" cell)
        {defines +
             fmt::format(R"((?<keep>(?<![^\r\n])[ \t]*+\|(?![^\r\n]*+(?:\r\n|\r|\n)[ \t]*+\|[ \t]*+:?-))"
                         R"((?:[^|\r\n]*+\|)*?[ \t]*+{0}{1}?[ \t]*+\|[ \t]*+))"
                         R"((?!{2}(?![A-Za-z0-9_]))(?!(?:{3}|[dD][eE](?:[gG]|ğ|Ğ)[eE][rR])[ \t]*+(?:\||[\r\n]|$)))"
                         R"([^| \t\r\n](?:[^|\r\n]*[^| \t\r\n])?)",
                         key, tail, sql_column_types(), ascii_caseless("value")),
         "${keep}[REDACTED-SECRET]"},
        // A YAML block scalar under a name holding a key word ("db_password: |"): the lines more indented than the
        // name's, and the blank lines between them.
        {defines +
             fmt::format(R"((?<keep>(?<![^\r\n])(?<ind>[ \t]*+)(?:-[ \t]++)?(?<yq>["']?)(?:[A-Za-z0-9]++[_.\-])*+)"
                         R"({0}{1}?\k<yq>[ \t]*+:[ \t]*+[|>][+\-]?[0-9]?[+\-]?[ \t]*+(?:\r\n?|\n)))"
                         R"(\k<ind>[ \t]++[^\r\n]*+(?:(?:\r\n?|\n)(?:[ \t]*+(?:\r\n?|\n))*+\k<ind>[ \t]++[^\r\n]*+)*+)",
                         key, tail),
         "${keep}[REDACTED-SECRET]"},
        // A quoted name holding a key word, then the quoted value after it in a call, a list or an index:
        // setProperty("password", "x"), os.environ["TOKEN"] = "x".
        {defines + fmt::format(R"((?<keep>(?<cq>["'])@?(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?\k<cq>[ \t]*+(?:,|\][ \t]*+=))"
                               R"([ \t]*+(?<vq>["']))[^"'\r\n]++(?=\k<vq>(?![ \t]*+:)))",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        // The value of a multipart form's part named with a key word, below its headers' blank line.
        {defines + fmt::format(R"((?<keep>{0}[ \t]*+{1}"(?:[A-Za-z0-9]++[_.\-])*+{2}{3}?"[ \t]*+\r?\n\r?\n)[^\r\n]++)",
                               ascii_caseless("form-data;"), ascii_caseless("name="), key, tail),
         "${keep}[REDACTED-SECRET]"},
        // The value of a form field named with a bracketed key word: login[password]=x.
        {defines + fmt::format(R"((?<keep>(?<=[A-Za-z0-9_])\[(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?\]=)(?!=)[^ \t\r\n&]++)",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        // The quoted value given to a setter named with a key word: user.setPassword("x"), SetSifre('x').
        {defines +
             fmt::format(
                 R"((?<keep>(?<![A-Za-z0-9_]|[^\x00-\x7F])[sS]et(?=[A-Z])(?:[A-Za-z0-9]*?[a-z0-9](?=[A-Z]))?{0}{1}?)"
                 R"(\([ \t]*+(?<sq>["'])))"
                 R"((?!{2}\k<sq>)[^"'\r\n]++(?=\k<sq>))",
                 key, tail, ascii_caseless_alternatives({"true", "false", "null"})),
         "${keep}[REDACTED-SECRET]"},
        // A Dockerfile's ENV line naming a key word: "ENV PGPASSWORD x".
        {defines + fmt::format(R"((?<keep>(?<![^\r\n])[ \t]*+ENV[ \t]++(?:[A-Za-z0-9_.\-]|[^\x00-\x7F])*?{0}{1}?)"
                               R"([ \t]++)(?=[^ \t\r\n=])[^\r\n]++)",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        // SQL's SET PASSWORD FOR user = 'x', and MySQL's older = PASSWORD('x').
        {fmt::format(R"((?<keep>(?<![A-Za-z0-9_]){0}[ \t]++{1}[ \t]++{2}[ \t]++[^=\r\n]*+=[ \t]*+)"
                     R"((?:{3}\([ \t]*+)?(?<lq>["'])))"
                     R"([^"'\r\n]++(?=\k<lq>))",
                     ascii_caseless("set"), ascii_caseless("password"), ascii_caseless("for"),
                     ascii_caseless("password")),
         "${keep}[REDACTED-SECRET]"},
        // A TOML multi-line string under a key word's name: password = """x""", '''x''' across lines.
        {defines + fmt::format(R"((?<keep>(?<![A-Za-z0-9_.\-]|[^\x00-\x7F])(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?)"
                               R"([ \t]*+=[ \t]*+(?<tq>"""|'''))(?:(?!\k<tq>)[\s\S])++(?=\k<tq>))",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        // A deployment plan's change: ~ password = "old" -> "new" (the new value; the old one is the key's value).
        {defines + fmt::format(R"((?<keep>(?<![^\r\n])[ \t]*+[~+\-][ \t]++(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?)"
                               R"([ \t]*+=[ \t]*+"[^"\r\n]*+"[ \t]*+->[ \t]*+")[^"\r\n]++(?="))",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        // A Terraform variable named with a key word: the default in its block.
        {defines + fmt::format(R"((?<keep>(?<![^\r\n])[ \t]*+variable[ \t]++"(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?")"
                               R"([ \t]*+\{{[^}}]*?(?<![^\r\n])[ \t]*+default[ \t]*+=[ \t]*+")[^"'\r\n]++(?="))",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        // A password field's value: {"type":"password","value":"x"}, <input type="password" value="x">.
        {fmt::format(R"((?<keep>[{{<](?=[^{{}}<>]*?(?<![A-Za-z0-9_])["']?type["']?[ \t]*+[:=][ \t]*+["']?{0})"
                     R"((?![A-Za-z0-9_]))[^{{}}<>]*?(?<![A-Za-z0-9_])["']?value["']?[ \t]*+[:=][ \t]*+(?<wq>["'])))"
                     R"([^"'\r\n]++(?=\k<wq>))",
                     ascii_caseless("password")),
         "${keep}[REDACTED-SECRET]"},
        // Names that are a secret's only before a separator: psk="x", Gizli: x, "gizliSoruCevabi": "x".
        {fmt::format(
             R"((?<keep>(?<![A-Za-z0-9_.\-]|[^\x00-\x7F])(?<nq>["']?))"
             R"((?:(?:[A-Za-z0-9]++[_.\-])*+{0}|{1}(?:[_.\- ]?{2}[_.\- ]?{3})?)\k<nq>[ \t]*+[:=][ \t]*+(?<gq>["'])?))"
             R"((?(<gq>)[^"'\r\n]++(?=\k<gq>)|(?!["'])(?!(?:{4})(?![A-Za-z0-9_]))[^\r\n]++))",
             word_pattern("psk"), word_pattern("gizli"), word_pattern("soru"), word_pattern("cevabi"),
             [] {
                 std::string literals;
                 for (std::string_view word : {"true", "false", "null", "yes", "no", "evet", "hayir"}) {
                     literals += (literals.empty() ? "" : "|") + word_pattern(word);
                 }
                 return literals;
             }()),
         "${keep}[REDACTED-SECRET]"},
        // The answer typed at a key's passphrase prompt.
        {R"((?<keep>Enter passphrase for key '[^'\r\n]*+':[ \t]*+)[^\r\n]++)", "${keep}[REDACTED-SECRET]"},
        // The old password a statement gives after the new one: IDENTIFIED BY new REPLACE old.
        {fmt::format(R"((?<keep>(?<![A-Za-z0-9_]){0}[ \t]++{1}[ \t]++(?>"[^"\r\n]*+"|'[^'\r\n]*+'|[^ \t\r\n"']++))"
                     R"([ \t]++{2}[ \t]++(?<rq>["']?)))"
                     R"((?:(?<=["'])[^"'\r\n]++(?=\k<rq>)|(?<!["'])[^ \t\r\n;"']++))",
                     ascii_caseless("identified"), ascii_caseless("by"), ascii_caseless("replace")),
         "${keep}[REDACTED-SECRET]"},
        // A string literal made a character array, Java's holder of a password: "x".toCharArray().
        {R"((?<keep>")[^"\\\r\n]++(?="\.toCharArray\(\)))", "${keep}[REDACTED-SECRET]"},
        // The quoted argument in a password's place: the third of a connection's constructor, a driver's connect
        // or a directory bind, the second of another driver's connect, a bind, a login or a credential.
        // A plain connect takes the user quoted and maybe a port after the host; ADO's .Open its arguments bare; a
        // login of three literals takes the host first.
        {R"((?<keep>(?:(?<![A-Za-z0-9_])(?:PDO->__construct|new PDO|new mysqli|mysqli->__construct|mysqli_connect)"
         R"(|mysql_connect|ldap_bind|pymysql\.connect|mysql\.connector\.connect|DriverManager\.getConnection))"
         R"re([ \t]*+\((?:[ \t]*+(?>@?"[^"\r\n]*+"|@?'[^'\r\n]*+'|[^,()"'\r\n]++)[ \t]*+,){2})re"
         R"re(|\.Open(?:[ \t]*+\(|[ \t]++(?=["']))(?:[ \t]*+(?>@?"[^"\r\n]*+"|@?'[^'\r\n]*+'|[^,()"'\r\n]++)[ \t]*+,){2})re"
         R"re(|(?<![A-Za-z0-9_])connect[ \t]*+\([ \t]*+(?>@?"[^"\r\n]*+"|@?'[^'\r\n]*+'|[^,()"'\r\n]++)[ \t]*+,)re"
         R"re((?:[ \t]*+[0-9]++[ \t]*+,)?+[ \t]*+(?>@?"[^"\r\n]*+"|@?'[^'\r\n]*+')[ \t]*+,)re"
         R"re(|\.login[ \t]*+\((?:[ \t]*+(?>@?"[^"\r\n]*+"|@?'[^'\r\n]*+')[ \t]*+,){2})re"
         R"re((?=[ \t]*+@?(?>"[^"\r\n]*+"|'[^'\r\n]*+')[ \t]*+\)))re"
         R"(|(?:(?<![A-Za-z0-9_])(?:cx_Oracle\.connect|HTTPBasicAuth|new NetworkCredential)"
         R"(|new UsernamePasswordCredentials|simple_bind_s)|\.login))"
         R"re([ \t]*+\((?:[ \t]*+(?>@?"[^"\r\n]*+"|@?'[^'\r\n]*+'|[^,()"'\r\n]++)[ \t]*+,){1}))re"
         R"re([ \t]*+@?(?<vq>["'])))re"
         R"([^"'\r\n]++(?=\k<vq>))",
         "${keep}[REDACTED-SECRET]"},
        // An age secret key standing alone.
        {R"((?<![A-Za-z0-9_\-])AGE-SECRET-KEY-1[0-9A-Z]++)", "[REDACTED-SECRET]"},
        // The token in a chat webhook's or bot's address.
        {R"((?<keep>(?<![A-Za-z0-9.\-])(?:hooks\.slack\.com/services/[A-Za-z0-9]++/[A-Za-z0-9]++/)"
         R"(|api\.telegram\.org/bot[0-9]++:|discord\.com/api/webhooks/[0-9]++/|discordapp\.com/api/webhooks/[0-9]++/)))"
         R"([A-Za-z0-9_\-]++)",
         "${keep}[REDACTED-SECRET]"},
        // An RSA key's private numbers in a tool's text dump: a number on the name's line, or the lines of hex
        // pairs below it, each after the one before.
        {R"((?<keep>(?<![^\r\n])[ \t]*+(?:privateExponent|prime1|prime2|exponent1|exponent2|coefficient):[ \t]*+))"
         R"((?:0x[0-9A-Fa-f]++|[0-9]++[ \t]++\(0x[0-9A-Fa-f]++\))(?=[ \t]*+(?:[\r\n]|$)))",
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>(?:(?<![^\r\n])[ \t]*+(?:privateExponent|prime1|prime2|exponent1|exponent2|coefficient):)"
         R"(|\G(?<=[0-9A-Fa-f:]))[ \t]*+(?:\r\n|\r|\n)[ \t]++))"
         R"([0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2})*+:?(?=[ \t]*+(?:[\r\n]|$)))",
         "${keep}[REDACTED-SECRET]"},
        // The same paths on any host, the token long and of digits and letters.
        {R"((?<keep>(?<=://)[A-Za-z0-9.\-]++(?::[0-9]++)?)"
         R"((?:/services/[A-Za-z0-9]++/[A-Za-z0-9]++/|/api/webhooks/[0-9]++/|/bot[0-9]++:)))"
         R"((?=[A-Za-z0-9_\-]{16})(?=[A-Za-z0-9_\-]*?[0-9])(?=[A-Za-z0-9_\-]*?[A-Za-z])[A-Za-z0-9_\-]++)",
         "${keep}[REDACTED-SECRET]"},
        // The password a CONNECT statement gives after its user: CONNECT … USER name USING password, not ":name".
        {fmt::format(R"((?<keep>(?<![A-Za-z0-9_]){0}(?![A-Za-z0-9_])[^\r\n]*?(?<![A-Za-z0-9_]){1}[ \t]++)"
                     R"((?>"[^"\r\n]*+"|'[^'\r\n]*+'|[^ \t\r\n"']++)[ \t]++{2}[ \t]++(?<uq>["']?)))"
                     R"((?:(?<=["'])[^"'\r\n]++(?=\k<uq>)|(?<!["'])(?=[^:])[^ \t\r\n;"']++))",
                     ascii_caseless("connect"), ascii_caseless("user"), ascii_caseless("using")),
         "${keep}[REDACTED-SECRET]"},
        // A key-value store's AUTH command, typed alone on its line (after a prompt or not) and as its MONITOR
        // prints it: the last of its one or two arguments.
        {R"((?<keep>(?<![^\r\n])[ \t]*+(?:[^ \t\r\n]*>[ \t]++)?AUTH(?:[ \t]++[^ \t\r\n]++)?[ \t]++))"
         R"([^ \t\r\n]++(?=[ \t]*+(?:[\r\n]|$)))",
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>\][ \t]++")" + ascii_caseless("auth") +
             R"("(?:[ \t]++"[^"\r\n]*+")?[ \t]++")[^"\r\n]++(?="[ \t]*+(?:[\r\n]|$)))",
         "${keep}[REDACTED-SECRET]"},
        // An IPsec secrets file's secret after ": PSK" (or EAP, XAUTH): quoted, or a word.
        {R"((?<keep>(?<![^ \t\r\n]):[ \t]++(?:PSK|EAP|XAUTH)[ \t]++")[^"\r\n]++)", "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>(?<![^ \t\r\n]):[ \t]++(?:PSK|EAP|XAUTH)[ \t]++)(?=[^": \t\r\n])[^ \t\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        // A router's SNMP community: "snmp-server community x RO".
        {R"((?<keep>(?<![^\r\n])[ \t]*+)" + ascii_caseless("snmp-server") + R"([ \t]++)" + ascii_caseless("community") +
             R"([ \t]++)[^ \t\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        // A router's secret after its type's digit: "enable secret 0 x", "tacacs-server key 7 x".
        {R"((?<keep>(?<![^\r\n])[ \t]*+)" +
             ascii_caseless_alternatives({"enable", "username", "tacacs-server", "radius-server"}) +
             R"((?=[ \t])[^\r\n]*?(?<=[ \t]))" + ascii_caseless_alternatives({"secret", "password", "key"}) +
             R"([ \t]++[0-9][ \t]++)[^ \t\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        // A time server's key: "ntp authentication-key 1 md5 x 7".
        {R"((?<keep>(?<![^\r\n])[ \t]*+)" + ascii_caseless("ntp") + R"([ \t]++)" +
             ascii_caseless("authentication-key") + R"([ \t]++[0-9]++[ \t]++[^ \t\r\n]++[ \t]++)[^ \t\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        // A firewall's pre-shared key: set psksecret x, set psksecret "x".
        {R"((?<keep>(?<![^\r\n])[ \t]*+)" + ascii_caseless("set") + R"([ \t]++)" + ascii_caseless("psksecret") +
             R"([ \t]++(?<pq>")?+)(?(<pq>)[^"\r\n]++|[^ \t\r\n"][^ \t\r\n]*+))",
         "${keep}[REDACTED-SECRET]"},
        // A mail transcript's credentials: "AUTH PLAIN <base64>", the base64 line below "334 UGFzc3dvcmQ6", an IMAP
        // login's password.
        {R"((?<keep>(?<![^ \t\r\n])AUTH[ \t]++PLAIN[ \t]++)[A-Za-z0-9+/]{4,}+={0,2}+(?![^ \t\r\n]))",
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>(?<![^ \t\r\n])334[ \t]++(?:UGFzc3dvcmQ6|cGFzc3dvcmQ6)[ \t]*+(?:\r\n|\r|\n)[ \t]*+)"
         R"((?:[A-Za-z]++:[ \t]++)?+)[A-Za-z0-9+/=]++(?=[ \t]*+(?:[\r\n]|$)))",
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>(?<![^\r\n])[ \t]*+(?:[A-Za-z]++:[ \t]++)?[A-Za-z]++[0-9]++[ \t]++)" + ascii_caseless("login") +
             R"([ \t]++(?:"[^"\r\n]*+"|[^ \t\r\n"]++)[ \t]++(?<pq>")?+)(?(<pq>)[^"\r\n]++|[^ \t\r\n"]++))",
         "${keep}[REDACTED-SECRET]"},
        // The password of a proxy's user setting's "user:password": proxy-user = "u:x", --proxy-user u:x.
        {R"((?<keep>(?<![A-Za-z0-9_]))" + ascii_caseless_alternatives({"proxy-user", "proxy_user", "proxyuser"}) +
             R"((?![A-Za-z0-9_\-])[ \t]*+[:=]?+[ \t]*+(?<pq>["'])?+[^ \t\r\n:"'@=]++:))"
             R"((?(<pq>)[^"'\r\n]++|[^ \t\r\n"']++))",
         "${keep}[REDACTED-SECRET]"},
        // A single sign-on ticket by its shape: ST-2320-Qs2320abcdefghij-cas01.
        {R"((?<![A-Za-z0-9_\-])(?:ST|PT|PGT|TGT)-[0-9]++-(?=[A-Za-z0-9._\-]{10})(?=[A-Za-z0-9._\-]*?[0-9]))"
         R"((?=[A-Za-z0-9._\-]*?[A-Za-z])[A-Za-z0-9._\-]++)",
         "[REDACTED-SECRET]"},
        // The values an installer's log prints for a property named with pass, pwd, secret or token.
        {R"((?<keep>PROPERTY CHANGE: (?:Adding|Modifying|Deleting) [A-Za-z0-9_.]*?)" +
             ascii_caseless_alternatives({"pass", "pwd", "secret", "token"}) +
             R"([A-Za-z0-9_.]*+ property\. Its (?:current )?value is ')[^'\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>PROPERTY CHANGE: Modifying [A-Za-z0-9_.]*?)" +
             ascii_caseless_alternatives({"pass", "pwd", "secret", "token"}) +
             R"([A-Za-z0-9_.]*+ property\. Its current value is '[^'\r\n]*+'\. Its new value: ')[^'\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        // An SNMP community named in words ("snmp community x", "community string: x") when it looks like a
        // password, a run of printable ASCII without quotes , ; } or "\\".
        {fmt::format(R"((?<keep>(?<![A-Za-z0-9_])(?:{0}[ \t]++{1}(?![A-Za-z0-9_])(?:[ \t]++{2}(?![A-Za-z0-9_]))?|)"
                     R"({1}[ \t]++{2}(?![A-Za-z0-9_]))(?:[ \t]*+[:=][ \t]*+|[ \t]++)){3}{4}++(?![^\x00-\x7F]))",
                     ascii_caseless("snmp"), ascii_caseless("community"), ascii_caseless("string"),
                     password_shape(ascii_value), ascii_value),
         "${keep}[REDACTED-SECRET]"},
        // A user's name and a password joined by ":" or "%" where something marks the pair a credential, the
        // password looking like one (a run of printable ASCII without quotes , ; } "\\" or ":", none after it):
        // an option taking the pair ("-U lab:x", "--authenticate=HST\\u%x", a monitoring check's "-a u:x"), a label
        // before it, two words of letters between or fewer ("login: lab1:x", "Default creds are root:x"), a mail
        // relay's map line ("[smtp.h]:587 a@h:x"), a Basic credential being encoded ("GetBytes(\"u:x\")").
        {fmt::format(R"((?<keep>(?<![^ \t\r\n])(?:-U|--user|--authenticate)(?:=|[ \t]++)["']?+{0}[:%%]){1})", pair_user,
                     pair_password),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>(?<![^\r\n])[ \t]*+(?:[^ \t\r\n]*/)?check_[A-Za-z0-9_]++(?=[ \t])[^\r\n]*?[ \t]-a)"
                     R"([ \t]++["']?+{0}:){1})",
                     pair_user, pair_password),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>(?<![A-Za-z0-9_])(?:{0}|{1}|{2}|{3}[ \t]++{4})(?![A-Za-z0-9_])(?:[ \t]*+:)?+)"
                     R"((?:[ \t]++[A-Za-z]++(?=[ \t])){{0,2}}+[ \t]++["']?+{5}:){6})",
                     ascii_caseless("login"), ascii_caseless("creds"), ascii_caseless("credentials"),
                     ascii_caseless("kimlik"), ascii_caseless("bilgileri"), pair_user, pair_password),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>(?<![^\r\n])[ \t]*+(?:\[[A-Za-z0-9.\-]++\]|[A-Za-z0-9.\-]++)(?::[0-9]++)?+[ \t]++)"
                     R"([A-Za-z0-9._+\-]++@[A-Za-z0-9.\-]++:){0}(?=[ \t]*+(?:[\r\n]|$)))",
                     pair_password),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>(?<![A-Za-z0-9_])(?:GetBytes|b64encode|btoa|base64_encode|encodeToString|Buffer\.from))"
                     R"(\([ \t]*+[bu]?+["']{0}:){1})",
                     pair_user, pair_password),
         "${keep}[REDACTED-SECRET]"},
        // A URL's user with its domain before ";": smb://HST;rapor:x@host.
        {R"((?<keep>://[A-Za-z0-9_.\-]++;[A-Za-z0-9_.\-]++:)[\x21\x23-\x26\x28-\x2B\x2D-\x39\x3C-\x3F\x41-\x5B\x5D-\x7C\x7E]++(?=@))",
         "${keep}[REDACTED-SECRET]"},
        // A cloud access key's id and its secret: AKIA…:secret.
        {R"((?<keep>(?<![A-Za-z0-9])A[KS]IA[0-9A-Z]{16}:)[A-Za-z0-9/+]{40}(?![A-Za-z0-9/+=]))",
         "${keep}[REDACTED-SECRET]"},
        // A password by its place: "composer config http-basic.HOST USER PASS", "mc alias set NAME URL ID SECRET".
        {fmt::format(R"((?<keep>{0}composer(?:\.phar)?+[ \t]++config(?:[ \t]++-[^ \t\r\n]*+)*+[ \t]++http-basic\.)"
                     R"([^ \t\r\n]++[ \t]++[^ \t\r\n]++[ \t]++(?<pq>["'])?+){1})",
                     command_start, placed_value),
         "${keep}[REDACTED-SECRET]"},
        {fmt::format(
             R"((?<keep>{0}mc[ \t]++(?:alias[ \t]++set|config[ \t]++host[ \t]++add)(?:[ \t]++[^ \t\r\n]++){{3}})"
             R"([ \t]++(?<pq>["'])?+){1})",
             command_start, placed_value),
         "${keep}[REDACTED-SECRET]"},
        // Vendors' tokens by their published shapes, alone on a line or in prose: a cloud access key's id, a mail
        // service's key, a code host's tokens, a cloud's tokens, a secrets vault's tokens and the one "vault login"
        // is given.
        {R"((?<![A-Za-z0-9])A[KS]IA[0-9A-Z]{16}(?![A-Za-z0-9]))", "[REDACTED-SECRET]"},
        {R"((?<![A-Za-z0-9_.\-])SG\.[A-Za-z0-9_\-]{22}\.[A-Za-z0-9_\-]{43}(?![A-Za-z0-9_\-]))", "[REDACTED-SECRET]"},
        {R"((?<![A-Za-z0-9_\-])gl(?:pat|rt|dt|ptt|cbt)-[A-Za-z0-9_\-]{20,}+)", "[REDACTED-SECRET]"},
        {R"((?<![A-Za-z0-9_])do[opr]_v1_[0-9a-f]{64}(?![A-Za-z0-9_]))", "[REDACTED-SECRET]"},
        {R"((?<![A-Za-z0-9_.\-])hv[sbr]\.[A-Za-z0-9_\-]{24,}+)", "[REDACTED-SECRET]"},
        {fmt::format(
             R"((?<keep>{0}vault[ \t]++login(?:[ \t]++-[^ \t\r\n]++)*+[ \t]++(?:token=)?+)[sbr]\.[A-Za-z0-9_\-]{{20,}}+)",
             command_start),
         "${keep}[REDACTED-SECRET]"},
        // More makers' tokens by their published shapes: a payment service's live keys, a cloud's API key and
        // access token, a model hub's, a data platform's, an issue tracker's, a shop platform's, a monitoring
        // service's.
        {R"((?<![A-Za-z0-9_\-])(?:[sr]k_live_[A-Za-z0-9]{16,}+|AIza[A-Za-z0-9_\-]{35}|ya29\.[A-Za-z0-9_\-]{20,}+|)"
         R"(hf_[A-Za-z0-9]{34}|dapi[0-9a-f]{32}|ATATT[A-Za-z0-9_=\-]{40,}+|shp(?:at|ss|pa|ca)_[0-9a-fA-F]{32}|)"
         R"(NRAK-[0-9A-Z]{27})(?![A-Za-z0-9_\-]))",
         "[REDACTED-SECRET]"},
        // A value a CI runner is told to mask, a pipeline's variable set as a secret, a mail server's password file
        // keeping a password in the clear.
        {R"((?<keep>::add-mask::)[^\r\n]++)", "${keep}[REDACTED-SECRET]"},
        {fmt::format(R"((?<keep>##vso\[task\.setvariable[^\]\r\n]*?;{}(?=[;\]])[^\]\r\n]*+\])[^\r\n]++)",
                     ascii_caseless("issecret=true")),
         "${keep}[REDACTED-SECRET]"},
        {defines + fmt::format(R"((?<keep>##vso\[task\.setvariable[ \t]++variable=(?:[A-Za-z0-9]*?[a-z0-9](?=[A-Z]))?)"
                               R"({0}{1}?(?=[;\]])[^\]\r\n]*+\])[^\r\n]++)",
                               key, tail),
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>(?<![^ \t\r\n:])\{(?:PLAIN|CLEARTEXT)\})[^: \t\r\n]++)", "${keep}[REDACTED-SECRET]"},
        // A webhook's token in its "/hooks/" path right after a host, the rest of the path when it has sixteen
        // characters or more with a digit and a letter.
        {R"((?<keep>(?<=://)[A-Za-z0-9.\-]++(?::[0-9]++)?+/hooks/)(?=[A-Za-z0-9_/\-]{16})(?=[A-Za-z0-9_/\-]*?[0-9]))"
         R"((?=[A-Za-z0-9_/\-]*?[A-Za-z])[A-Za-z0-9_/\-]++)",
         "${keep}[REDACTED-SECRET]"},
        // An authorization code in a query, sixteen characters or more with a digit and a letter, up to the
        // query's next parameter, a blank, a quote or a bracket.
        {R"((?<keep>[?&]code=)(?=[A-Za-z0-9%/._~+!*$\-]{16})(?=[A-Za-z0-9%/._~+!*$\-]*?[0-9]))"
         R"((?=[A-Za-z0-9%/._~+!*$\-]*?[A-Za-z])[A-Za-z0-9%/._~+!*$\-]++(?=[&# \t\r\n"'<>]|(?![\s\S])))",
         "${keep}[REDACTED-SECRET]"},
        // A symmetric JSON Web Key's "k" in the object whose "kty" is "oct", after it or before it.
        {R"((?<keep>\{[^{}]*?"kty"[ \t]*+:[ \t]*+"oct"[^{}]*?"k"[ \t]*+:[ \t]*+")[^"\r\n]++)",
         "${keep}[REDACTED-SECRET]"},
        {R"((?<keep>\{[^{}]*?"k"[ \t]*+:[ \t]*+")[^"\r\n]++(?="[^{}]*?"kty"[ \t]*+:[ \t]*+"oct"))",
         "${keep}[REDACTED-SECRET]"},
        // A password a clinician writes before the word for it in its "with" form: "Tr_2703 şifresiyle girdim".
        {defines +
             fmt::format(R"((?<!\S){0}[^\s"',;}}\\]++(?=[ \t]++(?&infl)(?<=[lL][eEaA])(?!%w)))", password_shape()),
         "[REDACTED-SECRET]"},
        // A password written after the word for it in a sentence, up to two words of small letters between:
        // "şifre kısmına X yazıyorum", "token'ım X süresi dolmuş", "api anahtarımız X".
        // (after the word of a door's key, a code before a noun in the locative or the ablative is a record's
        // number: "api anahtarımız P2026-0042 protokolünde yok")
        {defines +
             fmt::format(
                 R"((?<keep>(?<!\S)(?>(?={1})(?<dk>)|)(?:(?:(?&infl)|(?&stems))|(?:{0}|(?&stems))['’]\p{{Ll}}++|{1}\p{{Ll}}*+)(?=[ \t]))"
                 R"((?:[ \t]++\p{{Ll}}++(?!%w)){{0,2}}[ \t]++){2}[^\s"',;}}\\]++)"
                 R"((?(<dk>)(?![ \t]++\p{{Ll}}++(?<=n[dt][ae]|n[dt][ae]n)(?!%w))))",
                 ascii_caseless("token"), ascii_caseless("anahtar"), password_shape()),
         "${keep}[REDACTED-SECRET]"},
        // A password written after the word for it and a mark: "şifre — Kartal21", "Şifre;Yakamoz81", "şifre »
        // X", "şifre -- X", "şifre ~ X"; a quoted run shaped like a password to the same quote, or a word.
        {defines +
             fmt::format(
                 R"((?<keep>(?<!\S)(?:(?&infl)|(?&stems)|{0}\p{{Ll}}*+)(?!%w)[ \t]*+)"
                 R"((?:(?:\.\.\.|\x{{2026}}|\x{{2014}}|\x{{2013}}|\x{{00BB}}|(?<bar>\|)|;)[ \t]*+|(?<=[ \t])(?:--|-|~)[ \t]++))"
                 R"((?:(?<q>["'])(?={2}[^"'\r\n]++\k<q>)|(?!["']))))"
                 R"((?(<q>)[^"'\r\n]++|{1}[^\s"',;}}\\]++)(?(<bar>)(?![ \t]*+\|)))",
                 ascii_caseless("anahtar"), password_shape(), password_shape(R"([^"'\r\n])")),
         "${keep}[REDACTED-SECRET]"},
        // A password after the word for it, a few words of the sentence's own and a colon or an arrow ("şifre bu:
        // X", "token şu: X", "Password set to: \"X\""), or "to" or "is" ("the password for sa is 'X'"), or the long
        // arrow alone ("şifre --> X"): a quoted run or a word, shaped like a password, no quantity ("3600sn") nor a
        // setting ("minLength=12").
        {defines +
             fmt::format(
                 R"((?<keep>(?<!\S)(?:(?:(?&infl)|(?&stems))|{0}['’]\p{{Ll}}++|{1}\p{{Ll}}*+|{0}{2}|{3})(?=[ \t]))"
                 R"((?<f>[ \t]++\p{{Ll}}++(?!\S)){{0,3}}+)"
                 R"((?:[ \t]++\p{{Ll}}++:|[ \t]*+(?(<f>)(?::|-->|->|=>|\x{{2192}})|-->)|(?<=[ \t]to|[ \t]is)(?=[ \t])))"
                 R"([ \t]*+(?:(?<q>["'])(?={4}[^"'\r\n]++\k<q>)|(?!["']))))"
                 R"((?(<q>)[^"'\r\n]++|{5}(?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=))"
                 R"([^\s"',;}}\\]++))",
                 ascii_caseless("token"), ascii_caseless("anahtar"),
                 "(?:ımız|imiz|ınız|iniz|ları|leri|ım|im|ın|in|da|de|dan|den|lar|ler|nın|nin|ı|i|a|e|)",
                 ascii_caseless("password"), password_shape(R"([^"'\r\n])"), password_shape()),
         "${keep}[REDACTED-SECRET]"},
        // A password after a word pointing back at one the line has named: "parolamı unuttum, eskisi X idi",
        // "Anahtarımız değişti, yenisi: X", "Parolanızı paylaşmayın. (Benimki X)"; each later one on the line too.
        {defines + fmt::format(
                       R"((?<keep>(?:(?<!\S)(?:(?:(?&infl)|(?&stems))|{1}\p{{Ll}}*+|{0}{2}|{3})(?!%w)|\G(?<=[^\r\n])))"
                       R"([^\r\n]*?(?<![^\s(]){4}(?!%w):?[ \t]++){5})"
                       R"((?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=)[^\s"',;}}\\]++)",
                       ascii_caseless("token"), ascii_caseless("anahtar"),
                       "(?:ımız|imiz|ınız|iniz|ları|leri|ım|im|ın|in|da|de|dan|den|lar|ler|nın|nin|ı|i|a|e|)",
                       ascii_caseless("password"),
                       alternatives({word_pattern("eskisini"), word_pattern("yenisini"), word_pattern("eskisi"),
                                     word_pattern("yenisi"), word_pattern("eskiyi"), word_pattern("yeniyi"),
                                     word_pattern("benimki"), word_pattern("seninki"), word_pattern("bizimki"),
                                     word_pattern("sizinki"), word_pattern("onunki")}),
                       password_shape()),
         "${keep}[REDACTED-SECRET]"},
        // A password before a word giving it as what was typed, on a line naming a password before it or after:
        // "Yeni parola belirledim; X olarak girin.", "X diye şifre koydum", "Giriş için X yazın, şifre bu".
        {defines +
             fmt::format(
                 R"((?<keep>(?:(?<!\S)(?:(?:(?&infl)|(?&stems))|{1}\p{{Ll}}*+|{0}{2}|{3})(?!%w)|\G(?<=[^\r\n])))"
                 R"([^\r\n]*?(?<!\S)){5})"
                 R"((?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=)[^\s"',;}}\\]++(?=[ \t]++{4}(?!%w)))",
                 ascii_caseless("token"), ascii_caseless("anahtar"),
                 "(?:ımız|imiz|ınız|iniz|ları|leri|ım|im|ın|in|da|de|dan|den|lar|ler|nın|nin|ı|i|a|e|)",
                 ascii_caseless("password"), typed_as, password_shape()),
         "${keep}[REDACTED-SECRET]"},
        {defines +
             fmt::format(
                 R"((?<!\S){5}(?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=)[^\s"',;}}\\]++)"
                 R"((?=[ \t]++{4}(?!%w)[^\r\n]*?(?<!\S)(?:(?:(?&infl)|(?&stems))|{1}\p{{Ll}}*+|{0}{2}|{3})(?!%w)))",
                 ascii_caseless("token"), ascii_caseless("anahtar"),
                 "(?:ımız|imiz|ınız|iniz|ları|leri|ım|im|ın|in|da|de|dan|den|lar|ler|nın|nin|ı|i|a|e|)",
                 ascii_caseless("password"), typed_as, password_shape()),
         "[REDACTED-SECRET]"},
        // A password after a mistyped key word: "pasword=X", "şifrr: X", "sfre X"; after "parol", also a drug's
        // name ("Parol 500mg"), only with ":" or "=".
        {fmt::format(
             R"((?<keep>(?<!%w)(?:{0}(?!%w)(?:[ \t]*+[:=][ \t]*+|[ \t]++(?![:=]))|{1}(?!%w)[ \t]*+[:=][ \t]*+)){2})"
             R"((?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=)[^\s"',;}}\\]++)",
             alternatives({word_pattern("pasword"), word_pattern("passowrd"), word_pattern("pword"),
                           word_pattern("passwrd"), word_pattern("pssword"), word_pattern("sifrr"),
                           word_pattern("sfre"), word_pattern("sifr")}),
             word_pattern("parol"), password_shape()),
         "${keep}[REDACTED-SECRET]"},
        // A password after a name that is a key word only as a setting's name (before ":" or "="): another
        // language's word or a shortened one ("Passwort", "contraseña", "mot de passe", "psw"), or a key word
        // mistyped once ("passwrod", "şifrre", "parloa"), neither a real word near a key word nor a key word.
        {defines + fmt::format(R"((?<keep>(?<!%w)(?!(?:{0}|(?&key){1}?)(?!%w))(?:{2})(?!%w)[ \t]*+[:=][ \t]*+){3})"
                               R"((?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=)[^\s"',;}}\\]++)",
                               words_near_key_words(), tail, setting_only_key_names(), password_shape()),
         "${keep}[REDACTED-SECRET]"},
        // The same after a name in another script or with letters beyond the Turkish alphabet, in either case where
        // the script has one ("пароль", "κωδικός", "jelszó", "şifrə", "kata sandi", "密码"), a Dutch word, a mistyping
        // no single edit of a key word reaches.
        {fmt::format(R"((?<keep>(?<!%w)(?:{0})(?!%w)[ \t]*+[:=][ \t]*+){1})"
                     R"((?![0-9]++\p{{Ll}}++(?![^\s"',;}}\\]))(?![A-Za-z_çğıöşüÇĞİÖŞÜ]++=)[^\s"',;}}\\]++)",
                     alternatives({"[pP][aA][rR][oO][oO][lL]", "[tT][oO][cC][kK][eE][nN]", "[пП][аА][рР][оО][лЛ][ьЬ]",
                                   "[κΚ][ωΩ][δΔ][ιΙ][κΚ][όΌοΟ][σςΣ]", "[jJ][eE][lL][sS][zZ][óÓ]",
                                   "[şŞ][iIİ][fF][rR][əƏ]", "[kK][aA][tT][aA][ \\t]++[sS][aA][nN][dD][iIİ]",
                                   "كلمة[ \\t]++المرور", "رمز[ \\t]++عبور", "密码", "パスワード", "비밀번호"}),
                     password_shape()),
         "${keep}[REDACTED-SECRET]"},
        // The password of an Oracle "thin" address: thin:user/password@host.
        {R"((?<keep>(?<![A-Za-z0-9_])[tT][hH][iI][nN]:[^ \t\r\n\f\x0b/@"':]++/)[^ \t\r\n\f\x0b/@"']++(?=@))",
         "${keep}[REDACTED-SECRET]"},
        // The password of "user/password[@service]" after an Oracle client's name: "sqlplus hbys/x@HBYS",
        // "connect hbys/x", "rman target sys/x@HBYS", "imp userid=hbys/x".
        {fmt::format(R"((?<keep>(?<![^ \t\r\n/\\]){0}(?:\.[eE][xX][eE])?[ \t]++(?:-[A-Za-z]++[ \t]++)*+)"
                     R"((?:{1}[ \t]++|{2})?[A-Za-z][A-Za-z0-9_$#]*+/)[^ \t\r\n@"']++)",
                     ascii_caseless_alternatives({"sqlplus", "connect", "conn", "rman", "exp", "imp", "expdp", "impdp",
                                                  "sqlldr", "tkprof", "dgmgrl"}),
                     ascii_caseless_alternatives({"target", "catalog", "auxiliary"}), ascii_caseless("userid=")),
         "${keep}[REDACTED-SECRET]"},
        // A PuTTY key file's private lines, the short last one too.
        {R"((?<keep>(?<![^\r\n])Private-Lines:[ \t]*+[0-9]++[ \t]*+(?>\r\n|\r|\n))[A-Za-z0-9+/=]++(?=[\r\n]|$))"
         R"((?:(?>\r\n|\r|\n)[A-Za-z0-9+/=]++(?=[\r\n]|$))*+)",
         "${keep}[REDACTED-SECRET]"},
        // The text of an element named with a key word: in CDATA, on a line of its own below it, and a plist's
        // <string> after its <key>.
        {defines +
             fmt::format(R"((?<keep><(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?>[ \t\r\n]*+<!\[CDATA\[)(?:(?!\]\]>)[^\r\n])++)",
                         key, tail),
         "${keep}[REDACTED-SECRET]"},
        {defines +
             fmt::format(R"((?<keep><(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?>[ \t]*+[\r\n][ \t\r\n]*+)[^<\r\n]++)", key, tail),
         "${keep}[REDACTED-SECRET]"},
        {defines +
             fmt::format(
                 R"((?<keep><key>[ \t]*+(?:[A-Za-z0-9]++[_.\-])*+{0}{1}?[ \t]*+</key>[ \t\r\n]*+<string>)[^<\r\n]++)",
                 key, tail),
         "${keep}[REDACTED-SECRET]"},
        // (the value element's parent also after a name's words glued in camel case: AdministratorPassword)
        {defines + fmt::format(R"((?<keep><(?:[A-Za-z0-9]++[_.\-])*+(?:[A-Za-z0-9]*?[a-z0-9](?=[A-Z]))?{0}{1}?>)"
                               R"([ \t\r\n]*+<{2}>)[^<\r\n]++)",
                               key, tail, ascii_caseless("value")),
         "${keep}[REDACTED-SECRET]"},
        // A pair whose name holds a key word: its value goes, wherever in the pair it stands (the same object or
        // element, at most four line breaks on, no other pair's name between).
        {defines +
             fmt::format(R"((?<keep>(?:{0}|{5}){3}(?:(?!{1})\n{3}){{0,4}}?{2}(?>(?<q>["'])?))(?(<q>){4}|[^<\r\n]+))",
                         naming, pair_stop, pair_value_open, fmt::format(R"((?:(?!{})[^\n])*?)", pair_stop),
                         quoted_value, named_object),
         "${keep}[REDACTED-SECRET]"},
        // A pair printed with its value first: {"value": "x", "name": "password"}, <add value="x" key="P"/>; the
        // name on the same line, no other value member or pair's end between.
        {defines + fmt::format(
                       R"((?<keep>(?<![A-Za-z0-9_])(?<fq>["']?){0}\k<fq>[ \t]*+[:=][ \t]*+(?<q>["'])))"
                       R"((?>{1})(?=\k<q>)(?=(?:(?!{2}|(?<![A-Za-z0-9_])(?:"{0}"|'{0}'|{0})[ \t]*+[:=])[^\r\n])*?{3}))",
                       value_word, quoted_value, pair_stop, naming),
         "${keep}[REDACTED-SECRET]"},
        // A signed token by its shape: base64url parts, the first a JSON object's.
        {R"((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]+)*)",
         "[REDACTED-SECRET]"},
        // A key standing alone by its shape: long hex, or long base64 of mixed letters and digits (not a path).
        {R"((?<![A-Za-z0-9+/_\-=.\\:])(?!/)(?:(?=[0-9a-fA-F]{32,}(?![A-Za-z0-9+/_\-=]))(?=[a-fA-F]*[0-9])(?=[0-9]*[a-fA-F]))"
         R"(|(?=[A-Za-z0-9+/_\-]{40,})(?=(?:[A-Za-z0-9+/_\-]*?[0-9]){2})(?=[A-Za-z0-9+/_\-]*[a-z])(?=[A-Za-z0-9+/_\-]*[A-Z])))"
         R"([A-Za-z0-9+/_\-]+={0,2}(?![A-Za-z0-9+/_\-=]))",
         "[REDACTED-SECRET]"},
        // Identity number: 11 digits, plain or grouped 3-3-3-2 or 4-4-3, with no digit on either side.
        {R"((?<!\d)\d{11}(?!\d))", "[REDACTED-TC]"},
        // (groups joined by up to three of: white space, ".", "-" and the dashes U+2010 to U+2015)
        {R"((?<!\d)\d{3}[\s.\-\x{2010}-\x{2015}]{1,3}\d{3}[\s.\-\x{2010}-\x{2015}]{1,3}\d{3}[\s.\-\x{2010}-\x{2015}]{1,3}\d{2}(?!\d))",
         "[REDACTED-TC]"},
        {R"((?<!\d)\d{4}[\s.\-\x{2010}-\x{2015}]{1,3}\d{4}[\s.\-\x{2010}-\x{2015}]{1,3}\d{3}(?!\d))", "[REDACTED-TC]"},
        {R"((?<!\d)\d{3}[\s.\-\x{2010}-\x{2015}]{1,3}\d{4}[\s.\-\x{2010}-\x{2015}]{1,3}\d{4}(?!\d))", "[REDACTED-TC]"},
        // Mobile or landline number with or without +90, 90 or 0, its code in parentheses or not ("(0312)").
        {R"((?i)%b(?:\+90|90|0)?\s?(?:\(0?)?[2-5]\d{2}\)?[\s.\-\x{2010}-\x{2015}]{0,3}\d{3}[\s.\-\x{2010}-\x{2015}]{0,3}\d{2}[\s.\-\x{2010}-\x{2015}]{0,3}\d{2}%>)",
         "[REDACTED-PHONE]"},
        // The password of a URL's user part.
        {R"(://([^\s/?#@:,;}]*):[^\s/@,;}]+(?=@))", "://$1:[REDACTED-SECRET]"},
        // E-mail address, its "@" written or URL-encoded; a host name without a dot counts.
        // (the Turkish letters count as letters of either part)
        // (an "@" written as "%40" only before a host with a dot: "pass=P%40ss%26x" is a password's escapes)
        // (not a shell's prompt: "root@lis01:~# ", nor a Git host's remote: "git@git.hastane.local:lab/helvo.git", nor a host's module: "yedek@nas01::hbys", nor a URL's user:
        // "rsync://yedek@nas01/hbys")
        {R"(://(?:[A-Za-z0-9._+\-çğıöşüÇĞİÖŞÜ]|%%(?!40))+(?:@|%%40)(*SKIP)(*FAIL)|)"
         R"(%b(?![^\s@]*+@[A-Za-z0-9.\-]*+:[~/][^\s#$@]*+[#$](?!\S))(?![^\s@]*+@[A-Za-z0-9.\-]*+::)(?!git@[A-Za-z0-9.\-]*+:)(?:[A-Za-z0-9._+\-çğıöşüÇĞİÖŞÜ]|%%(?!40))+(?:@(?=[0-9.\-]*[A-Za-zçğıöşüÇĞİÖŞÜ])[A-Za-z0-9\-çğıöşüÇĞİÖŞÜ]+(?:\.[A-Za-z0-9\-çğıöşüÇĞİÖŞÜ]+)*|%%40(?=[0-9.\-]*[A-Za-zçğıöşüÇĞİÖŞÜ])[A-Za-z0-9\-çğıöşüÇĞİÖŞÜ]+(?:\.[A-Za-z0-9\-çğıöşüÇĞİÖŞÜ]+)+)%>)",
         "[REDACTED-EMAIL]"},
        // Key and value: the key word and separator stay, the value goes. (A message's status word, whole to the
        // end of the line, is none: "şifre: yanlış", "Password: expired"; so is a reference to where the secret is
        // kept, the whole value: "${DB_PASSWORD}", "os.environ[\"LIS_PASS\"]"; and a model's field defined:
        // "password = models.CharField(max_length=128)"; and a value shown hidden: "Şifre: ********".) Lines that announce a value (a key word or an
        // authorisation's scheme at their end) are passed over to the value below them. A member of a
        // structure (its name quoted) holding an object, or a number, keeps the rest of its line; a value that is
        // a literal (true, false, null…) is none.
        {defines +
             fmt::format(
                 R"((?<kw>{11}{0}{1}?)(?<sep>(?>(?<nq>{2})?\s*+{3}\s*+{4}(?<q>{2})?)))"
                 R"((?(<q>)(?!(?:{13}|{16}|{17})\k<q>){5}|(?!{16}[ \t]*+(?:[\r\n]|$))(?!{17}[ \t]*+[;,]?+[ \t]*+(?:[\r\n]|$)|{18}|\([0-9]++ bit(?:, [0-9]++ primes)?\)[ \t]*+(?:[\r\n]|$))(?!(?<=[A-Za-z0-9]:)(?:file|env)[ \t])(?!{12})(?!{19}))"
                 R"((?!{14}[ \t]*+(?:[\r\n]|$))(?!{15}){6}{7}{9}(?(<nq>)(?!\{{)(?:{8}|{10})|{10})))",
                 key, tail, quote, separator, separator_announcements, quoted_value, no_separator_announcement, literal,
                 number, file_path_alone, line_value, whole_value, status_phrase, quoted_reference, reference,
                 field_definition, shown_hidden, placeholder, time_set, legend),
         "${kw}${sep}[REDACTED-SECRET]"},
        // An element named like a key word: its text goes.
        {defines + fmt::format(R"((?<tag><[^\s<>/"'=]*{0}[^\s<>/"'=]*(?:[^\S\r\n][^<>\r\n]*)?>)[^<\r\n]+)", key),
         "${tag}[REDACTED-SECRET]"},
        // (a word of small letters after the scheme is the text's own: "Basic authentication")
        {R"((?i)%<(bearer|basic)(?:\s|%%20)+(?!(?-i:[a-z]++)(?![A-Za-z0-9._\-+/=]))[A-Za-z0-9._\-+/=]{8,})",
         "$1 [REDACTED-SECRET]"},
        {R"(%<((?i:digest))(?:\s|%%20)++(?=[A-Za-z0-9_\-]+\s*=)[^\r\n]+)", "$1 [REDACTED-SECRET]"},
        // A key word, white space and the value: standing alone (bw) and bare, without "olarak", it keeps a plain
        // first word (a Turkish stem, ts, not a number); after "is" or "was" it keeps what a stem keeps. Lines that announce a value are passed over to the value
        // below them, which goes whatever it is.
        // (a command line's option, "--password x", keeps nothing, a name alone on its line included; a key word in a path's part,
        // "/run/secrets/db_password mounted", takes nothing: no match starts inside it)
        {defines +
             fmt::format(
                 R"((?:[/\\](?:[A-Za-z0-9_.\-]|(?![\x00-\x7F])%w)*+(*SKIP)(*FAIL)|)"
                 R"((?:(?<=^-|^--|\s-|\s--)(?<opt>)|(?<!%w)(?<!^-|^--|\s-|\s--)(?<bw>)|(?<=_)|(?<=\p{{Ll}})(?=\p{{Lu}}))(?<kw>{20}(?:(?<nat>{0})|(?<ts>(?>(?={18})(?<door>)|){1})|(?<pw>{13}(?!%w))|{2})))"
                 R"((?<sep>\s++(?>(?<ann>(?:(?(<opt>)(?&ans)|{10})(?:\r\n?|\n)\s*+)++)?)(?:(?<ol>{3})\s++|(?<is>{12})[^\S\r\n]++)?(?>(?<q>{4})?)))"
                 R"((?![:=]|%%3[aAdD])(?!{17})(?={5})(?(<ann>)|(?(<is>)(?!{6}){16}|(?(<bw>)(?(<nat>)|(?(<ol>)|(?(<ts>)(?!{6})(?(<door>)(?(<q>)|(?!{19}))){16}|(?(<pw>)(?!{6}){16}|(?!{7}){16})))))))"
                 R"((?(<ann>)|(?(<ol>)|(?(<opt>)(?!{14})|(?!{9}|--?[A-Za-z]))))){15}{8}))",
                 "(?&infl)", "(?&stems)", "(?&eng)", word_pattern("olarak"), quote, word_char, plain_words, plain,
                 value, password_verbs(), announcer, no_announcement,
                 alternatives({word_pattern("is"), word_pattern("was")}),
                 alternatives({word_pattern("password"), word_pattern("passwd"), word_pattern("passcode")}),
                 // (an option naming a key file, or followed by a message's word about it)
                 fmt::format(R"({0}*?\.{1}{2}|{3}(?!%w))", word_char,
                             ascii_caseless_alternatives(
                                 {"key", "pem", "crt", "cer", "csr", "der", "p12", "pfx", "jks", "pub"}),
                             word_end,
                             alternatives({word_pattern("via"), word_pattern("flag"), word_pattern("option"),
                                           word_pattern("argument"), word_pattern("parameter")})),
                 // (after an option, a name alone on its line is its value: "-storepass password")
                 fmt::format("(?(<opt>){}|{}(?(<q>)|{}))", no_separator_announcement, no_announcement, file_path_alone),
                 // (where a plain word is kept, so is a literal: "User may change password   Yes")
                 literal_word,
                 // (a database key's columns: "Key (hasta_id)=(48213)", "FOREIGN KEY (birim_id) REFERENCES"; a
                 // column's definition: "password VARCHAR(255) NOT NULL")
                 fmt::format(
                     R"(\([ \t]*+[A-Za-z_][A-Za-z0-9_]*+(?:[ \t]*+,[ \t]*+[A-Za-z_][A-Za-z0-9_]*+)*+[ \t]*+\))"
                     R"((?:=\(|[ \t]++{0}(?![A-Za-z0-9_]))|(?:{1})(?![A-Za-z0-9_]))"
                     R"((?:\([ \t]*+(?:[0-9]++(?:[ \t]*+,[ \t]*+[0-9]++)?|{2})[ \t]*+\)|[ \t]++(?:{3})(?![A-Za-z0-9_])))",
                     ascii_caseless("references"), sql_column_types(), ascii_caseless("max"),
                     ascii_caseless_alternatives({"not", "null", "default", "primary", "unique", "collate"})),
                 // (a door's key word, and where it is kept, a place's code with a case ending: "B-204'te")
                 alternatives({word_pattern("anahtar"), word_pattern("anahtari"), word_pattern("anahtarlar")}) +
                     "(?!%w)",
                 // (or places' codes in brackets: "(B-12, B-14)")
                 R"((?:[A-Za-z0-9][A-Za-z0-9./\-]*+['\x{2019}](?:n?[dt][ae]n?|[yn]?[ae])(?!%w)|)"
                 R"(\([A-Z]{1,3}-[0-9]{1,4}(?:,[ \t]*+[A-Z]{1,3}-[0-9]{1,4})*+\)))",
                 whole_value),
         "${kw}${sep}[REDACTED-SECRET]"},
        // Any other long digit run, taken as an identifier.
        // (not after a capital and "-": an error code, "HATA-12345")
        // (nor a build's number: "build 20261217")
        // (nor a part of a dotted object identifier, inner or the first of three or more, nor a date and time of
        // fourteen digits)
        // (nor a cache's lifetime: "max-age=31536000"; nor a key's public exponent: "publicExponent: 65537")
        {R"((?<![A-Z]-)(?<![bB][uU][iI][lL][dD] )(?<![mM][aA][xX]-[aA][gG][eE]=)(?<![eE]xponent: )(?<![dD][wW][oO][rR][dD]:)%<(?!(?<=\d\.)\d++\.\d)(?!\d++\.\d++\.\d))"
         R"((?!(?:19|20)[0-9]{2}(?:0[1-9]|1[0-2])(?:0[1-9]|[12][0-9]|3[01])(?:[01][0-9]|2[0-3])[0-5][0-9][0-5][0-9](?!\d)))"
         R"(\d{5,}%>)",
         "[REDACTED-ID]"},
    };
    // An RSA key's private parts as .NET writes them: the k-th element of the run of private parts (closed, blanks
    // and line breaks between) that follows the public exponent, one pass for each of its six places.
    std::vector<Source> all(sources);
    const auto at_thin = std::ranges::find_if(
        all, [](const Source& s) { return s.pattern.find("[tT][hH][iI][nN]:") != std::string::npos; });
    std::vector<Source> rsa_parts;
    for (int k = 0; k < 6; ++k) {
        rsa_parts.push_back(
            {fmt::format(
                 R"((?<keep></Exponent>[ \t\r\n]*+(?:<(?<p{0}>{1})>[^<\r\n]*+</\k<p{0}>>[ \t\r\n]*+){{{0}}}<{1}>))"
                 R"([^<\r\n]++)",
                 k, "(?:P|Q|DP|DQ|InverseQ|D)"),
             "${keep}[REDACTED-SECRET]"});
    }
    all.insert(at_thin, rsa_parts.begin(), rsa_parts.end());
    // The values an INSERT statement gives the columns named with a key word, by place: the k-th column's name a key
    // word's, the k-th value of the first row quoted; one pass for each of the first sixteen places.
    const auto at_insert =
        std::ranges::find_if(all, [](const Source& s) { return s.pattern.find("ldap_bind") != std::string::npos; });
    std::vector<Source> insert_values;
    const std::string column = R"([`"\[]?[A-Za-z0-9_.\-]++[`"\]]?)";
    const std::string key_column =
        fmt::format(R"([`"\[]?(?:[A-Za-z0-9]++[_.\-])*+{}{}?(?![A-Za-z0-9_.\-])[`"\]]?)", key, tail);
    const std::string insert_value = R"re((?>"[^"\r\n]*+"|'[^'\r\n]*+'|[^,()"'\r\n]++))re";
    for (int k = 0; k < 16; ++k) {
        insert_values.push_back(
            {defines + fmt::format(R"((?<keep>(?<![A-Za-z0-9_]){0}[ \t]++{1}[ \t]++[^ \t\r\n(),"']++[ \t]*+\()"
                                   R"((?:[ \t]*+{2}[ \t]*+,){{{5}}}[ \t]*+{3}[ \t]*+(?:,[ \t]*+{2}[ \t]*+)*+\))"
                                   R"([ \t]*+{4}[ \t]*+\((?:[ \t]*+{6}[ \t]*+,){{{5}}}[ \t]*+(?<iq>["'])))"
                                   R"([^"'\r\n]++(?=\k<iq>))",
                                   ascii_caseless("insert"), ascii_caseless("into"), column, key_column,
                                   ascii_caseless("values"), k, insert_value),
             "${keep}[REDACTED-SECRET]"});
    }
    all.insert(at_insert + 1, insert_values.begin(), insert_values.end());
    std::vector<Rule> rules;
    rules.reserve(all.size());
    for (const auto& source : all) {
        auto compiled = Regex::compile(expand_boundaries(source.pattern));
        if (!compiled) {
            // The patterns are constants; failing here is a programming error caught by every test run.
            fmt::print(stderr, "scrub rule does not compile: {}\n{}\n", compiled.error().message, source.pattern);
            std::abort();
        }
        rules.push_back(Rule{std::move(*compiled), std::string(source.replacement)});
    }
    // The password columns of tables go right before the rule for a table's rows.
    const auto at_rows = std::ranges::find_if(
        rules, [](const Rule& r) { return r.pattern.pattern().find(R"([ \t]*+\|[ \t]*+:?-))") != std::string::npos; });
    const Regex key_cell = compiled(expand_boundaries(defines + fmt::format(R"(\A{}{}?\z)", key, tail)));
    const Regex sql_type = compiled(fmt::format(R"(\A(?:{})(?![A-Za-z0-9_]))", sql_column_types()));
    rules.insert(at_rows, Rule{sql_type, "", [key_cell, sql_type](const std::string& text) {
                                   return password_table_columns(text, key_cell, sql_type);
                               }});
    return rules;
}

const std::vector<Rule>& pii_redaction_rules() {
    static const std::vector<Rule> rules = build_rules();
    return rules;
}

// The last step, line by line over the rules' output: on a line holding a key word (an English word of five letters
// or more before no small letter, a Turkish one in a form before no letter or before a copula, a shorter one not
// glued into a run of small letters or digits) and no "[REDACTED-SECRET]", each run between white space, quotes,
// "`", ",", ";" and "}" (its closing dots left out; none holding "/" or "\"; its value alone after a setting's
// "=" or "->", none after a name holding a key word; judged without its closing "=") that is shaped like a password
// and none of the shapes that name no secret is masked.
Regex compiled(const std::string& pattern) {
    auto regex = Regex::compile(pattern);
    if (!regex) {
        fmt::print(stderr, "scrub rule does not compile: {}\n{}\n", regex.error().message, pattern);
        std::abort();
    }
    return std::move(*regex);
}

struct LineRule {
    Regex key_word, run, setting_name, numbered_key_name, no_secret, password;
    // (words that say what they are by their kind: a host's name joined by "-", a version, an algorithm's name; a
    // noun naming what the next word is, a host's name after "on"; a code in capitals; a drug, the dose after it)
    Regex host_name_joined, version, algorithm, naming_noun, host_preposition, host_name, code, drug, dose_after;
};

const LineRule& line_rule() {
    static const LineRule rule = [] {
        std::vector<std::string> long_words;
        for (std::string_view word : {"jsessionid",
                                      "hazelcast.sessionid",
                                      "hazelcastsessionid",
                                      "sessionid",
                                      "password",
                                      "passwd",
                                      "passphrase",
                                      "passcode",
                                      "requirepass",
                                      "storepass",
                                      "keypass",
                                      "bindpw",
                                      "rootpw",
                                      "authtok",
                                      "masterauth",
                                      "session_id",
                                      "signature",
                                      "secret",
                                      "token",
                                      "passwords",
                                      "passphrases",
                                      "secrets",
                                      "apikeys",
                                      "api_keys",
                                      "credentials",
                                      "creds",
                                      "apikey",
                                      "api_key",
                                      "api-key",
                                      "passkey",
                                      "privatekey",
                                      "secretkey",
                                      "accesskey",
                                      "masterkey",
                                      "cookie",
                                      "authorization"}) {
            long_words.push_back(word_pattern(word));
        }
        // (a Turkish word in one of its forms, no letter after it or a copula: "şifremdir", not "şifreli")
        std::vector<std::string> turkish_words;
        for (std::string_view word : {"sifre", "parola", "jeton", "belirtec", "sifreler", "parolalar", "jetonlar",
                                      "belirtecler", "anahtar", "anahtari", "anahtarlar"}) {
            turkish_words.push_back(word_pattern(word));
        }
        turkish_words.push_back(inflected_key_word_forms());
        const std::string copula =
            alternatives({word_pattern("dir"), word_pattern("dur"), word_pattern("tir"), word_pattern("tur")});
        const std::string short_words =
            alternatives({word_pattern("pass"), word_pattern("pwd"), word_pattern("pw"), word_pattern("sig"),
                          word_pattern("auth"), word_pattern("key"), word_pattern("pin")});
        const std::string key_word = alternatives(long_words) + R"((?!\p{Ll})|)" + alternatives(turkish_words) +
                                     R"((?:(?![\p{Ll}\p{Lu}])|(?=)" + copula + R"((?![\p{Ll}\p{Lu}]))))" +
                                     R"(|(?:(?<![\p{Ll}\d])|(?!\p{Ll}))(?:)" + short_words + R"()(?!\p{Ll}))";
        // (none before a certificate's field name: "Signature Algorithm:")
        const std::string standing_key_word = "(?:" + key_word + R"()(?![ \t]+(?:Algorithm|Usage|Identifier|Info):))";
        std::vector<std::string> all_words = long_words;
        all_words.insert(all_words.end(), turkish_words.begin(), turkish_words.end());
        for (std::string_view word : {"pass", "pwd", "pw", "sig", "auth", "key", "pin"}) {
            all_words.push_back(word_pattern(word));
        }
        const std::string no_secret = alternatives({
            R"([^\n]*[/\\()][^\n]*)",             // a path, URL or unit; a code call
            R"([^\n]*:)",                         // a label
            R"(-[\-A-Za-z][^\n]*)",               // an option's name
            R"((?:\$\{|\$\(|[^\n]*\{\{)[^\n]*)",  // a reference
            R"(%[A-Za-z0-9_]+%)",                 //
            R"([^\n]+\.[a-z]{1,4})",              // a file's name
            R"([^@\n]+@(?![.\-])(?:[A-Za-z0-9\-]*+\.[A-Za-z0-9.\-]*+(?::[^\n]*)?|[A-Za-z0-9.\-]++::[^\n]*))",
            R"((?=[^\-.\n]*[\-.])[A-Z0-9.\-]+)",                                   // a code in capitals
            R"((?:0[xX])?(?:[0-9a-f]+(?:-[0-9a-f]+)*|[0-9A-F]+(?:-[0-9A-F]+)*))",  // a hex run, a UUID
            R"([0-9]+[a-zçğıöşü]+)",                                               // a number with a unit or an ending
            R"((?:[A-Za-z]+|[0-9]+)(?:-(?:[A-Za-z]+|[0-9]+))+)",                   // words joined by "-"
            R"([A-Za-z_.]+)",                                                      // an identifier without a digit
            R"((?!_)(?=(?:[^_\n]*_){2})[a-z0-9_]+(?<!_))",                // one in three snake_case parts and more
            R"([a-z]+[0-9]{1,2})",                                        // a short user name
            R"([A-Za-z][A-Za-z0-9.\-]*:(?:[0-9]{1,4}|\[REDACTED-ID\]))",  // a host and its port
            R"((?i:md5|sha1|sha224|sha256|sha384|sha512|dword):[^\n]+)",
        });
        return LineRule{
            compiled(standing_key_word),
            compiled(R"([^ \t\x0B\x0C"'`,;}\r\n]++)"),
            compiled(R"(^((?:[^=\-]|-(?!>))*+)(?:->|=)[=>]*+(?=.))"),
            compiled("^[^0-9]*?" + alternatives(all_words) + R"([_.\-]?[0-9]{1,2}$)"),
            compiled("^" + no_secret + "$"),
            compiled("^" + password_shape(".")),
            compiled(R"(^[a-z][a-z0-9]*(?:-[a-z0-9]+)+$)"),
            compiled(R"(^(?:[0-9](?=[^.\n]*\.)[a-z0-9.\-]*|[vr][0-9]+[a-z]{0,2}|[0-9]{4}R[0-9]{1,2})$)"),
            compiled(R"(^(?:TLS_[A-Z0-9_]*|argon2(?:id|i|d)|prime256v1|secp(?:256|384|521)r1|[Xx](?:25519|448)|)"
                     R"([Ee]d25519)$)"),
            compiled(R"(^(?:(?i:host|node|server|sunucu|workstation|cihaz|seri|no|sn|lot|build|version|release|)"
                     R"(ticket|talep|talebi|namespace|printer|device|okuyucu|konum|policy|politika|curve|cipher|ae|)"
                     R"(relay|operator|user|bildirimi)|[Ss]ürümü?|[Yy]azıcı|[Kk]ullanıcı)$)"),
            compiled(R"(^(?i:on|from)$)"),
            compiled(R"(^(?:[a-z0-9]+|[A-Z0-9]+)$)"),
            compiled(R"(^#?(?=[^A-Z]*[A-Z])(?=[^0-9]*[0-9])[A-Z0-9](?:[A-Z0-9\-]*[A-Z0-9])?$)"),
            compiled(R"(^[A-Z][a-z]{2,}[0-9]{2,4}$)"),
            compiled(R"(^[ \t]+(?:[0-9]+x[0-9]+|mcg|mg|ml|IU)(?![A-Za-z0-9]))"),
        };
    }();
    return rule;
}

std::string passwords_on_key_word_lines(const std::string& text) {
    const LineRule& rule = line_rule();
    const auto matches = [](const Regex& regex, std::string_view subject) {
        auto found = regex.is_match(subject);
        return found && *found;
    };
    std::string out;
    for (std::size_t line_start = 0; line_start <= text.size();) {
        std::size_t line_end = text.find_first_of("\r\n", line_start);
        if (line_end == std::string::npos) line_end = text.size();
        const std::string_view line = std::string_view(text).substr(line_start, line_end - line_start);
        std::size_t copied = 0;
        if (line.find("[REDACTED-SECRET]") == std::string_view::npos && matches(rule.key_word, line)) {
            std::string_view previous;  // (the run before, when blanks alone stand between)
            std::size_t previous_end = std::string_view::npos;
            for (const RegexMatch& run : rule.run.find_all(line).value_or(std::vector<RegexMatch>{})) {
                const std::string_view before = previous_end == std::string_view::npos
                                                    ? std::string_view{}
                                                    : line.substr(previous_end, run.start - previous_end);
                const std::string_view noun =
                    !before.empty() && before.find_first_not_of(" \t") == std::string_view::npos ? previous
                                                                                                 : std::string_view{};
                previous = line.substr(run.start, run.end - run.start);
                previous_end = run.end;
                std::size_t start = run.start;
                std::size_t end = run.end;
                while (end > start && line[end - 1] == '.') --end;
                const std::string_view whole = line.substr(start, end - start);
                if (whole.find_first_of("/\\") != std::string_view::npos) continue;
                if (auto setting = rule.setting_name.find(whole); setting && *setting) {
                    if (matches(rule.key_word, *(*setting)->groups[1])) continue;
                    start += (*setting)->end;
                }
                std::size_t judged_end = end;
                while (judged_end > start && line[judged_end - 1] == '=') --judged_end;
                const std::string_view word = line.substr(start, judged_end - start);
                if (word.empty() || !matches(rule.password, word)) continue;
                const bool key_name =
                    matches(rule.key_word, word) && (word.find_first_of("0123456789") == std::string_view::npos ||
                                                     matches(rule.numbered_key_name, word));
                if (key_name || matches(rule.no_secret, word) || matches(rule.host_name_joined, word) ||
                    matches(rule.version, word) || matches(rule.algorithm, word) || matches(rule.code, word)) {
                    continue;
                }
                if (matches(rule.drug, word) && matches(rule.dose_after, line.substr(judged_end))) continue;
                if (start == run.start && !noun.empty() &&
                    (matches(rule.naming_noun, noun) ||
                     (matches(rule.host_preposition, noun) && matches(rule.host_name, word)))) {
                    continue;
                }
                out.append(line.substr(copied, start - copied));
                out += "[REDACTED-SECRET]";
                copied = end;
            }
        }
        out.append(line.substr(copied));
        if (line_end < text.size()) out.push_back(text[line_end]);
        line_start = line_end + 1;
    }
    return out;
}

}  // namespace

std::string scrub_pii_rule_by_rule(std::string_view text) {
    const auto& rules = pii_redaction_rules();
    std::string current(text);
    for (const auto& rule : rules) {
        if (rule.code) {
            current = rule.code(current);
            continue;
        }
        auto replaced = rule.pattern.replace_all(current, rule.replacement);
        if (!replaced) return std::string(scrub_failed_marker);
        current = std::move(*replaced);
    }
    return passwords_on_key_word_lines(current);
}

}  // namespace helvo::services::reference
