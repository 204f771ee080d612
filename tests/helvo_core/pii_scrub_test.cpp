#include "services/diagnostics/pii_scrub.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "test_support.h"

namespace helvo::services {
namespace {

struct ScrubCase {
    std::string what;
    std::string input;
    std::string expected;
};

void expect_scrubbed(std::span<const ScrubCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what + ": " + c.input);
        EXPECT_EQ(services::diagnostics::scrub_pii(c.input), c.expected);
    }
}

TEST(ScrubPii, IdentityNumbersAndDigitRuns) {
    const ScrubCase cases[] = {
        {"empty", "", ""},
        {"nothing to do", "Hasta listesi 2024 yılı için yüklendi", "Hasta listesi 2024 yılı için yüklendi"},
        {"plain", "TC 12345678901 kayıtlı", "TC [REDACTED-TC] kayıtlı"},
        {"3-3-3-2 spaces", "no: 123 456 789 01.", "no: [REDACTED-TC]."},
        {"3-3-3-2 hyphens", "123-456-789-01", "[REDACTED-TC]"},
        {"4-4-3 dots", "1234.5678.901", "[REDACTED-TC]"},
        {"glued to letters", "abc12345678901", "abc[REDACTED-TC]"},
        {"in a file name", "hasta_12345678901.pdf açılmadı", "hasta_[REDACTED-TC].pdf açılmadı"},
        {"after its abbreviation", "TCKN12345678901, TC:12345678901", "TCKN[REDACTED-TC], TC:[REDACTED-TC]"},
        {"grouped and glued", "no123 456 789 01x", "no[REDACTED-TC]x"},
        {"twelve digits are no identity number", "x123456789012y", "x123456789012y"},
        {"glued to a unit", "süre 123456ms", "süre 123456ms"},
        {"duration with unit", "süre 123456 ms", "süre [REDACTED-ID] ms"},
        {"port of five digits", "localhost:54321 açık", "localhost:[REDACTED-ID] açık"},
        {"four digits stay", "port 8080, yıl 2026", "port 8080, yıl 2026"},
        {"Arabic-Indic digits", "kimlik ١٢٣٤٥٦٧٨٩٠١", "kimlik [REDACTED-TC]"},
        // "²" is not a word character, so a boundary stands between it and the digits.
        {"superscript before digits", "x²12345", "x²[REDACTED-ID]"},
        // A combining mark is a word character: no boundary after the last digit.
        {"combining mark after digits", "12345\u0301 ve 67890", "12345\u0301 ve [REDACTED-ID]"},
        {"underscore glues", "id_12345", "id_12345"},
        {"error codes", "HATA-12345 oluştu, ERR-500123; E-99999", "HATA-12345 oluştu, ERR-500123; E-99999"},
        {"a build's number", "Helvo 1.8.0 (build 20261217.3), Build 20261217",
         "Helvo 1.8.0 (build 20261217.3), Build 20261217"},
        {"a number after another word", "rebuild: 20261217, build  20261217",
         "rebuild: [REDACTED-ID], build  [REDACTED-ID]"},
        {"a key's public exponent", "publicExponent: 65537 (0x10001)\nExponent: 65537 (0x10001)",
         "publicExponent: 65537 (0x10001)\nExponent: 65537 (0x10001)"},
        {"another number after the word", "Exponent:  65537, exponent 65537, Component: 65537",
         "Exponent:  [REDACTED-ID], exponent [REDACTED-ID], Component: [REDACTED-ID]"},
        {"a cache's lifetime", "strict-transport-security: max-age=31536000; Cache-Control: MAX-AGE=86400",
         "strict-transport-security: max-age=31536000; Cache-Control: MAX-AGE=86400"},
        {"another age", "s-maxage=86400, age=12345, max-age= 12345",
         "s-maxage=[REDACTED-ID], age=[REDACTED-ID], max-age= [REDACTED-ID]"},
        {"not an error code", "hasta-12345, -12345, HATA - 12345, HATA-12345678901",
         "hasta-[REDACTED-ID], -[REDACTED-ID], HATA - [REDACTED-ID], HATA-[REDACTED-TC]"},
        {"a dotted object identifier", "SOP Class 1.2.840.10008.5.1.4.1.1.2 (CT Image Storage), 10008.1.2",
         "SOP Class 1.2.840.10008.5.1.4.1.1.2 (CT Image Storage), 10008.1.2"},
        {"an identifier's last part, a decimal, an identity number inside one",
         "1.2.10008 ve 12345.6 ve 1.12345678901.2", "1.2.[REDACTED-ID] ve [REDACTED-ID].6 ve 1.[REDACTED-TC].2"},
        {"a message header's date and time",
         "MSH|^~\\&|LIS|HASTANE|HBYS|HASTANE|20261217073100||ORU^R01|MSG00001|P|2.5",
         "MSH|^~\\&|LIS|HASTANE|HBYS|HASTANE|20261217073100||ORU^R01|MSG00001|P|2.5"},
        {"fourteen digits that are no date and time", "20261317073100, 20261217243100, 30261217073100, 202612170731001",
         "[REDACTED-ID], [REDACTED-ID], [REDACTED-ID], [REDACTED-ID]"},
    };
    expect_scrubbed(cases);
}

TEST(ScrubPii, MobileNumbers) {
    const ScrubCase cases[] = {
        {"ten digits", "5321234567", "[REDACTED-PHONE]"},
        {"grouped with spaces", "(532 123 45 67)", "([REDACTED-PHONE])"},
        {"leading zero, dots", "0532.123.45.67", "[REDACTED-PHONE]"},
        {"leading zero, hyphens", "0532-123-45-67", "[REDACTED-PHONE]"},
        // Eleven digits: the identity rule runs first.
        {"leading zero, no separators", "05321234567", "[REDACTED-TC]"},
        // A space and "+" are both non-word characters, so the match starts at "90" (the country code without its
        // "+", as it is written too) and leaves the "+".
        {"+90 then space", "Tel: +90 532 123 45 67", "Tel: +[REDACTED-PHONE]"},
        {"90 then space", "Tel: 90 532 123 45 67", "Tel: [REDACTED-PHONE]"},
        // The match may begin at a space that follows a word character, and takes the space with it.
        {"after a word", "tel 532 123 45 67", "tel[REDACTED-PHONE]"},
        {"+90 glued", "Tel: +905321234567", "Tel: +[REDACTED-PHONE]"},
        // A landline: its area code starts with 2, 3 or 4, in parentheses with its 0 or not.
        {"an area code in parentheses", "Tel: (0312) 555 12 34", "Tel: ([REDACTED-PHONE]"},
        {"a 0, then the area code", "Tel: 0 (216) 555 12 34", "Tel: [REDACTED-PHONE]"},
        {"the country code, then the area code", "Tel: 90 212 444 12 12", "Tel: [REDACTED-PHONE]"},
        {"an area code of another digit", "Kod: 612 555 12 34", "Kod: 612 555 12 34"},
    };
    expect_scrubbed(cases);
}

TEST(ScrubPii, EmailAddresses) {
    const ScrubCase cases[] = {
        {"email", "mail ahmet.yilmaz@hastane.gov.tr adresine", "mail [REDACTED-EMAIL] adresine"},
        {"a host without a dot", "giriş ayse@hastane ile", "giriş [REDACTED-EMAIL] ile"},
        {"URL-encoded", "?to=ayse%40hastane.gov.tr&x=1", "?to=[REDACTED-EMAIL]&x=1"},
        {"the end of a sentence stays", "yazın: ali@b.com.", "yazın: [REDACTED-EMAIL]."},
        {"a version is no address", "paket react@18.2.0 ve x@1.2", "paket react@18.2.0 ve x@1.2"},
        {"a handle is no address", "@ayse bakar mısın", "@ayse bakar mısın"},
        {"a shell's prompt is no address", "root@lis01:~# systemctl status lis-bridge\nayse@pc12.local:/var/log$ ls",
         "root@lis01:~# systemctl status lis-bridge\nayse@pc12.local:/var/log$ ls"},
        {"a Git host's remote is no address",
         "git clone git@git.hastane.local:lab/helvo.git\ngit@git.hastane.local: Permission denied (publickey).",
         "git clone git@git.hastane.local:lab/helvo.git\ngit@git.hastane.local: Permission denied (publickey)."},
        {"another user, or git without a colon, is", "agit@host.tr:x ve git@hastane.gov.tr ve xgit@a.b: ve a.git@b.c:",
         "[REDACTED-EMAIL]:x ve [REDACTED-EMAIL] ve [REDACTED-EMAIL]: ve [REDACTED-EMAIL]:"},
        {"a copy's target or a mark glued after is", "scp a root@nas01:/yedek/ ve ayse@pc12:~#x",
         "scp a [REDACTED-EMAIL]:/yedek/ ve [REDACTED-EMAIL]:~#x"},
        {"a host's module or a URL's user is no address",
         "rsync -a /data/ yedek@nas01::hbys\nrsync://yedek@nas01/hbys ve ftp://a.b%40c@x.tr/ ama ali@b.com::x",
         "rsync -a /data/ yedek@nas01::hbys\nrsync://yedek@nas01/hbys ve ftp://a.b%40c@x.tr/ ama ali@b.com::x"},
        {"an address beside them still goes", "yedek@nas01:x ve mailto:ali@b.com ve a@b.c:/",
         "[REDACTED-EMAIL]:x ve mailto:[REDACTED-EMAIL] ve [REDACTED-EMAIL]:/"},
    };
    expect_scrubbed(cases);
    // Turkish letters in the user name, the host or both, in either case. Generated: user × host.
    const std::string_view users[] = {"ayşe.kılıç", "AYŞE.KILIÇ", "İsmail_Öz", "gül", "ayse"};
    const std::string_view hosts[] = {"hastane.gov.tr", "çukurova.edu.tr", "ÜNİVERSİTE.EDU.TR",
                                      "şehir-hastanesi.gov.tr"};
    std::vector<ScrubCase> turkish;
    for (std::string_view user : users) {
        for (std::string_view host : hosts) {
            turkish.push_back({"Turkish letters", "e-posta: " + std::string(user) + "@" + std::string(host) + ", ara",
                               "e-posta: [REDACTED-EMAIL], ara"});
        }
    }
    expect_scrubbed(turkish);
}

// Every way a secret is written after its name: the name and the separator stay, the value goes to the end of its
// quoted string or its line, whatever it holds.
TEST(ScrubPii, SecretsInTheFormsTheyAreWritten) {
    const ScrubCase cases[] = {
        {"key=value", "password=hunter2", "password=[REDACTED-SECRET]"},
        {"a value with a space", "password=my secret-gizli", "password=[REDACTED-SECRET]"},
        {"a value with a comma and a semicolon", "pwd: a,b;c}d 'e'", "pwd: [REDACTED-SECRET]"},
        {"a quoted value holding an escaped quote", R"({"password":"ab\"cd-gizli","x":1})",
         R"({"password":"[REDACTED-SECRET]","x":1})"},
        {"a quoted value holding a comma and a space", R"({"token": "a, b", "n": 2})",
         R"({"token": "[REDACTED-SECRET]", "n": 2})"},
        {"a quote never closed", "secret='ab cd", "secret='[REDACTED-SECRET]"},
        {"only the line", "password=a b\nsonraki satır", "password=[REDACTED-SECRET]\nsonraki satır"},
        {"arrow", "password => hunter2", "password => [REDACTED-SECRET]"},
        {"a dash arrow", "Şifre -> Kedi42, parola->x1", "Şifre -> [REDACTED-SECRET]"},
        {"a dash arrow after a longer name", "PASSWORD_HBYS -> x1\ntoken_2->y",
         "PASSWORD_HBYS -> [REDACTED-SECRET]\ntoken_2->y"},
        {"the arrows of Unicode and R's assignment",
         "şifre → Kedi42\npassword ⇒ a1\ntoken ➜ b2\nsecret⟶c3\npassword ← d4\npassword <- \"e5\"",
         "şifre → [REDACTED-SECRET]\npassword ⇒ [REDACTED-SECRET]\ntoken ➜ "
         "[REDACTED-SECRET]\nsecret⟶[REDACTED-SECRET]\n"
         "password ← [REDACTED-SECRET]\npassword <- \"[REDACTED-SECRET]\""},
        {"a value after is or was",
         "The password is PwIs_206\ntemporary password is 'PwIs_207', please change it\nold token was 4821",
         "The password is [REDACTED-SECRET]\ntemporary password is '[REDACTED-SECRET]', please change it\n"
         "old token was [REDACTED-SECRET]"},
        {"a word or a time after is or was", "password is incorrect\nToken is EXPIRED.\ntoken was 12:30",
         "password is incorrect\nToken is EXPIRED.\ntoken was 12:30"},
        {"a number after a password's word", "login failed with password 1234\nPASSCODE 0000 still active",
         "login failed with password [REDACTED-SECRET]\nPASSCODE [REDACTED-SECRET]"},
        {"a word or a time after a password's word, a number after another key word",
         "password incorrect\npassword 12:30 itibarıyla\ntoken 3 kez denendi",
         "password incorrect\npassword 12:30 itibarıyla\ntoken 3 kez denendi"},
        {"a fullwidth colon", "şifre：Kedi42 ve PAROLA ： x1", "şifre：[REDACTED-SECRET]"},
        {"arrows that follow no key word", "Hasta → Servis ⇒ Yatış：12 <- geri", "Hasta → Servis ⇒ Yatış：12 <- geri"},
        {"a value announced across an arrow on the line before", "şifre →\nKedi42", "şifre →\n[REDACTED-SECRET]"},
        {"assignment", "password := hunter2", "password := [REDACTED-SECRET]"},
        {"JSON quotes as escapes", R"({\u0022password\u0022:\u0022hunter2\u0022})",
         R"({\u0022password\u0022:\u0022[REDACTED-SECRET]\u0022})"},
        {"URL-encoded separator", "giris?password%3Dhunter2%26x%3D1", "giris?password%3D[REDACTED-SECRET]"},
        {"URL-encoded JSON", "%7B%22password%22%3A%22hunter2%22%2C%22a%22%3A1%7D",
         "%7B%22password%22%3A%22[REDACTED-SECRET]%22%2C%22a%22%3A1%7D"},
        {"URL-encoded identity number", "tc%3D12345678901", "tc%3D[REDACTED-TC]"},
        {"an element", "<password>hunter2</password>", "<password>[REDACTED-SECRET]</password>"},
        {"an element of a longer name", "<ns:userPassword>hunter 2</ns:userPassword>",
         "<ns:userPassword>[REDACTED-SECRET]</ns:userPassword>"},
        {"an element with attributes", "<passwordHash alg=\"x\">ab cd</passwordHash>",
         "<passwordHash alg=\"x\">[REDACTED-SECRET]</passwordHash>"},
        {"an element named like nothing secret", "<ad>Ayşe</ad>", "<ad>Ayşe</ad>"},
        {"bearer token", "Authorization: Bearer abcdefgh.12345", "Authorization: [REDACTED-SECRET]"},
        {"bearer token alone", "yanıt Bearer abcdefgh.12345", "yanıt Bearer [REDACTED-SECRET]"},
        {"bearer token, URL-encoded", "Authorization=Bearer%20abcdefgh12345", "Authorization=[REDACTED-SECRET]"},
        {"bearer token alone, URL-encoded", "h=Bearer%20abcdefgh12345", "h=Bearer [REDACTED-SECRET]"},
        {"basic keeps its case", "BASIC    dXNlcjpwYXNz", "BASIC [REDACTED-SECRET]"},
        {"short token stays", "bearer short", "bearer short"},
        {"digest answer", R"(Authorization: Digest username="ali", realm="hbys", nonce="dcd98b", response="6629fae4")",
         "Authorization: [REDACTED-SECRET]"},
        {"digest answer alone", R"(yanıt Digest username="ali", realm="hbys", nonce="dcd98b", response="6629fae4")",
         "yanıt Digest [REDACTED-SECRET]"},
        {"digest as a word", "digest algoritması seçildi", "digest algoritması seçildi"},
        {"a key word inside a longer name", "access_token=abc.def&x=1", "access_token=[REDACTED-SECRET]"},
        {"names of several words, then a space",
         "refreshToken Zx9q\nclientSecret kedi\nprivateKey AbC\nrefresh_token x",
         "refreshToken [REDACTED-SECRET]\nclientSecret [REDACTED-SECRET]\nprivateKey [REDACTED-SECRET]\n"
         "refresh_token [REDACTED-SECRET]"},
        {"a cookie", "Cookie: JSESSIONID=ABC123XYZ; Path=/", "Cookie: [REDACTED-SECRET]"},
        {"a session id", "istek JSESSIONID=ABC123XYZ; Path=/", "istek JSESSIONID=[REDACTED-SECRET]"},
        {"Turkish capitals", "ŞİFRE: x\nBELİRTEÇ=x\nPAROLA=x\nŞIFRE=x\nJETON:x",
         "ŞİFRE: [REDACTED-SECRET]\nBELİRTEÇ=[REDACTED-SECRET]\nPAROLA=[REDACTED-SECRET]\nŞIFRE=[REDACTED-SECRET]\n"
         "JETON:[REDACTED-SECRET]"},
        {"Turkish key words", "parola=p1\nParola: \"p2\"\nJETON=j1\nbelirteç: b1\nBelirtec=b2\nyeniParola=y",
         "parola=[REDACTED-SECRET]\nParola: \"[REDACTED-SECRET]\"\nJETON=[REDACTED-SECRET]\nbelirteç: "
         "[REDACTED-SECRET]\nBelirtec=[REDACTED-SECRET]\nyeniParola=[REDACTED-SECRET]"},
        {"api key variants", "API-KEY: k1\napikey=k2\napi_key='k3'",
         "API-KEY: [REDACTED-SECRET]\napikey=[REDACTED-SECRET]\napi_key='[REDACTED-SECRET]'"},
        // The key word rule takes the value to the end of the line, the scheme word with it.
        {"token=Bearer", "token=Bearer abcdefghijk", "token=[REDACTED-SECRET]"},
    };
    expect_scrubbed(cases);
}

// The same name in the ways it is typed: as written, all small, all capitals.
std::vector<std::string> in_every_case(std::string_view name) {
    std::string lower(name), upper(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {std::string(name), lower, upper};
}

// Headers whose whole value is a secret lose all of it, whatever the scheme and however short the token; short
// names of a password or PIN are key words of their own. Generated: name × letter case × separator × value.
TEST(ScrubPii, SecretHeadersAndShortNamesWhateverTheValue) {
    const std::string_view names[] = {"Cookie", "Set-Cookie", "Authorization", "Proxy-Authorization", "pass",
                                      "pwd",    "PIN",        "passcode",      "passphrase"};
    const std::string_view separators[] = {": ", ":", "=", " = ", "\":\""};
    const std::string_view values[] = {"Token abcdefghijklmnop",
                                       "NTLM TlRMTVNTUAABAAAAB4IIog==",
                                       "Negotiate YIIGhgYGKwYBBQUCoIIGejCCBnag",
                                       "Bearer abc.def",
                                       "YWRtaW46R2l6bGkxMjM=",
                                       "sid=abcDEF123; Path=/; HttpOnly",
                                       ".AspNetCore.Session=abcDEF123",
                                       "4821"};
    std::vector<ScrubCase> cases;
    for (std::string_view name : names) {
        for (const std::string& written : in_every_case(name)) {
            for (std::string_view separator : separators) {
                for (std::string_view value : values) {
                    const std::string head = written + std::string(separator);
                    cases.push_back({"header or short name", head + std::string(value), head + "[REDACTED-SECRET]"});
                }
            }
        }
    }
    // "PIN" is read like a Turkish stem: a number after it is the secret, a word of the program's is not.
    for (const std::string& pin : in_every_case("PIN")) {
        cases.push_back(
            {"a number after PIN", "e-imza " + pin + " 4821 girildi", "e-imza " + pin + " [REDACTED-SECRET]"});
        cases.push_back({"a word after PIN", pin + " kilitli", pin + " kilitli"});
    }
    cases.push_back({"not a name of its own", "bypass ok, compass north, spin 3", "bypass ok, compass north, spin 3"});
    // A directory's bind password, as its servers' and clients' settings name it.
    cases.push_back({"a client's bind password", "bindpw Ldap_605", "bindpw [REDACTED-SECRET]"});
    cases.push_back({"the root password, blanks between", "rootpw    {SSHA}x9Yz", "rootpw    [REDACTED-SECRET]"});
    cases.push_back({"an authentication token's setting", "ldap_default_authtok = Sssd_604",
                     "ldap_default_authtok = [REDACTED-SECRET]"});
    expect_scrubbed(cases);
}

// A key word inside a longer name before a separator: after a prefix, and followed by digits, "_", "." or "-" and
// more, or by a capital after a small letter. Generated: prefix × key word × tail × letter case × separator.
TEST(ScrubPii, LongerNamesHoldingAKeyWord) {
    const std::string_view prefixes[] = {"", "db_", "HBYS_", "yeni"};
    const std::string_view keys[] = {"password", "parola", "şifre", "token", "pwd", "secret"};
    const std::string_view tails[] = {"", "1", "_HBYS", "Confirm", "_confirmation", ".tekrar", "-2"};
    const std::string_view separators[] = {"=", ": ", "\":\"", " := "};
    std::vector<ScrubCase> cases;
    for (std::string_view prefix : prefixes) {
        for (std::string_view key : keys) {
            for (std::string_view tail : tails) {
                for (std::string_view separator : separators) {
                    const std::string name = std::string(prefix) + std::string(key) + std::string(tail);
                    std::vector<std::string> written = {name};
                    // (a capital after a small letter starts the tail: "passwordConfirm" keeps its cases)
                    if (key.find("ş") == std::string_view::npos && tail != "Confirm") written = in_every_case(name);
                    for (const std::string& w : written) {
                        const std::string head = w + std::string(separator);
                        cases.push_back({"a longer name", head + "Gizli123", head + "[REDACTED-SECRET]"});
                    }
                }
            }
        }
    }
    // A key word that runs on into small letters is another word, "tokens" (a count) among them; the plural of
    // "password" is the key word's own, what follows it goes like a password's value.
    cases.push_back({"other words", "keyboard: tr, tokens=3, Keychain: yok", "keyboard: tr, tokens=3, Keychain: yok"});
    cases.push_back({"a plural", "passwords: Pwds_208, Pwds_209", "passwords: [REDACTED-SECRET]"});
    expect_scrubbed(cases);
}

// The password of a URL's user part goes; the user name, the host and the rest of the address stay.
TEST(ScrubPii, PasswordsInAUrlsUserPart) {
    const std::string_view schemes[] = {"https://", "http://", "ftp://", "jdbc:sqlserver://"};
    const std::string_view users[] = {"ayse", "admin", "", "dr.ayşe"};
    const std::string_view passwords[] = {"Gizli123", "Gi!zli#1", "Ab$12x", "p%40ss", "şifre?1"};
    const std::string_view hosts[] = {"hbys.hastane.gov.tr/giris", "10.0.0.5:8443", "hbys"};
    std::vector<ScrubCase> cases;
    for (std::string_view scheme : schemes) {
        for (std::string_view user : users) {
            for (std::string_view password : passwords) {
                for (std::string_view host : hosts) {
                    const std::string head = std::string(scheme) + std::string(user) + ":";
                    cases.push_back({"a URL's password",
                                     "adres " + head + std::string(password) + "@" + std::string(host),
                                     "adres " + head + "[REDACTED-SECRET]@" + std::string(host)});
                }
            }
        }
    }
    cases.push_back({"a port, then an @ in the path", "https://hbys:8443/a/@/b", "https://hbys:8443/a/@/b"});
    // (an Oracle "thin" address writes user/password@host)
    cases.push_back({"an Oracle thin address", "jdbc:oracle:THIN:hbys/Gi!zli#1@//db01:1521/ORCL",
                     "jdbc:oracle:THIN:hbys/[REDACTED-SECRET]@//db01:1521/ORCL"});
    cases.push_back(
        {"a thin address without a user", "jdbc:oracle:thin:@//db01:1521/ORCL", "jdbc:oracle:thin:@//db01:1521/ORCL"});
    cases.push_back({"a blank before the @", "thin:a/b c@", "thin:a/b c@"});
    // The Oracle clients take user/password[@service] on their command line and at their prompt.
    for (const auto& [input, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"sqlplus hbys/Hbys.2024!@oradb:1521/HBYS", "sqlplus hbys/[REDACTED-SECRET]@oradb:1521/HBYS"},
             {"SQL> connect hbys/Gizli.Is!", "SQL> connect hbys/[REDACTED-SECRET]"},
             {"CONN sys/Sys!2024zz AS SYSDBA", "CONN sys/[REDACTED-SECRET] AS SYSDBA"},
             {"rman target sys/Sys.2024!@HBYS", "rman target sys/[REDACTED-SECRET]@HBYS"},
             {"imp userid=hbys/Kx9.mP2q!@HBYS file=hbys.dmp", "imp userid=hbys/[REDACTED-SECRET]@HBYS file=hbys.dmp"},
             {"exp hbys/Hbys#2024@HBYS file=hbys.dmp", "exp hbys/[REDACTED-SECRET]@HBYS file=hbys.dmp"},
             {"/u01/app/bin/sqlplus -s hbys/a/b@HBYS", "/u01/app/bin/sqlplus -s hbys/[REDACTED-SECRET]@HBYS"},
             {"sqlplus / as sysdba", "sqlplus / as sysdba"},
             {"sqlplus -s /nolog @rapor.sql", "sqlplus -s /nolog @rapor.sql"},
             {"could not connect to db01/HBYS", "could not connect to db01/HBYS"},
             {"export hbys/rapor", "export hbys/rapor"},
         }) {
        cases.push_back({"an Oracle client's login", std::string(input), std::string(expected)});
    }
    // An "@" written "%40" before a host without a dot is a password's escapes: the whole value goes under its key.
    cases.push_back(
        {"an escaped @ in a password", "user=rapor&pass=P%40ss%26zgw", "user=rapor&pass=[REDACTED-SECRET]"});
    cases.push_back({"an escaped @ of an address", "to=zeynep.demir%40hastane.gov.tr", "to=[REDACTED-EMAIL]"});
    expect_scrubbed(cases);
}

// A key standing alone is known by its shape: long hex of digits and letters, long base64 of mixed classes, the
// lines of a private key. Paths, file names, plain words and numbers of that length stay.
TEST(ScrubPii, KeysStandingAloneByTheirShape) {
    const std::string_view keys[] = {
        "d41d8cd98f00b204e9800998ecf8427e",
        "D41D8CD98F00B204E9800998ECF8427E0123ABCD",
        "ghp_16C7e42F292c6912E7710c838347Ae178B4a",
        "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY9",
        "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7",
        "Zm9vYmFyMTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3A=",
        "q1w2E3r4T5y6U7i8O9p0A1s2D3f4G5h6J7k8L9z0X1c=",
    };
    const std::string_view arounds[][2] = {
        {"", ""}, {"hata ", " oluştu"}, {"(", ")"}, {"anahtar\t", "\n"}, {"\"", "\""}};
    std::vector<ScrubCase> cases;
    for (std::string_view key : keys) {
        for (const auto& around : arounds) {
            const std::string head(around[0]), tail(around[1]);
            cases.push_back({"a key alone", head + std::string(key) + tail, head + "[REDACTED-SECRET]" + tail});
        }
    }
    const std::string_view kept[] = {
        "/usr/lib/x86_64-linux-gnu/libQt5Core/HastaKabulModulu2",
        "hbys.hastane.gov.tr/api/v2/HastaKabul/GetPatientList2",
        "https://hbys/api/v2/HastaKabul/GetPatientListByWard2",
        "C:\\Program Files\\Helvo\\HastaKabulModuluGuncelleme2026X",
        "abcdefabcdefabcdefabcdefabcdefabcdef",
        "0123456789012345678901234567890123456789",
        "HastaKabulModuluGuncellemeNotlariSurumIki2",
        "d41d8cd98f00b204e9800998ecf8427",
        "d41d8cd98f00b204e9800998ecf8427e===",
        "rapor.d41d8cd98f00b204e9800998ecf8427e",
    };
    for (std::string_view text : kept) {
        const std::string expected = std::string(text).find_first_not_of("0123456789") == std::string::npos
                                         ? "[REDACTED-ID]"
                                         : std::string(text);
        cases.push_back({"not a key alone", std::string(text), expected});
    }
    expect_scrubbed(cases);
}

// A private key's block goes as a whole, whatever its body holds: the short last line, the headers of an encrypted
// key, blank lines. Generated: kind of key × line break × body × the text around it. The marker lines stay, and a
// block of a public key or certificate is no secret as a whole.
TEST(ScrubPii, PrivateKeyBlocksAsAWhole) {
    const std::string_view kinds[] = {"PRIVATE KEY",           "RSA PRIVATE KEY",     "EC PRIVATE KEY",
                                      "ENCRYPTED PRIVATE KEY", "OPENSSH PRIVATE KEY", "DSA PRIVATE KEY"};
    const std::string_view breaks[] = {"\n", "\r\n"};
    // Bodies, their lines joined by "|" (replaced by the line break under test).
    const std::string_view bodies[] = {
        "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7|q1w2E3r4T5y6U7i8O9p0A1s2D3f4G5h6J7k8L9z0X1c=|Ab1=",
        "x9",
        "Proc-Type: 4,ENCRYPTED|DEK-Info: AES-128-CBC,3F17F5316E2BAC89||bm90IGEga2V5IGF0IGFsbA==|c2hvcnQ",
        "gizli parola 1234, hasta 10000000146|-----END CERTIFICATE-----|abc def",
    };
    const std::string_view arounds[][2] = {{"", ""}, {"anahtar dosyası:\n", "\nsonra devam"}, {"{\"k\":\"", "\"}"}};
    std::vector<ScrubCase> cases;
    for (std::string_view kind : kinds) {
        for (std::string_view br : breaks) {
            for (std::string_view body : bodies) {
                std::string lines;
                for (char c : body) {
                    if (c == '|') {
                        lines += br;
                    } else {
                        lines += c;
                    }
                }
                const std::string open = fmt::format("-----BEGIN {}-----", kind);
                const std::string close = fmt::format("-----END {}-----", kind);
                for (const auto& around : arounds) {
                    const std::string head(around[0]), tail(around[1]);
                    cases.push_back(
                        {"a private key's block",
                         head + open + std::string(br) + lines + std::string(br) + close + tail,
                         head + open + std::string(br) + "[REDACTED-SECRET]" + std::string(br) + close + tail});
                }
            }
        }
    }
    // Two blocks in one text, each on its own; the body of a block that closes with another kind's line goes to
    // the first private key's closing line.
    cases.push_back({"two blocks",
                     "-----BEGIN PRIVATE KEY-----\nab1\n-----END PRIVATE KEY-----\nve\n"
                     "-----BEGIN EC PRIVATE KEY-----\ncd2\n-----END EC PRIVATE KEY-----",
                     "-----BEGIN PRIVATE KEY-----\n[REDACTED-SECRET]\n-----END PRIVATE KEY-----\nve\n"
                     "-----BEGIN EC PRIVATE KEY-----\n[REDACTED-SECRET]\n-----END EC PRIVATE KEY-----"});
    cases.push_back({"a closing line of another kind first",
                     "-----BEGIN PRIVATE KEY-----\nab1\n-----END PUBLIC KEY-----\ncd2\n-----END PRIVATE KEY-----",
                     "-----BEGIN PRIVATE KEY-----\n[REDACTED-SECRET]\n-----END PRIVATE KEY-----"});
    cases.push_back({"an empty body", "-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----",
                     "-----BEGIN PRIVATE KEY-----\n[REDACTED-SECRET]-----END PRIVATE KEY-----"});
    // A block never closed (a key printed line by line and cut short, or its rest still to come) loses the key's
    // lines after its opening line, the short last line of the key included, and not the lines after them; an
    // opening line alone has nothing to lose.
    cases.push_back(
        {"a block not closed", "-----BEGIN PRIVATE KEY-----\nab1\n", "-----BEGIN PRIVATE KEY-----\n[REDACTED-SECRET]"});
    cases.push_back(
        {"a block not closed ends at the first line no key has",
         "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n\nMIIEvQIB+/Ab\nAb1=\n"
         "[run 8812] step 1 of 2 ok\nError: step 2 failed",
         "-----BEGIN RSA PRIVATE KEY-----\n[REDACTED-SECRET]\n[run 8812] step 1 of 2 ok\nError: step 2 failed"});
    cases.push_back(
        {"a key written on one line",
         "cert load failed -----BEGIN PRIVATE KEY----- MIIEowIBAAKC OneLineShort479= -----END PRIVATE KEY-----",
         "cert load failed -----BEGIN PRIVATE KEY----- [REDACTED-SECRET]-----END PRIVATE KEY-----"});
    // A message that names the header, in quotes or not, opens no block: the lines after it stay.
    for (std::string_view named : {
             "error: key file must begin with \"-----BEGIN PRIVATE KEY-----\"\nstep 1 of 3 ok\nstep 2 of 3 ok",
             "error: key file must begin with '-----BEGIN PRIVATE KEY-----'.\nstep 1 of 3 ok\n-----END PRIVATE "
             "KEY-----",
             "expected -----BEGIN OPENSSH PRIVATE KEY----- or ---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----, got:\nab1",
             "-----BEGIN PRIVATE KEY-----\nstep 1 of 3 ok",
         }) {
        cases.push_back({"a header named in a message", std::string(named), std::string(named)});
    }
    cases.push_back({"a block not closed", "x -----BEGIN EC PRIVATE KEY-----\r\nMIIEvQIBADANBgkqhkiG9w0BAQ\r\nAb1=",
                     "x -----BEGIN EC PRIVATE KEY-----\r\n[REDACTED-SECRET]"});
    cases.push_back({"an opening line alone", "-----BEGIN PRIVATE KEY-----\n", "-----BEGIN PRIVATE KEY-----\n"});
    // Not a private key's block: a certificate, a public key, markers written otherwise.
    for (std::string_view kept : {
             "-----BEGIN CERTIFICATE-----\nab1\n-----END CERTIFICATE-----",
             "-----BEGIN PUBLIC KEY-----\nab1\n-----END PUBLIC KEY-----",
             "-----BEGIN private key-----\nab1\n-----END private key-----",
             "-----BEGIN PRIVATE KEYS-----\nab1\n-----END PRIVATE KEYS-----",
         }) {
        cases.push_back({"not a private key's block", std::string(kept), std::string(kept)});
    }
    // (an SSH2 key's armour: four dashes and blanks around its label)
    cases.push_back({"an SSH2 key",
                     "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nComment: \"rsa-key\"\nP2/56wAAAi4AAAA3\nAAAAgQDf\n"
                     "---- END SSH2 ENCRYPTED PRIVATE KEY ----\nsonra",
                     "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n[REDACTED-SECRET]\n"
                     "---- END SSH2 ENCRYPTED PRIVATE KEY ----\nsonra"});
    // A PuTTY key file's private lines go, the short last one too; its public lines and its MAC stay (its first
    // line's value goes after "Key-File").
    cases.push_back({"a PuTTY key file",
                     "PuTTY-User-Key-File-3: ssh-rsa\nPublic-Lines: 1\nAAAAB3NzaC1yc2E\nPrivate-Lines: 2\r\n"
                     "AAABAQCx9+q/Zz\r\nPpkPrivShort477==\r\nPrivate-MAC: 8a1b2c",
                     "PuTTY-User-Key-File-3: [REDACTED-SECRET]\nPublic-Lines: 1\nAAAAB3NzaC1yc2E\nPrivate-Lines: 2\r\n"
                     "[REDACTED-SECRET]\r\nPrivate-MAC: 8a1b2c"});
    cases.push_back({"not a key file's line", "x Private-Lines: 2\nabc\nPrivate-Lines: 2\nab c",
                     "x Private-Lines: 2\nabc\nPrivate-Lines: 2\nab c"});
    cases.push_back({"an SSH2 public key stays", "---- BEGIN SSH2 PUBLIC KEY ----\nAAAAB3NzaC1yc2E\n",
                     "---- BEGIN SSH2 PUBLIC KEY ----\nAAAAB3NzaC1yc2E\n"});
    expect_scrubbed(cases);
}

// Identity and mobile numbers in the groupings and with the separators people type: blanks, dots, hyphens, the
// dashes a word processor puts in, up to three of them at a time, and an area code in parentheses. Generated:
// grouping × separator (× prefix for phones).
TEST(ScrubPii, NumbersInEveryGroupingAndSeparator) {
    const std::string_view separators[] = {" ", "-", ".", "\u2013", "\u2014", "\u2011", " - ", "  ", " \u2013 "};
    const std::string identity = "10000000146";
    const std::vector<std::vector<int>> identity_groups = {{3, 3, 3, 2}, {4, 4, 3}, {3, 4, 4}};
    std::vector<ScrubCase> cases;
    const auto grouped = [](const std::string& digits, const std::vector<int>& groups, std::string_view separator) {
        std::string out;
        std::size_t at = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (g > 0) out += separator;
            out += digits.substr(at, static_cast<std::size_t>(groups[g]));
            at += static_cast<std::size_t>(groups[g]);
        }
        return out;
    };
    for (const auto& groups : identity_groups) {
        for (std::string_view separator : separators) {
            cases.push_back({"an identity number", "TC: " + grouped(identity, groups, separator) + " hasta",
                             "TC: [REDACTED-TC] hasta"});
        }
    }
    const std::vector<std::vector<int>> phone_groups = {{3, 3, 2, 2}, {3, 3, 4}};
    const std::string_view prefixes[] = {"0", "+90 ", "0 "};
    for (const auto& groups : phone_groups) {
        for (std::string_view separator : separators) {
            for (std::string_view prefix : prefixes) {
                // (a "+" after a blank has no boundary before it: it stays, the country code goes)
                cases.push_back({"a mobile number",
                                 "tel " + std::string(prefix) + grouped("5321234567", groups, separator),
                                 prefix == "+90 " ? "tel +[REDACTED-PHONE]" : "tel [REDACTED-PHONE]"});
            }
            // the area code in parentheses (a landline's too): the blank after a word goes with it
            const std::string rest = grouped("1234567", {3, 2, 2}, separator);
            cases.push_back({"an area code in parentheses", "tel (0532) " + rest, "tel[REDACTED-PHONE]"});
            cases.push_back({"an area code in parentheses", "tel (0312) " + rest, "tel[REDACTED-PHONE]"});
            cases.push_back({"an area code in parentheses", "tel 0 (532) " + rest, "tel [REDACTED-PHONE]"});
            cases.push_back({"an area code in parentheses", "+90 (532) " + rest, "+[REDACTED-PHONE]"});
        }
    }
    // Lab values, dates and times keep their shape.
    const ScrubCase kept[] = {
        {"dates and times", "2026-12-16 14:05:58 ölçüm 120 - 80 mmHg, saat 14.05",
         "2026-12-16 14:05:58 ölçüm 120 - 80 mmHg, saat 14.05"},
        {"lab values", "Hb 12.5 – 13.1 – 14.0, yatak 305 - 12", "Hb 12.5 – 13.1 – 14.0, yatak 305 - 12"},
    };
    cases.insert(cases.end(), std::begin(kept), std::end(kept));
    expect_scrubbed(cases);
}

// A key word written as a command line's option is followed by its value, even a plain word; a hyphenated word
// is no option. Generated: dashes × key word × separator.
TEST(ScrubPii, SecretsGivenAsCommandLineOptions) {
    const std::string_view keys[] = {"password", "token", "secret", "pass", "parola", "sifre"};
    const std::string_view dashes[] = {"-", "--"};
    const std::string_view separators[] = {" ", "=", "  ", " '"};
    std::vector<ScrubCase> cases;
    for (std::string_view dash : dashes) {
        for (std::string_view key : keys) {
            for (std::string_view separator : separators) {
                const std::string head = "hbys-cli " + std::string(dash) + std::string(key) + std::string(separator);
                cases.push_back({"an option", head + "hastane --user ayse", head + "[REDACTED-SECRET]"});
                cases.push_back(
                    {"an option at the start", head.substr(9) + "hastane", head.substr(9) + "[REDACTED-SECRET]"});
            }
        }
    }
    cases.push_back({"a hyphenated word", "api-key deposu, e-token yenilendi", "api-key deposu, e-token yenilendi"});
    // An option naming a key file, or a message's word about the option, is no value.
    for (std::string_view kept :
         {"openssl req -new -key server.key -out server.csr", "curl --key /etc/ssl/istemci.PEM https://lab",
          "WARNING! Using --password via the CLI is insecure. Use --password-stdin.", "--token flag is deprecated"}) {
        cases.push_back({"no value after the option", std::string(kept), std::string(kept)});
    }
    cases.push_back({"a value that only ends like a file's name", "x --password Gizli.keys --user ayse",
                     "x --password [REDACTED-SECRET]"});
    cases.push_back({"a message's word inside a value", "x --token viaduct99", "x --token [REDACTED-SECRET]"});
    // A key word that is no option, then the next option: no value between them.
    cases.push_back({"the next option after a key word", "openssl pkey -in server.key -out pub.pem; token -v",
                     "openssl pkey -in server.key -out pub.pem; token -v"});
    expect_scrubbed(cases);
}

// "-p" is the password only where a client that takes it so stands before it on the line, or right after a user
// option; elsewhere it is some other option ("cp -p", "mkdir -p", and psql's port). Generated: how the client is
// named × where "-p" stands × glued or not × the line's end.
TEST(ScrubPii, ShortPasswordOptionOfDatabaseAndLoginClients) {
    const std::string_view clients[] = {"mysql",
                                        "mysqldump",
                                        "mysqladmin",
                                        "mariadb",
                                        "sshpass",
                                        "/usr/bin/mysql",
                                        "C:\\Program Files\\MariaDB\\bin\\mysql.exe",
                                        "MYSQLDUMP.EXE"};
    const std::string_view befores[] = {" ", " -u root ", " -h db.hastane -P 3306 --user=ayse "};
    const std::string_view values[] = {"Gizli123 hbys", "'a b;c'", "x", "Ş!fre"};
    const std::string_view ends[] = {"", "\nsonraki satır", "\r\n"};
    std::vector<ScrubCase> cases;
    for (std::string_view client : clients) {
        for (std::string_view before : befores) {
            for (std::string_view value : values) {
                for (std::string_view glue : {"", " ", "\t"}) {
                    const std::string end(ends[cases.size() % std::size(ends)]);
                    const std::string head = std::string(client) + std::string(before) + "-p" + std::string(glue);
                    cases.push_back(
                        {"a client's password", head + std::string(value) + end, head + "[REDACTED-SECRET]" + end});
                }
            }
        }
    }
    // After a user option, whatever runs the command.
    for (std::string_view user : {"-u root ", "-uroot ", "-u  ayse\t"}) {
        for (std::string_view value : {"Gizli123", " Gizli123 hbys"}) {
            const std::string head = "docker exec db mysqladmin2 " + std::string(user) + "-p";
            const std::string blanks = value.starts_with(' ') ? " " : "";
            cases.push_back({"after a user option", head + std::string(value), head + blanks + "[REDACTED-SECRET]"});
        }
    }
    // Not a password: no client before it, no value after it, or another option in its place.
    for (std::string_view kept :
         {"cp -p a.txt b.txt", "mkdir -p /var/log/helvo", "rsync -av -p kaynak hedef", "mysql -p", "mysql -u root -p",
          "mysql -p -h db", "mysql -p\nGizli123", "mymysql -p x", "mysql.sh -p x", "mysql: -p x", "ps -u root-p x",
          "-u root\n-p Gizli", "sshpass\n-p x", "psql -h db.hastane -p 5432 -U hbys -d hbys"}) {
        cases.push_back({"not a password", std::string(kept), std::string(kept)});
    }
    expect_scrubbed(cases);
}

// The password options of other clients: "-P" after the SQL Server tools, zip and ipmitool, "-p" glued to it after
// the archivers (after a blank it asks; "-P" after 7-Zip, "-hp" after rar), "-pw" after the PuTTY tools, "-w"
// after the LDAP tools, "-k" after openssl, "/rp" after schtasks; the client named in any case, after a path or
// not. Generated: client × option as written × what follows.
TEST(ScrubPii, PasswordOptionsOfOtherClients) {
    const std::string_view clients[][2] = {{"ldapsearch -x -H ldap://dc01 -D \"cn=admin,dc=hbys\"", "-w"},
                                           {"openssl enc -aes-256-cbc -salt -in a.txt", "-k"},
                                           {"ipmitool -I lanplus -H 10.0.0.50 -U ADMIN", "-P"},
                                           {"schtasks /create /tn Yedek /ru HBYS\\svc", "/rp"},
                                           {"sqlcmd -S db -U sa", "-P"},
                                           {"SQLCMD.EXE -S db", "-P"},
                                           {"/opt/mssql-tools/bin/bcp x out f.dat", "-P"},
                                           {"osql -U sa", "-P"},
                                           {"zip -r yedek.zip rapor", "-P"},
                                           {"unzip", "-P"},
                                           {"7z a -mx9", "-p"},
                                           {"C:\\Tools\\7Z.exe x", "-p"},
                                           {"rar a", "-p"},
                                           {"plink -ssh hbys.hastane", "-pw"},
                                           {"PSCP.EXE", "-pw"},
                                           {"7z a -tzip", "-P"},
                                           {"rar a", "-hp"},
                                           {"SCHTASKS /Create /S pc12 /U HASTANE\\admin", "/P"},
                                           {"schtasks /create /u admin", "/p"},
                                           {"ssh-keygen -t ed25519", "-N"},
                                           {"ssh-keygen -p -f ~/.ssh/lis", "-P"},
                                           {"snmpwalk -v2c", "-c"},
                                           {"snmpget -v3 -u lis -l authPriv -a SHA", "-A"},
                                           {"snmpwalk -v3 -u lis -l authPriv -x AES", "-X"},
                                           {"keytool -importkeystore -srckeystore old.jks", "-srcstorepass"},
                                           {"keytool -importkeystore -destkeystore new.p12", "-deststorepass"},
                                           {"keytool -list -keystore lis.jks", "-storepass"},
                                           {"keytool -storepasswd -keystore lis.jks", "-new"},
                                           {"tsql -S db01 -U sa", "-P"},
                                           {"gbak -b -user SYSDBA", "-pas"},
                                           {"GFIX -user SYSDBA", "-PAS"},
                                           {"dtexec /F paket.dtsx", "/De"},
                                           {"DTEXEC.EXE /F paket.dtsx", "/DECRYPT"},
                                           {"dotnet nuget push lis.nupkg", "-k"},
                                           {"sonar-scanner -X", "-Dsonar.login="},
                                           {"./mvnw sonar:sonar", "-Dsonar.login="},
                                           {"dotnet sonarscanner begin /k:lis", "/d:sonar.login="}};
    std::vector<ScrubCase> cases;
    for (const auto& [client, option] : clients) {
        const bool glued =
            option == "-p" || option == "-hp" || (option == "-P" && client.starts_with("7z")) || option.ends_with('=');
        for (std::string_view tail : {"", " -Q \"select 1\"", "\nsonraki satır"}) {
            const std::string head = std::string(client) + " " + std::string(option) + (glued ? "" : " ");
            const std::string rest = tail.starts_with('\n') ? std::string(tail) : "";
            cases.push_back({"a client's password", head + "Gizli123" + (rest.empty() ? std::string(tail) : rest),
                             head + "[REDACTED-SECRET]" + rest});
        }
    }
    for (std::string_view kept : {"7z x -p arsiv.7z",
                                  "unzip -l yedek.zip",
                                  "zip -r -q yedek.zip rapor",
                                  "plink -P 2222 hbys.hastane",
                                  "bcp x out f.dat -S db -T",
                                  "xsqlcmd -P x",
                                  "sqlcmd -P -S db",
                                  "rar.sh -px",
                                  "openssl req -new -keyout k.pem -out r.csr",
                                  "ldapsearch -W -x -b dc=hbys",
                                  "ipmitool -p 623 -H bmc01",
                                  "schtasks /query /fo list /rpx 1",
                                  "mysql -h db -P 3306 -u rapor",
                                  "ssh -p 2222 hbys.hastane",
                                  "mysql -h db01 -P 3306 -u rapor hbys",
                                  "ssh -p 2222 lab@10.0.5.7",
                                  "ssh-keygen -l -f lis.pub",
                                  "dtexec /F paket.dtsx /Rep E",
                                  "dotnet build -c Release",
                                  "gbak -b -user SYSDBA lab.fdb lab.fbk",
                                  "sonar-scanner -Dsonar.host.url=https://sonar",
                                  "snmpwalk -v2c -Cc 10.1.1.1"}) {
        cases.push_back({"not a password", std::string(kept), std::string(kept)});
    }
    expect_scrubbed(cases);
}

// A password fed to a program on its input rather than given as an argument: printed into a pipe to a program that
// reads one there, a here-string after such a program, printed into a file an option named for a password takes,
// the answer an expect script sends to a password prompt. Only that text goes; the same forms feeding anything else
// keep their line.
TEST(ScrubPii, PasswordsFedToAProgram) {
    const std::vector<ScrubCase> cases = {
        {"docker login", "echo Gizli123 | docker login --username robot --password-stdin registry.hastane.local",
         "echo [REDACTED-SECRET] | docker login --username robot --password-stdin registry.hastane.local"},
        {"sudo -S", "echo \"Gizli 123\" | sudo -S systemctl restart lis",
         "echo [REDACTED-SECRET] | sudo -S systemctl restart lis"},
        {"sudo, options together", "cd /opt && echo Gizli123|sudo -k -nS true",
         "cd /opt && echo [REDACTED-SECRET]|sudo -k -nS true"},
        {"passwd, echo's options", "echo -e \"Gizli\\nGizli\" | passwd hemsire",
         "echo -e [REDACTED-SECRET] | passwd hemsire"},
        {"chpasswd", "echo 'ayse:Gizli123' | chpasswd", "echo [REDACTED-SECRET] | chpasswd"},
        {"printf, through another program",
         "PRINTF '%s\\n' 'Gizli123' | base64 -d | openssl pkcs12 -in lis.p12 -passin stdin",
         "PRINTF [REDACTED-SECRET] | base64 -d | openssl pkcs12 -in lis.p12 -passin stdin"},
        {"here-string", "vncpasswd -f <<< Gizli123 > ~/.vnc/passwd",
         "vncpasswd -f <<< [REDACTED-SECRET] > ~/.vnc/passwd"},
        {"here-string, quoted", "sudo -S apt-get update <<<'Gizli 123'", "sudo -S apt-get update <<<[REDACTED-SECRET]"},
        {"a file of its output", "openvpn --config hastane.ovpn --askpass <(echo Gizli123)",
         "openvpn --config hastane.ovpn --askpass <(echo [REDACTED-SECRET])"},
        {"expect", "expect -c 'spawn ssh lis01; expect \"*assword:*\"; send \"Gizli123\\r\"; interact'",
         "expect -c 'spawn ssh lis01; expect \"*assword:*\"; send \"[REDACTED-SECRET]\"; interact'"},
        {"expect, Turkish prompt", "expect \"Şifre*\" { send -- \"Gizli123\\r\" }",
         "expect \"Şifre*\" { send -- \"[REDACTED-SECRET]\" }"},
        {"a pipe to anything else", "echo Merhaba | tee /tmp/cikti.txt", "echo Merhaba | tee /tmp/cikti.txt"},
        {"sudo reading from the terminal", "echo 10 | sudo tee /proc/sys/vm/swappiness",
         "echo 10 | sudo tee /proc/sys/vm/swappiness"},
        {"the reader before the pipe", "echo passwd güncellendi | logger", "echo passwd güncellendi | logger"},
        {"passwd's options are no password", "passwd --expire hemsire2\npasswd --status ayse\npasswd -l lis",
         "passwd --expire hemsire2\npasswd --status ayse\npasswd -l lis"},
        {"passwd reading its input", "echo Gizli123 | passwd --stdin hemsire2",
         "echo [REDACTED-SECRET] | passwd --stdin hemsire2"},
        {"kinit and cryptsetup reading their input",
         "echo 'K1nitEcho' | kinit svc_lis@HST.LOCAL\ncryptsetup luksOpen /dev/sdb1 yedek <<< \"Luks P4ss9\"\n"
         "printf Luks2 | /sbin/CRYPTSETUP open /dev/sdc1 arsiv -",
         "echo [REDACTED-SECRET] | kinit [REDACTED-EMAIL]\ncryptsetup luksOpen /dev/sdb1 yedek <<< [REDACTED-SECRET]\n"
         "printf [REDACTED-SECRET] | /sbin/CRYPTSETUP open /dev/sdc1 arsiv -"},
        {"read hiding what it reads", "read -s PW <<< \"H3reStr1ng\"\nread -r -sn 64 PW <<< H3re2",
         "read -s PW <<< [REDACTED-SECRET]\nread -r -sn 64 PW <<< [REDACTED-SECRET]"},
        {"the same words doing something else",
         "read -r satir <<< \"$cikti\"\nread -p 'Devam? ' yanit <<< e\nkinit'in bileti yenilendi <<< x\n"
         "echo hazir | kinitrd\ncryptsetup status yedek\nthread -s x <<< y\necho x | reader -s",
         "read -r satir <<< \"$cikti\"\nread -p 'Devam? ' yanit <<< e\nkinit'in bileti yenilendi <<< x\n"
         "echo hazir | kinitrd\ncryptsetup status yedek\nthread -s x <<< y\necho x | reader -s"},
        {"a here-string to anything else", "grep -c hata <<< \"$satir\"", "grep -c hata <<< \"$satir\""},
        {"files of outputs compared", "diff <(echo a) <(echo b)", "diff <(echo a) <(echo b)"},
        {"a send without a prompt", "expect \"Devam?\"; send \"e\\r\"", "expect \"Devam?\"; send \"e\\r\""},
    };
    expect_scrubbed(cases);
}

// A command echoed after a prompt with no blank (a batch file's lines), or given to another inside quotes, is read
// as at a line's start. Generated: what stands before the command × the command.
TEST(ScrubPii, CommandsAfterAPromptOrInsideQuotes) {
    std::vector<ScrubCase> cases;
    for (std::string_view before : {"C:\\Windows\\system32>", "cmd /c \"", "ssh -p 2222 cache01 '",
                                    "EXEC xp_cmdshell '", "x=$(", "cd /yedek && ", "cd /yedek;", "`"}) {
        for (std::string_view command : {"sqlcmd -S db01 -U sa -P ", "sshpass -p ", "redis-cli -a ", "7z a -p",
                                         "net user yedek ", "net use Z: \\\\nas01\\yedek "}) {
            const std::string head = std::string(before) + std::string(command);
            cases.push_back({"a command", head + "Gizli123 x",
                             head + "[REDACTED-SECRET]" + (command.starts_with("net use ") ? " x" : "")});
        }
    }
    for (std::string_view kept : {"C:\\Users\\ayse>mysql.sh -p x", "a>mymysql -p x", "C:\\LIS>mysqlx -p x",
                                  "C:\\LIS>network use x \\\\nas01\\yedek y"}) {
        cases.push_back({"no password", std::string(kept), std::string(kept)});
    }
    expect_scrubbed(cases);
}

// A user's name and password in one value: curl's "-u name:x" and "--user name:x", lftp's "-u name,x", smbclient's
// "-U name%x". The password goes, the name stays; a name alone (the client asks for the password) is kept.
TEST(ScrubPii, PasswordAfterAUsersNameOnACommandLine) {
    std::vector<ScrubCase> cases;
    for (std::string_view head :
         {"curl -u rapor:", "curl -urapor:", "curl --user rapor:", "CURL.EXE -u rapor:", "lftp -u yedek,",
          "smbclient //fs01/rapor -U rapor%", "smbclient -Urapor%", "http -a ayse:", "HTTPS -a ayse:"}) {
        for (std::string_view tail : {"", " https://hbys.local/api", "\nsonraki satır"}) {
            const std::string rest = tail.starts_with('\n') ? std::string(tail) : "";
            cases.push_back({"a password after a user's name", std::string(head) + "Gizli123" + std::string(tail),
                             std::string(head) + "[REDACTED-SECRET]" + rest});
        }
    }
    for (std::string_view kept : {"curl -u rapor https://hbys.local/api", "curl -u rapor: https://hbys.local/api",
                                  "curl --user-agent hbys/1.0 https://hbys.local", "curl -v https://hbys.local:8443/a",
                                  "lftp -u yedek ftp.hbys.local", "smbclient -U rapor //fs01/rapor", "wget -u rapor:x",
                                  "curl --userx rapor:x", "http -a ayse GET https://lis/api"}) {
        cases.push_back({"no password", std::string(kept), std::string(kept)});
    }
    expect_scrubbed(cases);
}

// A password a command or statement gives after a phrase, not through an option: "net use" (the first word after
// the share that is no option), "IDENTIFIED BY" in a statement about a user, ConvertTo-SecureString, an option's name
// in quotes in an argument list (the program's own spawn line). Only the password goes; prose keeps its words.
TEST(ScrubPii, PasswordsPhrasesGive) {
    const std::vector<ScrubCase> cases = {
        {"net use", "net use \\\\fs01\\rapor Gizli123 /user:HBYS\\rapor",
         "net use \\\\fs01\\rapor [REDACTED-SECRET] /user:HBYS\\rapor"},
        {"net use, after the user", "NET USE Z: \\\\fs01\\yedek /user:HBYS\\yedek Gizli123 /persistent:no",
         "NET USE Z: \\\\fs01\\yedek /user:HBYS\\yedek [REDACTED-SECRET] /persistent:no"},
        {"net use asking", "net use Z: \\\\fs01\\yedek * /user:HBYS\\yedek",
         "net use Z: \\\\fs01\\yedek * /user:HBYS\\yedek"},
        {"net use, no password", "net use Z: /delete", "net use Z: /delete"},
        {"SQL, quoted", "CREATE USER rapor IDENTIFIED BY 'Gizli 123';",
         "CREATE USER rapor IDENTIFIED BY '[REDACTED-SECRET]';"},
        {"SQL, bare", "alter user hbys identified by Gizli123;", "alter user hbys identified by [REDACTED-SECRET];"},
        {"SQL, grant", "GRANT ALL ON hbys.* TO 'r'@'%' IDENTIFIED BY \"Gizli123\"",
         "GRANT ALL ON hbys.* TO 'r'@'%' IDENTIFIED BY \"[REDACTED-SECRET]\""},
        {"prose", "patient identified by wristband barcode", "patient identified by wristband barcode"},
        {"PowerShell", "$p = ConvertTo-SecureString \"Gizli123\" -AsPlainText -Force",
         "$p = ConvertTo-SecureString \"[REDACTED-SECRET]\" -AsPlainText -Force"},
        {"PowerShell, named", "ConvertTo-SecureString -String 'Gizli123' -AsPlainText",
         "ConvertTo-SecureString -String '[REDACTED-SECRET]' -AsPlainText"},
        {"PowerShell, from a pipe", "$s | ConvertTo-SecureString -AsPlainText -Force",
         "$s | ConvertTo-SecureString -AsPlainText -Force"},
        {"argument list", R"(spawning sidecar: command=node args=["engine.js","--password","Gizli123"])",
         R"(spawning sidecar: command=node args=["engine.js","--password","[REDACTED-SECRET]"])"},
        {"argument list, Python", "['--token', 'Gizli123', '-v']", "['--token', '[REDACTED-SECRET]', '-v']"},
        {"argument list, no value", R"(args=["--password-file","/run/s"])", R"(args=["--password-file","/run/s"])"},
        // Passwords given by their place among a command's words (the rest of the line goes with them).
        {"net user", "net user hemsire Net_1701 /add", "net user hemsire [REDACTED-SECRET]"},
        {"net user, options first", "NET.EXE USER /domain rapor Gizli123",
         "NET.EXE USER /domain rapor [REDACTED-SECRET]"},
        {"net user, no password", "net user hemsire /add", "net user hemsire /add"},
        {"net user asking", "net user hemsire * /add", "net user hemsire * /add"},
        {"net user, a list", "net user", "net user"},
        {"htpasswd", "htpasswd -b /etc/nginx/.htpasswd lis Gizli123",
         "htpasswd -b /etc/nginx/.htpasswd lis [REDACTED-SECRET]"},
        {"htpasswd, letters together", "htpasswd -cbB .htpasswd lis 'a b'",
         "htpasswd -cbB .htpasswd lis [REDACTED-SECRET]"},
        {"htpasswd asking", "htpasswd -c /etc/nginx/.htpasswd lis", "htpasswd -c /etc/nginx/.htpasswd lis"},
        {"htpasswd printing, no file",
         "htpasswd -nb lis Gizli123\nhtpasswd -nbB lis Gizli123\nhtpasswd -bn lis Gizli123",
         "htpasswd -nb lis [REDACTED-SECRET]\nhtpasswd -nbB lis [REDACTED-SECRET]\nhtpasswd -bn lis [REDACTED-SECRET]"},
        {"htpasswd printing, asking", "htpasswd -nB lis", "htpasswd -nB lis"},
        {"db2", "db2 connect to HBYS user db2inst1 using Gizli123",
         "db2 connect to HBYS user db2inst1 using [REDACTED-SECRET]"},
        {"db2, quoted", "db2 \"CONNECT TO HBYS USER db2inst1 USING Gizli123\"",
         "db2 \"CONNECT TO HBYS USER db2inst1 USING [REDACTED-SECRET]"},
        {"db2, a setting", "db2 update db cfg for HBYS using LOGFILSIZ 4096",
         "db2 update db cfg for HBYS using LOGFILSIZ 4096"},
        {"db2 asking", "db2 connect to HBYS user db2inst1", "db2 connect to HBYS user db2inst1"},
        {"ansible-vault", "ansible-vault encrypt_string 'Gizli123' --name 'db_password'",
         "ansible-vault encrypt_string [REDACTED-SECRET]"},
        {"ansible-vault, options first", "ansible-vault encrypt_string --ask-vault-pass 'Gizli123'",
         "ansible-vault encrypt_string --ask-vault-pass [REDACTED-SECRET]"},
        {"user-secrets", "dotnet user-secrets set \"Db:Password\" \"Gizli123\"",
         "dotnet user-secrets set \"Db:Password\" [REDACTED-SECRET]"},
        {"user-secrets, a list", "dotnet user-secrets list --project src/Lis",
         "dotnet user-secrets list --project src/Lis"},
    };
    expect_scrubbed(cases);
}

// A Windows program's options: "/p:" and "/password:" take the rest of the line; a build property "/p:Name=Value"
// stays. Generated: option × letter case × what follows.
TEST(ScrubPii, SlashPasswordOptionsOfWindowsPrograms) {
    std::vector<ScrubCase> cases;
    for (std::string_view option : {"/p:", "/P:", "/password:", "/PASSWORD:", "/Password:"}) {
        for (std::string_view head : {"", "net use \\\\hbys\\rapor /user:ayse ", "HbysAktar.exe\t"}) {
            for (std::string_view tail : {"", "\nsonraki satır", "\r\n"}) {
                const std::string start = std::string(head) + std::string(option);
                cases.push_back({"a password option", start + "Gizli123 /persistent:no" + std::string(tail),
                                 start + "[REDACTED-SECRET]" + std::string(tail)});
            }
        }
    }
    for (std::string_view kept : {"msbuild /p:Configuration=Release /m", "dotnet build /p:Version=1.2", "C:/p:x",
                                  "a/p:x", "HbysAktar.exe /p:", "/p: Gizli"}) {
        cases.push_back({"not a password", std::string(kept), std::string(kept)});
    }
    expect_scrubbed(cases);
}

// What a clinician writes about a password without giving it: the word of the password in any form, then a verb
// of what happened to it. Generated: key form × verb form × letter case. A value after "olarak" still goes.
TEST(ScrubPii, TellingWhatHappenedToAPasswordKeepsTheSentence) {
    const std::string_view keys[] = {"şifre",     "Şifremi",   "ŞİFREMİ",     "parolamı",
                                     "şifremizi", "Parolanız", "HBYS şifremi"};
    const std::string_view verbs[] = {"unuttum",
                                      "Unuttum sayfası açılmıyor",
                                      "değiştirdim ama giriş olmuyor",
                                      "Değiştir düğmesi",
                                      "sıfırlayamıyorum",
                                      "SIFIRLA",
                                      "yenileme ekranı",
                                      "hatırlamıyorum",
                                      "kaybettim",
                                      "kilitlendi",
                                      "göster",
                                      "Gizle"};
    std::vector<ScrubCase> cases;
    for (std::string_view key : keys) {
        for (std::string_view verb : verbs) {
            const std::string text = std::string(key) + " " + std::string(verb);
            cases.push_back({"a sentence about a password", text, text});
        }
    }
    cases.push_back({"a value after olarak", "şifremi olarak unutulmaz99 girdim", "şifremi olarak [REDACTED-SECRET]"});
    cases.push_back({"a value of another kind", "Şifremi Kedi.77 yaptım", "Şifremi [REDACTED-SECRET]"});
    // A key word in a path's part names a file, not a value.
    cases.push_back({"a path's part", "/run/secrets/db_password mounted, C:\\gizli\\şifre dosyası",
                     "/run/secrets/db_password mounted, C:\\gizli\\şifre dosyası"});
    cases.push_back({"a key word after a path", "/run/x password Kedi77", "/run/x password [REDACTED-SECRET]"});
    // A file's path alone as the value names where the secret is kept, not the secret; anything more is a value.
    for (std::string_view line :
         {"ssl_certificate_key /etc/nginx/ssl/lis.key;", "auth-user-pass /etc/openvpn/creds.txt",
          "LoadCredential=dbpass:/etc/lis/dbpass", "password_file = ~/.lis/pw", "token: C:\\LIS\\token.txt",
          "grep -rn password /etc/helvo/", "secrets: C:\\LIS\\gizli\\"}) {
        cases.push_back({"a file's path alone", std::string(line), std::string(line)});
    }
    cases.push_back({"a path and more", "password=/etc/x/y z", "password=[REDACTED-SECRET]"});
    cases.push_back({"one part alone", "password=/Kedi77", "password=[REDACTED-SECRET]"});
    cases.push_back({"one part between separators", "password /Kedi77/", "password [REDACTED-SECRET]"});
    cases.push_back({"an option's path", "-storepass /x/y", "-storepass [REDACTED-SECRET]"});
    // A form's label: a word in brackets after the key word.
    cases.push_back({"a label in brackets", "Şifre (tekrar)\nPAROLA (YENİ)", "Şifre (tekrar)\nPAROLA (YENİ)"});
    cases.push_back({"a value in brackets", "şifre (Kedi77)", "şifre [REDACTED-SECRET]"});
    // The messages a program shows about a password: its word, then a particle, an adverb or a count.
    for (std::string_view message : {
             "Şifrenizi mi unuttunuz?",
             "Parolanız başarıyla değiştirildi.",
             "Lütfen şifrenizi giriniz.",
             "Şifre 3 kez yanlış girildi, hesap 15 dakika kilitlendi.",
             "Jetonun süresi doldu, yenileniyor.",
             "Şifreniz 3 gün içinde sona erecek.",
             "Parola 90 günde bir değiştirilmelidir.",
             "Şifreniz yönetici tarafından sıfırlandı.",
             "Parolanızı kimseyle paylaşmayınız.",
             "ŞİFRENİZ EN AZ 8 KARAKTER OLMALIDIR",
         }) {
        cases.push_back({"a message about a password", std::string(message), std::string(message)});
    }
    // A code or a password after the word goes still, even when it starts like one of those words.
    for (const auto& [input, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"Şifreniz 482913", "Şifreniz [REDACTED-SECRET]"},
             {"Tek kullanımlık şifreniz 482913", "Tek kullanımlık şifreniz [REDACTED-SECRET]"},
             {"Şifreniz mike2024 olarak", "Şifreniz [REDACTED-SECRET]"},
             {"Şifreniz 3kez", "Şifreniz [REDACTED-SECRET]"},
             {"Şifremi ve123 yaptım", "Şifremi [REDACTED-SECRET]"},
         }) {
        cases.push_back({"a value after the word", std::string(input), std::string(expected)});
    }
    expect_scrubbed(cases);
}

// A sentence that goes on after the word of a password, with nothing between but blanks: two or more plain words,
// one of them a sentence's (a verb's ending, a conjunction, a known noun, a gloss in brackets). A password is one
// word, so one word alone, a word with a digit or a mark, or plain words that show no sentence still go.
TEST(ScrubPii, ASentenceGoingOnAfterTheWordKeepsItsLine) {
    std::vector<ScrubCase> cases;
    for (std::string_view line : {
             "Hasta e-Nabız şifresini bilmiyor; doğrulama SMS ile yapıldı",
             "Hasta parolayı (tanıtıcı kelime) hatırlamadı; kimlik bileziği ile doğrulandı",
             "Insülin glarjin, SKT 2027-03; kullanıcı şifresiyle ilaç uygulaması kaydedildi",
             "Oturum belirteci (token) yenilendi",
             "Oturum anahtarı (session key) yenilendi",
             "Şifreniz başarıyla sıfırlandı; yeni şifre e-posta ile gönderildi.",
             "Parola Yönetimi prosedürü BT-PR-007 rev.3 yürürlükte.",
             "PAROLA YÖNETİMİ politikası güncellendi.",
             "Secret Service visit noted; patient stable, GCS 15.",
             "Secret Santa çekilişi cuma günü 15:00'te konferans salonunda.",
             "Secret Santa etkinliği 20 Aralık",
             "PIN 1 (CIN I) on cervical biopsy; follow-up smear in 12 months.",
             "PIN 2 lezyonu izlemde.",
         }) {
        cases.push_back({"a sentence after the word", std::string(line), std::string(line)});
    }
    // (one word, even a dictionary's; a digit, a mark or a capital inside a word; plain words and no sentence; a
    // value after "olarak"; a longer number before the words; a sentence's word too far on. The forms of the word
    // that keep no plain word of their own are used: a bare "şifre" keeps one whatever follows it.)
    for (const auto& [input, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"parolası hastane", "parolası [REDACTED-SECRET]"},
             {"şifre Kartal57 ile girdim", "şifre [REDACTED-SECRET]"},
             {"şifre kartal_deniz ile", "şifre [REDACTED-SECRET]"},
             {"şifre KartalDeniz yenilendi", "şifre [REDACTED-SECRET]"},
             {"şifrem mavi deniz", "şifrem [REDACTED-SECRET]"},
             {"şifre (Kedi77) yenilendi", "şifre [REDACTED-SECRET]"},
             {"şifremi olarak mavi deniz ile girdim", "şifremi olarak [REDACTED-SECRET]"},
             {"PIN 48 lezyonu izlemde", "PIN [REDACTED-SECRET]"},
             {"şifrem mavi deniz kara kedi yenilendi", "şifrem [REDACTED-SECRET]"},
         }) {
        cases.push_back({"a value after the word", std::string(input), std::string(expected)});
    }
    expect_scrubbed(cases);
}

// A password a clinician writes in a sentence around the word for it: before its "with" form, or after the word
// with a word or two between. Just the password goes; the sentence stays. A word that is no password (a plain
// word, a count, an error's code, a version) is left, and so is a sentence about a password that gives none.
TEST(ScrubPii, PasswordsInAClinicianSentence) {
    const ScrubCase cases[] = {
        {"a mark between the word and the password",
         "şifre — Kartal21 (büyük K)\nŞifre – Edge2041\nŞifre… Edge2042\nşifre | Edge2043\nŞifre;Yakamoz81\n"
         "anahtarı - Ak_9f8e7d6c",
         "şifre — [REDACTED-SECRET] (büyük K)\nŞifre – [REDACTED-SECRET]\nŞifre… [REDACTED-SECRET]\n"
         "şifre | [REDACTED-SECRET]\nŞifre;[REDACTED-SECRET]\nanahtarı - [REDACTED-SECRET]"},
        {"a guillemet, a doubled dash, a tilde; a quoted password with blanks",
         "şifre » Guil_126x\nPAROLA -- Cift_129x\nşifre ~ Tilde1053x\nşifre — \"Tır Nak 130\" dedi\n"
         "şifre — 'Tek 1057'\nşifre » \"Guil 1051\"",
         "şifre » [REDACTED-SECRET]\nPAROLA -- [REDACTED-SECRET]\nşifre ~ [REDACTED-SECRET]\n"
         "şifre — \"[REDACTED-SECRET]\" dedi\nşifre — '[REDACTED-SECRET]'\nşifre » \"[REDACTED-SECRET]\""},
        {"those marks before no password: a note in quotes, a reference (a tilde glued is no mark, yet the word "
         "holds a password on a line naming one: it goes whole)",
         "şifre~Tilde1053x\nşifre — \"boş bırakılamaz\"\nşifre -- bkz. BT-12\nparola » 'Ayarlar' menüsünde\n"
         "Şifre ~ 8 karakter",
         "[REDACTED-SECRET]\nşifre — \"boş bırakılamaz\"\nşifre -- bkz. BT-12\nparola » 'Ayarlar' menüsünde\n"
         "Şifre ~ 8 karakter"},
        {"a mark before words, a derived word, a date",
         "Şifre - Kullanıcı ayarları\nşifreli | dosya2026x\nŞifre; 12.03.2026 değişti\nşifre-sıfırlama açık",
         "Şifre - Kullanıcı ayarları\nşifreli | dosya2026x\nŞifre; 12.03.2026 değişti\nşifre-sıfırlama açık"},
        {"before the \"with\" form", "Tr_2703 şifresiyle girdim, hata verdi",
         "[REDACTED-SECRET] şifresiyle girdim, hata verdi"},
        {"before another \"with\" form, in capitals", "dün Kedi.77 PAROLAYLA girdim\nAbc123x jetonla",
         "dün [REDACTED-SECRET] PAROLAYLA girdim\n[REDACTED-SECRET] jetonla"},
        {"a form's instruction", "Şifrenizi girip Enter tuşuna basın", "Şifrenizi girip Enter tuşuna basın"},
        {"the passive and reported forms of entering",
         "Hemşire şifresiyle girilmiş, Parol 500mg verilmiş\nDr. şifresiyle girmiş, Metformin 1000mg 2x1 yazılmış",
         "Hemşire şifresiyle girilmiş, Parol 500mg verilmiş\nDr. şifresiyle girmiş, Metformin 1000mg 2x1 yazılmış"},
        {"a plain word before it", "eski şifresiyle girdim, Hastane şifresiyle",
         "eski şifresiyle girdim, Hastane şifresiyle"},
        {"a password after the \"with\" form", "şifresiyle Abc_1234 girdim", "şifresiyle [REDACTED-SECRET]"},
        {"a word between", "şifre kısmına Tr_2739 yazıyorum", "şifre kısmına [REDACTED-SECRET] yazıyorum"},
        {"two words between", "parola yerine de Kx9mP2qa, olmadı", "parola yerine de [REDACTED-SECRET], olmadı"},
        {"a particle between", "şifresi de Tr_2748", "şifresi de [REDACTED-SECRET]"},
        {"an apostrophe's ending",
         "token'ım Tr2730abcdef süresi dolmuş\ntoken’ı aB3dEf9h\nşifre'si Kısa_1010\n"
         "Parola’yı Gizli_2026 yaptım",
         "token'ım [REDACTED-SECRET] süresi dolmuş\ntoken’ı [REDACTED-SECRET]\nşifre'si [REDACTED-SECRET]\n"
         "Parola’yı [REDACTED-SECRET] yaptım"},
        {"an apostrophe's ending before no password, a derived word", "şifre'si değişti\nşifreli'si Abc_1234",
         "şifre'si değişti\nşifreli'si Abc_1234"},
        {"a key's ending", "api anahtarımız Tr2753abcdEF", "api anahtarımız [REDACTED-SECRET]"},
        {"a door's key at a coded place, a record's number before a noun in a place's case",
         "Oda anahtarı B-204'te bırakıldı\nİlaç dolabının anahtarı B-204'ten, Parol 500mg 3x1\n"
         "api anahtarımız P2026-0042 protokolünde yok",
         "Oda anahtarı B-204'te bırakıldı\nİlaç dolabının anahtarı B-204'ten, Parol 500mg 3x1\n"
         "api anahtarımız P2026-0042 protokolünde yok"},
        {"a door's key before places' codes in brackets",
         "3 adet oda anahtarı (B-12, B-14, B-15) teslim alındı.\nOda anahtarı (B-12) teslim alındı.\n"
         "dolap anahtarları (AC-1,DC-2) kasada",
         "3 adet oda anahtarı (B-12, B-14, B-15) teslim alındı.\nOda anahtarı (B-12) teslim alındı.\n"
         "dolap anahtarları (AC-1,DC-2) kasada"},
        {"a key's value in brackets, not a place's code, or after the word of a password",
         "anahtarı (Kedi77)\nanahtarı (B-12x)\nanahtarı (ABCD-12)\nanahtarı (B-12\nşifre (B-12)",
         "anahtarı [REDACTED-SECRET]\nanahtarı [REDACTED-SECRET]\nanahtarı [REDACTED-SECRET]\n"
         "anahtarı [REDACTED-SECRET]\nşifre [REDACTED-SECRET]"},
        {"a key's value with an apostrophe's other ending, before another noun, after the word of a password",
         "anahtarı Kartal55'ti\napi anahtarımız Tr2753abcdEF bugün\nşifrem Tr_2754x sisteminde\nşifre B-204'te",
         "anahtarı [REDACTED-SECRET]\napi anahtarımız [REDACTED-SECRET] bugün\nşifrem [REDACTED-SECRET]\n"
         "şifre [REDACTED-SECRET]"},
        {"no password after the words", "şifre kısmına TC kimlik numarası yazılır, parola alanı 2026 itibarıyla",
         "şifre kısmına TC kimlik numarası yazılır, parola alanı 2026 itibarıyla"},
        {"an error's code, a version, a short word",
         "şifre hatası ORA-01017 alındı; şifre modülü v2.1.0; şifre ekranında F5",
         "şifre hatası ORA-01017 alındı; şifre modülü v2.1.0; şifre ekranında F5"},
        {"three words between (a word shaped like a password on the line goes all the same), a line between",
         "şifre alanı boş kaldı Abc_1234\nşifre kısmına\nAbc_1234",
         "şifre alanı boş kaldı [REDACTED-SECRET]\nşifre kısmına\nAbc_1234"},
        {"words of the sentence before a colon or an arrow",
         "şifre hala varsayılan: Admin@124\nVPN şifremi girdim: Vpn-Benim-9\nşifre bu --> Ok3Tire!\n"
         "tokenı şu: Tk7Qz2Lm9Vb4\nAPI anahtarı şöyle: Edge2044xyzw\nParolam da aynı: Kirpi-9989",
         "şifre hala varsayılan: [REDACTED-SECRET]\nVPN şifremi girdim: [REDACTED-SECRET]\n"
         "şifre bu --> [REDACTED-SECRET]\ntokenı şu: [REDACTED-SECRET]\nAPI anahtarı şöyle: [REDACTED-SECRET]\n"
         "Parolam da aynı: [REDACTED-SECRET]"},
        {"English words before the value, quoted with blanks or not",
         "Password set to: \"Spaced Out 9\"\nthe password for sa is 'Pass word 1'\n"
         "Password was reset to Welcome123 for dr.kaya",
         "Password set to: \"[REDACTED-SECRET]\"\nthe password for sa is '[REDACTED-SECRET]'\n"
         "Password was reset to [REDACTED-SECRET] for dr.kaya"},
        {"words before a colon, then no password: a setting, a quantity, a message, a longer word; five words before "
         "a word shaped like a password, which the line's own rule masks",
         "hatalı parola denemesi: kullanıcı=lab2, kalan=2\nPassword policy: minLength=12, maxAge=90d\n"
         "token süresi: 3600sn\nşifre alanı: \"boş bırakılamaz\"\n"
         "Tokenizer kullanmadan not girildi: \"göğüs ağrısı yok\"\nşifre bu sabah da yine bence: Ab_12345\n"
         "password is managed by IT",
         "hatalı parola denemesi: kullanıcı=lab2, kalan=2\nPassword policy: minLength=12, maxAge=90d\n"
         "token süresi: 3600sn\nşifre alanı: \"boş bırakılamaz\"\n"
         "Tokenizer kullanmadan not girildi: \"göğüs ağrısı yok\"\nşifre bu sabah da yine bence: [REDACTED-SECRET]\n"
         "password is managed by IT"},
        {"a mistyped key word",
         "pasword=Miss1ngS\npassowrd: Swapped9Pw\nPWORD : Pw0rdTypo\nşifrr: Typo9Sfr\nsfre Kisa4Yz\n"
         "Server=db01;pssword=Typ0Key!9;\nparol: Typo9Pw",
         "pasword=[REDACTED-SECRET]\npassowrd: [REDACTED-SECRET]\nPWORD : [REDACTED-SECRET]\n"
         "şifrr: [REDACTED-SECRET]\nsfre [REDACTED-SECRET]\nServer=db01;pssword=[REDACTED-SECRET];\n"
         "parol: [REDACTED-SECRET]"},
        {"a word pointing back at a password the line named",
         "parolamı unuttum, eskisi Gunes_77 idi\nAnahtarımız değişti, yenisi: Zx81Qw72Er63\n"
         "Parolanızı kimseyle paylaşmayın. (Benimki Pay1asma!)\n"
         "Parola ekranında yeniyi Ekim.2026 yaptım eskisi Eylul.2026 idi",
         "parolamı unuttum, eskisi [REDACTED-SECRET] idi\nAnahtarımız değişti, yenisi: [REDACTED-SECRET]\n"
         "Parolanızı kimseyle paylaşmayın. (Benimki [REDACTED-SECRET]\n"
         "Parola ekranında yeniyi [REDACTED-SECRET] yaptım eskisi [REDACTED-SECRET] idi"},
        {"a pointing word, then no password: no password named before, on the line before, not shaped like one (a "
         "word shaped like one on a line naming a password goes by the line's own rule)",
         "eskisi Gunes_77 idi\nşifremi unuttum\nyenisi Zx81Qw72Er63\nyeni sürüm HBYS2026, eskisi HBYS2025 idi\n"
         "şifre değişti, eskisi daha kısaydı; yenisi 12 karakter, eskisinden uzun Abc_1234",
         "eskisi Gunes_77 idi\nşifremi unuttum\nyenisi Zx81Qw72Er63\nyeni sürüm HBYS2026, eskisi HBYS2025 idi\n"
         "şifre değişti, eskisi daha kısaydı; yenisi 12 karakter, eskisinden uzun [REDACTED-SECRET]"},
        {"a password given as what was typed, the line naming a password before it or after",
         "Kardelen78 diye şifre koydum, unutmayın\nYeni parola belirledim; Deniz!Yildiz8 olarak girin.\n"
         "Giriş için Kirpi.4455 yazın, şifre bu\nEkrana Yesil8Elma yazıyorum şifre diye ama kabul etmiyor",
         "[REDACTED-SECRET] diye şifre koydum, unutmayın\nYeni parola belirledim; [REDACTED-SECRET] olarak girin.\n"
         "Giriş için [REDACTED-SECRET] yazın, şifre bu\nEkrana [REDACTED-SECRET] yazıyorum şifre diye ama kabul "
         "etmiyor"},
        {"a word given as what was typed, then no password: no password named on its line, not shaped like one, a "
         "longer word (on a line naming a password, a word shaped like one goes by the line's own rule, a code in "
         "capitals stays)",
         "Kardelen78 diye not düştüm\nşifre sıfırlandı\nHBYS2026 olarak kuruldu\nşifre yenilendi, sistem olarak "
         "HBYS2026 yazılımı kullanılıyor\nAdmin123 olarakta şifre",
         "Kardelen78 diye not düştüm\nşifre sıfırlandı\nHBYS2026 olarak kuruldu\nşifre yenilendi, sistem olarak "
         "HBYS2026 yazılımı kullanılıyor\n[REDACTED-SECRET] olarakta şifre"},
        {"a mistyped key word, then no password: the drug, a dose, a word, inside another word",
         "Parol 500mg 3x1\nParol Abc1234x\nParol: 1000mg\nsfre kisa\npasswordless Abc_1234",
         "Parol 500mg 3x1\nParol Abc1234x\nParol: 1000mg\nsfre kisa\npasswordless Abc_1234"},
        {"a key's other words, a date",
         "Güvenlik anahtarı (USB) takılı değil, cihaz anahtarına taşındı\n"
         "jeton 2026-03-04T10:20:30Z tarihinde",
         "Güvenlik anahtarı (USB) takılı değil, cihaz anahtarına taşındı\njeton 2026-03-04T10:20:30Z tarihinde"},
    };
    expect_scrubbed(cases);
}

// A setting's name that is a key word mistyped once, another language's word for a password or a shortened one
// takes the password after ":" or "="; a real word that near a key word, or such a name without a separator or
// before no password, keeps its line.
TEST(ScrubPii, MistypedAndForeignKeyWordsAsASettingsName) {
    const ScrubCase cases[] = {
        {"a letter swapped, doubled, dropped, added, changed; the letters reordered",
         "passwrod: Typo_702x\nşifrre: Typo_712x\nsifrre: Typo1038x\nşifer: Typo1043x\nparloa: Typo_713x\n"
         "paralo: Typo1044x\npaswd=Typo_710x\npassord: Typo1042x\nPASSXWORD = Typo_9x\nsecrte=Sec_1234x\n"
         "Server=db01;Passwrod=Typo_8x;User=sa",
         "passwrod: [REDACTED-SECRET]\nşifrre: [REDACTED-SECRET]\nsifrre: [REDACTED-SECRET]\nşifer: [REDACTED-SECRET]\n"
         "parloa: [REDACTED-SECRET]\nparalo: [REDACTED-SECRET]\npaswd=[REDACTED-SECRET]\npassord: [REDACTED-SECRET]\n"
         "PASSXWORD = [REDACTED-SECRET]\nsecrte=[REDACTED-SECRET]\nServer=db01;Passwrod=[REDACTED-SECRET];User=sa"},
        {"another language's word, a shortened one",
         "Passwort: Typo1034x\nPaswort=Typo1040x\ncontraseña: Typo1035x\nmot de passe: Typo1036x\n"
         "MOT_DE_PASSE=Typo_4x\nhasło=Haslo_12x\nsenha: Senha_9x\npsw=Typo1032x\npwsd=Typo_703x\npasw: Typo1039x",
         "Passwort: [REDACTED-SECRET]\nPaswort=[REDACTED-SECRET]\ncontraseña: [REDACTED-SECRET]\n"
         "mot de passe: [REDACTED-SECRET]\nMOT_DE_PASSE=[REDACTED-SECRET]\nhasło=[REDACTED-SECRET]\n"
         "senha: [REDACTED-SECRET]\npsw=[REDACTED-SECRET]\npwsd=[REDACTED-SECRET]\npasw: [REDACTED-SECRET]"},
        {"a word in another script or with letters beyond the Turkish alphabet, a name of two words",
         "пароль: Zima2024\nПАРОЛЬ=Zima2024\nκωδικός: Athina24x\nΚΩΔΙΚΟΣ: Athina24x\nJELSZÓ: Nyar2024x\n"
         "şifrə: Baki2024x\nkata  sandi: Jakarta24x\nكلمة المرور: Ab2024xq\nرمز عبور: Tehran24x\n密码: Beijing2024\n"
         "パスワード=Tokyo2024\n비밀번호: Seoul2024\nparool: Xk29abB\ntocken: Xk29abX",
         "пароль: [REDACTED-SECRET]\nПАРОЛЬ=[REDACTED-SECRET]\nκωδικός: [REDACTED-SECRET]\nΚΩΔΙΚΟΣ: [REDACTED-SECRET]\n"
         "JELSZÓ: [REDACTED-SECRET]\nşifrə: [REDACTED-SECRET]\nkata  sandi: [REDACTED-SECRET]\n"
         "كلمة المرور: [REDACTED-SECRET]\nرمز عبور: [REDACTED-SECRET]\n密码: [REDACTED-SECRET]\n"
         "パスワード=[REDACTED-SECRET]\n비밀번호: [REDACTED-SECRET]\nparool: [REDACTED-SECRET]\ntocken: "
         "[REDACTED-SECRET]"},
        {"such a word glued to others, without a separator, before no password",
         "новыйпароль: Zima2024\nпароль Zima2024\nпароль: изменён\nsandi: Jakarta24x\n用户密码: Beijing2024\n"
         "パスワード: 8文字以上\nparla: Xk29abV",
         "новыйпароль: Zima2024\nпароль Zima2024\nпароль: изменён\nsandi: Jakarta24x\n用户密码: Beijing2024\n"
         "パスワード: 8文字以上\nparla: Xk29abV"},
        {"a real word near a key word, a five-letter key's letter dropped or changed, no separator, no password",
         "Passport: U12345678x\nSerif: Arial2x\npassed: ab12cdxx\nparole: Abc1234x\ntokens: Abc1234x\n"
         "taken: Abc1234x\nsire: Abc1234x\ntokne Abc1234x\npasswrod Typo_702x\nPasswort: kurz\nparloa: 1000mg\n"
         "Mot de passe oublié ? Abc_1234\nmotdepasse: x",
         "Passport: U12345678x\nSerif: Arial2x\npassed: ab12cdxx\nparole: Abc1234x\ntokens: Abc1234x\n"
         "taken: Abc1234x\nsire: Abc1234x\ntokne Abc1234x\npasswrod Typo_702x\nPasswort: kurz\nparloa: 1000mg\n"
         "Mot de passe oublié ? Abc_1234\nmotdepasse: x"},
    };
    expect_scrubbed(cases);
}

// The words a single edit of `key` makes (a letter dropped, added, changed, two side by side swapped) and the
// reorderings of its letters after the first.
std::set<std::string> edits_of(const std::string& key) {
    std::set<std::string> out;
    for (std::size_t i = 0; i <= key.size(); ++i) {
        for (char c = 'a'; c <= 'z'; ++c) {
            out.insert(key.substr(0, i) + c + key.substr(i));
            if (i < key.size()) out.insert(key.substr(0, i) + c + key.substr(i + 1));
        }
        if (i < key.size()) out.insert(key.substr(0, i) + key.substr(i + 1));
    }
    std::string rest = key.substr(1);
    std::ranges::sort(rest);
    do {
        out.insert(key.substr(0, 1) + rest);
    } while (std::ranges::next_permutation(rest).found);
    out.erase(key);
    return out;
}

// A word of a dictionary's list folded as the scrubber folds key words' letters (ASCII case, the Turkish letters
// as their Latin look-alikes).
std::string folded_word(std::string word) {
    for (const auto& [from, to] : {std::pair{"ç", "c"},
                                   {"Ç", "c"},
                                   {"ğ", "g"},
                                   {"Ğ", "g"},
                                   {"ı", "i"},
                                   {"İ", "i"},
                                   {"ö", "o"},
                                   {"Ö", "o"},
                                   {"ş", "s"},
                                   {"Ş", "s"},
                                   {"ü", "u"},
                                   {"Ü", "u"}}) {
        for (auto at = word.find(from); at != std::string::npos; at = word.find(from, at)) word.replace(at, 2, to);
    }
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// Against Debian's English and Turkish dictionaries: every real word one edit from a key word (or its letters after
// the first reordered), as a dictionary's list gives it or as hunspell accepts it with its endings, is no key word
// when written as a setting's name before a password. Left out: the key words' own forms among them, and "parol",
// read as "parola" mistyped before ":" or "=" (the drug of that name is written before a dose, no password).
TEST(ScrubPii, RealWordsNearAKeyWordAreNoKeyWords) {
    // (scripts/setup installs them with libhunspell-dev, without which the program does not build: absent, they are
    // a broken setup, not a machine this test may pass over)
    const std::filesystem::path dictionaries = "/usr/share/hunspell";
    ASSERT_EQ(std::system("hunspell -v >/dev/null 2>&1"), 0) << "Debian's hunspell is absent: run scripts/setup";
    ASSERT_TRUE(std::filesystem::exists(dictionaries / "en_US.dic") &&
                std::filesystem::exists(dictionaries / "tr_TR.dic"))
        << "the English and Turkish dictionaries (hunspell-en-us, hunspell-tr) are absent: run scripts/setup";
    std::set<std::string> candidates;
    for (const std::string key : {"password", "passwd", "sifre", "parola", "secret", "token", "passwort", "kennwort"}) {
        candidates.merge(edits_of(key));
    }
    testing::TempDir dir;
    {
        std::ofstream out(dir.path() / "candidates.txt");
        for (const auto& word : candidates) out << word << '\n';
    }
    std::set<std::string> real;
    for (const std::string language : {"en_US", "tr_TR"}) {
        const std::filesystem::path accepted = dir.path() / (language + ".txt");
        const std::string command = "hunspell -d " + language + " -G < '" + (dir.path() / "candidates.txt").string() +
                                    "' > '" + accepted.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(accepted);
        for (std::string word; std::getline(in, word);) real.insert(word);
        // (the lists' own words with the Turkish letters, which the candidates spell with their look-alikes)
        std::ifstream list(dictionaries / (language + ".dic"));
        for (std::string line; std::getline(list, line);) {
            const std::string word = line.substr(0, line.find('/'));
            if (candidates.contains(folded_word(word))) real.insert(word);
        }
    }
    EXPECT_TRUE(real.contains("passport") && real.contains("passed") && real.contains("serif")) << real.size();
    const std::set<std::string> key_word_forms = {"password", "passwords", "secrets", "parolam", "parol"};
    for (const auto& word : real) {
        if (key_word_forms.contains(folded_word(word))) continue;
        for (const std::string& name :
             {word, std::string(1, static_cast<char>(std::toupper(word[0]))) + word.substr(1)}) {
            const std::string line = name + ": Abc_12345";
            EXPECT_EQ(services::diagnostics::scrub_pii(line), line);
        }
    }
}

// Output of several lines is scrubbed as a whole: a name at the end of one line and the value on the next (the
// engine's standard error) go like one line.
TEST(ScrubPii, ValuesOnTheNextLine) {
    const ScrubCase cases[] = {
        {"separator at the end of the line", "Giriş başarısız\npassword:\nhunter2\nçıkılıyor",
         "Giriş başarısız\npassword:\n[REDACTED-SECRET]\nçıkılıyor"},
        {"Windows line ends and indentation", "token =\r\n   abc def\r\nson", "token =\r\n   [REDACTED-SECRET]\r\nson"},
        {"the separator on the next line", "şifre\n: kedi", "şifre\n: [REDACTED-SECRET]"},
        {"a name and a space at the end of the line", "HBYS şifrem\nKedi.42", "HBYS şifrem\n[REDACTED-SECRET]"},
        {"an identity number broken over two lines", "no 123 456\n789 01", "no [REDACTED-TC]"},
        {"nothing after the separator", "password:\n\n", "password:\n\n"},
        // The scheme of an authorisation at the end of its line: the credential is on the next one.
        {"a scheme, then the credential", "Authorization: Basic\ndXNlcjpwYXNz",
         "Authorization: Basic\n[REDACTED-SECRET]"},
        {"a scheme, then the credential indented", "Proxy-Authorization: Negotiate \r\n  YIIGhgYGKwYBBQUCoIIG\r\nson",
         "Proxy-Authorization: Negotiate \r\n  [REDACTED-SECRET]\r\nson"},
        {"the header, its scheme and the credential each on a line", "Authorization:\nBearer\nabc.def.ghi",
         "Authorization:\nBearer\n[REDACTED-SECRET]"},
        // Names on lines of their own before the value: the value is the first line that announces none.
        {"two names with separators", "Şifre:\nParola:\nKedi.42", "Şifre:\nParola:\n[REDACTED-SECRET]"},
        {"two names without", "password\ntoken\nabc123", "password\ntoken\n[REDACTED-SECRET]"},
        {"a line that ends with a name", "HBYS şifresi\nYeni şifre\nKedi.42",
         "HBYS şifresi\nYeni şifre\n[REDACTED-SECRET]"},
        {"a name whose value follows a blank line", "parola =\r\n\r\njeton:\r\n  x y",
         "parola =\r\n\r\njeton:\r\n  [REDACTED-SECRET]"},
        // What announces a value is no value itself, when nothing comes after it.
        {"a scheme at the end", "Authorization: Basic", "Authorization: Basic"},
        {"names at the end", "password:\ntoken:\n", "password:\ntoken:\n"},
        // On the line of the name, only a name or scheme alone announces; anything else there is the value.
        {"a value that ends with a key word", "password: my token\nabc", "password: [REDACTED-SECRET]\nabc"},
        {"a scheme with its credential", "Authorization: Basic dXNlcjpwYXNz\nson",
         "Authorization: [REDACTED-SECRET]\nson"},
        // A name alone right after a separator is its value (the commonest default passwords are key words); with
        // a separator of its own it still announces the line below.
        {"a key word as a setting's value", "ISC_PASSWORD=masterkey", "ISC_PASSWORD=[REDACTED-SECRET]"},
        {"a capitalised key word", "AdminPassword=Password", "AdminPassword=[REDACTED-SECRET]"},
        {"a Turkish key word after a pair", "Kullanıcı adı: hemsire, şifre: sifre",
         "Kullanıcı adı: hemsire, şifre: [REDACTED-SECRET]"},
        {"the last parameter of an address", "jdbc:postgresql://pg01/hbys?user=hbys&password=passkey",
         "jdbc:postgresql://pg01/hbys?user=hbys&password=[REDACTED-SECRET]"},
        {"a key word as the value, a line below", "password: token\nabc", "password: [REDACTED-SECRET]\nabc"},
        {"a name with its own separator", "Şifre: Parola:\nKedi.42", "Şifre: Parola:\n[REDACTED-SECRET]"},
        {"a key word as an option's value", "keytool -list -keystore lis.jks -storepass password",
         "keytool -list -keystore lis.jks -storepass [REDACTED-SECRET]"},
        {"an option's value a line below", "-storepass password\nabc", "-storepass [REDACTED-SECRET]\nabc"},
        {"a key word after a key word is no option's", "Secret key\nKedi.42", "Secret key\n[REDACTED-SECRET]"},
    };
    expect_scrubbed(cases);
}

// A member named with a key word that holds no secret keeps the rest of its line: a literal (true, false, null…)
// anywhere, and in a structure (its name quoted) an object, whose members are judged by their own names; a number
// there goes alone. Strings and everything else after a name go as before.
// A value without quotes is its first word alone where a clause of its own plainly follows it; whatever else may
// belong to the value (more words, pairs inside it, a cookie's or an authorisation's value) goes to the line's end.
TEST(ScrubPii, AValueEndsWhereAClauseOfItsOwnBegins) {
    const ScrubCase cases[] = {
        // another setting after it
        {"pairs after a password", "password=Kartal57 user=lab3 host=lis-srv port=5432",
         "password=[REDACTED-SECRET] user=lab3 host=lis-srv port=5432"},
        {"a token's lifetime after it", "token=ab12cd34ef56ab78 expires_in=3600 scope=lab.read",
         "token=[REDACTED-SECRET] expires_in=3600 scope=lab.read"},
        {"a connection string's next part", "Pwd=Gizli42;Database=lis;Server=db01",
         "Pwd=[REDACTED-SECRET];Database=lis;Server=db01"},
        {"a pair after a comma", "password: Gizli42, user=ali", "password: [REDACTED-SECRET], user=ali"},
        {"a second secret after it goes too", "password=Gizli42 token=ab12cd34",
         "password=[REDACTED-SECRET] token=[REDACTED-SECRET]"},
        // a clinical number after a clause's break
        {"a lab value after a comma", "şifre Kartal55, HbA1c 7.2 sonucu geldi",
         "şifre [REDACTED-SECRET], HbA1c 7.2 sonucu geldi"},
        {"a dose after a dash", "şifre: Kartal56 — oda B-204, Parol 500mg 3x1",
         "şifre: [REDACTED-SECRET] — oda B-204, Parol 500mg 3x1"},
        {"a lab value after \"ama\"", "Parolam Kartal58 ama Kreatinin 1.2mg/dL hâlâ görünmüyor",
         "Parolam [REDACTED-SECRET] ama Kreatinin 1.2mg/dL hâlâ görünmüyor"},
        {"a dose after a semicolon", "hasta parola Gizli42; Parol 500 mg 3x1 verildi",
         "hasta parola [REDACTED-SECRET]; Parol 500 mg 3x1 verildi"},
        {"a dose right after it", "şifre: Gizli42 2x1 verildi", "şifre: [REDACTED-SECRET] 2x1 verildi"},
        // to the end of the line, as ever
        {"a passphrase's words", "şifre: mavi deniz kırk iki", "şifre: [REDACTED-SECRET]"},
        {"words after a comma, no clinical number", "şifre: Mavi, Deniz Kırk", "şifre: [REDACTED-SECRET]"},
        {"a comma at the line's end", "şifre: Gizli42,", "şifre: [REDACTED-SECRET]"},
        {"a word of pairs of its own", "pass: sid=abc123; Path=/", "pass: [REDACTED-SECRET]"},
        {"a value ending in padding", "token=YWJjZGVm== user=ali", "token=[REDACTED-SECRET]"},
        {"a cookie's values", "Cookie: sid abc; theme=dark", "Cookie: [REDACTED-SECRET]"},
        {"a digest answer", R"(Authorization: Digest username="ali", response="6629fae4")",
         "Authorization: [REDACTED-SECRET]"},
        {"a number without a unit after a dash", "şifre: Gizli42 - 1234", "şifre: [REDACTED-SECRET]"},
        {"a unit glued to more", "şifre: Gizli42 5mgx", "şifre: [REDACTED-SECRET]"},
        {"a quoted value keeps its quote's end", R"(password="a b" user=ali)",
         R"(password="[REDACTED-SECRET]" user=ali)"},
        {"a bracket the word opens", R"(password = Column(String(64), default="Gizli.42"))",
         "password = [REDACTED-SECRET]"},
        {"a list the word opens", "pwd=[Gizli42, Aslan99] user=ali", "pwd=[REDACTED-SECRET]"},
    };
    expect_scrubbed(cases);
}

TEST(ScrubPii, MembersThatHoldNoSecretKeepTheirLine) {
    const ScrubCase cases[] = {
        {"booleans", R"({"hasPassword":true,"rememberMe":false})", R"({"hasPassword":true,"rememberMe":false})"},
        {"null and a literal in other cases", R"({"savePassword": null, "token": NULL, "user": "ayse"})",
         R"({"savePassword": null, "token": NULL, "user": "ayse"})"},
        {"a query's flag", "giris?savePassword=false&next=/hasta", "giris?savePassword=false&next=/hasta"},
        {"a setting", "RememberPassword = True\nKullanici = ayse", "RememberPassword = True\nKullanici = ayse"},
        {"a registry file's numbers",
         "\"DisablePasswordChange\"=dword:00000000\r\n\"PasswordExpiryWarning\"=DWORD:0000000e ; gün",
         "\"DisablePasswordChange\"=dword:00000000\r\n\"PasswordExpiryWarning\"=DWORD:0000000e ; gün"},
        {"what only begins like one",
         "\"DefaultPassword\"=dword:0000000x\n\"Token\"=dword:000000001\n\"Sifre\"=hex:01,02",
         "\"DefaultPassword\"=[REDACTED-SECRET]\n\"Token\"=[REDACTED-SECRET]\n\"Sifre\"=[REDACTED-SECRET]"},
        {"an object", R"({"passwordPolicy": {"minLength": 8, "password": "x"}})",
         R"({"passwordPolicy": {"minLength": 8, "password": "[REDACTED-SECRET]"}})"},
        {"a number alone", R"({"pin": 4821, "user": "ayse"})", R"({"pin": [REDACTED-SECRET], "user": "ayse"})"},
        {"a number at the end of a pretty line", "  \"tokenId\": 3600,\n  \"x\": 1",
         "  \"tokenId\": [REDACTED-SECRET],\n  \"x\": 1"},
        {"a literal as a string", R"({"password": "true"})", R"({"password": "[REDACTED-SECRET]"})"},
        {"a word that begins like a literal", "password: truecrypt, nullable", "password: [REDACTED-SECRET]"},
        {"a number outside a structure", "pin: 4821, 7777", "pin: [REDACTED-SECRET]"},
        {"an array", R"({"password": ["a", "b"], "x": 1})", R"({"password": [REDACTED-SECRET])"},
        {"YAML's null", "password: ~\ntoken: ~/x", "password: ~\ntoken: [REDACTED-SECRET]"},
        // (after white space, where a plain word would be kept; an option takes whatever follows it)
        {"a literal after white space", "User may change password      Yes", "User may change password      Yes"},
        {"a literal after an option", "--password yes", "--password [REDACTED-SECRET]"},
    };
    expect_scrubbed(cases);
    // A message's word of what became of a password keeps its line only as the whole value: a password can be
    // any word.
    const ScrubCase statuses[] = {
        {"Turkish and English words, in either case, a full stop after one",
         "şifre: yanlış\nparola: süresi doldu.\ntoken: Yenilendi\nPassword: expired  \r\npassword= incorrect",
         "şifre: yanlış\nparola: süresi doldu.\ntoken: Yenilendi\nPassword: expired  \r\npassword= incorrect"},
        {"a word with more after it", "şifre: yanlış123\npassword: expired now\nparola: yanlış, Kartal21",
         "şifre: [REDACTED-SECRET]\npassword: [REDACTED-SECRET]\nparola: [REDACTED-SECRET]"},
        {"a word in quotes is a value", R"({"password": "expired"})", R"({"password": "[REDACTED-SECRET]"})"},
        {"a legend of symbols",
         "Key: + hafif, ++ orta, +++ şiddetli\nKey: H = yüksek, L = düşük, * = kritik değer\n"
         "Anahtar: ↑ yüksek, ↓ düşük, (*) panik değer",
         "Key: + hafif, ++ orta, +++ şiddetli\nKey: H = yüksek, L = düşük, * = kritik değer\n"
         "Anahtar: ↑ yüksek, ↓ düşük, (*) panik değer"},
        // (one entry alone, a symbol glued to its word, a capital without "=", a word holding a digit)
        {"a value shaped almost like a legend",
         "Key: ++ orta\nKey: +orta, +kedi\ntoken: H yüksek, L düşük\nşifre: + kedi7, ++ orta",
         "Key: [REDACTED-SECRET]\nKey: [REDACTED-SECRET]\ntoken: [REDACTED-SECRET]\nşifre: [REDACTED-SECRET]"},
        {"words of a message, with fillers, a count, a date, brackets and endings",
         "password: OK\nPASSWORD: NOT SET\nşifre: hatalı (2 deneme kaldı)\ntoken: expired at 2026-12-17T09:12:00Z\n"
         "Şifre: en az 8 karakter olmalı\nŞifre → sıfırlama ekranı açıldı\npassword: <empty>\npassword: n/a\n"
         "parola: hatalıdır.",
         "password: OK\nPASSWORD: NOT SET\nşifre: hatalı (2 deneme kaldı)\ntoken: expired at 2026-12-17T09:12:00Z\n"
         "Şifre: en az 8 karakter olmalı\nŞifre → sıfırlama ekranı açıldı\npassword: <empty>\npassword: n/a\n"
         "parola: hatalıdır."},
        {"dotted and dotless i either way", "Şifre: YANLIŞ\nŞİFRE: GEÇERSİZ\nsifre: gecersiz\nŞifre: onaylandı",
         "Şifre: YANLIŞ\nŞİFRE: GEÇERSİZ\nsifre: gecersiz\nŞifre: onaylandı"},
        // (a password glued to a status word, a dictionary word, a word a status word merely starts, fillers alone, a
        // long number, a date alone, a status word shaped like a password)
        {"anything but status words stays a secret",
         "password: OK_Gizli9\nşifre: doğru123\nşifre: kapı\nşifre: doğru kapı\nşifre: okyanus\npassword: not at\n"
         "şifre: hatalı 1234\nparola: 14.03.1985\nşifre: expired 1234-5678\nşifre: YanlisOK",
         "password: [REDACTED-SECRET]\nşifre: [REDACTED-SECRET]\nşifre: [REDACTED-SECRET]\nşifre: [REDACTED-SECRET]\n"
         "şifre: [REDACTED-SECRET]\npassword: [REDACTED-SECRET]\nşifre: [REDACTED-SECRET]\nparola: [REDACTED-SECRET]\n"
         "şifre: [REDACTED-SECRET]\nşifre: [REDACTED-SECRET]"},
    };
    expect_scrubbed(statuses);
    // A reference to where the secret is kept, standing as the whole value, keeps its line; anything more with it may
    // be the secret itself.
    const ScrubCase references[] = {
        {"variables a shell, a CI runner, a template and Windows fill in",
         "password: ${DB_PASSWORD}\nDB_PASSWORD=${{ secrets.DB_PASSWORD }}\npassword: \"{{ vault_lis_password }}\"\n"
         "Password=%HBYS_DB_PASS%\ntoken: '${API_TOKEN}'",
         "password: ${DB_PASSWORD}\nDB_PASSWORD=${{ secrets.DB_PASSWORD }}\npassword: \"{{ vault_lis_password }}\"\n"
         "Password=%HBYS_DB_PASS%\ntoken: '${API_TOKEN}'"},
        {"a program's read of its environment",
         "password = os.environ[\"LIS_PASS\"]\npassword = os.getenv('LIS_PASS')\ntoken = process.env.API_TOKEN",
         "password = os.environ[\"LIS_PASS\"]\npassword = os.getenv('LIS_PASS')\ntoken = process.env.API_TOKEN"},
        {"a default, a tail or a fallback with it",
         "password: ${DB_PASSWORD:-Gizli.42}\npassword: ${DB}Gizli.42\npassword = os.environ[\"X\"] or \"Gizli.42\"",
         "password: [REDACTED-SECRET]\npassword: [REDACTED-SECRET]\npassword = [REDACTED-SECRET]"},
        {"what only looks like one", "password: $ecret123\npassword=%gizli%\npassword: \"os.getenv('X')\"",
         "password: [REDACTED-SECRET]\npassword=[REDACTED-SECRET]\npassword: \"[REDACTED-SECRET]\""},
        {"templates, a command reading a store, a program's variables and indexes",
         "password: \"{{ .Values.db.password }}\"\npassword: \"{{ lookup('env', 'DB_PW') }}\"\n"
         "DB_PASSWORD=$(cat /run/secrets/db_pw)\npassword=$DB_PASSWORD;\npassword = config[\"Database:Password\"]\n"
         "password = <%= ENV[\"DB_PW\"] %>\n$pw = $env:LIS_PASSWORD",
         "password: \"{{ .Values.db.password }}\"\npassword: \"{{ lookup('env', 'DB_PW') }}\"\n"
         "DB_PASSWORD=$(cat /run/secrets/db_pw)\npassword=$DB_PASSWORD;\npassword = config[\"Database:Password\"]\n"
         "password = <%= ENV[\"DB_PW\"] %>\n$pw = $env:LIS_PASSWORD"},
        {"a prompt, a keyring, a type, placeholders and masks, a column set to the time",
         "password = input(\"Parola girin: \")\npassword = keyring.get_password(\"lis\", \"svc\")\npassword: string;\n"
         "password=<your-password-here>\napi_key=xxxxxxxxxxxxxxxx\nPWD=***;\n"
         "UPDATE kullanici SET sifre_degisti = NOW() WHERE id = 7;\nAuthorization: Bearer <token>",
         "password = input(\"Parola girin: \")\npassword = keyring.get_password(\"lis\", \"svc\")\npassword: string;\n"
         "password=<your-password-here>\napi_key=xxxxxxxxxxxxxxxx\nPWD=***;\n"
         "UPDATE kullanici SET sifre_degisti = NOW() WHERE id = 7;\nAuthorization: Bearer <token>"},
        // (a default or a filter, a command that prints a literal, a name of small letters, more after the reference,
        // a placeholder-like secret, a mask with more after it)
        {"a secret in or beside a reference",
         "password: \"{{ .Values.pw | default 'Gizli_9' }}\"\npassword=$(echo Gizli_9)\npassword=$gizli9\n"
         "password=$DB_PW Gizli_9\npassword = config[\"pw\"] or \"Gizli_9\"\npassword=<Gizli9>\napi_key=xxxx1234\n"
         "PWD=***Gizli9\npassword: string\nsifre = NOW()Gizli",
         "password: \"[REDACTED-SECRET]\"\npassword=[REDACTED-SECRET]\npassword=[REDACTED-SECRET]\n"
         "password=[REDACTED-SECRET]\npassword = "
         "[REDACTED-SECRET]\npassword=[REDACTED-SECRET]\napi_key=[REDACTED-SECRET]\n"
         "PWD=[REDACTED-SECRET]\npassword: [REDACTED-SECRET]\nsifre = [REDACTED-SECRET]"},
    };
    expect_scrubbed(references);
    // A model's field defined after a key word names a column, unless a quote in it may hold a default.
    const ScrubCase fields[] = {
        {"an ORM's columns",
         "password = models.CharField(max_length=128)\ntoken = Column(String(64), unique=True, index=True)\n"
         "api_key = db.Column(db.String(64))  \r\nsifre = mapped_column(String(60))",
         "password = models.CharField(max_length=128)\ntoken = Column(String(64), unique=True, index=True)\n"
         "api_key = db.Column(db.String(64))  \r\nsifre = mapped_column(String(60))"},
        {"a document schema's fields",
         "sifre: { type: String, required: true, select: false },\npassword: {type:String}",
         "sifre: { type: String, required: true, select: false },\npassword: {type:String}"},
        {"a quote, an open call or more after it",
         "sifre: { type: String, default: 'Gizli.42' }\npassword = models.CharField(Gizli.42\n"
         "token = Column(Gizli.42) # x\nsifre: { type: String } Gizli.42\npassword = models.Field2(x)",
         "sifre: [REDACTED-SECRET]\npassword = [REDACTED-SECRET]\ntoken = [REDACTED-SECRET]\nsifre: [REDACTED-SECRET]\n"
         "password = [REDACTED-SECRET]"},
    };
    expect_scrubbed(fields);
    // A value a program printed hidden is no secret, the whole value alone.
    const ScrubCase hidden[] = {
        {"stars and placeholders, in quotes or not",
         "Şifre: ********\npassword=***\npassword: <redacted>\nPassword: [HIDDEN]\ntoken=<none>  \nşifre: (boş)\n"
         "{\"password\": \"****\"}",
         "Şifre: ********\npassword=***\npassword: <redacted>\nPassword: [HIDDEN]\ntoken=<none>  \nşifre: (boş)\n"
         "{\"password\": \"****\"}"},
        {"too few stars, or more after them", "pin: **\npassword: ***Gizli.42\ntoken=<none> Gizli.42",
         "pin: [REDACTED-SECRET]\npassword: [REDACTED-SECRET]\ntoken=[REDACTED-SECRET]"},
    };
    expect_scrubbed(hidden);
    // A key word whose name goes on with a setting's word names a setting, whatever it holds.
    const ScrubCase settings[] = {
        {"a size", "key_size=2048", "key_size=2048"},
        {"a lifetime", "token_ttl=3600 tokenTtl: 60", "token_ttl=3600 tokenTtl: 60"},
        {"a count after a word", "max_password_attempts = 5", "max_password_attempts = 5"},
        {"two words", "password_history_count: 5", "password_history_count: 5"},
        {"camel case", R"({"passwordMinLength": 8, "passwordExpiryDays": 90})",
         R"({"passwordMinLength": 8, "passwordExpiryDays": 90})"},
        {"a flag", "session.cookie_secure = On", "session.cookie_secure = On"},
        {"a setting's word inside another word", "password_sizeable=Gizli.42 passwordMaxi=Gizli.43",
         "password_sizeable=[REDACTED-SECRET] passwordMaxi=[REDACTED-SECRET]"},
        {"a setting's word before the key word", "max_password=Gizli.42", "max_password=[REDACTED-SECRET]"},
        {"a file named as where a password is", "keytool -list -keystore k.jks -storepass:file /etc/helvo/ks.pass",
         "keytool -list -keystore k.jks -storepass:file /etc/helvo/ks.pass"},
        {"a variable named as where a password is", "keytool -list -keystore k.jks -storepass:env KS_PASS -v",
         "keytool -list -keystore k.jks -storepass:env KS_PASS -v"},
        {"a password glued after the colon", "keytool -list -storepass:Gizli42 -v",
         "keytool -list -storepass:[REDACTED-SECRET]"},
        {"\"file\" as the password itself", "storepass:file", "storepass:[REDACTED-SECRET]"},
        {"\"file\" after a colon and a blank", "password: file kedi", "password: [REDACTED-SECRET]"},
        {"an error's name", "KeyError: 'password'", "KeyError: 'password'"},
        {"a token's kind", R"("token_type":"Bearer","expires_in":3600)", R"("token_type":"Bearer","expires_in":3600)"},
        {"a password's policy", "passwordPolicy: strict\nPASSWORD_POLICY=Guclu_1\npasswordPolicyholder: y",
         "passwordPolicy: strict\nPASSWORD_POLICY=Guclu_1\npasswordPolicyholder: [REDACTED-SECRET]"},
        {"how passwords are kept", "password_encryption = scram-sha-256", "password_encryption = scram-sha-256"},
        {"where a token is fetched, a header's, a stored secret's and a network's key management",
         "token_url=https://sso.hastane.local/token\npassword_reset_url: https://hbys.hastane.local/sifre\n"
         "token_endpoint: https://sso/token\nsecret_name: lis-db\nkey-mgmt=wpa-psk\napi_key_header: X-Api-Key",
         "token_url=https://sso.hastane.local/token\npassword_reset_url: https://hbys.hastane.local/sifre\n"
         "token_endpoint: https://sso/token\nsecret_name: lis-db\nkey-mgmt=wpa-psk\napi_key_header: X-Api-Key"},
        // (a secret the address carries is still its own key word's; a word that only begins like one names none)
        {"a secret inside such a setting's value, a longer word",
         "token_url=https://sso/cb?token=Gizli9x\npassword_urn=Gizli.42 secret_names=Gizli.43 key_headers=Gizli.44",
         "token_url=https://sso/cb?token=[REDACTED-SECRET]\npassword_urn=[REDACTED-SECRET] "
         "secret_names=[REDACTED-SECRET] key_headers=[REDACTED-SECRET]"},
        {"a yes or no", "Access denied for user 'root'@'localhost' (using password: YES)",
         "Access denied for user 'root'@'localhost' (using password: YES)"},
    };
    expect_scrubbed(settings);
    // A prompt for a secret, a key legend and a database key's columns name no value.
    const ScrubCase no_value[] = {
        {"a prompt", R"($pw = Read-Host -AsSecureString "Parola"; $cred = get-credential)",
         R"($pw = Read-Host -AsSecureString "Parola"; $cred = get-credential)"},
        {"a word that begins like one", "password = Read-Hostx", "password = [REDACTED-SECRET]"},
        {"a key legend", "Anahtar: F5 = Kaydet, F9 = Yazdır\nkey: f12 = Yardım",
         "Anahtar: F5 = Kaydet, F9 = Yazdır\nkey: f12 = Yardım"},
        {"a function key's name as a value", "password: F5, key: F13 = x", "password: [REDACTED-SECRET]"},
        {"a constraint's error", "DETAIL:  Key (hasta_id)=(48213) already exists.",
         "DETAIL:  Key (hasta_id)=([REDACTED-ID]) already exists."},
        {"a foreign key", "FOREIGN KEY (birim_id, yil) REFERENCES birim(id)",
         "FOREIGN KEY (birim_id, yil) REFERENCES birim(id)"},
        {"a column's definition",
         "password VARCHAR(255) NOT NULL,\n  sifre nvarchar(max),\n  secret decimal(6, 0) null",
         "password VARCHAR(255) NOT NULL,\n  sifre nvarchar(max),\n  secret decimal(6, 0) null"},
        {"a type's word with no size nor constraint after is a value",
         "password Text!\nsifre Money2024\npassword varchar(x)\npassword Int NOTE",
         "password [REDACTED-SECRET]\nsifre [REDACTED-SECRET]\npassword [REDACTED-SECRET]\npassword [REDACTED-SECRET]"},
        {"a bracketed value alone or before more", "key (Gizli_42) ile girin\ntoken (a b)=(c)\nkey (Gizli_43)",
         "key [REDACTED-SECRET]\ntoken [REDACTED-SECRET]\nkey [REDACTED-SECRET]"},
    };
    expect_scrubbed(no_value);
}

// A pair whose name member holds a key word loses its value, however it is printed: JSON, XML attributes and
// elements, YAML. Generated: how the name is written × what stands between × how the value is written. A pair that
// names nothing secret, or a value of another pair or object, stays.
TEST(ScrubPii, PairsWhoseNameHoldsAKeyWord) {
    // (a member named "key" is itself named like a secret, and loses what it holds)
    const std::string_view names[][2] = {
        {R"({"name": "DB_PASSWORD", )", R"({"name": "DB_PASSWORD", )"},
        {R"({"Key":"ConnectionStrings:DbPassword",)", R"({"Key":"[REDACTED-SECRET]",)"},
        {R"("ParameterKey": "HbysSifresi", )", R"("ParameterKey": "[REDACTED-SECRET]", )"},
        {R"(<add key="jwt.secret" )", R"(<add key="[REDACTED-SECRET]" )"},
        {R"(<param name='api-key' )", R"(<param name='api-key' )"}};
    const std::string_view betweens[] = {"", R"("Type": "SecureString",)"
                                             "\n    "};
    const std::string_view values[][2] = {{R"("value": "Gizli 123" })", R"("value": "[REDACTED-SECRET]" })"},
                                          {R"("Value":"Gizli 123"})", R"("Value":"[REDACTED-SECRET]"})"},
                                          {R"(value="Gizli 123"/>)", R"(value="[REDACTED-SECRET]"/>)"},
                                          {"value: Gizli 123", "value: [REDACTED-SECRET]"}};
    std::vector<ScrubCase> cases;
    for (const auto& name : names) {
        for (std::string_view between : betweens) {
            for (const auto& value : values) {
                cases.push_back({"a pair", std::string(name[0]) + std::string(between) + std::string(value[0]),
                                 std::string(name[1]) + std::string(between) + std::string(value[1])});
            }
        }
    }
    cases.push_back({"a setting's value element",
                     "<setting name=\"HbysPassword\" serializeAs=\"String\">\n  <value>Gizli 123</value>",
                     "<setting name=\"HbysPassword\" serializeAs=\"String\">\n  <value>[REDACTED-SECRET]</value>"});
    // (a name that ends its line is also read as announcing the line below, which goes whole)
    cases.push_back({"a list of settings", "env:\n- name: HBYS_TOKEN\n  value: Gizli 123\n- name: X",
                     "env:\n- name: HBYS_TOKEN\n  [REDACTED-SECRET]\n- name: X"});
    cases.push_back({"an element's text", "<entry name=\"db.password\">Gizli 123</entry>",
                     "<entry name=\"db.password\">[REDACTED-SECRET]</entry>"});
    cases.push_back({"the next item's value is its own",
                     "- name: DB_PASSWORD\n  valueFrom: secretRef\n- name: DB_USER\n  value: ayse",
                     "- name: DB_PASSWORD\n  [REDACTED-SECRET]\n- name: DB_USER\n  value: ayse"});
    // The value first, its name after it on the same line.
    const ScrubCase value_first[] = {
        {"a JSON pair", R"({"value": "Gizli 123", "name": "password"})",
         R"({"value": "[REDACTED-SECRET]", "name": "password"})"},
        {"a cookie dump", R"({"domain":"hbys.local","value":"Gizli123","name":"ASP.NET_SessionId","path":"/"})",
         R"({"domain":"hbys.local","value":"[REDACTED-SECRET]","name":"ASP.NET_SessionId","path":"/"})"},
        // (a member named "key" is itself named like a secret)
        {"attributes", R"(<add value="Gizli 123" key="SmtpPassword"/>)",
         R"(<add value="[REDACTED-SECRET]" key="[REDACTED-SECRET]"/>)"},
        {"only the value nearest the name", R"({"value": "ayse", "value": "Gizli", "name": "password"})",
         R"({"value": "ayse", "value": "[REDACTED-SECRET]", "name": "password"})"},
    };
    cases.insert(cases.end(), std::begin(value_first), std::end(value_first));
    for (std::string_view kept : {
             R"({"value": "ayse", "name": "user"})",
             R"([{"value": "ayse"}, {"name": "password"}])",
             "{\"value\": \"ayse\",\n\"name\": \"password\"}",
             R"({"name": "user", "value": "ayse"})",
             R"([{"name": "password"}, {"value": "ayse"}])",
             R"(<add name="Theme" value="dark"/>)",
             R"(<field name="passwordHint"/><field name="x" value="ayse"/>)",
             R"({"name": "Hotkey", "value": "F9"})",
             "{\"name\": \"password\",\n\n\n\n\n\"value\": \"far below\"}",
         }) {
        cases.push_back({"not the pair's value", std::string(kept), std::string(kept)});
    }
    expect_scrubbed(cases);
}

// A key word printed in colour, a table's cell after a key word's cell, a YAML block under a key word's name.
TEST(ScrubPii, ColouredKeyWordsTableCellsAndYamlBlocks) {
    const ScrubCase cases[] = {
        {"a coloured key word", "\x1b[33mpassword\x1b[0m: Gizli 123", "password: [REDACTED-SECRET]"},
        {"colours dropped from a line holding no secret", "\x1b[1;32mOK\x1b[0m 3 test", "OK 3 test"},
        {"an escape that is no colour stays", "\x1b[2J temiz", "\x1b[2J temiz"},
        {"a table's row", "| password | Gizli 123 |", "| password | [REDACTED-SECRET] |"},
        {"a later row, a longer name", "|host|db01|\n| password2 | Gizli 123 | not |",
         "|host|db01|\n| password2 | [REDACTED-SECRET] | not |"},
        {"an indented row, no closing pipe", "  | Şifre | Gizli 123", "  | Şifre | [REDACTED-SECRET]"},
        {"a pipe inside a line is no table", "grep password | wc -l", "grep password | wc -l"},
        {"a cell holding more than a key word", "| password policy | 8 karakter |", "| password policy | 8 karakter |"},
        {"a schema's listing names a column's type", "| sifre | varchar(64) | YES |     | NULL    |       |",
         "| sifre | varchar(64) | YES |     | NULL    |       |"},
        {"a later key cell in the row still counts, a type's word glued to more does not",
         "| sifre | TEXT | password | Gizli 123 |\n| token | int3ger |",
         "| sifre | TEXT | password | [REDACTED-SECRET] |\n| token | [REDACTED-SECRET] |"},
        {"a YAML block", "db:\n  password: |\n    Gizli 123\n\n    devam\n  user: ayse",
         "db:\n  password: [REDACTED-SECRET]\n[REDACTED-SECRET]\n  user: ayse"},
        {"a folded block in a list, quoted name", "- \"api-key\": >-\n   Gizli 123",
         "- \"api-key\": [REDACTED-SECRET]\n[REDACTED-SECRET]"},
        {"no block below the name: the line below is no deeper", "password: |\nuser: ayse",
         "password: [REDACTED-SECRET]\nuser: ayse"},
        {"a block under another name", "aciklama: |\n  Şifre politikası", "aciklama: |\n  Şifre politikası"},
    };
    expect_scrubbed(cases);
}

// A table whose header row names a password column: every cell of that column below it, in every way tables are
// pasted, until a blank line or a row of another shape; headers that name no password column keep their rows.
TEST(ScrubPii, PasswordColumnsOfTables) {
    const ScrubCase cases[] = {
        {"markdown", "| Kullanıcı | Şifre |\n|---|---|\n| lab1 | Kan2024x |\n| rad2 | Rad2024x |",
         "| Kullanıcı | Şifre |\n|---|---|\n| lab1 | [REDACTED-SECRET] |\n| rad2 | [REDACTED-SECRET] |"},
        {"bars only between cells", "Kullanıcı | Şifre | Rol\nayse.k | TblRow_128 | hemşire",
         "Kullanıcı | Şifre | Rol\nayse.k | [REDACTED-SECRET] | hemşire"},
        {"semicolons, a blank line ends the table", "kullanici;sifre;rol\nlab1;CsvSifre9;lab\n\nx;y;z",
         "kullanici;sifre;rol\nlab1;[REDACTED-SECRET];lab\n\nx;y;z"},
        {"commas, quoted cells", "Cihaz,\"PAROLA\"\nZebra,\"Zbr2024x\"",
         "Cihaz,\"PAROLA\"\nZebra,\"[REDACTED-SECRET]\""},
        {"commas", "Cihaz,Parola,IP\nZebra-Acil,Zbr2024x,10.1.2.3\nHP-Lab,Hpl2024x,10.1.2.4",
         "Cihaz,Parola,IP\nZebra-Acil,[REDACTED-SECRET],10.1.2.3\nHP-Lab,[REDACTED-SECRET],10.1.2.4"},
        {"tabs, a row of another shape ends the table", "user\tpassword\thost\nhbys\tHbys!2024\tdb01\nbitti\tx",
         "user\tpassword\thost\nhbys\t[REDACTED-SECRET]\tdb01\nbitti\tx"},
        {"columns lined up, a cell under the header's start",
         "USERNAME     PASSWORD      ROLE\nradyo        Rad10Log!     tech\nşükrü        PacsAdm#9     admin\nnot a "
         "row",
         "USERNAME     PASSWORD      ROLE\nradyo        [REDACTED-SECRET]     tech\nşükrü        [REDACTED-SECRET]     "
         "admin\nnot a row"},
        {"a masked cell heads its column as its word did", "ayse | [REDACTED-SECRET] | lab\nmehmet | Meh2024! | lab",
         "ayse | [REDACTED-SECRET] | lab\nmehmet | [REDACTED-SECRET] | lab"},
        {"a key-value table's header", "| Anahtar | Değer |\n|---|---|\n| eGFR | 54 |\n| HbA1c | 7.1 |",
         "| Anahtar | Değer |\n|---|---|\n| eGFR | 54 |\n| HbA1c | 7.1 |"},
        {"a password's word naming a row, not a column", "| password | Value |\n| user | admin |",
         "| password | Value |\n| user | admin |"},
        {"a schema's listing: a row heads nothing, types are no values",
         "| Field | Type |\n| sifre | varchar(64) |\n| email | varchar(64) |",
         "| Field | Type |\n| sifre | varchar(64) |\n| email | varchar(64) |"},
        {"a header cell holding more than the word", "Kural;Parola uzunluğu\nMinUzunluk;12",
         "Kural;Parola uzunluğu\nMinUzunluk;12"},
        {"a header that is not its block's first line", "a;b\nx;sifre\nc;d", "a;b\nx;sifre\nc;d"},
    };
    expect_scrubbed(cases);
}

// A quoted name holding a key word, then its quoted value: a call's arguments, a list, an index set.
TEST(ScrubPii, QuotedNamesInCallsListsAndIndexes) {
    const ScrubCase cases[] = {
        {"a setter", R"(props.setProperty("password", "Gizli 123");)",
         R"(props.setProperty("password", "[REDACTED-SECRET]");)"},
        {"a constant", "define('DB_PASSWORD','Gizli');", "define('DB_PASSWORD','[REDACTED-SECRET]');"},
        {"an index set", R"(os.environ["HBYS_TOKEN"] = 'Gizli')", R"(os.environ["HBYS_TOKEN"] = '[REDACTED-SECRET]')"},
        {"a list", R"(["şifre", "Gizli", "x"])", R"(["şifre", "[REDACTED-SECRET]", "x"])"},
        {"a query's parameter", R"(cmd.Parameters.AddWithValue("@Sifre", "Gizli 123");)",
         R"(cmd.Parameters.AddWithValue("@Sifre", "[REDACTED-SECRET]");)"},
        {"a query's other parameter", R"(AddWithValue("@HastaNo", "12-A"))", R"(AddWithValue("@HastaNo", "12-A"))"},
        {"a member's name after it is a pair's", R"({"name": "user", "value": "ayse"})",
         R"({"name": "user", "value": "ayse"})"},
        {"a name that only holds a key word", R"(get("hasPassword", "evet"))", R"(get("hasPassword", "evet"))"},
        {"an index read", R"(x = env["TOKEN"] or "yok")", R"(x = env["TOKEN"] or "yok")"},
    };
    expect_scrubbed(cases);
}

// An element named with a key word whose text the element rule does not reach: CDATA, a line of its own, a
// plist's string after its key, and a value element inside it.
TEST(ScrubPii, ElementTextsInCdataOnTheirOwnLineAndInPlists) {
    const ScrubCase cases[] = {
        {"CDATA", "<password><![CDATA[Gizli <123>]]></password>", "<password><![CDATA[[REDACTED-SECRET]]]></password>"},
        {"a line of its own", "<db_password>\n\n    Gizli 123\n</db_password>",
         "<db_password>\n\n    [REDACTED-SECRET]\n</db_password>"},
        {"a plist's string below its key", "<key>Password</key>\n\t<string>Gizli 123</string>",
         "<key>[REDACTED-SECRET]</key>\n\t<string>[REDACTED-SECRET]</string>"},
        {"another element below is no text", "<password>\n  <PlainText>true</PlainText>",
         "<password>\n  <PlainText>true</PlainText>"},
        {"a value element below", "<AutoLogon>\n  <Password>\n    <Value>Gizli 123</Value>",
         "<AutoLogon>\n  <Password>\n    <Value>[REDACTED-SECRET]</Value>"},
        {"a value element on the same line", "<db.password><value>Gizli 123</value></db.password>",
         "<db.password><value>[REDACTED-SECRET]</value></db.password>"},
        {"a value element under another name", "<Theme>\n  <Value>dark</Value>", "<Theme>\n  <Value>dark</Value>"},
        {"a value element under a name whose words are glued", "<AdministratorPassword><Value>Gizli 123</Value>",
         "<AdministratorPassword><Value>[REDACTED-SECRET]</Value>"},
        {"glued words naming no secret", "<DisplayName><Value>Ayşe</Value>", "<DisplayName><Value>Ayşe</Value>"},
        {"a plist's other key", "<key>Label</key><string>hbys</string>",
         "<key>[REDACTED-SECRET]</key><string>hbys</string>"},
        {"an element only holding a key word", "<hasPassword>\n  evet", "<hasPassword>\n  evet"},
    };
    expect_scrubbed(cases);
}

// A multipart form's part named with a key word: its value below the part's headers and their blank line.
TEST(ScrubPii, MultipartFormParts) {
    const ScrubCase cases[] = {
        {"a browser's form", "--b\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nGizli 123\r\n--b--",
         "--b\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n[REDACTED-SECRET]\r\n--b--"},
        {"a name's tail, line feeds", "content-disposition: form-data; name=\"api_key\"\n\nGizli 123\n--b",
         "content-disposition: form-data; name=\"api_key\"\n\n[REDACTED-SECRET]\n--b"},
        {"another part's value stays", "Content-Disposition: form-data; name=\"username\"\n\nayse\n--b",
         "Content-Disposition: form-data; name=\"username\"\n\nayse\n--b"},
        {"a file's part: its headers go on", "Content-Disposition: form-data; name=\"token\"; filename=\"a.txt\"\n\nx",
         "Content-Disposition: form-data; name=\"token\"; filename=\"a.txt\"\n\nx"},
    };
    expect_scrubbed(cases);
}

// A form field named with a bracketed key word, as web frameworks nest a form's fields: its value up to "&".
TEST(ScrubPii, BracketedFormFields) {
    const ScrubCase cases[] = {
        {"a login form's body", "login[password]=Gizli.123&login[user]=rapor",
         "login[password]=[REDACTED-SECRET]&login[user]=rapor"},
        {"a name's tail, then a blank", "POST user[api_key]=K9x!2 200", "POST user[api_key]=[REDACTED-SECRET] 200"},
        {"another field stays", "login[user]=rapor&login[remember]=1", "login[user]=rapor&login[remember]=1"},
        {"a comparison is no value", "if map[key]==x", "if map[key]==x"},
        {"no base name before the bracket", "[password]=x", "[password]=x"},
    };
    expect_scrubbed(cases);
}

// A setter named with a key word: the quoted value it is given.
TEST(ScrubPii, SettersNamedWithAKeyWord) {
    const ScrubCase cases[] = {
        {"a Java setter", "user.setPassword(\"Gizli.123\");", "user.setPassword(\"[REDACTED-SECRET]\");"},
        {"single quotes, a compound key word", "client.setApiKey( 'K9x!2' )",
         "client.setApiKey( '[REDACTED-SECRET]' )"},
        {"a capitalised setter, a Turkish key word", "k.SetSifre(\"Bahar*26\")", "k.SetSifre(\"[REDACTED-SECRET]\")"},
        {"a name's tail", "setPasswordHbys(\"x y\")", "setPasswordHbys(\"[REDACTED-SECRET]\")"},
        {"a name's words before the key word", "cfg.setDbPassword(\"Gizli.123\")",
         "cfg.setDbPassword(\"[REDACTED-SECRET]\")"},
        {"a key word inside a word after a name's word stays", "setUserBypass(\"x\") setCompass(\"N\")",
         "setUserBypass(\"x\") setCompass(\"N\")"},
        {"a literal stays", "setPasswordVisible(\"true\")", "setPasswordVisible(\"true\")"},
        {"another setter stays", "setUserName(\"rapor\")", "setUserName(\"rapor\")"},
        {"a word ending in set is no setter", "resetPassword(\"x\") reset", "resetPassword(\"x\") reset"},
        {"an unquoted argument stays", "setPassword(sifre)", "setPassword(sifre)"},
    };
    expect_scrubbed(cases);
}

// Values that settings files, statements and forms give under a secret's name in forms of their own: a
// Dockerfile's ENV, SQL's SET PASSWORD, TOML's multi-line strings, a deployment plan's change, a Terraform
// variable's default, a form's password field, and names that are a secret's only before a separator.
TEST(ScrubPii, SecretsInSettingsFilesStatementsAndForms) {
    const ScrubCase cases[] = {
        {"a Dockerfile's ENV", "ENV PGPASSWORD S3cr3t$whv\nENV PGUSER lis",
         "ENV PGPASSWORD [REDACTED-SECRET]\nENV PGUSER lis"},
        {"an ENV naming no secret", "ENV PATH /usr/local/bin", "ENV PATH /usr/local/bin"},
        {"SET PASSWORD FOR", "SET PASSWORD FOR 'lis'@'%' = 'yaz2026kis';",
         "SET PASSWORD FOR 'lis'@'%' = '[REDACTED-SECRET]';"},
        {"an SNMP agent's communities and user",
         "rocommunity Lis2026ro 10.0.0.0/8\n  RWCOMMUNITY6 -V tum Lis2026rw\ncom2sec lisag 10.1.0.0/16 "
         "Lis2026c\r\ncreateUser lis SHA Lis2026auth AES Lis2026priv\ncreateUser lis",
         "rocommunity [REDACTED-SECRET]\n  RWCOMMUNITY6 -V [REDACTED-SECRET]\ncom2sec lisag 10.1.0.0/16 "
         "[REDACTED-SECRET]\r\ncreateUser lis SHA [REDACTED-SECRET]\ncreateUser lis"},
        {"SNMP words inside a line", "snmpd.conf: rocommunity satırı eksik; createUser lis SHA",
         "snmpd.conf: rocommunity satırı eksik; createUser lis SHA"},
        {"a TOML multi-line string", "[database]\npassword = \"\"\"Mavi.Deniz\"\"\"\nuser = \"lis\"",
         "[database]\npassword = \"\"\"[REDACTED-SECRET]\"\"\"\nuser = \"lis\""},
        {"a literal multi-line string across lines", "db_password = '''\nHastane2026!\n'''\nport = 5432",
         "db_password = '''[REDACTED-SECRET]'''\nport = 5432"},
        {"a multi-line string never closed", "password = \"\"\"\nHastane2026!", "password = \"\"\"\nHastane2026!"},
        {"a multi-line string under another name", "aciklama = \"\"\"\nŞifre politikası\n\"\"\"",
         "aciklama = \"\"\"\nŞifre politikası\n\"\"\""},
        {"a plan's change, both values", "  ~ password = \"eskiDeger\" -> \"Zeynep_1985\"",
         "  ~ password = \"[REDACTED-SECRET]\" -> \"[REDACTED-SECRET]\""},
        {"a plan's change of another setting", "  ~ instance_type = \"t3.small\" -> \"t3.large\"",
         "  ~ instance_type = \"t3.small\" -> \"t3.large\""},
        {"a Terraform variable's default",
         "variable \"db_password\" {\n  type    = string\n  default = \"Kx9#mP2q\"\n}",
         "variable \"db_password\" {\n  type    = string\n  default = \"[REDACTED-SECRET]\"\n}"},
        {"another variable's default, and a default past the block",
         "variable \"region\" {\n  default = \"eu\"\n}\nvariable \"api_token\" {\n}\n  default = \"x\"",
         "variable \"region\" {\n  default = \"eu\"\n}\nvariable \"api_token\" {\n}\n  default = \"x\""},
        {"a form's password field", R"({"id":"txtSifre","type":"password","value":"S3cr3t$j"})",
         R"({"id":"txtSifre","type":"password","value":"[REDACTED-SECRET]"})"},
        {"the value before the type, in a tag", R"(<input value='Gizli.1' type="PASSWORD">)",
         R"(<input value='[REDACTED-SECRET]' type="PASSWORD">)"},
        {"another field's value", R"({"type":"text","value":"ayse"},{"type":"password"})",
         R"({"type":"text","value":"ayse"},{"type":"password"})"},
        {"a field's type naming more than a password", R"({"type":"passwordConfirm","value":"x"})",
         R"({"type":"passwordConfirm","value":"x"})"},
        {"a passphrase typed at its prompt", "Enter passphrase for key '/root/.ssh/id_rsa': Pamuk.2019",
         "Enter passphrase for key '[REDACTED-SECRET]': [REDACTED-SECRET]"},
        {"the prompt alone",
         "Enter passphrase for key '/root/.ssh/id_rsa': ", "Enter passphrase for key '[REDACTED-SECRET]': "},
    };
    expect_scrubbed(cases);
    // "gizli" (secret) and "psk" name a secret only before a separator; in a sentence they are words.
    const ScrubCase separated[] = {
        {"a Turkish label", "Gizli: Pamuk.2019", "Gizli: [REDACTED-SECRET]"},
        {"a secret question's answer", R"({"gizliSoruCevabi": "Pamukkedi"})",
         R"({"gizliSoruCevabi": "[REDACTED-SECRET]"})"},
        {"the answer's words apart", "Gizli soru cevabı: Pamukkedi", "Gizli soru cevabı: [REDACTED-SECRET]"},
        {"a network's key, quoted", "network={\n\tssid=\"Hastane\"\n\tpsk=\"hbys1234\"\n}",
         "network={\n\tssid=\"Hastane\"\n\tpsk=\"[REDACTED-SECRET]\"\n}"},
        {"a network's key after a name's word", "wpa_psk=hbys 1234", "wpa_psk=[REDACTED-SECRET]"},
        {"a yes or no stays", "Gizli: Hayır\nGİZLİ = true", "Gizli: Hayır\nGİZLİ = true"},
        {"a security mode", "Güvenlik: WPA2-PSK (AES)", "Güvenlik: WPA2-PSK (AES)"},
        {"prose", "Gizli bilgi içermez, gizli sekme açıldı", "Gizli bilgi içermez, gizli sekme açıldı"},
        {"a longer word", "gizlilik: kvkk", "gizlilik: kvkk"},
    };
    expect_scrubbed(separated);
}

// Code, statements and records that give a secret by its place or its shape, with no key word naming it.
TEST(ScrubPii, SecretsCodeAndRecordsGiveByPlaceOrShape) {
    const ScrubCase cases[] = {
        {"MySQL's older form of SET PASSWORD", "SET PASSWORD FOR 'rapor'@'%' = PASSWORD('Db_3105');",
         "SET PASSWORD FOR 'rapor'@'%' = PASSWORD('[REDACTED-SECRET]');"},
        {"the old password after REPLACE, quoted", R"(ALTER USER hbys IDENTIFIED BY "Db_3109" REPLACE "Db_3110";)",
         R"(ALTER USER hbys IDENTIFIED BY "[REDACTED-SECRET]" REPLACE "[REDACTED-SECRET]";)"},
        {"the old password after REPLACE, bare", "alter user hbys identified by Yeni_1 replace Eski_2;",
         "alter user hbys identified by [REDACTED-SECRET] replace [REDACTED-SECRET];"},
        {"a REPLACE that is no statement's", "REPLACE INTO birim VALUES (1, 'Acil')",
         "REPLACE INTO birim VALUES (1, 'Acil')"},
        {"a literal made a character array", R"(ks.load(in, "Jks_1811".toCharArray());)",
         R"(ks.load(in, "[REDACTED-SECRET]".toCharArray());)"},
        {"a name's characters made an array", R"(char[] c = name.toCharArray(); f("a", "b".toCharArray()))",
         R"(char[] c = name.toCharArray(); f("a", "[REDACTED-SECRET]".toCharArray()))"},
        {"a connection's constructor in a PHP stack trace",
         "PDOException: SQLSTATE[HY000] [1045] Access denied for user 'rapor'@'10.1.1.9'\nStack trace:\n"
         "#0 /var/www/db.php(5): PDO->__construct('mysql:host=db01...', 'rapor', 'St_3005')\n#1 {main}",
         "PDOException: SQLSTATE[HY000] [1045] Access denied for user 'rapor'@'10.1.1.9'\nStack trace:\n"
         "#0 /var/www/db.php(5): PDO->__construct('mysql:host=db01...', 'rapor', '[REDACTED-SECRET]')\n#1 {main}"},
        {"a directory bind, commas inside its name",
         R"($r = ldap_bind($ds, "cn=svc,dc=hastane,dc=local", "LdapPhp_606");)",
         R"($r = ldap_bind($ds, "cn=svc,dc=hastane,dc=local", "[REDACTED-SECRET]");)"},
        {"an INSERT's value in a key word's column", "INSERT INTO api_keys (key) VALUES ('Edge2039abcdef');",
         "INSERT INTO api_keys (key) VALUES ('[REDACTED-SECRET]');"},
        {"an INSERT's password after another column, a Turkish column, quoted names, rows after the first",
         "insert into kullanici(ad, `sifre`, \"db_password\") values ('lab4', 'Edge2038', \"x y\"), ('b', 'c', 'd')",
         "insert into kullanici(ad, `sifre`, \"db_password\") values ('lab4', '[REDACTED-SECRET]', "
         "\"[REDACTED-SECRET]\"), ('b', 'c', 'd')"},
        {"an INSERT's placeholders and other columns stay",
         "INSERT INTO users (name, password) VALUES (?, %s); INSERT INTO birim (ad, kod) VALUES ('Acil', 'A1')",
         "INSERT INTO users (name, password) VALUES (?, %s); INSERT INTO birim (ad, kod) VALUES ('Acil', 'A1')"},
        {"an INSERT without its columns", "INSERT INTO users VALUES ('admin', 'x1')",
         "INSERT INTO users VALUES ('admin', 'x1')"},
        {"a connection given two arguments, a call named alike", R"(new mysqli($h, "u"); my_ldap_bind(a, b, "c"))",
         R"(new mysqli($h, "u"); my_ldap_bind(a, b, "c"))"},
        {"drivers' connections, the password third",
         "pymysql.connect('db.hastane.local', 'helvo', 'Pos2026!', 'lab'); mysql.connector.connect('db', 'helvo', "
         "'Edge2034')\nDriverManager.getConnection(\"jdbc:postgresql://db/hbys\", \"helvo\", \"Pos2029\")",
         "pymysql.connect('db.hastane.local', 'helvo', '[REDACTED-SECRET]', 'lab'); mysql.connector.connect('db', "
         "'helvo', '[REDACTED-SECRET]')\nDriverManager.getConnection(\"jdbc:postgresql://db/hbys\", \"helvo\", "
         "\"[REDACTED-SECRET]\")"},
        {"logins, binds and credentials, the password second",
         "cx_Oracle.connect('helvo', 'Pos2035', 'db/HASTANE') HTTPBasicAuth('api', 'Pos2034')\n"
         "new NetworkCredential(\"lab\", \"Pos2042\", \"HASTANE\"); conn.simple_bind_s('cn=admin,dc=hastane', "
         "'Pos2032')\nsmtp.login(\"lab@hastane.gov.tr\",\"Edge2035\") ftp.login(user, 'Pos2030')\n"
         "client.login('lis-srv', 'lab', 'Pos2059') client.login('lis-srv', 'lab', pw)",
         "cx_Oracle.connect('helvo', '[REDACTED-SECRET]', 'db/HASTANE') HTTPBasicAuth('api', '[REDACTED-SECRET]')\n"
         "new NetworkCredential(\"lab\", \"[REDACTED-SECRET]\", \"HASTANE\"); "
         "conn.simple_bind_s('cn=admin,dc=hastane', '[REDACTED-SECRET]')\n"
         "smtp.login(\"[REDACTED-EMAIL]\",\"[REDACTED-SECRET]\") ftp.login(user, '[REDACTED-SECRET]')\n"
         "client.login('lis-srv', 'lab', '[REDACTED-SECRET]') client.login('lis-srv', '[REDACTED-SECRET]', pw)"},
        {"a database link's password and a CONNECT statement's after USING",
         "CREATE DATABASE LINK lis_link CONNECT TO lis IDENTIFIED BY Pos2053 USING 'LISDB';\n"
         "dbaccess -e hbys \"CONNECT TO hbys USER 'informix' USING 'Pos2054'\"\nexec sql connect to 'hbys' user ali "
         "using Pos2055;",
         "CREATE DATABASE LINK lis_link CONNECT TO lis IDENTIFIED BY [REDACTED-SECRET] USING 'LISDB';\n"
         "dbaccess -e hbys \"CONNECT TO hbys USER 'informix' USING '[REDACTED-SECRET]'\"\nexec sql connect to 'hbys' "
         "user ali using [REDACTED-SECRET];"},
        {"a host variable after USING, a user without CONNECT, a link in prose",
         "EXEC SQL CONNECT TO :db USER :kullanici USING :parola;\nthe user ali using Chrome\nthe linked record "
         "identified by barcode 4821",
         "EXEC SQL CONNECT TO :db USER :kullanici USING :parola;\nthe user ali using Chrome\nthe linked record "
         "identified by barcode 4821"},
        {"a plain connect with the user quoted, after a port or not; a stack frame's constructor; C#'s @\"\"",
         "my $dbh = DBI->connect($dsn, \"lis\", 'Pos2046');\n    conn = connect(host, \"lis\", \"Pos2047\")\n"
         "ssh.connect('10.0.0.5', 22, 'root', 'Pos2041')\n#0 /var/www/db.php(3): mysqli->__construct('localhost', "
         "'randevu', 'Pos2048', 'randevu')\nnew NetworkCredential(@\"HST\\svc\", @\"Pos2049\"); "
         "new UsernamePasswordCredentials(\"svc\", \"Pos2050\")",
         "my $dbh = DBI->connect($dsn, \"lis\", '[REDACTED-SECRET]');\n    conn = connect(host, \"lis\", "
         "\"[REDACTED-SECRET]\")\nssh.connect('10.0.0.5', 22, 'root', '[REDACTED-SECRET]')\n#0 /var/www/db.php(3): "
         "mysqli->__construct('localhost', 'randevu', '[REDACTED-SECRET]', 'randevu')\nnew "
         "NetworkCredential(@\"HST\\svc\", "
         "@\"[REDACTED-SECRET]\"); new UsernamePasswordCredentials(\"svc\", \"[REDACTED-SECRET]\")"},
        {"ADO's Open in brackets", "conn.Open(connStr, \"sa\", \"Pos2051\")",
         "conn.Open(connStr, \"sa\", \"[REDACTED-SECRET]\")"},
        {"ADO's Open bare, a text without a bracket",
         "objConn.Open \"Provider=SQLOLEDB;Data Source=DB01;\", \"sa\", \"Pos2052\"",
         "objConn.Open \"Provider=SQLOLEDB;Data Source=DB01;\", \"sa\", \"[REDACTED-SECRET]\""},
        {"a signal's connect, a socket's, a port-only connect and a file's Open keep their arguments",
         "button.connect(\"clicked\", self.on_click, \"kaydet\"); sock.connect((\"lis01\", 2575)); "
         "client.connect(\"mqtt01\", 1883, 60); File.Open(path, FileMode.Open, FileAccess.Read)",
         "button.connect(\"clicked\", self.on_click, \"kaydet\"); sock.connect((\"lis01\", 2575)); "
         "client.connect(\"mqtt01\", 1883, 60); File.Open(path, FileMode.Open, FileAccess.Read)"},
        {"a variable in the password's place, a login of one argument, a call inside another's password",
         "ftp.login('transfer', pw); HTTPBasicAuth(user, os.environ[\"P\"]); session.login('lab'); "
         "pymysql.connect(h, u, pw)",
         "ftp.login('transfer', pw); HTTPBasicAuth(user, os.environ[\"P\"]); session.login('lab'); "
         "pymysql.connect(h, u, pw)"},
        {".NET's RSA key: the private parts go, modulus and exponent stay",
         "<RSAKeyValue><Modulus>u1SU1LfVLPHC</Modulus><Exponent>AQAB</Exponent><P>7onLRnrq0Pp2804</P>"
         "<Q>Qq2804abcd</Q><DP>dp1</DP><DQ>dq1</DQ><InverseQ>iq1</InverseQ><D>Dpriv2804</D></RSAKeyValue>",
         "<RSAKeyValue><Modulus>u1SU1LfVLPHC</Modulus><Exponent>AQAB</Exponent><P>[REDACTED-SECRET]</P>"
         "<Q>[REDACTED-SECRET]</Q><DP>[REDACTED-SECRET]</DP><DQ>[REDACTED-SECRET]</DQ>"
         "<InverseQ>[REDACTED-SECRET]</InverseQ><D>[REDACTED-SECRET]</D></RSAKeyValue>"},
        {"the parts on lines of their own", "  <Exponent>AQAB</Exponent>\n  <P>7onLRnrq</P>\n",
         "  <Exponent>AQAB</Exponent>\n  <P>[REDACTED-SECRET]</P>\n"},
        {"a paragraph of a page", "<P>Hasta kabul</P><Q>alinti</Q>", "<P>Hasta kabul</P><Q>alinti</Q>"},
        {"a key's text dump: the private numbers go, the modulus and the public exponent stay",
         "modulus:\n    00:c4:1a:9e:\n    77:21\npublicExponent: 3 (0x3)\n"
         "privateExponent:\n    4a:9f:12:c7:8e:33:01:bb:\r\n    77:21:e0:9b:c4:5a:3f:66\nprime1:\n    00:f1:3c:8a\n"
         "prime2: 0x00d7119a3c\nexponent1: 4721 (0x1271)\n  exponent2:  \n\t3e:55:a1:09:fc:82:d4:6b \n"
         "coefficient: 0x5c1d9e7a3b2f4068a1c3e5f7",
         "modulus:\n    00:c4:1a:9e:\n    77:21\npublicExponent: 3 (0x3)\n"
         "privateExponent:\n    [REDACTED-SECRET]\r\n    [REDACTED-SECRET]\nprime1:\n    [REDACTED-SECRET]\n"
         "prime2: [REDACTED-SECRET]\nexponent1: [REDACTED-SECRET]\n  exponent2:  \n\t[REDACTED-SECRET] \n"
         "coefficient: [REDACTED-SECRET]"},
        {"the same names in other text, a dump's lines after another line",
         "coefficient: 0.85\nprime1: sayilar\nfit coefficient: 0x1f\nprime2:\nnot hex\n    4a:9f\n"
         "exponent1:\n    4a:9f:1\n    77:21",
         "coefficient: 0.85\nprime1: sayilar\nfit coefficient: 0x1f\nprime2:\nnot hex\n    4a:9f\n"
         "exponent1:\n    4a:9f:1\n    77:21"},
        {"an age secret key alone", "AGE-SECRET-KEY-1QQ2808ABCDEFGHJKLMNPQRSTUVWXYZ023456789ACDEFGHJKLMNPQ",
         "[REDACTED-SECRET]"},
        {"its public half", "age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p",
         "age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p"},
        {"a chat webhook's token", "https://hooks.slack.com/services/T01ABCDEF/B01ABCDEF/Qs2325abcdEFGHijklMNOPqr",
         "https://hooks.slack.com/services/T01ABCDEF/B01ABCDEF/[REDACTED-SECRET]"},
        {"a bot's token", "https://api.telegram.org/bot123456789:AAF2806abcdEFGHij_kl-MNO/sendMessage",
         "https://api.telegram.org/bot123456789:[REDACTED-SECRET]/sendMessage"},
        {"another webhook's token", "POST https://discord.com/api/webhooks/1181/Dx_28aa-b",
         "POST https://discord.com/api/webhooks/1181/[REDACTED-SECRET]"},
        {"the service's other addresses", "https://hooks.slack.com/services/ ve https://api.telegram.org/bot",
         "https://hooks.slack.com/services/ ve https://api.telegram.org/bot"},
        {"the same paths on another host",
         "https://hooks.hastane.local/services/T0AAAAAAA/B0BBBBBBB/Edge2040qwertyuiopasdf\n"
         "webhook: https://chat.hastane.local:8443/api/webhooks/112233445566/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789\n"
         "POST https://api.example-bot.org/bot123456789:AAHkq3Lm9Np4Qr6St8Uv0Wx3Yz5Ab7CdEf/sendMessage",
         "https://hooks.hastane.local/services/T0AAAAAAA/B0BBBBBBB/[REDACTED-SECRET]\n"
         "webhook: https://chat.hastane.local:8443/api/webhooks/[REDACTED-ID]/[REDACTED-SECRET]\n"
         "POST https://api.example-bot.org/bot123456789:[REDACTED-SECRET]/sendMessage"},
        {"a page's name, a short part or a path without a host in such a path",
         "https://intranet.hastane.local/services/lab/v2/documentation_pages https://x.local/api/webhooks/12/"
         "Ab12cd /services/T0A/B0B/Edge2040qwertyuiopasdf",
         "https://intranet.hastane.local/services/lab/v2/documentation_pages https://x.local/api/webhooks/12/"
         "Ab12cd /services/T0A/B0B/Edge2040qwertyuiopasdf"},
    };
    expect_scrubbed(cases);
}

TEST(ScrubPii, SecretsToolsPrintInTheirOwnForms) {
    const ScrubCase cases[] = {
        {"a key-value store's AUTH typed, with a user, after a prompt",
         "AUTH Redis_Auth526\nAUTH default Redis_Auth527  \r\n127.0.0.1:6379> AUTH lis Redis_528",
         "AUTH [REDACTED-SECRET]\nAUTH default [REDACTED-SECRET]  \r\n127.0.0.1:6379> AUTH lis [REDACTED-SECRET]"},
        {"AUTH as its MONITOR prints it",
         "1702800000.123456 [0 10.0.0.5:51234] \"AUTH\" \"Redis_Mon508\"\n"
         "1702800001.5 [0 lua] \"auth\" \"lis\" \"Redis Mon 509\"",
         "[REDACTED-ID].[REDACTED-ID] [0 10.0.0.5:[REDACTED-ID]] \"AUTH\" \"[REDACTED-SECRET]\"\n"
         "[REDACTED-ID].5 [0 lua] \"auth\" \"lis\" \"[REDACTED-SECRET]\""},
        {"AUTH in a sentence, with more words, or its reply",
         "AUTH failed for user lis\nKomut AUTH x\n(error) ERR AUTH called without any password given\n"
         "[0 lua] \"AUTH\" \"a\" \"b\" \"c\"\n[0 lua] \"AUTH\" \"\"",
         "AUTH failed for user lis\nKomut AUTH x\n(error) ERR AUTH called without any password given\n"
         "[0 lua] \"AUTH\" \"a\" \"b\" \"c\"\n[0 lua] \"AUTH\" \"\""},
        {"an IPsec secrets file's pre-shared keys and passwords",
         ": PSK \"Vpn_2158\"\n10.1.1.1 %any : PSK 0sVnBuXzIxNTk=\r\nayse : XAUTH \"Vpn 2160\" : EAP \"x",
         ": PSK \"[REDACTED-SECRET]\"\n10.1.1.1 %any : PSK [REDACTED-SECRET]\r\nayse : XAUTH \"[REDACTED-SECRET]\" : "
         "EAP \"[REDACTED-SECRET]"},
        {"a key file's line, an empty secret, the word in a sentence, a mark where the secret stands",
         ": RSA lis.pem\n: PSK \"\"\nKind: PSK is set\nDurum:PSK yok\n: XAUTH  : PSK \" ",
         ": RSA lis.pem\n: PSK \"\"\nKind: PSK is set\nDurum:PSK yok\n: XAUTH  : [REDACTED-SECRET]"},
        {"a router's SNMP communities",
         "snmp-server community Snmp_2163 RO\n SNMP-Server Community Snmp_2164\r\nsnmp-server community",
         "snmp-server community [REDACTED-SECRET] RO\n SNMP-Server Community [REDACTED-SECRET]\r\nsnmp-server "
         "community"},
        {"a router's secrets after their type's digit, a time server's key",
         "enable secret 0 C2sc0Adm!n\nusername admin privilege 15 secret 5 $1$mERr$hx5rVt7\r\n"
         " Tacacs-Server key 7 0822455D0A16\nntp authentication-key 1 md5 Ntp4uthK 7\nntp authentication-key 2 md5 "
         "Ntp5",
         "enable secret 0 [REDACTED-SECRET]\nusername admin privilege 15 secret 5 [REDACTED-SECRET]\r\n"
         " Tacacs-Server key 7 [REDACTED-SECRET]\nntp authentication-key 1 md5 [REDACTED-SECRET] 7\n"
         "ntp authentication-key 2 md5 [REDACTED-SECRET]"},
        {"a router's lines with no secret after a digit, the words in other lines",
         "enable secret 0\nenable password level 15\nntp authentication-key 1 md5\nntp server 10.0.0.1 key 1\n"
         "Secret 0 kez soruldu\nno username admin secret 0 x",
         "enable secret 0\nenable password level 15\nntp authentication-key 1 md5\nntp server 10.0.0.1 key 1\n"
         "Secret 0 kez soruldu\nno username admin secret 0 x"},
        {"a firewall's pre-shared keys, a word and a quoted run",
         "        set psksecret Fort1Psk4\n    SET PSKSECRET \"Fort 2Psk4\"\r\nset psksecret \"\"\nset psksecret",
         "        set psksecret [REDACTED-SECRET]\n    SET PSKSECRET \"[REDACTED-SECRET]\"\r\nset psksecret \"\"\n"
         "set psksecret"},
        {"a mail transcript's credentials: SMTP's plain and login answers, IMAP's login",
         "C: AUTH PLAIN AGxhYgBQbDRpblNtdHA=\nS: 334 UGFzc3dvcmQ6\r\nC: THMwZ2luU210cA==\r\n334 cGFzc3dvcmQ6\n"
         "  TG9naW4yUHc=\na001 LOGIN lab@hst.gov.tr Im4pL0gin\nC: A1 login \"dr kaya\" \"Im4p L0gin\"",
         "C: AUTH PLAIN [REDACTED-SECRET]\nS: 334 UGFzc3dvcmQ6\r\nC: [REDACTED-SECRET]\r\n334 cGFzc3dvcmQ6\n"
         "  [REDACTED-SECRET]\na001 LOGIN [REDACTED-EMAIL] [REDACTED-SECRET]\nC: A1 login \"dr kaya\" "
         "\"[REDACTED-SECRET]\""},
        {"a mail transcript's other lines, the words in a sentence",
         "auth plain text here\n334 VXNlcm5hbWU6\nbGFi\n334 UGFzc3dvcmQ6 yes\nC: THMw\n12 login attempts failed\n"
         "Failed LOGIN admin x\na1 LOGIN lab",
         "auth plain text here\n334 VXNlcm5hbWU6\nbGFi\n334 UGFzc3dvcmQ6 yes\nC: THMw\n12 login attempts failed\n"
         "Failed LOGIN admin x\na1 LOGIN lab"},
        {"an SNMP community named in words",
         "community string: Hst6nmpRO\nsnmp community Hst7nmpRO\nSNMP Community String = R0-Kom#9, v2c\n"
         "yeni snmp community string:Hst8nmp!",
         "community string: [REDACTED-SECRET]\nsnmp community [REDACTED-SECRET]\nSNMP Community String = "
         "[REDACTED-SECRET], v2c\nyeni snmp community string:[REDACTED-SECRET]"},
        {"an SNMP community's words before no password (one shaped like a password on a line holding a key word goes)",
         "snmp community public\ncommunity string: 2026-03-04\nthe community string is wrong\n"
         "snmp community v2.1.0\ncommunity center Ankara06\nsnmpcommunity Hst6nmpRO\ncommunity string: Şifre12x",
         "snmp community public\ncommunity string: 2026-03-04\nthe community string is wrong\n"
         "snmp community v2.1.0\ncommunity center Ankara06\nsnmpcommunity Hst6nmpRO\ncommunity string: "
         "[REDACTED-SECRET]"},
        {"a router's other SNMP settings, the words in a sentence",
         "snmp-server location Ankara\nno snmp-server community\nsnmp-server community'si eksik",
         "snmp-server location Ankara\nno snmp-server community\nsnmp-server community'si eksik"},
        {"a proxy user's password, quoted or not, as an option, in either case",
         "proxy-user = \"ayse:Proxy_2511\"\ncurl --proxy-user HASTANE\\ayse:Proxy_2512 https://lis\n"
         "Proxy_User: 'lis:Proxy 2513'",
         "proxy-user = \"ayse:[REDACTED-SECRET]\"\ncurl --proxy-user HASTANE\\ayse:[REDACTED-SECRET] https://lis\n"
         "Proxy_User: 'lis:[REDACTED-SECRET]'"},
        {"a proxy user without a password, other names",
         "proxy-user = \"ayse\"\nproxy-users: 3\nhttp_proxy_user=a:b\nproxy-user :x\nproxy-user:",
         "proxy-user = \"ayse\"\nproxy-users: 3\nhttp_proxy_user=a:b\nproxy-user :x\nproxy-user:"},
        {"a single sign-on ticket in an address and in a log",
         "https://sso/cas/serviceValidate?service=https%3A%2F%2Fhbys&ticket=ST-2320-Qs2320abcdefghij-cas01\n"
         "Granted ticket [ST-1-a1b2c3d4e5f6] for service [https://hbys]; TGT-12-Kx9.yz-Abcdefg-cas02 yok",
         "https://sso/cas/serviceValidate?service=https%3A%2F%2Fhbys&ticket=[REDACTED-SECRET]\n"
         "Granted ticket [[REDACTED-SECRET]] for service [https://hbys]; [REDACTED-SECRET] yok"},
        {"codes of the same letters",
         "PT-2026-0042 ST-3-abcdefghijkl ST-3-a1b2c3d4e XST-3-a1b2c3d4e5f6 ST-x-a1b2c3d4e5",
         "PT-2026-0042 ST-3-abcdefghijkl ST-3-a1b2c3d4e XST-3-a1b2c3d4e5f6 ST-x-a1b2c3d4e5"},
        {"an installer's log: a password property added and changed",
         "MSI (s) (A4:B8) [10:12:33:412]: PROPERTY CHANGE: Adding SQLPASSWORD property. Its value is 'Inst_1716'.\n"
         "PROPERTY CHANGE: Modifying SQLSAPWD property. Its current value is 'a1'. Its new value: 'Inst 1717'.\r\n"
         "PROPERTY CHANGE: Deleting SVCTOKEN property. Its current value is 'Inst_1718",
         "MSI (s) (A4:B8) [10:12:33:412]: PROPERTY CHANGE: Adding SQLPASSWORD property. Its value is "
         "'[REDACTED-SECRET]'.\nPROPERTY CHANGE: Modifying SQLSAPWD property. Its current value is "
         "'[REDACTED-SECRET]'. "
         "Its new value: '[REDACTED-SECRET]'.\r\nPROPERTY CHANGE: Deleting SVCTOKEN property. Its current value is "
         "'[REDACTED-SECRET]"},
        {"other properties and an empty value",
         "PROPERTY CHANGE: Adding INSTALLDIR property. Its value is 'C:\\Program Files\\LIS\\'.\n"
         "PROPERTY CHANGE: Modifying SQLPASSWORD property. Its current value is ''. Its new value: ''.",
         "PROPERTY CHANGE: Adding INSTALLDIR property. Its value is 'C:\\Program Files\\LIS\\'.\n"
         "PROPERTY CHANGE: Modifying SQLPASSWORD property. Its current value is ''. Its new value: ''."},
    };
    expect_scrubbed(cases);
}

// A user's name and a password joined by ":" or "%" stand as a credential only where something marks them one; a
// second part that does not look like a password, or a pair nothing marks, is a host and port, a time, a path.
TEST(ScrubPii, UserAndPasswordPairsWhereSomethingMarksThem) {
    const ScrubCase cases[] = {
        {"after an option taking the pair, with \":\" or \"%\", a domain, quoted or glued with \"=\"",
         "curl -U lab:CurlPx_83 -x proxy:8080 https://x\nnet ads join -U Administrator%AdJoin_209\n"
         "wbinfo --authenticate=HST\\test%Wb1nfoPw\r\nwbinfo --authenticate 'HST\\\\lab%Wb2nfoPw'\n"
         "tool --user=svc:Usr3Pw_x",
         "curl -U lab:[REDACTED-SECRET] -x proxy:8080 https://x\nnet ads join -U Administrator%[REDACTED-SECRET]\n"
         "wbinfo --authenticate=HST\\test%[REDACTED-SECRET]\r\nwbinfo --authenticate 'HST\\\\lab%[REDACTED-SECRET]'\n"
         "tool --user=svc:[REDACTED-SECRET]"},
        {"a monitoring check's -a, after its path or not",
         "check_http -H lis -a \"monitor:NagHttp_222\"\n  /usr/lib/nagios/plugins/check_snmp -H lis -a lab:Nag2Snmp",
         "check_http -H lis -a \"monitor:[REDACTED-SECRET]\"\n  /usr/lib/nagios/plugins/check_snmp -H lis -a "
         "lab:[REDACTED-SECRET]"},
        {"a label before the pair, a colon and words between or not",
         "login: lab1:Lb3Colon9\nDefault creds are root:Calv1nDef\nKimlik bilgileri: dr.kaya:Kml1kBlg9\n"
         "login \"HST\\ayse:Kml2kBlg9\"",
         "login: lab1:[REDACTED-SECRET]\nDefault creds are root:[REDACTED-SECRET]\nKimlik bilgileri: "
         "dr.kaya:[REDACTED-SECRET]\nlogin \"HST\\ayse:[REDACTED-SECRET]\""},
        {"a mail relay's password map, a Basic credential being encoded",
         "[smtp.hst.gov.tr]:587 bildirim@hst.gov.tr:Sa5lPstfx\n  relay.hst lab@hst.gov.tr:Sa6l_Pst \n"
         "[Text.Encoding]::ASCII.GetBytes(\"svc_lab:B4s1cPsh\")\nbase64.b64encode(b'lab:B4s2cPsh')\nbtoa( "
         "\"u:B4s3cPsh\")",
         "[smtp.hst.gov.tr]:587 [REDACTED-EMAIL]:[REDACTED-SECRET]\n  relay.hst [REDACTED-EMAIL]:[REDACTED-SECRET] \n"
         "[Text.Encoding]::ASCII.GetBytes(\"svc_lab:[REDACTED-SECRET]\")\nbase64.b64encode(b'lab:[REDACTED-SECRET]')\n"
         "btoa( \"u:[REDACTED-SECRET]\")"},
        {"a URL's user with a domain, an access key's id and secret",
         "smb://HST;rapor:Smb4IpHst@10.0.0.21/rapor$\nAKIAZ7QK3MNP4RTV2XWE:wJ8rXUtnFEMI/K7MDENG/bPxRfiCYzEXAMPLEK3y",
         "smb://HST;rapor:[REDACTED-SECRET]@10.0.0.21/rapor$\n[REDACTED-SECRET]:[REDACTED-SECRET]"},
        {"a password by its place after composer's and an object store client's words",
         "composer config http-basic.repo.hastane.local ci Comp_251x\n"
         "php composer.phar config --global http-basic.repo ci 'Comp 252'\n"
         "mc alias set yedek https://minio.hastane.local yedekadm Minio_252xyz\nmc config host add y https://m a \"M "
         "2\"",
         "composer config http-basic.repo.hastane.local ci [REDACTED-SECRET]\n"
         "php composer.phar config --global http-basic.repo ci '[REDACTED-SECRET]'\n"
         "mc alias set yedek https://minio.hastane.local yedekadm [REDACTED-SECRET]\nmc config host add y https://m a "
         "\"[REDACTED-SECRET]\""},
        {"pairs nothing marks or whose second part is no password",
         "curl -U lab:8080 https://x\npsql -U postgres -h db01:5432\nrsync -U a:10:15:02\nls -a lab:Nag3Http\n"
         "login: 10:15:02\ncreds for db01:5432\nLogin hatası: Mysql2::Error: Access denied\n"
         "Login: git@git.hastane.local:lab/helvo.git\nGetBytes(\"ICD: J18.9\")\nsmb://HST;rapor@10.0.0.21/r\n"
         "composer config http-basic.repo ci\ncomposer config --list\nmc alias set yedek https://m\nmc alias list",
         "curl -U lab:8080 https://x\npsql -U postgres -h db01:5432\nrsync -U a:10:15:02\nls -a lab:Nag3Http\n"
         "login: 10:15:02\ncreds for db01:5432\nLogin hatası: Mysql2::Error: Access denied\n"
         "Login: git@git.hastane.local:lab/helvo.git\nGetBytes(\"ICD: J18.9\")\nsmb://HST;rapor@10.0.0.21/r\n"
         "composer config http-basic.repo ci\ncomposer config --list\nmc alias set yedek https://m\nmc alias list"},
    };
    expect_scrubbed(cases);
}

// A value a CI runner is told to mask or a pipeline sets as a secret goes to the end of its line; a mail server's
// password file keeps a password in the clear after its scheme's tag.
TEST(ScrubPii, CiMasksAndPasswordsKeptInTheClear) {
    const ScrubCase cases[] = {
        {"masked values, secret variables, clear passwords",
         "::add-mask::Gh2024xmask\necho \"::add-mask::$TOKEN_VALUE x\"\n"
         "##vso[task.setvariable variable=dbpw;issecret=true]Ado2024x\n"
         "##vso[task.setvariable variable=dbPassword;issecret=false]Ci_2907\n##vso[task.setvariable "
         "variable=SIFRE]Ci_2908\n"
         "##vso[task.setvariable variable=k;isSecret=True;isOutput=true]Ado 2024x\nlab1:{PLAIN}Dove2024x::::::\n"
         "rapor:{CLEARTEXT}Dove_2024::::::userdb_quota_rule=*:storage=1G",
         "::add-mask::[REDACTED-SECRET]\necho \"::add-mask::[REDACTED-SECRET]\n"
         "##vso[task.setvariable variable=dbpw;issecret=true][REDACTED-SECRET]\n"
         "##vso[task.setvariable variable=dbPassword;issecret=false][REDACTED-SECRET]\n"
         "##vso[task.setvariable variable=SIFRE][REDACTED-SECRET]\n"
         "##vso[task.setvariable variable=k;isSecret=True;isOutput=true][REDACTED-SECRET]\n"
         "lab1:{PLAIN}[REDACTED-SECRET]::::::\nrapor:{CLEARTEXT}[REDACTED-SECRET]::::::userdb_quota_rule=*:storage=1G"},
        {"a variable not secret, a mark without a value, other schemes, a tag glued to a word",
         "##vso[task.setvariable variable=surum;issecret=false]1.4.2\n##vso[task.setvariable "
         "variable=a;issecrettrue]x1\n"
         "##vso[task.setvariable variable=b]issecret=true\n"
         "::add-mask::\nlab1:{SHA512-CRYPT}$6$abc$def::::::\n"
         "json{PLAIN}x1\n{PLAIN}",
         "##vso[task.setvariable variable=surum;issecret=false]1.4.2\n##vso[task.setvariable "
         "variable=a;issecrettrue]x1\n"
         "##vso[task.setvariable variable=b]issecret=true\n"
         "::add-mask::\nlab1:{SHA512-CRYPT}$6$abc$def::::::\n"
         "json{PLAIN}x1\n{PLAIN}"},
    };
    expect_scrubbed(cases);
}

// Tokens whose makers publish their shape go by that shape alone, on a line of their own or in prose; a webhook's
// token by its place in the path, an authorization code by its place in a query, a symmetric key by its object.
TEST(ScrubPii, VendorTokensByTheirShapesAndPlaces) {
    const ScrubCase cases[] = {
        {"tokens alone and in prose",
         "AKIAIOSFODNN7EXAMPLE\nkimlik ASIAZ7QK3MNP4RTV2XWE idi\n"
         "SG.AbCdEfGhIjKlMnOpQrStUv.WxYz0123456789AbCdEfGhIjKlMnOpQrStUvWxYz012\nglrt-AbCdEfGhIjKlMnOpQrSt\n"
         "(glpat-Xk29abQ7r1Lm0pN2oP3q)\ndop_v1_1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b\n"
         "hvs.CAESIJ1b2C3d4E5f6G7h8I9j0Kl\nvault login s.AbCdEfGhIjKlMnOpQrStUvWx\n"
         "$ vault login -no-print s.Xk29abQ7r1Lm0pN2oP3qR4s5",
         "[REDACTED-SECRET]\nkimlik [REDACTED-SECRET] idi\n[REDACTED-SECRET]\n[REDACTED-SECRET]\n"
         "([REDACTED-SECRET])\n[REDACTED-SECRET]\n[REDACTED-SECRET]\nvault login [REDACTED-SECRET]\n"
         "$ vault login -no-print [REDACTED-SECRET]"},
        {"shapes one character off, glued to other words, a vault login without a token",
         "AKIAIOSFODNN7EXAMPL\nXAKIAIOSFODNN7EXAMPLE\nSG.AbCd.WxYz\nglrt-short\nxglrt-AbCdEfGhIjKlMnOpQrSt\n"
         "dop_v1_1a2b\nhvs.short\nvault login -method=userpass username=ali\nvault login "
         "failed\nvs.AbCdEfGhIjKlMnOpQrStUvWx",
         "AKIAIOSFODNN7EXAMPL\nXAKIAIOSFODNN7EXAMPLE\nSG.AbCd.WxYz\nglrt-short\nxglrt-AbCdEfGhIjKlMnOpQrSt\n"
         "dop_v1_1a2b\nhvs.short\nvault login -method=userpass username=ali\nvault login "
         "failed\nvs.AbCdEfGhIjKlMnOpQrStUvWx"},
        {"more makers' tokens alone, in prose, after a setting's name",
         "sk_live_51HxYzAbCdEfGhIjKlMnOpQrStUv\nrk_live_51HxYzAbCdEfGhIjKl\n"
         "kimlik AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStUvW idi\n"
         "Bearer ya29.a0AfB_byC1d2E3f4G5h6I7j8K9l0MnOpQrStUvWxYz\nhf_AbCdEfGhIjKlMnOpQrStUvWxYz01234567\n"
         "dapi0123456789abcdef0123456789abcdef\n"
         "ATATT3xFfGF0Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4zAb7cDe0fGh3i=1A2B3C4D\n"
         "X-Shopify: shpat_0123456789abcdef0123456789ABCDEF\n(shpss_0123456789abcdef0123456789abcdef)\n"
         "NRAK-A1B2C3D4E5F6G7H8I9J0K1L2M3N",
         "[REDACTED-SECRET]\n[REDACTED-SECRET]\nkimlik [REDACTED-SECRET] idi\nBearer "
         "[REDACTED-SECRET]\n[REDACTED-SECRET]\n"
         "[REDACTED-SECRET]\n[REDACTED-SECRET]\nX-Shopify: [REDACTED-SECRET]\n([REDACTED-SECRET])\n[REDACTED-SECRET]"},
        {"their prefixes in words, too short or too long, glued to other words",
         "sk_live_short\nsk_test_"
         "mode\nAIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStUv\n"
         "ya29.short\nhf_model_card\ndapi0123456789abcdef0123456789abcde\ndapi0123456789abcdef0123456789abcdefa\n"
         "ATATT3 short\nshpat_0123456789abcdef\nNRAK-A1B2C3\nxNRAK-A1B2C3D4E5F6G7H8I9J0K1L2M3N\n"
         "NRAK-a1b2c3d4e5f6g7h8i9j0k1l2m3n",
         "sk_live_short\nsk_test_"
         "mode\nAIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStUv\n"
         "ya29.short\nhf_model_card\ndapi0123456789abcdef0123456789abcde\ndapi0123456789abcdef0123456789abcdefa\n"
         "ATATT3 short\nshpat_0123456789abcdef\nNRAK-A1B2C3\nxNRAK-A1B2C3D4E5F6G7H8I9J0K1L2M3N\n"
         "NRAK-a1b2c3d4e5f6g7h8i9j0k1l2m3n"},
        {"a webhook's token in its path on any host, an authorization code in a callback",
         "POST https://alarm.hastane.local/hooks/9QwErTyUiOpAsDfGhJkLzXcV\n"
         "https://chat.hastane.local:8065/hooks/6Gx7bQpL2mTz/aZ9yX8wV7uT6sR5qP4oN3mL2kJ1?x=1\n"
         "/callback?code=4/0AbCdEfGhIjKlMnOpQrStUvWxYz123456&state=xyz\nLocation: "
         "https://h/cb?code=SplxlOBeZQQYbYS6WxSbIA",
         "POST https://alarm.hastane.local/hooks/[REDACTED-SECRET]\n"
         "https://chat.hastane.local:8065/hooks/[REDACTED-SECRET]?x=1\n"
         "/callback?code=[REDACTED-SECRET]&state=xyz\nLocation: https://h/cb?code=[REDACTED-SECRET]"},
        {"paths and codes that hold no token",
         "https://docs.hastane.local/hooks/intro.html\ngit hooks path: .git/hooks/pre-commit\n"
         "POST /api/hooks/status 200\nhttps://lis.hastane.local/hooks/lab-sonuc\n"
         "FHIR: GET /Observation?patient=123&code=http://loinc.org|2345-7\n?code=J18.9&x=1\nexit code=1",
         "https://docs.hastane.local/hooks/intro.html\ngit hooks path: .git/hooks/pre-commit\n"
         "POST /api/hooks/status 200\nhttps://lis.hastane.local/hooks/lab-sonuc\n"
         "FHIR: GET /Observation?patient=123&code=http://loinc.org|2345-7\n?code=J18.9&x=1\nexit code=1"},
        {"a symmetric key's \"k\", after its \"kty\" or before it, in a key set",
         "{\"kty\":\"oct\",\"kid\":\"hbys-hs256\",\"k\":\"GawgguFyGrWKav7AX4VK2806\"}\n"
         "{\"keys\":[{\"k\" : \"AyM1SysPpbyDfgZ\", \"use\":\"enc\", \"kty\": \"oct\"}]}",
         "{\"kty\":\"oct\",\"kid\":\"hbys-hs256\",\"k\":\"[REDACTED-SECRET]\"}\n"
         "{\"keys\":[{\"k\" : \"[REDACTED-SECRET]\", \"use\":\"enc\", \"kty\": \"oct\"}]}"},
        {"other keys' members, a \"k\" in another object",
         "{\"kty\":\"EC\",\"crv\":\"P-256\",\"k\":\"f83OJ3D2xF1Bg8vub9tLe1g\"}\n"
         "{\"kty\":\"oct\",\"kid\":\"a\"}, {\"k\":\"Ab12Cd34\"}\n{\"k\":\"Ab12Cd34\"}, {\"kty\":\"oct\"}",
         "{\"kty\":\"EC\",\"crv\":\"P-256\",\"k\":\"f83OJ3D2xF1Bg8vub9tLe1g\"}\n"
         "{\"kty\":\"oct\",\"kid\":\"a\"}, {\"k\":\"Ab12Cd34\"}\n{\"k\":\"Ab12Cd34\"}, {\"kty\":\"oct\"}"},
    };
    expect_scrubbed(cases);
}

// JSON inside a JSON string (a request body logged as text): the quotes around the key word and the value are
// escaped, once or at every level of nesting; the escaping backslashes stay, the value goes whole.
TEST(ScrubPii, SecretsBehindEscapedQuotes) {
    const ScrubCase cases[] = {
        {"password in a logged body", R"({"body": "{\"password\": \"hunter2\"}"})",
         R"({"body": "{\"password\": \"[REDACTED-SECRET]\"}"})"},
        {"token and apiKey", R"(istek gövdesi: {\"token\":\"abc.def\",\"apiKey\":\"K-9\"})",
         R"(istek gövdesi: {\"token\":\"[REDACTED-SECRET]\",\"apiKey\":\"[REDACTED-SECRET]\"})"},
        {"a deeper quote inside the value", R"({\"password\":\"ab\\\"cd\",\"x\":1})",
         R"({\"password\":\"[REDACTED-SECRET]\",\"x\":1})"},
        {"two levels of nesting", R"({\\\"parola\\\": \\\"Gizli.42\\\"})",
         R"({\\\"parola\\\": \\\"[REDACTED-SECRET]\\\"})"},
        {"single quotes escaped", R"(şifre=\'kedi\')", R"(şifre=\'[REDACTED-SECRET]\')"},
        {"after its name and a blank", R"(parola \"Kedicik\" girildi)", R"(parola \"[REDACTED-SECRET]\" girildi)"},
        {"a backslash inside the value is the value's", R"(password=C:\Users\x tamam)", "password=[REDACTED-SECRET]"},
        {"a backslash without a quote is no separator", R"(password\: x)", R"(password\: x)"},
        {"the program's own words stay", R"(token \"deposu\" erişilemez)", R"(token \"deposu\" erişilemez)"},
    };
    expect_scrubbed(cases);
}

// A secret written after its name and white space goes like one after "=" or ":", and a signed token goes by its
// shape; the program's own lines, words in lower case after a bare key word, and times and counts stay readable.
TEST(ScrubPii, SecretsAfterTheirNameAndSignedTokens) {
    const ScrubCase secrets[] = {
        {"signed token after its name", "token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln-bmF0_dXJl geçerli",
         "token [REDACTED-SECRET]"},
        {"signed token anywhere", "adres /giris?t=eyJhbGciOiJub25lIn0.e30. açıldı",
         "adres /giris?t=[REDACTED-SECRET] açıldı"},
        {"signed token with digits", "x eyJ12345678901.5321234567.abc", "x [REDACTED-SECRET]"},
        {"master key after its name", "key q1w2E3r4T5y6U7i8O9p0A1s2D3f4G5h6J7k8L9z0X1c= yüklendi",
         "key [REDACTED-SECRET]"},
        {"password after its Turkish name", "parola Gizli.42 girildi", "parola [REDACTED-SECRET]"},
        {"a capitalised word", "Parola Kedicik", "Parola [REDACTED-SECRET]"},
        {"quoted, after a tab", "şifre\t'Kedi!' girdim", "şifre\t'[REDACTED-SECRET]' girdim"},
        {"after several blanks", "PASSWORD   kediSever", "PASSWORD   [REDACTED-SECRET]"},
        {"a scheme word after a key word", "token Bearer abcdefghijk", "token [REDACTED-SECRET]"},
        {"key=value keeps working", "key=abc Key: def", "key=[REDACTED-SECRET]"},
    };
    expect_scrubbed(secrets);
    const ScrubCase look_alikes[] = {
        {"the program's own lines", "[hbys] parola indeksi yazılamadı: disk dolu",
         "[hbys] parola indeksi yazılamadı: disk dolu"},
        {"a certificate's fields as a tool prints them",
         "Signature Algorithm: sha256WithRSAEncryption\nX509v3 Subject Key Identifier:\n    A1:B2:C3:D4\n"
         "Subject Public Key Info:\nAuthority Key Identifier: keyid:A1:B2:C3",
         "Signature Algorithm: sha256WithRSAEncryption\nX509v3 Subject Key Identifier:\n    A1:B2:C3:D4\n"
         "Subject Public Key Info:\nAuthority Key Identifier: keyid:A1:B2:C3"},
        {"a key's size", "Private-Key: (2048 bit, 2 primes)\nPublic-Key: (256 bit)",
         "Private-Key: (2048 bit, 2 primes)\nPublic-Key: (256 bit)"},
        {"more than a key's size", "Private-Key: (2048 bit) Gizli9\nkey: (2048 bits)\nkey: (Gizli9 bit)",
         "Private-Key: [REDACTED-SECRET]\nkey: [REDACTED-SECRET]\nkey: [REDACTED-SECRET]"},
        // (the field's name written otherwise, or a secret in its place)
        {"a word only like a certificate's field", "key Algorithmx: Gizli9\nkey Usage Gizli9\nsecret Info:Gizli9",
         "key [REDACTED-SECRET]\nkey [REDACTED-SECRET]\nsecret [REDACTED-SECRET]"},
        {"a page line", "token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı",
         "token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı"},
        {"a word in capitals", "Keychain erişilemiyor: yok. KEY ÜRETİLMEDİ — sistemin keychain servisini kontrol edin",
         "Keychain erişilemiyor: yok. KEY ÜRETİLMEDİ — sistemin keychain servisini kontrol edin"},
        {"marks alone", "Geçici parola — devam etmek için, key — değer",
         "Geçici parola — devam etmek için, key — değer"},
        {"a word closed by a mark", "email password keychain'e taşındı; token yenilendi. (key süresi)",
         "email password keychain'e taşındı; token yenilendi. (key süresi)"},
        {"counts and times", "token 3 kez, key 1/3, jeton 2026-03-04T10:20:30Z tarihinde, parola 10:20",
         "token 3 kez, key 1/3, jeton 2026-03-04T10:20:30Z tarihinde, parola 10:20"},
        {"key words inside words", "monkey Business, hotkey F9, tokens Abc, keyboard X1",
         "monkey Business, hotkey F9, tokens Abc, keyboard X1"},
        {"key inside a word before a separator", "Hotkey: F5, monkey: muz, HOTKEY=F9, <hotkey>F1</hotkey>",
         "Hotkey: F5, monkey: muz, HOTKEY=F9, <hotkey>F1</hotkey>"},
        {"key at the end of a camel-case name", "apiKey: abc", "apiKey: [REDACTED-SECRET]"},
        {"key after an underscore", "x_key=abc", "x_key=[REDACTED-SECRET]"},
        {"key after a hyphen", "ssh-key: abc", "ssh-key: [REDACTED-SECRET]"},
        {"key alone in capitals", "KEY=abc", "KEY=[REDACTED-SECRET]"},
        {"a compound ending in key in one case", "privatekey=abc", "privatekey=[REDACTED-SECRET]"},
        {"a compound ending in key in capitals", "SECRETKEY: abc", "SECRETKEY: [REDACTED-SECRET]"},
        {"an element named by a camel-case key", "<hostKey>abc</hostKey>", "<hostKey>[REDACTED-SECRET]</hostKey>"},
        {"not a signed token", "eyJ yok, eyJa.b, xeyJa.b.c, eyj.a.b", "eyJ yok, eyJa.b, xeyJa.b.c, eyj.a.b"},
        {"the separator of key=value stays", "password = x", "password = [REDACTED-SECRET]"},
        {"the log's own time", "2026-12-15T04:39:30.042Z [INFO] [app:sidecar] spawn ok — pipes hot",
         "2026-12-15T04:39:30.042Z [INFO] [app:sidecar] spawn ok — pipes hot"},
    };
    expect_scrubbed(look_alikes);
}

// ---- How Turkish writes the key words a clinician uses

// A word as its letters (Turkish letters are one code point each).
using Letters = std::u32string;

bool is_vowel(char32_t c) { return Letters(U"aeıioöuü").find(c) != Letters::npos; }
bool is_front(char32_t v) { return Letters(U"eiöü").find(v) != Letters::npos; }

char32_t last_vowel(const Letters& word) {
    for (auto it = word.rbegin(); it != word.rend(); ++it) {
        if (is_vowel(*it)) return *it;
    }
    return U'e';
}

// The four-way vowel (ı i u ü) and the two-way one (a e) after `word`.
char32_t harmony_i(const Letters& word) {
    switch (last_vowel(word)) {
        case U'a':
        case U'ı': return U'ı';
        case U'e':
        case U'i': return U'i';
        case U'o':
        case U'u': return U'u';
        default: return U'ü';
    }
}
char32_t harmony_a(const Letters& word) { return is_front(last_vowel(word)) ? U'e' : U'a'; }

// `word` with an ending written as a template: I and A the harmonic vowels, D a "d" that is said and written "t"
// after a voiceless consonant; a letter in parentheses stands only where Turkish needs it: a buffer consonant
// between two vowels ("şifre" + (s)I: "şifresi"), a linking vowel between two consonants ("jeton" + (I)m:
// "jetonum"); the word's final p ç t k softens before a vowel ("belirtecim"; the ending's own do not: "belirteçte").
Letters attach(Letters word, std::u32string_view ending) {
    const std::size_t word_size = word.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char32_t c = ending[i];
        if (c == U'(') {
            c = ending[i + 1];
            i += 2;
            const bool linking_vowel = c == U'I' || c == U'A';
            if (linking_vowel == is_vowel(word.back())) continue;
        }
        if (c == U'I') c = harmony_i(word);
        if (c == U'A') c = harmony_a(word);
        if (c == U'D') c = Letters(U"fsştçkph").find(word.back()) != Letters::npos ? U't' : U'd';
        if (is_vowel(c) && word.size() == word_size) {
            static const std::u32string_view hard = U"pçtk", soft = U"bcdğ";
            if (const auto at = hard.find(word.back()); at != std::u32string_view::npos) word.back() = soft[at];
        }
        word += c;
    }
    return word;
}

// The key word's forms a value can follow (the stem in a case, its plural alone or in a case; the possessive of
// every person, after the plural or not, alone or in a case), and forms of other meaning (with, without, the making
// of) that are no key words.
struct TurkishForms {
    Letters plural;  // read like the stem itself: "parolalar"
    std::vector<Letters> inflected;
    std::vector<Letters> derived;
};
TurkishForms turkish_forms(const Letters& stem) {
    // accusative, dative, locative, ablative, instrumental, genitive; after the third person's possessive an "n"
    // stands before them (the instrumental takes its "y" after any vowel).
    static const std::u32string_view cases[] = {U"(y)I", U"(y)A", U"DA", U"DAn", U"(y)lA", U"(n)In"};
    static const std::u32string_view cases_after_third[] = {U"nI", U"nA", U"ndA", U"ndAn", U"ylA", U"nIn"};
    static const std::u32string_view persons[] = {U"(I)m", U"(I)n", U"(s)I", U"(I)mIz", U"(I)nIz"};
    TurkishForms forms;
    const auto with_cases = [&](const Letters& base, bool third) {
        forms.inflected.push_back(base);
        for (std::u32string_view ending : third ? cases_after_third : cases) {
            forms.inflected.push_back(attach(base, ending));
        }
    };
    forms.plural = attach(stem, U"lAr");
    for (std::u32string_view ending : cases) {
        forms.inflected.push_back(attach(stem, ending));
        forms.inflected.push_back(attach(forms.plural, ending));
    }
    for (std::size_t p = 0; p < std::size(persons); ++p) {
        const bool third = p == 2;
        for (const Letters& base : {stem, attach(stem, U"lAr")}) {
            if (base != stem && third) continue;  // "şifreleri" is the third person plural, below
            with_cases(attach(base, persons[p]), third);
        }
    }
    with_cases(attach(stem, U"lArI"), true);
    for (std::u32string_view ending : {U"lI", U"sIz", U"lAmA"}) forms.derived.push_back(attach(stem, ending));
    return forms;
}

char32_t turkish_upper(char32_t c) {
    static const std::u32string_view lower = U"abcçdefgğhıijklmnoöprsştuüvyz", upper = U"ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ";
    const auto at = lower.find(c);
    return at == std::u32string_view::npos ? c : upper[at];
}
char32_t without_turkish_letters(char32_t c) {
    static const std::u32string_view turkish = U"çğıöşüÇĞİÖŞÜ", latin = U"cgiosuCGIOSU";
    const auto at = turkish.find(c);
    return at == std::u32string_view::npos ? c : latin[at];
}

// A word as people type it: as it is, in capitals, with a capital first, without the Turkish letters (a keyboard
// that lacks them), and so in capitals, and with one capital amid it.
std::vector<std::string> written_forms(const Letters& word) {
    Letters upper = word, title = word, latin = word, latin_upper;
    for (char32_t& c : upper) c = turkish_upper(c);
    title[0] = turkish_upper(title[0]);
    for (char32_t& c : latin) c = without_turkish_letters(c);
    for (char32_t c : latin) latin_upper += static_cast<char32_t>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
    // and a capital İ or I typed amid small letters ("şİfre", "parolamIz")
    Letters mixed = word;
    for (char32_t& c : mixed) {
        if (c == U'i' || c == U'ı') {
            c = turkish_upper(c);
            break;
        }
    }
    std::vector<std::string> out;
    for (const Letters& form : {word, upper, title, latin, latin_upper, mixed}) {
        out.push_back(utf8::from_code_points(form));
    }
    return out;
}

// Problem descriptions as a clinician writes them, with each key word in each of its forms and spellings: after a
// key word with an ending, or after "olarak", any value goes (also a word in lower case, which after the bare word
// stays as the program's own wording); forms of another meaning leave the text alone.
TEST(ScrubPii, TurkishKeyWordsAsCliniciansWriteThem) {
    std::vector<ScrubCase> cases;
    for (const Letters stem : {U"şifre", U"parola", U"jeton", U"belirteç"}) {
        const TurkishForms forms = turkish_forms(stem);
        for (const Letters& bare : {stem, forms.plural}) {
            for (const std::string& w : written_forms(bare)) {
                cases.push_back({"bare", w + " olarak kedi girdim", w + " olarak [REDACTED-SECRET]"});
                cases.push_back({"bare", "HBYS " + w + ": Gizli.42 ama olmuyor", "HBYS " + w + ": [REDACTED-SECRET]"});
                cases.push_back({"bare", w + " deposu yazılamadı", w + " deposu yazılamadı"});
                cases.push_back({"bare", "HBYS " + w + " 1975 olmadı", "HBYS " + w + " [REDACTED-SECRET]"});
            }
        }
        for (const Letters& form : forms.inflected) {
            for (const std::string& w : written_forms(form)) {
                cases.push_back(
                    {"inflected", "dün HBYS " + w + " kedi, bugün yine", "dün HBYS " + w + " [REDACTED-SECRET]"});
                cases.push_back({"inflected", w + "=Gizli.42", w + "=[REDACTED-SECRET]"});
                cases.push_back(
                    {"inflected", "yeni " + w + " olarak Kedi.42 girdim", "yeni " + w + " olarak [REDACTED-SECRET]"});
            }
        }
        for (const Letters& form : forms.derived) {
            for (const std::string& w : written_forms(form)) {
                cases.push_back({"derived", w + " dosya açılmadı: Kedi.42", w + " dosya açılmadı: Kedi.42"});
            }
        }
    }
    ASSERT_GT(cases.size(), 400u);
    expect_scrubbed(cases);
}

// A line that names a secret keeps no word shaped like a password, in whatever order the words come (the step over
// the scrubber's own output, line by line), and keeps the words of that shape that name no secret. Rows from the
// testers' tables.
TEST(ScrubPii, PasswordsOnALineThatNamesOne) {
    const ScrubCase masked[] = {
        {"words between the key word and its value",
         "The password for the lab printer is now: Prn_605xx\nPassword has now been reset to Four_606x\n"
         "pw for the label printer = Zebra1006\nadmin password for the new lab printer is Prn1021xx",
         "The password for the lab printer is now: [REDACTED-SECRET]\nPassword has now been reset to "
         "[REDACTED-SECRET]\npw for the label printer = [REDACTED-SECRET]\nadmin password for the new lab printer is "
         "[REDACTED-SECRET]"},
        {"marks no rule reads, an apostrophe's ending, the value before a copula",
         "şifre » Guil_126x\nPAROLA -- Cift_129x\nşifre ~ Tilde1053x\nşifre'si Kısa_1010\nKirmizi_81 şifremdir\n"
         "Hesaba Edge2047 ile girilebiliyor (parola)",
         "şifre » [REDACTED-SECRET]\nPAROLA -- [REDACTED-SECRET]\nşifre ~ [REDACTED-SECRET]\nşifre'si "
         "[REDACTED-SECRET]\n[REDACTED-SECRET] şifremdir\nHesaba [REDACTED-SECRET] ile girilebiliyor (parola)"},
        {"a default in code and schemas",
         "public string Password { get; set; } = \"CsProp_12q\";\n"
         "ALTER TABLE app_user ALTER COLUMN pw SET DEFAULT 'SqlDef_14q';\n"
         "$table->string('password')->default('LrvDef_16q');\npassword VARCHAR(255) NOT NULL DEFAULT 'Sql2032'",
         "public string Password { get; set; } = \"[REDACTED-SECRET]\";\n"
         "ALTER TABLE app_user ALTER COLUMN pw SET DEFAULT '[REDACTED-SECRET]';\n"
         "$table->string('password')->default('[REDACTED-SECRET]');\n"
         "password VARCHAR(255) NOT NULL DEFAULT '[REDACTED-SECRET]'"},
        {"a command, a call, a router's settings, a mail login",
         "use creds admin / Pssw0rdNoAt to log in\nSSLPassPhraseDialog exec:/bin/echo Ap4chePhr\n"
         "restic -r s3:s3.hastane.local/yedek backup /srv --password-command \"echo Restic_215\"\n"
         "config.setPassword(new String(Base64.getDecoder().decode(\"QjY0RGVjb2Rl\")));\n"
         " ip ospf message-digest-key 1 md5 OspfMd_16x\n  key-string KeyStr_18x\n"
         "snmp-server user admin grp v3 auth sha AuthP_64x priv aes 128 PrivP_65x\n"
         "C: a002 AUTHENTICATE PLAIN AHUASW1hcEF1dGhfMzg=",
         "use creds admin / [REDACTED-SECRET] to log in\nSSLPassPhraseDialog exec:/bin/echo [REDACTED-SECRET]\n"
         "restic -r s3:s3.hastane.local/yedek backup /srv --password-command \"echo [REDACTED-SECRET]\"\n"
         "config.setPassword(new String(Base64.getDecoder().decode(\"[REDACTED-SECRET]\")));\n"
         " ip ospf message-digest-key 1 md5 [REDACTED-SECRET]\n  key-string [REDACTED-SECRET]\n"
         "snmp-server user admin grp v3 auth sha [REDACTED-SECRET] priv aes 128 [REDACTED-SECRET]\n"
         "C: a002 AUTHENTICATE PLAIN [REDACTED-SECRET]"},
        {"the key word on the line above is no key word of the value's line", "şifre alanı\nKirmizi_81 girildi",
         "şifre alanı\nKirmizi_81 girildi"},
        {"a noun before the value with a mark between, a preposition before a word of mixed case, a name and digits "
         "before no dose",
         "pw for the printer: Prn1018xx\nşifre değişti, yazıcı=Zt410lab\nPassword changed on Ws_dah12x\n"
         "şifre yenilendi, yeni hali Coraspin100 oldu\nşifre değişti; Coraspin100 1x1x yazıldı",
         "pw for the printer: [REDACTED-SECRET]\nşifre değişti, yazıcı=[REDACTED-SECRET]\nPassword changed on "
         "[REDACTED-SECRET]\nşifre yenilendi, yeni hali [REDACTED-SECRET] oldu\nşifre değişti; [REDACTED-SECRET] "
         "1x1x yazıldı"},
    };
    expect_scrubbed(masked);
    // Each line names a secret and holds a word shaped like a password that names none.
    const std::string kept[] = {
        // a name holding a key word, an option, a label, a code call
        "password_encryption = scram-sha-256",
        "$password = Read-Host -AsSecureString \"Parola\"",
        "Mysql2::Error: Access denied for user 'rapor'@'localhost' (using password: YES)",
        "ORA-01017: invalid username/password; logon denied",
        "ORA-28001: the password has expired",
        // a path, a file's name, an address, a host's module, a registry file's number
        "password requisite pam_pwquality.so retry=3 minlen=12",
        "auth required pam_unix.so nullok try_first_pass",
        "rsync -a /data/ yedek@nas01::hbys --password-file=/etc/rsync.pass",
        "sshpass -f /root/.pw ssh lab@10.0.0.5",
        "\"PasswordExpiryWarning\"=dword:0000000e",
        // codes in capitals, hex ids, a hash after its label
        "api anahtarımız P2026-0042 protokolünde yok",
        "şifresiyle girdim; ICD J18.9, protokol P2026-0042",
        "The password must be changed every 90 days: policy HBYS-SEC-04",
        "şifreleme (encryption) AES-256-GCM ile yapılıyor; anahtar HSM'de tutuluyor.",
        "250-AUTH PLAIN LOGIN CRAM-MD5",
        "An account failed to log on. Failure Reason: Unknown user name or bad password. Status: 0xC000006D",
        "git log: 4f7a9c2 Fix token refresh",
        "key id: 7c1f0d8e, algorithm: RS256",
        "Token validation failed for request 9b2e4c1a-7d3f-4e8a-b1c2-3d4e5f6a7b8c",
        "SSH host key fingerprint: SHA256:nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8",
        // a number with a unit or an ending, a short user name, a snake_case identifier, a setting's value
        "Dr. şifresiyle girilmiş, Metformin 1000mg 2x1 yazılmış",
        "token ring ağı 1998de kaldırıldı",
        "passwd --expire hemsire2",
        "`api_key` varchar(64) COLLATE utf8mb4_turkish_ci DEFAULT NULL,",
        "2026-12-17 10:15:09.004 WARN  [auth] hatalı parola denemesi: kullanıcı=lab2, kalan=2",
        // a derived word, a longer English word, a key word inside a run of small letters and digits
        "şifreli dosya açılmadı: Kedi.42",
        "passwordless Abc_1234",
        "age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p",
        // a host's name joined by "-"
        "Password changed successfully for user hemsire3 on workstation ws-dah12",
        "Token endpoint latency p95 230ms on gw-ank01 (upstream idp2)",
        // a version
        "token service build 2024.05.14-b3 started on node k8s-worker2a",
        "Secrets manager: 3 secrets rotated, version AWSCURRENT -> v20240514b",
        "JIRA HBYS-4521: token refresh fails after sleep on build r2024b",
        "Token-based auth replaced session cookies in release 2024R2.",
        // an algorithm's, a cipher suite's or a curve's name
        "TLS key exchange X25519, cipher TLS_AES_256_GCM_SHA384, key length 2048, curve prime256v1",
        "password hash algorithm upgraded to argon2id (t=3, p=4)",
        // a noun naming what the next word is, blanks alone between; a host after "on"
        "Ecza dolabı şifre kilidi açıldı, cihaz seri no Px2300417, çekilen Morfin 10mg amp",
        "secret rotated in namespace prod-eu1 by operator vaultRotator3",
        "Parola hatası sonrası hesap kilitlendi; politika AccountLockoutV2, eşik 5",
        "API key for printer Zt410lab renewed by iot-admin",
        "Yazıcı şifresi sıfırlandı: Zebra ZD421 seri D2J201803412, konum AcilTriaj1",
        "şifre değiştirme ekranı açıldı, istemci sürümü 5.3.0b7, cihaz Latitude5420",
        "Hasta kartı şifresi değişti: okuyucu Omnikey5427",
        "Yatak K3-12, oda anahtarı kayıp; güvenlik bildirimi GB2024a77 açıldı",
        "LDAP bind failed (wrong password) for cn=svc_lis,ou=Servis,dc=hastane,dc=local on dc01hst",
        // a code or a host's name in capitals and digits
        "Password expired on PACSWS07; user notified via mail relay mx02hst",
        "C-ECHO from AE PACS01 to AE MODCT02: Success (key images 4)",
        "HP LaserJet M507: EWS admin password set (SN: PHBQK12345)",
        "Şifre sıfırlandı, sistem olarak HBYS2026 yazılımı kullanılıyor",
        // a drug with its strength glued to its name before a dose
        "Parola ile giriş yapan asistan Dr. order: Clexane 0,6ml SC 1x1, Coraspin100 1x1",
        "Dr. şifresiyle girilmiş, Beloc50 mg 1x1",
    };
    for (const std::string& line : kept) {
        SCOPED_TRACE(line);
        EXPECT_EQ(services::diagnostics::scrub_pii(line), line);
    }
}

TEST(ScrubPii, InvalidUtf8IsDecodedThenScrubbed) {
    EXPECT_EQ(services::diagnostics::scrub_pii("TC 12345678901 \xFF\xFE son"), "TC [REDACTED-TC] \uFFFD\uFFFD son");
    // A broken byte between digits separates them like any non-word character.
    EXPECT_EQ(services::diagnostics::scrub_pii("123\x80"
                                               "45678"),
              "123\uFFFD[REDACTED-ID]");
    // Broken bytes right after what the scan looks ahead at (an element's name, a scheme word).
    EXPECT_EQ(services::diagnostics::scrub_pii("<pass\xC3"), "<pass\uFFFD");
    EXPECT_EQ(services::diagnostics::scrub_pii("Dige\xE2\x82"), "Dige\uFFFD");
}

// Strings and member names at every depth, and numbers that read as an identity or phone number; the rest stays.
// An identity number used as a member name goes like one in a value, and names that scrub to one text stay apart.
TEST(ScrubJsonStrings, ScrubsStringsNumbersAndMemberNamesAtEveryDepth) {
    auto value = nlohmann::json::parse(R"json({
        "12345678901": "tc 12345678901",
        "count": 12345678901,
        "small": 42,
        "ratio": 0.5,
        "ok": true,
        "none": null,
        "nested": [["mail a.b@c.com"], {"password": "password=x"}, [10000000146]],
        "byPatient": {"10000000146": {"ad": "a.b@c.com"}, "10000000147": 2, "[REDACTED-TC] (2)": 3, "P-1": 4}
    })json");
    services::diagnostics::scrub_json_strings(value);
    EXPECT_EQ(value, nlohmann::json::parse(R"json({
        "[REDACTED-TC]": "tc [REDACTED-TC]",
        "count": "[REDACTED-TC]",
        "small": 42,
        "ratio": 0.5,
        "ok": true,
        "none": null,
        "nested": [["mail [REDACTED-EMAIL]"], {"password": "password=[REDACTED-SECRET]"}, ["[REDACTED-TC]"]],
        "byPatient": {"[REDACTED-TC]": {"ad": "[REDACTED-EMAIL]"}, "[REDACTED-TC] (3)": 2, "[REDACTED-TC] (2)": 3,
                      "P-1": 4}
    })json"));

    // Members keep their order where the value keeps one.
    auto ordered = nlohmann::ordered_json::parse(R"({"z": "5321234567", "05321234567": 5321234567, "a": [1]})");
    services::diagnostics::scrub_json_strings(ordered);
    EXPECT_EQ(ordered.dump(), R"({"z":"[REDACTED-PHONE]","[REDACTED-TC]":"[REDACTED-PHONE]","a":[1]})");
}

}  // namespace
}  // namespace helvo::services
