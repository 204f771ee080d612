#include "services/diagnostics/pii_scrub.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "common/regex.h"
#include "common/utf8.h"

// The rules, in the order they apply, each seeing the output of the ones before (%< stands for "no word character
// before", %> for "none after", %b for a change between word and non-word; "word" and the classes \d, \s, \p{Ll}
// and \p{Lu} are Unicode's; B is [A-Za-z0-9_-]; EOL is the end of the line, before "\r" or "\n"):
//   A. a terminal's colour and weight codes \x1b\[[0-9;]*m dropped, so a key word printed in colour is the key word
//      (without_colour_codes, first of all)                                        -> nothing
//   P. a private key's block as a whole: ((?>-----BEGIN [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----OPEN))(?:[\s\S]*?
//      (\r?\n?-----END [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----)|BODY), its body across lines. The armour opens a
//      block only where it ends its line or its closing line stands on the same line: OPEN is
//      [ \t]*+(?:\r\n|\r|\n|(?=\\)|(?=[^\r\n]*?END)), blanks and the line break, an escaped line break in a string
//      ("\\n"), or a key written on one line (END the closing marker as below); a header named in a message
//      ("must begin with \"-----BEGIN …\"") opens none. A block never closed (a key printed line by line, cut short) takes the key's lines after it and
//      no more: BODY is (?=[\s\S])KL(?:(?>\r\n|\r|\n)KL)*+, KL a line of base64 (and "\\") between blanks or an
//      armour header, [ \t]*+(?:(?:Proc-Type|DEK-Info|Comment): [^\r\n]*+|[A-Za-z0-9+/=\\]*+[ \t]*+)(?=[\r\n]|$)
//      (private_key_blocks, before the scan)                                        -> $1[REDACTED-SECRET]$2
//   P2. the same for an SSH2 key's armour: ((?>---- BEGIN [A-Z0-9 ]*PRIVATE KEY ----OPEN))(?:[\s\S]*?
//      (\r?\n?---- END [A-Z0-9 ]*PRIVATE KEY ----)|BODY)                             -> $1[REDACTED-SECRET]$2
//   C. a password given to a client on its command line (password_options, before the scan, one kind after the
//      other): after the client's name (in either case, ".exe" or not, after a path, a prompt's ">", a quote or
//      what joins commands or not, closing a quoted path or not) anywhere before it on the line, the option glued to its value or before blanks (GAP, see
//      password_clients: glued "", apart [ \t]+, either [ \t]*), a value not starting with "-":
//        "-p" after mysql, mysqldump, mysqladmin, mariadb and sshpass, or right after a user option "-u NAME";
//        "-P" after sqlcmd, bcp, osql, isql, zip, unzip and ipmitool; "-p" glued to its value after 7z, 7za, 7zr,
//        7zz, rar, unrar and winrar, "-P" after the 7-Zip ones, "-hp" after the rar ones; "-pw" after plink, pscp,
//        psftp and putty; "-a" after redis-cli; "-w" after the LDAP tools; "-k" apart after openssl; "/rp" and
//        "/RP" apart after schtasks, and "/P" in either case; "-N" and "-P" after ssh-keygen; "-c", "-A" and "-X"
//        after the SNMP tools; "-storepass", "-keypass", their "-src" and "-dest" forms and "-new" apart after
//        keytool; "-pas" apart in either case after the Firebird tools; "/De" and "/Decrypt" apart in either case
//        after dtexec and dtutil; "-k" apart after dotnet; "-Dsonar.login=" glued after sonar-scanner and the Maven
//        and Gradle launchers, "/d:sonar.login=" after the .NET scanners; and a user's name, a mark and the
//        password: "-u" and "--user" (apart) after curl with ":", "-u" after lftp with ",", "-U" after smbclient,
//        rpcclient and smbcacls with "%", "-a" after httpie's http and https with ":"
//                                                                                   -> option, blanks, [REDACTED-SECRET]
//      A password given by its place: after the client's name and a word, past the options after it and a number
//      of other words (each followed by options), then one more word where the kind has it, a value not starting
//      with the options' mark or "*": "htpasswd -b FILE USER PASS" ("-b" among other letters: "-cb"; with "n"
//      among them no FILE: "htpasswd -nb USER PASS"), "net user
//      NAME PASS" (options "/…", both words in either case), "db2 connect to DB user NAME using PASS" (in either
//      case), "ansible-vault encrypt_string PASS", "user-secrets set NAME VALUE"
//                                                                                   -> …, blanks, [REDACTED-SECRET]
//      (?<keep>(?:(?<![^ \t\r\n/\\>"'(`;&|])CLIENT(?:\.exe)?(?=[ \t])[^\r\n]*?|(?<![^ \t\r\n])-u[ \t]*[^ \t\r\n-][^ \t\r\n]*)
//      [ \t]+-p GAP)(?=[^ \t\r\n-])[^\r\n]+, with a mark: …GAP(?=[^ \t\r\n-])[^ \t\r\nMARK]*MARK)(?=[^ \t\r\n])[^\r\n]+
//      by place: (?<keep>(?<![^ \t\r\n/\\>"'(`;&|])CLIENT(?:\.exe)?["']?(?=[ \t])[^\r\n]*?[ \t]WORD(?=[ \t])OPTS(?:[ \t]++
//      (?!M)[^ \t\r\n]++OPTS){N}(?:[ \t]++THEN)?[ \t]++)(?=[^ \t\r\nM*])[^\r\n]+, OPTS (?:[ \t]++M[^ \t\r\n]*+)*+
//   C2. a Windows program's password option "/p:" after a blank or at a line's start, its value's first word
//      without "=" ("/p:Name=Value" is a build property) (slash_password_options, before the scan)
//      (?<keep>(?<![^ \t\r\n])/[pP]:)(?=[^ \t\r\n=]++(?![^ \t\r\n]))[^\r\n]+     -> "/p:" [REDACTED-SECRET]
//   C3. a password a phrase gives (phrase_passwords, before the scan, one after the other): the first word after
//      the share of "net use" (where a command's name may start, as for C) that is no option (before the share only options, a drive or "*"; see
//      net_use_password); then, after each of password_phrases (in either ASCII case, after no [A-Za-z0-9_]; "identified
//      by" only after one of user, login, role, grant, link as a whole word on its line; an option's name only in quotes
//      in an argument list, the same quote around it and a comma after), blanks, and a value not starting with a
//      blank, "-" or a quote: a quoted run to its quote or EOL, else up to a blank, "," or ";"
//                                                                                   -> [REDACTED-SECRET]
//   C4. a password fed to a program (fed_passwords, before the scan, one after the other, each at most once a line
//      where it says so), CMD being where a command's name may start as for C, PRINT (?i:echo|printf)(?:[ \t]++
//      -[A-Za-z]++)*+, READER a place that shows a program reading a password from its input, (?:(?i:stdin|passwd)|
//      CMDsudo(?:[ \t]++-[A-Za-z]++(?![^ \t\r\n]))*?[ \t]++-[A-Za-z]*S[A-Za-z]*+(?![^ \t\r\n])|CMD(?i:kinit|cryptsetup)
//      (?![^ \t\r\n])|CMDread(?:[ \t]++-[A-Za-z]++(?![^ \t\r\n]))*?[ \t]++-[A-Za-z]*s[A-Za-z]*+(?![^ \t\r\n])):
//      (?<keep>CMD PRINT[ \t]++)(?=[^ \t|\r\n])[^|\r\n]*?(?=[ \t]*+\|[^\r\n]*?READER) ("echo x | sudo -S …");
//      (?<keep>(?<![^\r\n])[^\r\n]*?READER[^\r\n]*?<<<[ \t]*+) then a quoted run to its quote or a word
//      ("vncpasswd -f <<< x"); (?<keep>(?<![^ \t\r\n])-[^ \t\r\n]*?(?i:pass)[^ \t\r\n]*+[ \t]++<\([ \t]*+PRINT
//      [ \t]++)(?=[^ \t)\r\n])[^)\r\n]*?(?=[ \t]*+\)) ("--askpass <(echo x)"); (?<keep>(?<![^\r\n])[^\r\n]*?
//      (?i:pass|assword|parola|ifre)[^\r\n]*?(?<![^ \t;{])send[ \t]++(?:--[ \t]++)?")[^"\r\n]++(?=") (an expect
//      script's answer to a password prompt)                                        -> keep, [REDACTED-SECRET]
//   C5. an SNMP agent's settings line giving a secret (snmp_config_secrets, before the scan), its name in either
//      ASCII case: (?<keep>(?<![^\r\n])[ \t]*+(?:(?:rocommunity|rwcommunity)6?|com2sec6?|createUser)(?=[ \t])OPTS
//      (?:[ \t]++(?!-)[^ \t\r\n]++){N}[ \t]++)(?=[^ \t\r\n])[^\r\n]++, OPTS (?:[ \t]++-[^ \t\r\n]*+)*+, N 0 for a
//      community ("rocommunity x 10.0.0.0/8"), 2 for "com2sec NAME SOURCE x" and "createUser USER SHA x AES y"
//                                                                                   -> keep, [REDACTED-SECRET]
//   TP. a table whose header row names a password column: the header split at "|" (outer bars or none), a tab, ";"
//      or "," (the first of them that gives two cells or more and one a password's word), else at runs of two blanks
//      or more, the first line of its block (the line before it blank or split into another count of cells), one
//      cell a password's word alone (password_column_names, folded, quoted or not) or the marker not after a key
//      word's cell, no cell a column's SQL type or "Value"/"Değer"; then each line below it until a blank line or a
//      row of another shape (another count of cells; lined up: a column's start not after a blank): the cell in that
//      column (lined up: from the column's start to a blank at the next column's start or before a blank), none
//      that is empty, a separator's dashes, a SQL type or the marker (password_columns, before the scan)
//                                                                                  -> [REDACTED-SECRET]
//   T. a table's row, a line starting with "|" after blanks and not above a separator row ("|---"): the text of the
//      cell right after the first cell holding a key word and its name's tail alone (between blanks) whose next cell
//      holds something other than a column's SQL type as a whole word (sql_column_types: "| sifre | varchar(64) |")
//      and other than "Value" or "Değer" (a key-value table's header) (table_cells, before the scan)                                                                   -> the cell's blanks, [REDACTED-SECRET]
//   Y. a YAML block scalar ("|" or ">" with their indicators ending the line) under a name that is a key word and
//      its tail, after words of [A-Za-z0-9] each ending in "_", "." or "-", quoted or not, after a list item's "- "
//      or not: the lines indented deeper than the name's line, with the blank lines between them (yaml_blocks,
//      before the scan)                                                            -> [REDACTED-SECRET] for them all
//   Q. a quoted name that is a key word and its tail (after words of [A-Za-z0-9] each ending in "_", "." or "-"),
//      then "," or "]" and "=" between blanks, then a quoted value without quotes or line breaks, no ":" after it:
//      setProperty("password", "x"), ["password", "x"], os.environ["TOKEN"] = "x"; the name after an "@" or not
//      (a query's parameter) (quoted_name_values, before the scan)                  -> the quotes, [REDACTED-SECRET]
//   M. a multipart form's part whose name is a key word and its tail (after words of [A-Za-z0-9] each ending in "_",
//      "." or "-"): (?<keep>form-data;[ \t]*+name="NAME"[ \t]*+\r?\n\r?\n)[^\r\n]++, "form-data;" and "name=" in
//      either ASCII case (form_data_values, before the scan)                       -> keep, [REDACTED-SECRET]
//   X. the text of an element named with a key word and its tail (after words of [A-Za-z0-9] each ending in "_",
//      "." or "-"), one form after the other: in CDATA right after it (to "]]>" or EOL), on a line of its own below
//      it (to "<" or EOL), a plist's <string> after <key>NAME</key>, and a <value> child right after it (after
//      blanks and line breaks or none, the name also after words glued in camel case as for S: AdministratorPassword;
//      its text to "<" or EOL) (key_element_texts, before the scan)
//                                                                                  -> [REDACTED-SECRET]
//   F. a form field's value under a bracketed name that is a key word and its tail (after words of [A-Za-z0-9] each
//      ending in "_", "." or "-"): (?<keep>(?<=[A-Za-z0-9_])\[NAME\]=)(?!=)[^ \t\r\n&]++ ("login[password]=x")
//      (bracketed_field_values, before the scan)                                   -> keep, [REDACTED-SECRET]
//   S. the quoted value given to a setter: (?<keep>(?<![A-Za-z0-9_]|[^\x00-\x7F])[sS]et(?=[A-Z])CAMEL?NAME\([ \t]*+
//      (?<q>["']))(?!(?:true|false|null)\k<q>)[^"'\r\n]++(?=\k<q>), NAME a key word and its tail, CAMEL the words
//      glued before it, [A-Za-z0-9]*?[a-z0-9](?=[A-Z]), the literals in either ASCII case ("user.setPassword(\"x\")",
//      "SetSifre('x')", "setDbPassword(\"x\")") (setter_values, before the scan)  -> keep, [REDACTED-SECRET]
//   Then, on text decoded first when it is not valid UTF-8, one after the other (before the scan), NAME being a key
//   word and its tail after words of [A-Za-z0-9] each ending in "_", "." or "-":
//   E. a Dockerfile's ENV: (?<keep>(?<![^\r\n])[ \t]*+ENV[ \t]++(?:[A-Za-z0-9_.-]|[^\x00-\x7F])*?K T?[ \t]++)
//      (?=[^ \t\r\n=])[^\r\n]++ ("ENV PGPASSWORD x") (dockerfile_env_values)      -> keep, [REDACTED-SECRET]
//   L. (?<keep>(?<![A-Za-z0-9_])SET[ \t]++PASSWORD[ \t]++FOR[ \t]++[^=\r\n]*+=[ \t]*+(?:PASSWORD\([ \t]*+)?(?<q>["']))
//      [^"'\r\n]++(?=\k<q>),
//      the words in either ASCII case (set_password_statements)                  -> keep, [REDACTED-SECRET]
//   3. a TOML multi-line string: (?<keep>(?<![A-Za-z0-9_.-]|[^\x00-\x7F])NAME[ \t]*+=[ \t]*+(?<q>"""|'''))
//      (?:(?!\k<q>)[\s\S])++(?=\k<q>), across lines (triple_quoted_values)          -> keep, [REDACTED-SECRET]
//   D. a deployment plan's change, the new value: (?<keep>(?<![^\r\n])[ \t]*+[~+-][ \t]++NAME[ \t]*+=[ \t]*+
//      "[^"\r\n]*+"[ \t]*+->[ \t]*+")[^"\r\n]++(?=") (plan_change_values)          -> keep, [REDACTED-SECRET]
//   H. a Terraform variable's default: (?<keep>(?<![^\r\n])[ \t]*+variable[ \t]++"NAME"[ \t]*+\{[^}]*?(?<![^\r\n])
//      [ \t]*+default[ \t]*+=[ \t]*+")[^"'\r\n]++(?=") (hcl_variable_defaults)       -> keep, [REDACTED-SECRET]
//   W. a form's password field: from "{" or "<", before the next of {}<>, a member or attribute "type" whose value
//      is "password" (in either ASCII case, a whole word), and the first member or attribute "value" with a quoted
//      value, each name after no [A-Za-z0-9_], quoted or not, then [ \t]*+[:=][ \t]*+ (password_field_values)
//                                                                                  -> keep, [REDACTED-SECRET]
//   G. names that are a secret's only before a separator: (?<keep>(?<![A-Za-z0-9_.-]|[^\x00-\x7F])(?<n>["']?)(?:WORDS
//      psk|gizli(?:[_.\- ]?soru[_.\- ]?cevabi)?)\k<n>[ \t]*+[:=][ \t]*+) then a quoted run to its quote, or the rest
//      of the line not starting with a quote nor a literal (true false null yes no evet hayir, a whole word), the
//      words folded (separated_key_values)                                       -> keep, [REDACTED-SECRET]
//   Y2. the answer at a key's passphrase prompt: (?<keep>Enter passphrase for key '[^'\r\n]*+':[ \t]*+)[^\r\n]++
//      (passphrase_prompt_answers)                                                -> keep, [REDACTED-SECRET]
//   Then, one after the other (before the scan), secrets code, statements and records give by place or shape:
//   R. the old password after the new: (?<keep>(?<![A-Za-z0-9_])IDENTIFIED[ \t]++BY[ \t]++WORD[ \t]++REPLACE[ \t]++
//      (?<q>["']?)) then a quoted run to its quote or a word up to a blank, ";" or a quote, WORD a quoted run or a
//      word without blanks or quotes, the words in either ASCII case (replaced_passwords)  -> keep, [REDACTED-SECRET]
//   J. (?<keep>")[^"\\\r\n]++(?="\.toCharArray\(\)) (char_array_literals)                -> keep, [REDACTED-SECRET]
//   V. the quoted argument in a password's place: the third of PDO->__construct, new PDO, new mysqli,
//      mysqli->__construct, mysqli_connect, mysql_connect, ldap_bind, pymysql.connect, mysql.connector.connect,
//      DriverManager.getConnection and of a method ".Open" (its arguments also after blanks without "(", a quote
//      first), the third of connect with the second quoted and a number after the first passed over
//      ("ssh.connect(h, 22, 'root', 'x')"), the second of cx_Oracle.connect, HTTPBasicAuth, new NetworkCredential,
//      new UsernamePasswordCredentials, simple_bind_s and of a method ".login" (the others after no [A-Za-z0-9_]),
//      the arguments before it quoted runs (after C#'s "@" or not) or runs without , ( ) or quotes, the password
//      after an "@" or not (positional_call_passwords)                           -> keep, [REDACTED-SECRET]
//   U. the password after CONNECT … USER NAME USING (CONNECT and USER whole words on one line, the words in either
//      ASCII case, NAME as WORD in R): a quoted run to its quote, else a word up to a blank, ";" or a quote, not
//      starting with ":" (connect_using_passwords, after WG)                    -> keep, [REDACTED-SECRET]
//   I. the quoted value in the first row of INSERT INTO TABLE (COLUMNS) VALUES (…) in the place of a column named
//      with a key word and its tail (after words of [A-Za-z0-9] each ending in "_", "." or "-"; one of the first
//      sixteen columns, each a run of [A-Za-z0-9_.-] in "`", "\"" or "[ ]" or not), the values before it quoted runs
//      or runs without , ( ) or quotes; the words in either ASCII case (insert_statement_values)
//                                                                                  -> keep, [REDACTED-SECRET]
//   Z. the text of <P> <Q> <DP> <DQ> <InverseQ> <D> in the run of at most six closed elements after "</Exponent>",
//      blanks and line breaks between (rsa_private_parts)                        -> keep, [REDACTED-SECRET]
//   AG. (?<![A-Za-z0-9_-])AGE-SECRET-KEY-1[0-9A-Z]++ (age_secret_keys)                -> [REDACTED-SECRET]
//   WH. after no [A-Za-z0-9.-], hooks.slack.com/services/A/A/, api.telegram.org/botD:, discord(app)?.com/api/
//      webhooks/D/ (A a run of [A-Za-z0-9], D of digits), then [A-Za-z0-9_-]++ (webhook_tokens)
//                                                                                  -> keep, [REDACTED-SECRET]
//   WG. the same paths on any host: (?<keep>(?<=://)[A-Za-z0-9.-]++(?::[0-9]++)?(?:/services/A/A/|/api/webhooks/D/|
//      /botD:))(?=[A-Za-z0-9_-]{16})(?=[A-Za-z0-9_-]*?[0-9])(?=[A-Za-z0-9_-]*?[A-Za-z])[A-Za-z0-9_-]++, applied after
//      RT (hosted_webhook_tokens)                                                  -> keep, [REDACTED-SECRET]
//   RT. an RSA key's private numbers in a tool's text dump, NAME one of privateExponent prime1 prime2 exponent1
//      exponent2 coefficient: (?<keep>(?<![^\r\n])[ \t]*+NAME:[ \t]*+)(?:0x[0-9A-Fa-f]++|[0-9]++[ \t]++\(0x[0-9A-Fa-f]++
//      \))(?=[ \t]*+(?:[\r\n]|$)), and the lines of hex pairs below the name ending its line, each alone,
//      (?<keep>(?:(?<![^\r\n])[ \t]*+NAME:|\G(?<=[0-9A-Fa-f:]))[ \t]*+(?:\r\n|\r|\n)[ \t]++)[0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2})*+
//      :?(?=[ \t]*+(?:[\r\n]|$)) (rsa_text_private_parts)                                -> keep, [REDACTED-SECRET]
//   Then, one after the other (before the scan), secrets tools print in their own forms:
//   RA. a key-value store's AUTH command, typed (alone on its line after blanks and a prompt ending in ">") and as
//      its MONITOR prints it (after "]" and blanks, the name quoted in either ASCII case), its last argument:
//      (?<keep>(?<![^\r\n])[ \t]*+(?:[^ \t\r\n]*>[ \t]++)?AUTH(?:[ \t]++[^ \t\r\n]++)?[ \t]++)[^ \t\r\n]++(?=[ \t]*+EOL),
//      (?<keep>\][ \t]++"(?i:auth)"(?:[ \t]++"[^"\r\n]*+")?[ \t]++")[^"\r\n]++(?="[ \t]*+EOL) (store_auth_commands)
//                                                                                  -> keep, [REDACTED-SECRET]
//   IP. an IPsec secrets file's secret after ": PSK", ": EAP" or ": XAUTH" (after a blank or a line's start): a
//      quoted run to its quote or EOL, or a word (ipsec_secret_lines)
//      (?<keep>(?<![^ \t\r\n]):[ \t]++(?:PSK|EAP|XAUTH)[ \t]++")[^"\r\n]++, then
//      (?<keep>(?<![^ \t\r\n]):[ \t]++(?:PSK|EAP|XAUTH)[ \t]++)(?=[^": \t\r\n])[^ \t\r\n]++ -> keep, [REDACTED-SECRET]
//   RC. a router's SNMP community: (?<keep>(?<![^\r\n])[ \t]*+snmp-server[ \t]++community[ \t]++)[^ \t\r\n]++, the
//      words in either ASCII case (router_community_lines)                         -> keep, [REDACTED-SECRET]
//   SN. an SNMP community named in words, applied after the other forms tools print, T a printable ASCII character
//      but " ' , ; } \: (?<keep>(?<![A-Za-z0-9_])(?:snmp[ \t]++community(?![A-Za-z0-9_])(?:[ \t]++string(?![A-Za-z0-9_]))?|
//      community[ \t]++string(?![A-Za-z0-9_]))(?:[ \t]*+[:=][ \t]*+|[ \t]++))T++(?![^\x00-\x7F]) when the run
//      looks_like_a_password, the words in either ASCII case (worded_snmp_communities) -> keep, [REDACTED-SECRET]
//   RK. a router's secret after its type's digit, HEAD one of enable username tacacs-server radius-server, and a time
//      server's key: (?<keep>(?<![^\r\n])[ \t]*+HEAD(?=[ \t])[^\r\n]*?(?<=[ \t])(?:secret|password|key)[ \t]++[0-9]
//      [ \t]++)[^ \t\r\n]++, (?<keep>(?<![^\r\n])[ \t]*+ntp[ \t]++authentication-key[ \t]++[0-9]++[ \t]++[^ \t\r\n]++
//      [ \t]++)[^ \t\r\n]++, the words in either ASCII case (router_typed_secrets)
//                                                                                  -> keep, [REDACTED-SECRET]
//   FP. a firewall's pre-shared key: (?<keep>(?<![^\r\n])[ \t]*+set[ \t]++psksecret[ \t]++) then after a quote
//      (kept) [^"\r\n]++, else [^ \t\r\n"][^ \t\r\n]*+, the words in either ASCII case (firewall_psk_lines)
//                                                                                  -> keep, [REDACTED-SECRET]
//   MT. a mail transcript's credentials (mail_transcript_credentials), one after the other:
//      (?<keep>(?<![^ \t\r\n])AUTH[ \t]++PLAIN[ \t]++)[A-Za-z0-9+/]{4,}+={0,2}+(?![^ \t\r\n]); the line below a
//      server's request for the password in base64, (?<keep>(?<![^ \t\r\n])334[ \t]++(?:UGFzc3dvcmQ6|cGFzc3dvcmQ6)
//      [ \t]*+(?:\r\n|\r|\n)[ \t]*+(?:[A-Za-z]++:[ \t]++)?+)[A-Za-z0-9+/=]++(?=[ \t]*+(?:[\r\n]|$)); an IMAP login,
//      (?<keep>(?<![^\r\n])[ \t]*+(?:[A-Za-z]++:[ \t]++)?[A-Za-z]++[0-9]++[ \t]++LOGIN[ \t]++(?:"[^"\r\n]*+"|
//      [^ \t\r\n"]++)[ \t]++(?<pq>")?+)(?(<pq>)[^"\r\n]++|[^ \t\r\n"]++), LOGIN in either ASCII case
//                                                                                  -> keep, [REDACTED-SECRET]
//   PU. the password of a proxy's "user:password" (proxy_user_passwords): (?<keep>(?<![A-Za-z0-9_])(?:proxy-user|
//      proxy_user|proxyuser)(?![A-Za-z0-9_-])[ \t]*+[:=]?+[ \t]*+(?<pq>["'])?+[^ \t\r\n:"'@=]++:) then after a quote
//      [^"'\r\n]++, else [^ \t\r\n"']++, the name in either ASCII case               -> keep, [REDACTED-SECRET]
//   ST. a single sign-on ticket by its shape, in an address or a log: (?<![A-Za-z0-9_-])(?:ST|PT|PGT|TGT)-[0-9]++-
//      then a run of [A-Za-z0-9._-] of ten or more holding a digit and a letter (sign_on_tickets) -> [REDACTED-SECRET]
//   MP. an installer log's property change, the property's name a run of [A-Za-z0-9_.] holding pass, pwd, secret
//      or token in either ASCII case (installer_property_values): (?<keep>PROPERTY CHANGE: (?:Adding|Modifying|
//      Deleting) NAME property\. Its (?:current )?value is ')[^'\r\n]++, then (?<keep>PROPERTY CHANGE: Modifying
//      NAME property\. Its current value is '[^'\r\n]*+'\. Its new value: ')[^'\r\n]++ -> keep, [REDACTED-SECRET]
//   UP. a user's name and a password joined by ":" or "%" where something marks the pair a credential, after the
//      other forms tools print, one after the other. USER is (?:[A-Za-z0-9_.-]++\\{1,2})?+[A-Za-z0-9_.-]++ (a domain
//      before it or not); PW a run of PC++, PC printable ASCII but " ' , ; } \ and ":", that looks_like_a_password,
//      neither ":" nor a character beyond ASCII after it ("10:15:02", "mongo01:27017" and "Mysql2::Error:" are none):
//      (?<keep>(?<![^ \t\r\n])(?:-U|--user|--authenticate)(?:=|[ \t]++)["']?+USER[:%])PW (option_pair_passwords:
//      "net ads join -U Administrator%x", "wbinfo --authenticate=HST\u%x");
//      (?<keep>(?<![^\r\n])[ \t]*+(?:[^ \t\r\n]*/)?check_[A-Za-z0-9_]++(?=[ \t])[^\r\n]*?[ \t]-a[ \t]++["']?+USER:)PW
//      (check_pair_passwords, a monitoring check's "-a u:x");
//      (?<keep>(?<![A-Za-z0-9_])(?:login|creds|credentials|kimlik[ \t]++bilgileri)(?![A-Za-z0-9_])(?:[ \t]*+:)?+
//      (?:[ \t]++[A-Za-z]++(?=[ \t])){0,2}+[ \t]++["']?+USER:)PW, the words in either ASCII case
//      (labelled_pair_passwords: "login: lab1:x", "Default creds are root:x");
//      (?<keep>(?<![^\r\n])[ \t]*+(?:\[H\]|H)(?::[0-9]++)?+[ \t]++[A-Za-z0-9._+-]++@H:)PW(?=[ \t]*+EOL), H
//      [A-Za-z0-9.-]++ (relay_map_passwords, a mail relay's map: "[smtp.h]:587 a@h:x");
//      (?<keep>(?<![A-Za-z0-9_])(?:GetBytes|b64encode|btoa|base64_encode|encodeToString|Buffer\.from)\([ \t]*+[bu]?+
//      ["']USER:)PW (encoded_basic_passwords, a Basic credential being encoded);
//      (?<keep>://[A-Za-z0-9_.-]++;[A-Za-z0-9_.-]++:)[PC but @]++(?=@) (domain_url_passwords: "smb://HST;u:x@h");
//      (?<keep>(?<![A-Za-z0-9])A[KS]IA[0-9A-Z]{16}:)[A-Za-z0-9/+]{40}(?![A-Za-z0-9/+=]) (access_key_pair_secrets);
//      by place, CMD where a command's name may start as for C, VALUE (?<pq>["'])?+ then after a quote
//      (?=[^\r\n"'-])[^\r\n"']++, else (?=[^ \t\r\n"'-])[^ \t\r\n"']++: (?<keep>CMD composer(?:\.phar)?+[ \t]++config
//      (?:[ \t]++-[^ \t\r\n]*+)*+[ \t]++http-basic\.[^ \t\r\n]++[ \t]++[^ \t\r\n]++[ \t]++VALUE's quote)VALUE
//      (composer_auth_passwords), (?<keep>CMD mc[ \t]++(?:alias[ \t]++set|config[ \t]++host[ \t]++add)(?:[ \t]++
//      [^ \t\r\n]++){3}[ \t]++VALUE's quote)VALUE (mc_alias_secrets)                 -> keep, [REDACTED-SECRET]
//   VT. vendors' tokens by their published shapes and places, after UP, one after the other, T [A-Za-z0-9_-]:
//      (?<![A-Za-z0-9])A[KS]IA[0-9A-Z]{16}(?![A-Za-z0-9]) (access_key_ids); (?<![A-Za-z0-9_.-])SG\.T{22}\.T{43}(?!T)
//      (mail_service_keys); (?<!T)gl(?:pat|rt|dt|ptt|cbt)-T{20,}+ (code_host_tokens); (?<![A-Za-z0-9_])do[opr]_v1_
//      [0-9a-f]{64}(?![A-Za-z0-9_]) (cloud_tokens); (?<![A-Za-z0-9_.-])hv[sbr]\.T{24,}+ (vault_tokens)
//                                                                                  -> [REDACTED-SECRET]
//      (?<keep>CMD vault[ \t]++login(?:[ \t]++-[^ \t\r\n]++)*+[ \t]++(?:token=)?+)[sbr]\.T{20,}+, CMD as for UP
//      (vault_login_tokens); (?<!T)(?:[sr]k_live_[A-Za-z0-9]{16,}+|AIzaT{35}|ya29\.T{20,}+|hf_[A-Za-z0-9]{34}|
//      dapi[0-9a-f]{32}|ATATT[A-Za-z0-9_=-]{40,}+|shp(?:at|ss|pa|ca)_[0-9a-fA-F]{32}|NRAK-[0-9A-Z]{27})(?!T)
//      (published_shape_tokens) -> [REDACTED-SECRET]; (?<keep>::add-mask::)[^\r\n]++ (ci_mask_values);
//      (?<keep>##vso\[task\.setvariable[^\]\r\n]*?;issecret=true(?=[;\]])[^\]\r\n]*+\])[^\r\n]++, "issecret=true"
//      in either ASCII case, or (?<keep>##vso\[task\.setvariable[ \t]++variable=CAMEL?NAME(?=[;\]])[^\]\r\n]*+\])
//      [^\r\n]++, CAMEL and NAME as for S (ci_secret_variables); (?<keep>(?<![^ \t\r\n:])\{(?:PLAIN|CLEARTEXT)\})[^: \t\r\n]++
//      (plain_scheme_passwords) -> keep, [REDACTED-SECRET]; (?<keep>(?<=://)[A-Za-z0-9.-]++(?::[0-9]++)?+/hooks/)(?=[A-Za-z0-9_/-]{16})
//      (?=[A-Za-z0-9_/-]*?[0-9])(?=[A-Za-z0-9_/-]*?[A-Za-z])[A-Za-z0-9_/-]++ (hooks_path_tokens);
//      (?<keep>[?&]code=)(?=C{16})(?=C*?[0-9])(?=C*?[A-Za-z])C++(?=[&# \t\r\n"'<>]|(?![\s\S])), C
//      [A-Za-z0-9%/._~+!*$-] (query_authorization_codes); a symmetric JSON Web Key's "k",
//      (?<keep>\{[^{}]*?"kty"[ \t]*+:[ \t]*+"oct"[^{}]*?"k"[ \t]*+:[ \t]*+")[^"\r\n]++, then (?<keep>\{[^{}]*?"k"
//      [ \t]*+:[ \t]*+")[^"\r\n]++(?="[^{}]*?"kty"[ \t]*+:[ \t]*+"oct") (symmetric_jwk_keys)
//                                                                                  -> keep, [REDACTED-SECRET]
//   Then a password a clinician writes in a sentence, W its shape (looks_like_a_password: six or more of
//   [^\s"',;}\\], a digit and a letter, a small letter before a capital, or one of _#$@!%*&+=? between letters or
//   digits; not opening with one of ([<{, no date or time, error's code "ORA-01017" or version "v2.1.0"):
//   PB. (?<!\S)W(?=[ \t]++I%>), I a Turkish key word's "with" form, ending in -le or -la ("Tr_2703 şifresiyle
//      girdim") (passwords_before_their_word)                                    -> [REDACTED-SECRET]
//   PA. (?<keep>(?<!\S)(?:TK|(?:token|TS)['’]\p{Ll}++|anahtar\p{Ll}*+)(?=[ \t])(?:[ \t]++\p{Ll}++%>){0,2}[ \t]++)W,
//      TK a Turkish key word's stem or form, TS a stem, the words in either ASCII case ("şifre kısmına X yazıyorum",
//      "token'ım X süresi dolmuş", "şifre'si X"); after a word starting with "anahtar", no W before blanks and a
//      word of small letters ending in n[dt][ae]n?, whole (a record's number before a noun in the locative or
//      ablative: "api anahtarımız P2026-0042 protokolünde yok") (passwords_after_their_word)
//                                                                                  -> keep, [REDACTED-SECRET]
//   PM. (?<keep>(?<!\S)(?:TK|anahtar\p{Ll}*+)(?!%w)(?:[ \t]*+MARK[ \t]*+|[ \t]++(?:--|-|~)[ \t]++)) then a quoted run
//      shaped like W to the same quote, or W; MARK one of ... … — – » | ; and (?(<bar>)(?![ \t]*+\|)) after, the bar
//      captured as <bar> ("şifre — Kartal21", "Şifre;Yakamoz81", "şifre » X", "şifre -- X", "şifre ~ X",
//      "şifre — \"Tır Nak 130\"") (passwords_after_a_mark)                          -> keep, [REDACTED-SECRET]
//   PF. (?<keep>(?<!\S)KEY(?=[ \t])(?<f>[ \t]++\p{Ll}++(?!\S)){0,3}+(?:[ \t]++\p{Ll}++:|[ \t]*+(?(<f>)MARKS|-->)|
//      (?<=[ \t]to|[ \t]is)(?=[ \t]))[ \t]*+) then a quoted run shaped like W to the same quote, or W, no quantity
//      (\d+ and small letters) nor a setting (letters and "="); KEY a word of PA's, "token" with a Turkish ending
//      or "password", MARKS : --> -> => → ("şifre bu: X", "token şu: X", "şifre --> X", "Password was reset to X",
//      "the password for sa is 'X'") (passwords_after_words_and_a_mark)            -> keep, [REDACTED-SECRET]
//   MK. (?<keep>(?<!%w)(?:MISTYPED(?!%w)(?:[ \t]*+[:=][ \t]*+|[ \t]++(?![:=]))|parol(?!%w)[ \t]*+[:=][ \t]*+))W, no
//      quantity nor setting as for PF, MISTYPED one of pasword passowrd pword passwrd pssword sifrr sfre sifr, the
//      words folded as key words are ("parol" is a drug's name before blanks: "Parol 500mg"); and a name that is a
//      key word only as a setting's name, blanks or none, [:=] and blanks or none, then W as above: another
//      language's word or a shortened one (setting_only_key_words, "mot de passe" also with blanks; in other scripts
//      or with letters beyond the Turkish alphabet more_setting_only_key_names: "пароль", "kata sandi"), or a word of
//      measured_key_words mistyped once (misspelt_key_word: two letters swapped or those after the first reordered,
//      a letter doubled, in six letters or more one dropped, added or changed: "passwrod", "şifrre", "paralo",
//      "passord"), none of words_near_key_words (real words: "passport", "serif") nor a key word and its tail
//      (passwords_after_mistyped_words, then passwords_after_setting_only_names)    -> keep, [REDACTED-SECRET]
//   PT. (?<keep>(?:(?<!\S)KEY(?!%w)|\G(?<=[^\r\n]))[^\r\n]*?(?<!\S))W(?=[ \t]++TYPED(?!%w)), then
//      (?<!\S)W(?=[ \t]++TYPED(?!%w)[^\r\n]*?(?<!\S)KEY(?!%w)), W no quantity nor setting as for PF, KEY a word of
//      PF's, TYPED one of typed_as_words folded as key words are ("Kardelen78 diye şifre koydum", "Yeni parola
//      belirledim; Deniz!Yildiz8 olarak girin.", "Giriş için Kirpi.4455 yazın, şifre bu")
//      (passwords_before_typed_as_words, after PN)                                   -> [REDACTED-SECRET]
//   PN. (?<keep>(?:(?<!\S)KEY(?!%w)|\G(?<=[^\r\n]))[^\r\n]*?(?<![^\s(])POINTER(?!%w):?[ \t]++)W, no quantity nor
//      setting as for PF, KEY a word of PF's, POINTER one of password_pointer_words folded as key words are: a word
//      pointing back at the password a line named before, each one after it on the line ("parolamı unuttum, eskisi
//      X idi", "yenisi: X", "(Benimki X)") (passwords_after_pointer_words, after PF)  -> keep, [REDACTED-SECRET]
//   O. an Oracle "thin" address's password: (?<![A-Za-z0-9_])thin:USER/ then the password up to "@", USER and the
//      password without blanks, "/", "@" or quotes (USER without ":") (oracle_thin_passwords, before the scan)
//                                                                                  -> thin:USER/[REDACTED-SECRET]
//   O2. the password of user/password after an Oracle client (oracle_client_passwords, before the scan):
//      (?<keep>(?<![^ \t\r\n/\\])CLIENT(?:\.exe)?[ \t]++(?:-[A-Za-z]++[ \t]++)*+(?:(?:target|catalog|auxiliary)[ \t]++
//      |userid=)?[A-Za-z][A-Za-z0-9_$#]*+/)[^ \t\r\n@"']++, CLIENT one of oracle_clients, the words in either ASCII
//      case ("sqlplus hbys/x@HBYS", "SQL> connect hbys/x", "rman target sys/x@HBYS", "imp userid=hbys/x@HBYS")
//                                                                                  -> keep, [REDACTED-SECRET]
//   K. a PuTTY key file's private lines (putty_private_lines, before the scan):
//      (?<keep>(?<![^\r\n])Private-Lines:[ \t]*+[0-9]++[ \t]*+(?>\r\n|\r|\n))B64(?:(?>\r\n|\r|\n)B64)*+, B64 a line of
//      base64 alone, [A-Za-z0-9+/=]++(?=[\r\n]|$)                                  -> keep, [REDACTED-SECRET]
//   N. the value of a pair whose name member holds a key word ending the name (with its tail): {"name":
//      "DB_PASSWORD", "value": "x"}, <add key="DbPassword" value="x"/>, <setting name="P"><value>x</value>,
//      <entry name="db.password">x</entry>; the value a member or attribute named [prefix]value, a <value>
//      element or the naming element's text, at most four line breaks on, no "{", "}", "</", "/>", list item or
//      other name between; a member whose quoted name ends with a key word and that holds an object ("{") names
//      the value member in it (pair_values, before the scan)                     -> the value's quote, [REDACTED-SECRET]
//   N2. a pair printed value first: a quoted value member or attribute named [prefix]value, then on the same line,
//      no other value member or pair's end between (as for N), a naming member holding a key word ending the name:
//      {"value": "x", "name": "password"}, <add value="x" key="SmtpPassword"/> (value_first_pairs, after N)
//                                                                                  -> the value's quote, [REDACTED-SECRET]
//   0. (?<!B)eyJB+\.B+\.B*(?:\.B+)*   (a signed token by its shape)                -> [REDACTED-SECRET]
//   0b. a key standing alone: (?<![B+/=.\\:])(?!/) then 32+ hex digits with a digit and a letter, or 40+ of
//      [B+/] with two digits, a small and a capital letter, then ={0,2}, no [B+/=] after (standalone_key)
//                                                                                   -> [REDACTED-SECRET]
//   1. (?<!\d)\d{11}(?!\d)      (an identity number, also glued to letters: TCKN<…>) -> [REDACTED-TC]
//   2. the same in groups 3 3 3 2, 3. in groups 4 4 3, 3b. in groups 3 4 4, joined by S{1,3}
//      (S: \s . - and the dashes U+2010 to U+2015)                                -> [REDACTED-TC]
//   4. (?i)%b(?:\+90|90|0)?\s?(?:\(0?)?[2-5]\d{2}\)?S{0,3}\d{3}S{0,3}\d{2}S{0,3}\d{2}%>  (a mobile number, its
//      code starting with 5, or a landline, its area code with 2, 3 or 4: "(0312) 555 12 34") -> [REDACTED-PHONE]
//   4u. ://([^\s/?#@:,;}]*):[^\s/@,;}]+(?=@)  (a URL's password)                  -> ://user:[REDACTED-SECRET]
//   5. %b(?!SHELL|MODULE)L+(?:@(?=[0-9.-]*[A-Za-zT])D+(?:\.D+)*|%40(?=[0-9.-]*[A-Za-zT])D+(?:\.D+)+)%>  (T: the Turkish letters
//      çğıöşü and their capitals; L: [A-Za-z0-9._+-], T or a "%" not before "40"; D: [A-Za-z0-9-] or T; a host
//      without a dot counts after a written "@", not after "%40": "pass=P%40ss%26x" is a password's escapes)
//      SHELL: [^\s@]*+@[A-Za-z0-9.-]*+:[~/][^\s#$@]*+[#$](?!\S), a shell's prompt ("root@lis01:~# ")
//      and MODULE: [^\s@]*+@[A-Za-z0-9.-]*+::, a host's module ("yedek@nas01::hbys"), nor a Git host's remote,
//      (?!git@[A-Za-z0-9.-]*+:) ("git@git.hastane.local:lab/helvo.git"); none either whose user part
//      follows "://" (a URL's user: "rsync://yedek@nas01/hbys"; the whole user part then passed over)
//                                                                                   -> [REDACTED-EMAIL]
//   6. K T? Q? \s* SEP \s* then a value                                            -> K, separator, [REDACTED-SECRET]
//      T the rest of a longer name: (?:[0-9_.-]|(?<=\p{Ll})[A-Z])[A-Za-z0-9_.-]*  ("password1", "passwordConfirm",
//      "PASSWORD_HBYS"; see key_word_with_tail_before). A tail holding a setting's word as a whole part of the
//      name (setting_words: "key_size", "passwordMinLength", "cookie_secure", "token_type", "token_url") is none, in every rule that reads a
//      name's tail: (?![A-Za-z0-9_.-]*?(?:(?<=[_.\-0-9])|(?<=\p{Ll})(?=[A-Z]))WORD(?:(?=[_.\-0-9])|(?<=[a-z])
//      (?=[A-Z])|(?![A-Za-z0-9_.-]))) before it, WORD in either ASCII case.
//      K a key word (below), Q a quote: \\*["'], \\+u0022, \\+u0027, %22 or %27; SEP := => -> <- %3A %3D : = or
//      one of the arrows → ⇒ ➜ ⟶ ← and the fullwidth colon ：.
//      Lines that announce a value (see "Lines that announce a value") are passed over to the first line below
//      that announces none ("Authorization: Basic", the credential on the next line).
//      A value that opens with a quote runs to the same quote written the same way and not after a backslash
//      (JSON's \" inside a "…" value is the value's), or to EOL; any other value runs to EOL, whatever it holds,
//      except: a line that announces a value is none, nor is a marker ("[REDACTED-") or a literal (true false null
//      none nil undefined yes no read-host get-credential, in either case, or YAML's "~", followed by white space,
//      one of ,;}])&"'< or the end, nor a registry file's number dword:[0-9A-Fa-f]{8} followed the same way; or a
//      function key before "=": [fF](?:1[0-2]|[1-9])[ \t]*+=, "Anahtar: F5 =
//      Kaydet"; nor a kind of place glued to its option, (?<=[A-Za-z0-9]:)(?:file|env)[ \t], "-storepass:file
//      /etc/ks.pass"), nor a message of what became of a password, without a quote, the whole value to EOL: every
//      word of it (between blanks, a bracket before it and marks )>].,;:! after it or not) a status word with up to
//      two Turkish endings, a word joining them, a number of one or two digits or a date or time, at least one a
//      status word and none shaped like a password (password_status_message: "şifre: yanlış", "Password: expired",
//      "şifre: hatalı (2 deneme kaldı)"), nor a legend of symbols, two entries joined by "," each a symbol and a
//      word (legend_at: "Key: + hafif, ++ orta", "Key: H = yüksek, L = düşük"), nor a reference
//      to where the secret is kept, the whole value (to its quote, or to EOL without one: secret_reference_end,
//      "${DB_PASSWORD}", "%HBYS_DB_PASS%", "os.environ[\"LIS_PASS\"]"), nor a model's field defined without a
//      quote, the whole value to EOL (field_definition_at: "password = models.CharField(max_length=128)"), nor a
//      value shown hidden, the whole value (\*{3,}+ or one of masked_value_placeholders: "Şifre: ********",
//      "token=<none>"), nor a value written in a secret's place, the whole value with ";" or "," after it or not
//      (value_written_in_place: a template's or program's reference, a call asking for the password, a type, a
//      placeholder, a mask, a column set to the time: "{{ .Values.db.password }}", "<your-password-here>",
//      "SET sifre_degisti = NOW()"); the member of a
//      structure (K's name quoted) holding an object ("{") has none, and one holding a JSON number (before , } ]
//      or EOL) just that. A value without a quote that is one word without "=" or an opening bracket (a mask put
//      there before is none) followed by a clause of its own (another setting, a clinical number after a clause's
//      break: STOP, see one_clause_value_end) is that word alone ("password=x user=ali", "şifre x, HbA1c 7.2"),
//      unless K's name holds cookie, authorization or session (names_a_whole_value), whose value runs to EOL whatever
//      follows; rule 7b's values end the same way.
//   6x. <name …>value, the element's name holding a key word                      -> <name …>[REDACTED-SECRET]
//      (?:<[^\s<>/"'=]*K[^\s<>/"'=]*(?:[^\S\r\n][^<>\r\n]*)?>)[^<\r\n]+
//   7. (?i)%<(bearer|basic)(?:\s|%20)+[A-Za-z0-9._\-+/=]{8,}, not a run of small letters a-z alone (a word of
//      the text: "Basic authentication")                                          -> scheme word, " [REDACTED-SECRET]"
//   7d. (?i:%<digest)(?:\s|%20)+ then parameters (name=…) to EOL                 -> "Digest [REDACTED-SECRET]"
//   7b. K, white space, (lines announcing a value)?, (olarak and white space)?, Q? and a value as in rule 6 (a
//       line announcing a value is none), K after no word character or
//       attached to a name ("refresh_token", "privateKey"). A bare key word standing alone (not inflected, no
//       "olarak") keeps a value the program writes of itself: a first word in one letter case (\p{Ll}+ or \p{Lu}+,
//       one of . : ) after it), a number or time (\d[\d.:/+TZ-]*; after a Turkish stem only a date or time, one
//       with a mark: "şifre 1234" goes), marks without a word character ("—", "->") or a literal as in rule 6
//       ("User may change password   Yes") or a certificate's field, one of Algorithm: Usage: Identifier: Info:
//       ("Signature Algorithm: sha256WithRSAEncryption"); whatever keeps a first word keeps a literal.
//       After "password", "passwd" or "passcode" a number goes as after a Turkish stem ("password 1234").
//       After "is" or "was" and white space ("password is X"), the value keeps only what a Turkish stem keeps.
//       A value that starts with : = %3A or %3D is rule 6's, and one that starts with a database key's columns,
//       \(NAMES\)(?:=\(|[ \t]++REFERENCES%>) (NAMES [A-Za-z_][A-Za-z0-9_]* joined by "," between blanks), is none
//       ("Key (hasta_id)=(48213) already exists"), nor one that starts with a column's definition, an SQL type
//       (sql_column_types, a whole word) then \([ \t]*+(?:[0-9]++(?:[ \t]*+,[ \t]*+[0-9]++)?|max)[ \t]*+\) or blanks and
//       one of not null default primary unique collate as a whole word ("password VARCHAR(255) NOT NULL,")
//                                                                            -> K, white space, [REDACTED-SECRET]
//       Without "olarak" and unless an option, a value that starts with a verb of what happened to a password
//       (password_verbs: "Şifremi unuttum", "şifre değiştir"), one of the words of a message about a password
//       as a whole word (password_prose_words: "Şifrenizi mi unuttunuz?", "Parolanız başarıyla değiştirildi."), or
//       a count, \d++[ \t]++ then one of password_count_words ("Şifre 3 kez yanlış girildi"), is none; nor is a
//       sentence going on (prose_run_at: a digit or none, then two or more words of letters or glosses in brackets,
//       one of the first four a sentence's: "Oturum belirteci (token) yenilendi", "Parola Yönetimi prosedürü").
//       After a door's key word standing alone ("anahtar", "anahtarı", "anahtarlar"; not after "olarak"), a value
//       that starts with a place's code and its case ending, [A-Za-z0-9][A-Za-z0-9./-]*+['’](?:n?[dt][ae]n?|[yn]?[ae])
//       as a whole word ("Oda anahtarı B-204'te bırakıldı"), or places' codes in brackets, \([A-Z]{1,3}-[0-9]{1,4}
//       (?:,[ \t]*+[A-Z]{1,3}-[0-9]{1,4})*+\) ("oda anahtarı (B-12, B-14) teslim alındı"), is none.
//       A key word written as a command line's option ("--password", "-token": one or two "-" after white space
//       or the start), or followed by lines that announce a value, keeps nothing.
//       Without "olarak" and unless an option, a value that starts with "-" or "--" and an ASCII letter (the next
//       option of a command line: "passwd --expire ayse") is none either.
//       Nor does an option naming a key file (a word ending in "." and one of key_file_extensions) or followed by
//       one of option_prose_words as a whole word ("--password via the CLI").
//       A key word in a path's part ("/run/secrets/db_password mounted": after "/" or "\" and name characters,
//       [A-Za-z0-9_.-] and word characters beyond ASCII) takes no value.
//   8. (?<![A-Z]-)%<\d{5,}%>   (not an error code: "HATA-12345"; nor a key's public exponent after [eE]"xponent: ",
//      "publicExponent: 65537"; nor a cache's lifetime after "max-age=" or a registry file's number after "dword:",
//      in either
//      ASCII case; nor a part of a dotted identifier, inner or the
//      first of three or more: "1.2.840.10008.5"; nor a date and time of fourteen digits, YYYYMMDDhhmmss) -> [REDACTED-ID]
//   LW. last, over the output of all the rules, line by line (passwords_on_key_word_lines): on a line where a key word
//      stands (key_word_stands_in: an English one before no small letter, a Turkish one in a form before no letter
//      or before a copula, "şifremdir", a short one not glued into small letters or digits) and no [REDACTED-SECRET],
//      each run between white space, quotes, "`", ",", ";" and "}" (its closing dots left out; none holding "/" or
//      "\"; after a setting's "=" or "->" its value alone, none after a name holding a key word; judged without its
//      closing "=") that looks_like_a_password and names_no_secret keeps not: a name holding a key word and no other
//      digit than a short number ending it ("password_hash", "password2"), a code call, a label, an option, a
//      reference, a file's name, an address or a host's module, a code in capitals with "-" or ".", a hex run or a
//      UUID, a number with a unit or an ending, words joined by "-", an identifier without a digit or of three
//      snake_case parts, a short user name ("hemsire2"), a hash after its label, a word that says what it is by its
//      kind or by the word before it (names_what_it_is: "ws-dah12", "5.3.0b7", "argon2id")   -> [REDACTED-SECRET]
//
// Key words are compared on folded letters: ASCII case, and the Turkish letters written as their Latin look-alikes (İ I
// ı to i, ş to s, ç to c, ğ to g, ö to o, ü to u; also the Kelvin sign and the long s, which case-blind engines take
// for k and s), so "ŞİFRE", "Şifre", "sifre" and "SIFRE" are one word. They are JSESSIONID, hazelcast.?sessionId,
// sessionId, password, passwd, passphrase, passcode, pass, pwd, pw, requirepass, storepass, keypass, bindpw, rootpw,
// authtok ("ldap_default_authtok"), masterauth,
// auth ("?auth=", npm's "_auth"), session_id, sig, signature, secret, token, the plurals passwords, passphrases, secrets, apikeys and api_keys (not
// "tokens": a count), credentials, creds, apikey, api[_-]?key, key (standing alone or as the capitalised end of a name:
// not in "monkey" or "Hotkey"), passkey, privatekey, secretkey, accesskey, masterkey, the headers whose whole value is
// a secret (cookie, which Set-Cookie ends with, and authorization, whatever its scheme), pin (read like a Turkish stem:
// "PIN 4821" goes; so are "anahtar", "anahtarı" and "anahtarlar", whose other endings are a door's key in a
// sentence), and the Turkish "şifre", "parola", "jeton" and "belirteç" with the endings a clinician
// writes them with: the plural (read like the stem, "parolalar"), the possessive of every person, after a plural or not
// ("şifrem", "parolası", "jetonlarımız"), and the accusative, dative, locative, ablative, instrumental and genitive
// after those or alone ("şifremi", "parolaya", "belirteçte", "şifremden", "şifresiyle", "jetonunun", "şifrelerde"),
// each by vowel harmony and with its buffer letter (turkish_key_forms).
// Other derivations ("şifreli", "şifresiz", "şifreleme") are not key words.
//
// The text is read once. The scan cuts it into segments at places no match of any rule can cross: line breaks, and,
// until a rule whose value runs to the end of the line may have started in the segment (a separator after a key
// word, white space after a key word, an element named like one, the scheme word "digest"), the bytes ",", ";" and
// "}" and runs of white space; except a run that a rule could take (one followed by a digit, ":", "=", "->" or "%",
// or after a separator, a scheme word, a key word or "olarak"). Only a segment holding something a rule needs (five
// digits or more, "@" or "%40", one of those starts of a value, a "b" before "e" or "a", "eyJ") is handed to the
// rules, which run one after the other on that segment alone; everything else is copied through as it is. The rules
// never make or take a cut, so a later rule's match stays inside the segment that held its starting point, and the
// characters around a segment, which rules look at for boundaries, are never changed by any rule.

namespace helvo::services::diagnostics {

namespace {

constexpr char32_t no_char = 0xFFFFFFFF;  // beyond either end of the text

// ---- Character classes

enum : std::uint8_t { digit_class = 1, space_class = 2, word_class = 4, lower_class = 8, upper_class = 16 };

constexpr std::array<std::uint8_t, 128> ascii_classes = [] {
    std::array<std::uint8_t, 128> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = digit_class | word_class;
    for (char c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned char>(c)] = word_class | lower_class;
    for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = word_class | upper_class;
    table['_'] = word_class;
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = space_class;
    return table;
}();

// Classes of the characters beyond ASCII, 256 code points a page, each page asked of the regular-expression engine
// the first time one of its characters is met: so \d, \s and the word characters are exactly those of the engine's
// Unicode version, the one every other pattern of the program is matched with.
class UnicodePages {
public:
    constexpr UnicodePages() = default;

    [[gnu::always_inline]] std::uint8_t classes(char32_t cp) {
        const std::size_t page = cp >> 8;
        const std::uint8_t* table = pages_[page].load(std::memory_order_acquire);
        if (table == nullptr) table = build(page);
        return table[cp & 0xFF];
    }

private:
    [[gnu::cold, gnu::noinline]] const std::uint8_t* build(std::size_t page) {
        auto table = std::make_unique<std::uint8_t[]>(256);
        std::string text;
        std::array<std::size_t, 257> offsets{};  // byte offset of each code point of the page in `text`
        for (std::size_t i = 0; i < 256; ++i) {
            offsets[i] = text.size();
            const char32_t cp = static_cast<char32_t>(page << 8 | i);
            if (cp < 0xD800 || cp > 0xDFFF) utf8::append(text, cp);
        }
        offsets[256] = text.size();
        const auto mark = [&](const Regex& pattern, std::uint8_t cls) {
            auto found = pattern.find_all(text);
            if (!found) return;
            std::size_t i = 0;
            for (const auto& match : *found) {
                while (i < 256 && offsets[i] < match.start) ++i;
                if (i < 256 && offsets[i] == match.start && offsets[i + 1] > offsets[i]) table[i] |= cls;
            }
        };
        mark(patterns().digit, digit_class);
        mark(patterns().space, space_class);
        mark(patterns().word, word_class);
        mark(patterns().lower, lower_class);
        mark(patterns().upper, upper_class);
        const std::uint8_t* expected = nullptr;
        if (pages_[page].compare_exchange_strong(expected, table.get(), std::memory_order_acq_rel)) {
            return table.release();  // kept for the life of the process
        }
        return expected;
    }

    struct Patterns {
        Regex digit, space, word, lower, upper;
    };
    static const Patterns& patterns() {
        static const Patterns compiled = [] {
            auto compile = [](std::string_view pattern) {
                auto regex = Regex::compile(pattern);
                if (!regex) {
                    fmt::print(stderr, "scrub class does not compile: {}\n", regex.error().message);
                    std::abort();
                }
                return std::move(*regex);
            };
            return Patterns{compile(R"(\d)"), compile(R"(\s)"), compile(fmt::format("[{}]", regex_word_class)),
                            compile(R"(\p{Ll})"), compile(R"(\p{Lu})")};
        }();
        return compiled;
    }

    std::array<std::atomic<const std::uint8_t*>, 0x1100> pages_{};
};

// Zero pointers at start (nothing runs to make it), pages added as met and kept until the process ends.
constinit UnicodePages unicode_pages_table;
inline UnicodePages& unicode_pages() { return unicode_pages_table; }

[[gnu::always_inline]] inline std::uint8_t classes_of(char32_t cp) {
    if (cp < 0x80) return ascii_classes[cp];
    if (cp == no_char) return 0;
    return unicode_pages().classes(cp);
}
[[gnu::always_inline]] inline bool is_digit(char32_t cp) { return (classes_of(cp) & digit_class) != 0; }
[[gnu::always_inline]] inline bool is_space(char32_t cp) { return (classes_of(cp) & space_class) != 0; }
[[gnu::always_inline]] inline bool is_word(char32_t cp) { return (classes_of(cp) & word_class) != 0; }
inline bool is_lower(char32_t cp) { return (classes_of(cp) & lower_class) != 0; }
inline bool is_upper(char32_t cp) { return (classes_of(cp) & upper_class) != 0; }

// ---- Reading valid UTF-8

struct Decoded {
    char32_t cp;
    std::size_t length;
};

// The character at `pos` of valid UTF-8 text.
[[gnu::always_inline]] inline Decoded decode_at(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return {b0, 1};
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + k]) & 0x3F); };
    if (b0 < 0xE0) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | b(1), 2};
    if (b0 < 0xF0) return {(static_cast<char32_t>(b0 & 0x0F) << 12) | (b(1) << 6) | b(2), 3};
    return {(static_cast<char32_t>(b0 & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3), 4};
}

// The character at `pos` when the bytes there are well-formed UTF-8, else a length of 0.
inline Decoded checked_decode_at(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(s[pos + k]); };
    const auto cont = [&](std::size_t k) { return pos + k < s.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned b0 = byte(0);
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (cont(1)) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | (byte(1) & 0x3F), 2};
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (cont(1) && cont(2)) {
            const char32_t cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (cont(1) && cont(2) && cont(3)) {
            const char32_t cp = (static_cast<char32_t>(b0 & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                                ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
        }
    }
    return {0, 0};
}

// ---- Key words, compared on folded letters

constexpr char32_t kelvin_sign = 0x212A;  // a case-blind "k"
constexpr char32_t long_s = 0x017F;       // a case-blind "s"

// Symbols of the key-word tries: the letters a to z, then ".", "_" and "-".
constexpr int symbol_count = 29;
constexpr int no_symbol = -1;

constexpr int symbol_of_ascii(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c == '.') return 26;
    if (c == '_') return 27;
    if (c == '-') return 28;
    return no_symbol;
}

// The key-word symbol a character folds to, or no_symbol.
[[gnu::always_inline]] inline int fold_symbol(char32_t cp) {
    if (cp < 0x80) return symbol_of_ascii(static_cast<char>(cp));
    switch (cp) {
        case U'ç':
        case U'Ç': return 'c' - 'a';
        case U'ğ':
        case U'Ğ': return 'g' - 'a';
        case U'ı':
        case U'İ': return 'i' - 'a';
        case U'ö':
        case U'Ö': return 'o' - 'a';
        case U'ş':
        case U'Ş':
        case long_s: return 's' - 'a';
        case U'ü':
        case U'Ü': return 'u' - 'a';
        case kelvin_sign: return 'k' - 'a';
        default: return no_symbol;
    }
}

// How a key word is written: an English word as it stands, a Turkish stem as it stands (after which a number is
// a value too), or a Turkish word with an ending.
enum class KeyForm : std::uint8_t { none, bare, stem, inflected };

// A Turkish key word's stem, folded, and what its endings follow: the vowel harmony of its last vowel, whether it
// ends in a vowel (which takes a buffer letter before the endings that start with one) and whether it ends in a
// voiceless consonant (after which "d" of an ending is said and written "t").
struct TurkishStem {
    std::string_view folded;
    bool front;        // e i ö ü: the two-way vowel is "e", else "a"
    bool rounded;      // o ö u ü: the four-way vowel is "u" (ü folds to u), else "i" (ı folds to i)
    bool vowel_final;  // "şifre", "parola"
    bool voiceless_final;
};

constexpr TurkishStem turkish_stems[] = {
    {"sifre", true, false, true, false},     // şifre
    {"parola", false, false, true, false},   // parola
    {"jeton", false, true, false, false},    // jeton
    {"belirtec", true, false, false, true},  // belirteç (the ç that softens to c before a vowel folds alike)
};

// The four-way vowel after the last vowel of `text` (folded).
char harmonic_i(std::string_view text) {
    for (std::size_t i = text.size(); i-- > 0;) {
        switch (text[i]) {
            case 'a':
            case 'e':
            case 'i': return 'i';
            case 'o':
            case 'u': return 'u';
            default: break;
        }
    }
    return 'i';
}

// `base` and `base` in each case a value can follow it in: accusative ("şifremi"), dative ("şifreme"), locative
// ("şifremde"), ablative ("şifremden"), instrumental ("şifremle") and genitive ("şifremin"). `third_person`: `base`
// ends in the possessive of the third person, after which the endings take "n" ("şifresini", "şifresinde"); the
// instrumental takes "y" after any vowel ("şifresiyle"). The two-way vowel follows the stem (every vowel of an
// ending does, and "ı" folds to "i", so the folded base cannot tell it).
void add_case_forms(std::vector<std::string>& forms, const TurkishStem& stem, const std::string& base, bool vowel_final,
                    bool third_person, bool voiceless_final) {
    const std::string a2(1, stem.front ? 'e' : 'a');
    const std::string i4(1, harmonic_i(base));
    const std::string buffer = third_person ? "n" : vowel_final ? "y" : "";
    const std::string locative = base + (third_person ? "nd" : voiceless_final ? "t" : "d") + a2;
    forms.push_back(base);
    forms.push_back(base + buffer + i4);
    forms.push_back(base + buffer + a2);
    forms.push_back(locative);
    forms.push_back(locative + "n");
    forms.push_back(base + (vowel_final ? "y" : "") + "l" + a2);
    forms.push_back(base + (vowel_final ? "n" : "") + i4 + "n");
}

// Every inflected form of a stem a value can follow: the stem in a case, the plural in a case, and the possessive of
// each person, after the plural or not, alone or in a case.
std::vector<std::string> turkish_key_forms(const TurkishStem& stem) {
    const std::string base(stem.folded);
    const char i4 = stem.rounded ? 'u' : 'i';
    const char a2 = stem.front ? 'e' : 'a';
    const std::string link = stem.vowel_final ? "" : std::string(1, i4);  // the vowel before a consonant ending
    const std::string plural = std::string("l") + a2 + "r";
    struct Possessive {
        std::string ending;
        bool third_person;  // ends in the vowel of the third person
    };
    const Possessive possessives[] = {
        {link + "m", false},
        {link + "n", false},
        {(stem.vowel_final ? "s" : "") + std::string(1, i4), true},
        {link + "m" + i4 + "z", false},
        {link + "n" + i4 + "z", false},
        // after the plural, whose vowel sets the harmony: "şifrelerim", "jetonlarımız"
        {plural + "im", false},
        {plural + "in", false},
        {plural + "i", true},
        {plural + "imiz", false},
        {plural + "iniz", false},
    };
    std::vector<std::string> forms;
    add_case_forms(forms, stem, base, stem.vowel_final, false, stem.voiceless_final);
    for (const Possessive& p : possessives) {
        add_case_forms(forms, stem, base + p.ending, p.third_person, p.third_person, false);
    }
    // the plural in a case ("parolaları", "şifrelerde")
    add_case_forms(forms, stem, base + plural, false, false, false);
    // The stem as it stands, and its plural, are key words of their own form.
    std::erase(forms, base);
    std::erase(forms, base + plural);
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// The plural of a stem ("parolalar", "şifreler"), folded: read like the stem itself.
std::string turkish_plural(const TurkishStem& stem) { return std::string(stem.folded) + (stem.front ? "ler" : "lar"); }

// The key words written as they stand (folded); "." "_" and "-" are themselves.
constexpr std::string_view bare_key_words[] = {
    "jsessionid",
    "hazelcastsessionid",
    "hazelcast.sessionid",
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
    // a directory's bind password in the settings of its servers and clients
    "bindpw",
    "rootpw",
    "authtok",
    // a URL's query and a service's own names for a credential
    "masterauth",
    "auth",
    "session_id",
    "sig",
    "signature",
    "secret",
    "token",
    // the English plurals, and the words for a user's name and password together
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
    "key",
    // names that end in "key" written in one case, where "key" alone is inside a word
    "passkey",
    "privatekey",
    "secretkey",
    "accesskey",
    "masterkey",
    // headers whose whole value is a secret: "Cookie:", "Set-Cookie:", "Authorization:" of any scheme
    "cookie",
    "authorization",
};

// Key words that are no Turkish stem but are read like one: a number after them is the secret ("PIN 4821").
constexpr std::string_view number_key_words[] = {
    "pin",
    // "anahtar" (a key) as it stands, its plural and the possessive of a name ("API anahtarı"): its other endings
    // are those of a door's or a cupboard's key in a sentence ("cihaz anahtarına taşındı")
    "anahtar",
    "anahtari",
    "anahtarlar",
};

// A trie of the key words over their symbols, read forwards or backwards.
class KeyTrie {
public:
    struct Node {
        std::array<std::int16_t, symbol_count> next;
        KeyForm form = KeyForm::none;
    };

    explicit KeyTrie(bool reversed) {
        nodes_.push_back(empty_node());
        for (std::string_view word : bare_key_words) add(word, KeyForm::bare, reversed);
        for (const TurkishStem& stem : turkish_stems) {
            add(stem.folded, KeyForm::stem, reversed);
            add(turkish_plural(stem), KeyForm::stem, reversed);
            for (const std::string& form : turkish_key_forms(stem)) add(form, KeyForm::inflected, reversed);
        }
        for (std::string_view word : number_key_words) add(word, KeyForm::stem, reversed);
    }

    const Node& root() const { return nodes_[0]; }
    // The node after `node` on `symbol`, or nullptr.
    const Node* step(const Node& node, int symbol) const {
        if (symbol == no_symbol) return nullptr;
        const std::int16_t next = node.next[static_cast<std::size_t>(symbol)];
        return next < 0 ? nullptr : &nodes_[static_cast<std::size_t>(next)];
    }

private:
    static Node empty_node() {
        Node node;
        node.next.fill(-1);
        return node;
    }
    void add(std::string_view word, KeyForm form, bool reversed) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const int symbol = symbol_of_ascii(word[reversed ? word.size() - 1 - k : k]);
            auto& next = nodes_[at].next[static_cast<std::size_t>(symbol)];
            if (next < 0) {
                next = static_cast<std::int16_t>(nodes_.size());
                nodes_.push_back(empty_node());
            }
            at = static_cast<std::size_t>(nodes_[at].next[static_cast<std::size_t>(symbol)]);
        }
        nodes_[at].form = form;
    }

    std::vector<Node> nodes_;
};

const KeyTrie& forward_keys() {
    static const KeyTrie trie(false);
    return trie;
}
const KeyTrie& backward_keys() {
    static const KeyTrie trie(true);
    return trie;
}

// The start of the character before `pos` in valid UTF-8.
[[gnu::always_inline]] inline std::size_t char_start_before(std::string_view s, std::size_t pos) {
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    return start;
}

// A key word that ends at a given place: where it starts and how it is written.
struct KeyStart {
    std::size_t start;
    KeyForm form;
};
// At most this many key words end at one place (every suffix of the longest one).
constexpr std::size_t most_key_starts = 32;

// "key" is a key word standing alone or as the capitalised end of a name ("apiKey", "x_key"), not inside a word
// ("monkey", "Hotkey", "HOTKEY"): whether the word of `symbols` symbols starting with `first` after `before` is
// such a "key" inside a word.
bool key_inside_a_word(std::size_t symbols, char32_t before, char32_t first) {
    if (symbols != 3 || fold_symbol(first) != 'k' - 'a') return false;
    const bool letter_before = is_lower(before) || is_upper(before);
    return letter_before && !(is_lower(before) && is_upper(first));
}

// The key words of `s` that end at `end` and start at or after `limit`, leftmost first; answers their count.
// `outside` is the character before `s`.
std::size_t key_words_ending_at(std::string_view s, std::size_t end, std::size_t limit,
                                std::array<KeyStart, most_key_starts>& found, char32_t outside = no_char) {
    const KeyTrie& trie = backward_keys();
    const KeyTrie::Node* node = &trie.root();
    std::size_t count = 0;
    std::size_t symbols = 0;
    std::size_t pos = end;
    while (pos > limit) {
        const std::size_t start = char_start_before(s, pos);
        const char32_t cp = decode_at(s, start).cp;
        node = trie.step(*node, fold_symbol(cp));
        if (node == nullptr) break;
        pos = start;
        ++symbols;
        if (node->form == KeyForm::none || count >= found.size()) continue;
        const char32_t before = pos == 0 ? outside : decode_at(s, char_start_before(s, pos)).cp;
        if (!key_inside_a_word(symbols, before, cp)) found[count++] = {pos, node->form};
    }
    std::reverse(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

// Whether a key word of `s` ends at `end` (whatever stands before it).
bool ends_with_key_word(std::string_view s, std::size_t end) {
    const KeyTrie& trie = backward_keys();
    const KeyTrie::Node* node = &trie.root();
    for (std::size_t pos = end; pos > 0;) {
        const std::size_t start = char_start_before(s, pos);
        node = trie.step(*node, fold_symbol(decode_at(s, start).cp));
        if (node == nullptr) return false;
        if (node->form != KeyForm::none) return true;
        pos = start;
    }
    return false;
}

// Whether a key word starts at `pos` of `s` and ends at or before `limit`; `before` is the character before `pos`.
bool key_word_starts_at(std::string_view s, std::size_t pos, std::size_t limit, char32_t before) {
    const KeyTrie& trie = forward_keys();
    const KeyTrie::Node* node = &trie.root();
    const char32_t first = pos < s.size() ? decode_at(s, pos).cp : no_char;
    std::size_t symbols = 0;
    while (pos < limit) {
        const Decoded d = decode_at(s, pos);
        node = trie.step(*node, fold_symbol(d.cp));
        if (node == nullptr) return false;
        ++symbols;
        if (node->form != KeyForm::none && !key_inside_a_word(symbols, before, first)) return true;
        pos += d.length;
    }
    return false;
}

// A key word's name may go on after it ("password1", "PASSWORD_HBYS", "passwordConfirm", "sifre.tekrar"): a tail
// of ASCII name characters [A-Za-z0-9_.-] that starts with a digit, "_", "." or "-", or with a capital after a
// small letter. Answers the start of the leftmost key word at or after `limit` that such a tail (or nothing) joins
// to `name_end`, or npos. A tail takes every name character there is, so none ends right before one ("->" after
// a name): `tail_allowed` false then.
inline bool is_name_tail_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

// The words of a tail that make the name a setting's, not a secret's ("key_size", "token_ttl",
// "passwordMinLength", "max_password_attempts", "cookie_secure"): compared in either ASCII case as a whole part of
// the name (after "_", ".", "-", a digit or a small letter before a capital; before one of those, a capital after
// a small letter, or the name's end).
constexpr std::string_view setting_words[] = {
    "size",
    "ttl",
    "length",
    "len",
    "min",
    "max",
    "count",
    "secure",
    "expiry",
    "expires",
    "timeout",
    "attempts",
    "history",
    "lifetime",
    "age",
    "days",
    "retries",
    "limit",
    "strength",
    // (and the name of an error: "KeyError: 'password'")
    "error",
    "exception",
    // (what kind of key or token it is, and how a password is kept: "token_type", "password_encryption")
    "type",
    "encryption",
    // (the rules a password must follow: "passwordPolicy: strict")
    "policy",
    // (where a token is fetched or a password reset, the header a key is sent in, the name a secret is stored
    // under, how a network manages its keys: "token_url", "token_endpoint", "api_key_header", "secret_name",
    // "key-mgmt")
    "url",
    "uri",
    "endpoint",
    "header",
    "name",
    "mgmt",
};

// The start of the last setting word that is a part of the name run [from, end) of `s`, or npos.
std::size_t last_setting_part(std::string_view s, std::size_t from, std::size_t end) {
    const auto is_upper_ascii = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto is_lower_ascii = [](char c) { return c >= 'a' && c <= 'z'; };
    for (std::size_t q = end; q-- > from;) {
        if (q == 0) break;
        const char prev = s[q - 1];
        const bool starts = prev == '_' || prev == '.' || prev == '-' || (prev >= '0' && prev <= '9') ||
                            (is_upper_ascii(s[q]) && is_lower(decode_at(s, char_start_before(s, q)).cp));
        if (!starts) continue;
        for (std::string_view word : setting_words) {
            const std::size_t e = q + word.size();
            if (e > end) continue;
            bool same = true;
            for (std::size_t k = 0; k < word.size() && same; ++k) same = (s[q + k] | 0x20) == word[k];
            if (!same) continue;
            const bool ends = e == end || s[e] == '_' || s[e] == '.' || s[e] == '-' || (s[e] >= '0' && s[e] <= '9') ||
                              (is_upper_ascii(s[e]) && is_lower_ascii(s[e - 1]));
            if (ends) return q;
        }
    }
    return std::string_view::npos;
}

// Whether the tail from `p` to `end` holds a setting word (`last_setting` from last_setting_part).
inline bool tail_names_a_setting(std::size_t p, std::size_t end, std::size_t last_setting) {
    return p < end && last_setting != std::string_view::npos && last_setting >= p;
}

std::size_t key_word_with_tail_before(std::string_view s, std::size_t name_end, std::size_t limit,
                                      char32_t outside = no_char, bool tail_allowed = true) {
    std::size_t run_start = name_end;
    while (tail_allowed && run_start > limit && is_name_tail_byte(s[run_start - 1])) --run_start;
    std::array<KeyStart, most_key_starts> starts;
    std::size_t best = std::string_view::npos;
    const std::size_t last_setting = last_setting_part(s, run_start, name_end);
    for (std::size_t p = run_start; p <= name_end; ++p) {
        if (p < name_end) {
            const char c = s[p];
            const bool opens = (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' ||
                               (c >= 'A' && c <= 'Z' && p > 0 && is_lower(decode_at(s, char_start_before(s, p)).cp));
            if (!opens || tail_names_a_setting(p, name_end, last_setting)) continue;
        }
        if (key_words_ending_at(s, p, limit, starts, outside) > 0) best = std::min(best, starts[0].start);
    }
    return best;
}

// "olarak" (folded) ends at `end` of `s`.
bool ends_with_olarak(std::string_view s, std::size_t end) {
    constexpr std::string_view word = "olarak";
    std::size_t pos = end;
    for (std::size_t k = word.size(); k-- > 0;) {
        if (pos == 0) return false;
        const std::size_t start = char_start_before(s, pos);
        if (fold_symbol(decode_at(s, start).cp) != symbol_of_ascii(word[k])) return false;
        pos = start;
    }
    return true;
}

// The end of `word` (folded letters) starting at `pos` of `s`, or npos.
std::size_t folded_word_end(std::string_view s, std::size_t pos, std::string_view word) {
    for (char c : word) {
        if (pos >= s.size()) return std::string_view::npos;
        const Decoded d = decode_at(s, pos);
        if (fold_symbol(d.cp) != symbol_of_ascii(c)) return std::string_view::npos;
        pos += d.length;
    }
    return pos;
}

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first of the bytes `set` in `s` at or after `pos`, or npos. (A plain loop: the library's find_first_of looks
// each byte up in the set with a call of its own.)
template <char... set>
std::size_t find_byte(std::string_view s, std::size_t pos) {
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (((c == set) || ...)) return pos;
    }
    return std::string_view::npos;
}

// ---- Scheme words of rules 7 and 7d, compared as a case-blind engine compares them

// One letter of a scheme word: the code points that match it without regard to case.
struct Letter {
    std::array<char32_t, 3> forms{};
    bool matches(char32_t cp) const {
        for (char32_t form : forms) {
            if (form != 0 && form == cp) return true;
        }
        return false;
    }
};

constexpr Letter letter(char32_t c) {
    return Letter{{c, c - 'a' + 'A', c == 'k' ? kelvin_sign : c == 's' ? long_s : 0}};
}

struct SchemeWord {
    std::array<Letter, 6> letters{};
    std::size_t size = 0;
};

constexpr SchemeWord scheme_word(std::u32string_view word) {
    SchemeWord w;
    for (char32_t c : word) w.letters[w.size++] = letter(c);
    return w;
}

constexpr std::array token_schemes = {scheme_word(U"bearer"), scheme_word(U"basic")};
constexpr SchemeWord digest_scheme = scheme_word(U"digest");

// The character at `pos` of text that may not be valid UTF-8 from there on (the scan looks ahead of what it has
// checked), or a length of 0.
Decoded checked_char_at(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    return b0 < 0x80 ? Decoded{b0, 1} : checked_decode_at(s, pos);
}

// The end of `word` matched at `pos` of `s`, or npos. `s` need not be valid UTF-8 after `pos`.
std::size_t match_scheme_word(const SchemeWord& word, std::string_view s, std::size_t pos) {
    for (std::size_t k = 0; k < word.size; ++k) {
        if (pos >= s.size()) return std::string_view::npos;
        const Decoded d = checked_char_at(s, pos);
        if (d.length == 0) return std::string_view::npos;
        if (!word.letters[k].matches(d.cp)) return std::string_view::npos;
        pos += d.length;
    }
    return pos;
}

// Whether `s` before `pos` (valid UTF-8) ends with `word`.
bool ends_with_scheme(const SchemeWord& word, std::string_view s, std::size_t pos) {
    for (std::size_t k = word.size; k-- > 0;) {
        if (pos == 0) return false;
        const std::size_t start = char_start_before(s, pos);
        if (!word.letters[k].matches(decode_at(s, start).cp)) return false;
        pos = start;
    }
    return true;
}

// Whether `s` before `pos` ends with a scheme word.
bool ends_with_scheme_word(std::string_view s, std::size_t pos) {
    return ends_with_scheme(token_schemes[0], s, pos) || ends_with_scheme(token_schemes[1], s, pos) ||
           ends_with_scheme(digest_scheme, s, pos);
}

// ---- One segment and the text around it

constexpr std::string_view tc_marker = "[REDACTED-TC]";
constexpr std::string_view phone_marker = "[REDACTED-PHONE]";
constexpr std::string_view email_marker = "[REDACTED-EMAIL]";
constexpr std::string_view secret_marker = "[REDACTED-SECRET]";
constexpr std::string_view spaced_secret_marker = " [REDACTED-SECRET]";
constexpr std::string_view id_marker = "[REDACTED-ID]";

bool is_line_break(char32_t cp) { return cp == '\r' || cp == '\n'; }

// A rule's view of one segment: its current text and the unchanging characters on either side.
struct Segment {
    std::string_view s;
    char32_t before_segment;
    char32_t after_segment;

    char32_t at(std::size_t pos) const { return pos < s.size() ? decode_at(s, pos).cp : after_segment; }
    std::size_t length_at(std::size_t pos) const { return pos < s.size() ? decode_at(s, pos).length : 0; }
    char32_t before(std::size_t pos) const {
        if (pos == 0) return before_segment;
        return decode_at(s, char_start_before(s, pos)).cp;
    }
    bool no_word_before(std::size_t pos) const { return !is_word(before(pos)); }
    bool no_word_at(std::size_t pos) const { return !is_word(at(pos)); }
    bool no_digit_before(std::size_t pos) const { return !is_digit(before(pos)); }
    bool no_digit_at(std::size_t pos) const { return !is_digit(at(pos)); }
    bool boundary(std::size_t pos) const { return is_word(before(pos)) != is_word(at(pos)); }

    // The end of `count` digits from `pos`, or npos.
    std::size_t digits(std::size_t pos, int count) const {
        for (int i = 0; i < count; ++i) {
            if (pos >= s.size()) return std::string_view::npos;
            const Decoded d = decode_at(s, pos);
            if (!is_digit(d.cp)) return std::string_view::npos;
            pos += d.length;
        }
        return pos;
    }
    bool is_separator(std::size_t pos) const {
        if (pos >= s.size()) return false;
        const char32_t cp = at(pos);
        return cp == '.' || cp == '-' || (cp >= 0x2010 && cp <= 0x2015) || is_space(cp);
    }
    // Past up to three separators at `pos` ("-", " - ", two blanks).
    std::size_t skip_separators(std::size_t pos) const {
        for (int i = 0; i < 3 && is_separator(pos); ++i) pos += length_at(pos);
        return pos;
    }
    // Past the white space at `pos`.
    std::size_t skip_space(std::size_t pos) const {
        while (pos < s.size()) {
            const Decoded d = decode_at(s, pos);
            if (!is_space(d.cp)) break;
            pos += d.length;
        }
        return pos;
    }
    // The end of the line `pos` stands in: the first "\r" or "\n" from `pos`, or the segment's end.
    std::size_t line_end(std::size_t pos) const {
        const std::size_t found = find_byte<'\r', '\n'>(s, pos);
        return found == std::string_view::npos ? s.size() : found;
    }

    // The line `pos` stands in: where it starts and ends, where the blanks at its end start, and where on it what
    // announces a value may start (filled in by announcement_end). Asked again and again from places of one long
    // line (each key word looks whether a value is announced), so the last line asked about is kept.
    struct Line {
        std::size_t start = std::string_view::npos;
        std::size_t end = 0;
        std::size_t before_blanks = 0;
        bool announcers_known = false;
        std::vector<std::size_t> announcers;
        // (those of `announcers` that are a name alone, no separator after it: on the line of another name's
        // separator such a name is that name's value, "ISC_PASSWORD=masterkey")
        std::vector<std::size_t> bare_names;
    };
    const Line& line_at(std::size_t pos) const {
        if (line_.start == std::string_view::npos || pos < line_.start || pos > line_.end) {
            std::size_t start = pos;
            while (start > 0 && s[start - 1] != '\r' && s[start - 1] != '\n') --start;
            line_.start = start;
            line_.end = line_end(pos);
            line_.before_blanks = line_.end;
            while (line_.before_blanks > start &&
                   (s[line_.before_blanks - 1] == ' ' || s[line_.before_blanks - 1] == '\t'))
                --line_.before_blanks;
            line_.announcers_known = false;
            line_.announcers.clear();
            line_.bare_names.clear();
        }
        return line_;
    }

    mutable Line line_{};
    // Where the lines that announce a value end, from a place where one may start: each line is read once, however
    // many key words above it look past it.
    mutable std::unordered_map<std::size_t, std::size_t> past_announcements_{};
};

// A match: [start, end) of the segment is replaced by `keep` (the rule's kept part of it) and `marker`.
struct Match {
    std::size_t start = std::string_view::npos;
    std::size_t end = 0;
    std::string_view keep;
    std::string_view marker;
};

// Writes `seg.s` with the matches that `find` reports replaced; false (and nothing written) when there is none.
// `find(seg, from)` answers the leftmost match at or after `from`.
template <class Find>
bool replace_matches(const Segment& seg, std::string& out, Find find) {
    std::size_t from = 0;
    bool any = false;
    while (from <= seg.s.size()) {
        const Match m = find(seg, from);
        if (m.start == std::string_view::npos) break;
        if (!any) {
            out.clear();
            any = true;
        }
        out.append(seg.s.substr(from, m.start - from));
        out.append(m.keep);
        out.append(m.marker);
        from = m.end;
    }
    if (!any) return false;
    out.append(seg.s.substr(from));
    return true;
}

// Rules 1 and 8: a whole run of digits, 11 of them with no digit on either side (rule 1), or five or more with no
// word character on either side (rule 8).
template <bool identity_number>
Match digit_run(const Segment& seg, std::size_t from) {
    std::size_t pos = from;
    while (pos < seg.s.size()) {
        const Decoded d = decode_at(seg.s, pos);
        if (!is_digit(d.cp)) {
            pos += d.length;
            continue;
        }
        const std::size_t start = pos;
        std::size_t count = 0;
        while (pos < seg.s.size()) {
            const Decoded e = decode_at(seg.s, pos);
            if (!is_digit(e.cp)) break;
            pos += e.length;
            ++count;
        }
        if constexpr (identity_number) {
            // A run is whole: no digit before its start, and none after its end.
            if (count == 11 && seg.no_digit_before(start) && seg.no_digit_at(pos)) return {start, pos, {}, tc_marker};
        } else {
            // (an error code, "HATA-12345", "ERR-50012", is no identifier: a capital and "-" before the digits)
            const bool error_code = seg.before(start) == '-' && start > 0 && [&] {
                const char32_t letter = seg.before(start - 1);
                return letter >= 'A' && letter <= 'Z';
            }();
            // (nor is a build's number, "build 20261217")
            const bool build_number = start >= 6 && seg.s[start - 1] == ' ' && [&] {
                constexpr std::string_view build = "build";
                for (std::size_t k = 0; k < build.size(); ++k) {
                    if ((seg.s[start - 6 + k] | 0x20) != build[k]) return false;
                }
                return true;
            }();
            // (nor a key's public exponent, "publicExponent: 65537")
            const bool exponent = start >= 10 && (seg.s[start - 10] | 0x20) == 'e' &&
                                  seg.s.substr(start - 9, 9) == std::string_view("xponent: ");
            // (nor a cache's lifetime in seconds, "max-age=31536000")
            const bool max_age = start >= 8 && [&] {
                constexpr std::string_view max_age_is = "max-age=";
                for (std::size_t k = 0; k < max_age_is.size(); ++k) {
                    if ((seg.s[start - 8 + k] | 0x20) != max_age_is[k]) return false;
                }
                return true;
            }();
            // (nor a registry file's number, "dword:00000000")
            const bool registry_number = start >= 6 && [&] {
                constexpr std::string_view dword_is = "dword:";
                for (std::size_t k = 0; k < dword_is.size(); ++k) {
                    if ((seg.s[start - 6 + k] | 0x20) != dword_is[k]) return false;
                }
                return true;
            }();
            // (nor a part of a dotted object identifier, "1.2.840.10008.5.1.4.1.1.2": an inner part, or the first
            // of three or more)
            const auto dot_digit_at = [&](std::size_t at) {
                return at + 1 < seg.s.size() && seg.s[at] == '.' && is_digit(seg.at(at + 1));
            };
            const bool dotted_part = dot_digit_at(pos) && [&] {
                if (seg.before(start) == '.' && start > 0 && is_digit(seg.before(start - 1))) return true;
                std::size_t next = pos + 1;
                while (next < seg.s.size() && is_digit(seg.at(next))) next += seg.length_at(next);
                return dot_digit_at(next);
            }();
            // (nor a date and time written as fourteen digits, "20261217073100" in a message's header)
            const bool timestamp = count == 14 && pos - start == 14 && [&] {
                const auto number = [&](std::size_t at, std::size_t digits) {
                    int value = 0;
                    for (std::size_t k = 0; k < digits; ++k) value = value * 10 + (seg.s[start + at + k] - '0');
                    return value;
                };
                const int century = number(0, 2), month = number(4, 2), day = number(6, 2);
                return (century == 19 || century == 20) && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                       number(8, 2) <= 23 && number(10, 2) <= 59 && number(12, 2) <= 59;
            }();
            if (count >= 5 && seg.no_word_before(start) && seg.no_word_at(pos) && !error_code && !build_number &&
                !max_age && !exponent && !registry_number && !dotted_part && !timestamp) {
                return {start, pos, {}, id_marker};
            }
        }
    }
    return {};
}

// Rules 2 and 3: groups of digits joined by one separator each, no digit before the first or after the last.
template <int... sizes>
Match grouped_identity(const Segment& seg, std::size_t from) {
    constexpr int group_sizes[] = {sizes...};
    std::size_t pos = from;
    while (pos < seg.s.size()) {
        const Decoded d = decode_at(seg.s, pos);
        if (!is_digit(d.cp) || !seg.no_digit_before(pos)) {
            pos += d.length;
            continue;
        }
        std::size_t end = pos;
        bool ok = true;
        for (std::size_t g = 0; g < std::size(group_sizes) && ok; ++g) {
            end = seg.digits(end, group_sizes[g]);
            if (end == std::string_view::npos) {
                ok = false;
            } else if (g + 1 < std::size(group_sizes)) {
                if (seg.is_separator(end)) {
                    end = seg.skip_separators(end);
                } else {
                    ok = false;
                }
            }
        }
        if (ok && seg.no_digit_at(end)) return {pos, end, {}, tc_marker};
        pos += d.length;
    }
    return {};
}

// Rule 4. Every choice of the pattern is decided by the next character, so one try per starting place suffices.
std::size_t mobile_number_end(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    if (s.substr(pos, 3) == "+90") {
        pos += 3;
    } else if (s.substr(pos, 2) == "90") {
        pos += 2;
    } else if (pos < s.size() && s[pos] == '0') {
        pos += 1;
    }
    if (pos < s.size() && is_space(seg.at(pos))) pos += seg.length_at(pos);
    if (pos < s.size() && s[pos] == '(') {
        ++pos;
        if (pos < s.size() && s[pos] == '0') ++pos;  // "(0312)"
    }
    // (a mobile number's code starts with 5, a landline's area code with 2, 3 or 4)
    if (pos >= s.size() || s[pos] < '2' || s[pos] > '5') return std::string_view::npos;
    ++pos;
    constexpr int groups[] = {2, 3, 2, 2};
    for (int g = 0; g < 4; ++g) {
        if (g > 0) pos = seg.skip_separators(pos);
        pos = seg.digits(pos, groups[g]);
        if (pos == std::string_view::npos) return pos;
        if (g == 0 && pos < s.size() && s[pos] == ')') ++pos;
    }
    return seg.no_word_at(pos) ? pos : std::string_view::npos;
}

Match mobile_number(const Segment& seg, std::size_t from) {
    for (std::size_t pos = from; pos < seg.s.size();) {
        const Decoded d = decode_at(seg.s, pos);
        const bool can_start =
            d.cp == '+' || d.cp == '0' || d.cp == '9' || (d.cp >= '2' && d.cp <= '5') || d.cp == '(' || is_space(d.cp);
        if (can_start && seg.boundary(pos)) {
            const std::size_t end = mobile_number_end(seg, pos);
            if (end != std::string_view::npos) return {pos, end, {}, phone_marker};
        }
        pos += d.length;
    }
    return {};
}

// Rule 4u: the password of a URL's user part ("https://ayse:Gizli@hbys"); the user name and the host stay.
bool is_url_user_char(char32_t cp) {
    return !is_space(cp) && cp != '/' && cp != '?' && cp != '#' && cp != '@' && cp != ':' && cp != ',' && cp != ';' &&
           cp != '}';
}
bool is_url_password_char(char32_t cp) {
    return !is_space(cp) && cp != '/' && cp != '@' && cp != ',' && cp != ';' && cp != '}';
}

Match url_password(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t at = s.find("://", from); at != std::string_view::npos; at = s.find("://", at + 1)) {
        std::size_t pos = at + 3;
        while (pos < s.size() && is_url_user_char(seg.at(pos))) pos += seg.length_at(pos);
        if (pos >= s.size() || s[pos] != ':') continue;
        const std::size_t password = pos + 1;
        pos = password;
        while (pos < s.size() && is_url_password_char(seg.at(pos))) pos += seg.length_at(pos);
        if (pos == password || pos >= s.size() || s[pos] != '@') continue;
        return {at, pos, s.substr(at, password - at), secret_marker};
    }
    return {};
}

// Rule 5.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_local_part_byte(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_' || c == '+' || c == '-';
}
bool is_label_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-'; }

// The length of the "@" written at `pos` ("@" or "%40"), or 0.
std::size_t at_sign_length(std::string_view s, std::size_t pos) {
    if (s[pos] == '@') return 1;
    if (s.substr(pos, 3) == "%40") return 3;
    return 0;
}

// The Turkish letters, which an address's user name and host name may hold ("ayşe.kılıç@hastane.gov.tr").
bool is_turkish_letter(char32_t cp) {
    switch (cp) {
        case U'ç':
        case U'Ç':
        case U'ğ':
        case U'Ğ':
        case U'ı':
        case U'İ':
        case U'ö':
        case U'Ö':
        case U'ş':
        case U'Ş':
        case U'ü':
        case U'Ü': return true;
        default: return false;
    }
}
bool is_host_letter(char32_t cp) {
    return (cp < 0x80 && is_ascii_letter(static_cast<char>(cp))) || is_turkish_letter(cp);
}
bool is_label_char(char32_t cp) { return (cp < 0x80 && is_label_byte(static_cast<char>(cp))) || is_turkish_letter(cp); }

// The end of the host whose name starts at `pos`, or npos: labels joined by dots, a letter among the first
// characters that are no digit, dot or hyphen, and no word character after it. The longest such host is taken.
std::size_t email_host_end(const Segment& seg, std::size_t pos, bool dotted) {
    const std::string_view s = seg.s;
    std::size_t look = pos;
    while (look < s.size() && (is_ascii_digit(s[look]) || s[look] == '.' || s[look] == '-')) ++look;
    if (look >= s.size() || !is_host_letter(seg.at(look))) return std::string_view::npos;
    if (pos >= s.size() || !is_label_char(seg.at(pos))) return std::string_view::npos;
    // The run of labels and single dots.
    std::size_t run_end = pos;
    while (run_end < s.size()) {
        if (is_label_char(seg.at(run_end))) {
            run_end += seg.length_at(run_end);
        } else if (s[run_end] == '.' && run_end + 1 < s.size() && is_label_char(seg.at(run_end + 1))) {
            run_end += 1;
        } else {
            break;
        }
    }
    // (`dotted`: a host with a dot, after an "@" written as "%40")
    const std::size_t first_dot = dotted ? find_byte<'.'>(s.substr(0, run_end), pos) : pos;
    if (first_dot == std::string_view::npos) return std::string_view::npos;
    for (std::size_t end = run_end; end > first_dot; end = char_start_before(s, end)) {
        if (s[end - 1] != '.' && seg.no_word_at(end)) return end;
    }
    return std::string_view::npos;
}

// Whether the "@" after `pos` (no white space or "@" between) is a shell's prompt's, as a terminal session is copied:
// "root@lis01:~# ", "ayse@pc12:/var/log$": the host's [A-Za-z0-9.-], ":", "~" or "/", a path without white space,
// "#" or "$", then white space or the end.
bool shell_prompt_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    while (pos < s.size() && s[pos] != '@' && !is_space(seg.at(pos))) pos += seg.length_at(pos);
    if (pos >= s.size() || s[pos] != '@') return false;
    ++pos;
    while (pos < s.size() && (is_label_byte(s[pos]) || s[pos] == '.')) ++pos;
    if (pos + 1 >= s.size() || s[pos] != ':' || (s[pos + 1] != '~' && s[pos + 1] != '/')) return false;
    pos += 2;
    while (pos < s.size() && s[pos] != '#' && s[pos] != '$' && s[pos] != '@' && !is_space(seg.at(pos))) {
        pos += seg.length_at(pos);
    }
    if (pos >= s.size() || (s[pos] != '#' && s[pos] != '$')) return false;
    return seg.at(pos + 1) == no_char || is_space(seg.at(pos + 1));
}

// Whether the "@" after `pos` (no white space or "@" between) joins a user to a host that serves a module after
// "::", as a copy tool names its target: "yedek@nas01::hbys". The host's [A-Za-z0-9.-], then "::".
bool host_module_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    while (pos < s.size() && s[pos] != '@' && !is_space(seg.at(pos))) pos += seg.length_at(pos);
    if (pos >= s.size() || s[pos] != '@') return false;
    ++pos;
    while (pos < s.size() && (is_label_byte(s[pos]) || s[pos] == '.')) ++pos;
    return s.substr(pos, 2) == "::";
}

// Whether the address at `start` is a Git host's, as an SSH remote names it: the user "git", "@", the host's
// [A-Za-z0-9.-], then ":" ("git@git.hastane.local:lab/helvo.git", "git@git.hastane.local: Permission denied").
bool git_remote_at(const Segment& seg, std::size_t start) {
    const std::string_view s = seg.s;
    if (s.compare(start, 4, "git@") != 0) return false;
    std::size_t pos = start + 4;
    while (pos < s.size() && (is_label_byte(s[pos]) || s[pos] == '.')) ++pos;
    return pos < s.size() && s[pos] == ':';
}

Match email_address(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    std::size_t floor = from;  // past a URL's user, which no address shares
    for (std::size_t at = find_byte<'@', '%'>(s, from); at != std::string_view::npos;
         at = find_byte<'@', '%'>(s, at + 1)) {
        const std::size_t at_length = at_sign_length(s, at);
        if (at_length == 0) continue;
        std::size_t first = at;
        while (first > floor) {
            const std::size_t previous = char_start_before(s, first);
            const char32_t cp = decode_at(s, previous).cp;
            const bool local = (cp < 0x80 && is_local_part_byte(static_cast<char>(cp))) || is_turkish_letter(cp) ||
                               (cp == '%' && s.substr(first, 2) != "40");
            if (!local) break;
            first = previous;
        }
        if (first == at) continue;
        // A URL's user ("rsync://yedek@nas01/hbys") and a host's module are no address.
        if (first >= 3 && s.substr(first - 3, 3) == "://") {
            floor = at + at_length;
            continue;
        }
        if (shell_prompt_at(seg, at) || host_module_at(seg, at)) continue;
        const std::size_t end = email_host_end(seg, at + at_length, at_length == 3);
        if (end == std::string_view::npos) continue;
        for (std::size_t start = first; start < at; start += seg.length_at(start)) {
            if (seg.boundary(start) && !git_remote_at(seg, start)) return {start, end, {}, email_marker};
        }
    }
    return {};
}

// ---- Values of rules 6, 6x and 7b

// The length of the quote written at `pos`: \\*["'], \\+u0022, \\+u0027, %22 or %27; 0 when none is there.
std::size_t quote_length(std::string_view s, std::size_t pos) {
    std::size_t p = pos;
    while (p < s.size() && s[p] == '\\') ++p;
    if (p < s.size() && (s[p] == '"' || s[p] == '\'')) return p + 1 - pos;
    if (p > pos && (s.substr(p, 5) == "u0022" || s.substr(p, 5) == "u0027")) return p + 5 - pos;
    if (p == pos && (s.substr(pos, 3) == "%22" || s.substr(pos, 3) == "%27")) return 3;
    return 0;
}

// Where the quote that ends at `end` starts (the same forms), or npos.
std::size_t quote_start_before(std::string_view s, std::size_t end) {
    if (end == 0) return std::string_view::npos;
    const auto backslashes_before = [&](std::size_t pos) {
        while (pos > 0 && s[pos - 1] == '\\') --pos;
        return pos;
    };
    const char last = s[end - 1];
    if (last == '"' || last == '\'') return backslashes_before(end - 1);
    if (end >= 5 && (s.substr(end - 5, 5) == "u0022" || s.substr(end - 5, 5) == "u0027")) {
        const std::size_t start = backslashes_before(end - 5);
        if (start < end - 5) return start;
    }
    if (end >= 3 && (s.substr(end - 3, 3) == "%22" || s.substr(end - 3, 3) == "%27")) return end - 3;
    return std::string_view::npos;
}

bool equals_ascii_caseless(std::string_view s, std::size_t pos, std::string_view lower) {
    if (pos + lower.size() > s.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        char c = s[pos + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The separators written with a character of their own: the arrows "→", "⇒", "➜", "⟶" and "←", and the
// fullwidth colon "：" that a Turkish input method gives.
constexpr std::string_view wide_separators[] = {"\u2192", "\u21D2", "\u279C", "\u27F6", "\u2190", "\uFF1A"};

// The length of the wide separator at `pos`, or 0.
std::size_t wide_separator_length(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || (s[pos] != '\xE2' && s[pos] != '\xEF')) return 0;
    for (std::string_view separator : wide_separators) {
        if (s.substr(pos, separator.size()) == separator) return separator.size();
    }
    return 0;
}

// Whether `cp` is a wide separator.
bool is_wide_separator(char32_t cp) {
    return cp == 0x2192 || cp == 0x21D2 || cp == 0x279C || cp == 0x27F6 || cp == 0x2190 || cp == 0xFF1A;
}

// The length of the separator at `pos`: ":=", "=>", "->", "<-", "%3A", "%3D" (either case), ":", "=" or a wide
// separator; 0 when none is there.
std::size_t separator_length(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return 0;
    if (s[pos] == '<') return pos + 1 < s.size() && s[pos + 1] == '-' ? 2 : 0;
    if (const std::size_t wide = wide_separator_length(s, pos); wide > 0) return wide;
    if (s[pos] == ':') return pos + 1 < s.size() && s[pos + 1] == '=' ? 2 : 1;
    if (s[pos] == '=') return pos + 1 < s.size() && s[pos + 1] == '>' ? 2 : 1;
    if (s[pos] == '-') return pos + 1 < s.size() && s[pos + 1] == '>' ? 2 : 0;
    if (equals_ascii_caseless(s, pos, "%3a") || equals_ascii_caseless(s, pos, "%3d")) return 3;
    return 0;
}

// Whether a value that follows a key word and white space starts as a separator would (":", "=", "%3A", "%3D"):
// rule 6 has it, not rule 7b.
bool starts_like_a_separator(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return false;
    return s[pos] == ':' || s[pos] == '=' || equals_ascii_caseless(s, pos, "%3a") ||
           equals_ascii_caseless(s, pos, "%3d");
}

// ---- Lines that announce a value on the line below (rules 6 and 7b)
//
// Output that puts a value on the line after its name reads "password:", "Authorization: Basic" or "HBYS şifresi"
// at the end of one line and the value on the next; some put two names on lines of their own before the value
// ("Şifre:", "Parola:", the value). A line announces a value when it ends with a key word standing alone (after no
// word character, "_", or a small letter before its capital), or with one and its separator, or with the scheme of
// an authorisation; on a line of its own, anything may come before that, and where a value would start only the
// rest of the line counts. Such a line is never the value: the value is the first line below that announces none.

constexpr std::string_view announcing_schemes[] = {"basic", "bearer", "digest", "negotiate", "ntlm"};

// Whether a key word starting at `pos` stands: after no word character, "_", or a small letter before its capital.
bool key_word_stands(const Segment& seg, std::size_t pos) {
    const char32_t before = seg.before(pos);
    return !is_word(before) || before == '_' || (is_lower(before) && is_upper(seg.at(pos)));
}

// Adds to `starts` where key words that stand (with the tail of their name, when `with_tail`) start that end at
// `end`, from `limit` on.
void add_standing_key_words(const Segment& seg, std::size_t end, std::size_t limit, bool with_tail,
                            std::vector<std::size_t>& found) {
    const std::string_view s = seg.s;
    std::size_t run_start = end;
    if (with_tail) {
        while (run_start > limit && is_name_tail_byte(s[run_start - 1])) --run_start;
    }
    std::array<KeyStart, most_key_starts> starts;
    const std::size_t last_setting = last_setting_part(s, run_start, end);
    for (std::size_t p = run_start; p <= end; ++p) {
        if (p < end) {
            const char c = s[p];
            const bool opens = (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' ||
                               (c >= 'A' && c <= 'Z' && p > 0 && is_lower(decode_at(s, char_start_before(s, p)).cp));
            if (!opens || tail_names_a_setting(p, end, last_setting)) continue;
        }
        const std::size_t count = key_words_ending_at(s, p, limit, starts, seg.before(0));
        for (std::size_t k = 0; k < count; ++k) {
            if (key_word_stands(seg, starts[k].start)) found.push_back(starts[k].start);
        }
    }
}

constexpr std::string_view separator_texts[] = {":=", "=>",     "->",     "<-",     "%3a",    "%3d",    ":",
                                                "=",  "\u2192", "\u21D2", "\u279C", "\u27F6", "\u2190", "\uFF1A"};

// Where on `line` (the blanks at its end left out) what announces a value starts.
void find_announcers(const Segment& seg, Segment::Line& line) {
    const std::string_view s = seg.s;
    const std::size_t end = line.before_blanks;
    for (std::string_view scheme : announcing_schemes) {
        if (end - line.start < scheme.size()) continue;
        const std::size_t start = end - scheme.size();
        if (equals_ascii_caseless(s, start, scheme) && seg.no_word_before(start)) line.announcers.push_back(start);
    }
    add_standing_key_words(seg, end, line.start, false, line.bare_names);
    line.announcers.insert(line.announcers.end(), line.bare_names.begin(), line.bare_names.end());
    for (std::string_view separator : separator_texts) {
        if (end - line.start < separator.size() || !equals_ascii_caseless(s, end - separator.size(), separator)) {
            continue;
        }
        std::size_t name_end = end - separator.size();
        while (name_end > line.start && is_blank(s[name_end - 1])) --name_end;
        // the name's quote, or none
        const std::size_t quote = quote_start_before(s, name_end);
        for (const std::size_t candidate : {name_end, quote}) {
            if (candidate == std::string_view::npos || candidate < line.start) continue;
            add_standing_key_words(seg, candidate, line.start, !is_name_tail_byte(s[candidate]), line.announcers);
        }
    }
    line.announcers_known = true;
}

// Where the line that starts at `pos` ends (its line break, or the segment's end where the text or its line ends)
// when what stands from `pos` on announces a value; npos when it does not. Right after a separator on its line
// (`after_separator`), a name alone is the separator's value and announces none: "password=secret", "şifre: sifre".
std::size_t announcement_end(const Segment& seg, std::size_t pos, bool after_separator = false) {
    const Segment::Line& line = seg.line_at(pos);
    if (line.end == seg.s.size() && seg.after_segment != no_char && !is_line_break(seg.after_segment)) {
        return std::string_view::npos;
    }
    if (line.before_blanks <= pos) return std::string_view::npos;
    if (!line.announcers_known) find_announcers(seg, seg.line_);
    const bool anywhere = is_line_break(seg.before(pos));
    for (const std::size_t start : line.announcers) {
        if (anywhere ? start >= pos : start == pos) {
            if (!anywhere && after_separator &&
                std::ranges::count(line.announcers, start) == std::ranges::count(line.bare_names, start)) {
                continue;
            }
            return line.end;
        }
    }
    return std::string_view::npos;
}

// Past the lines from `pos` that announce a value, each with its line break and the white space after it (from
// right after a separator: see announcement_end).
std::size_t past_announcements(const Segment& seg, std::size_t pos, bool& passed, bool after_separator = false) {
    const std::string_view s = seg.s;
    if (after_separator && !is_line_break(seg.before(pos)) &&
        announcement_end(seg, pos, true) == std::string_view::npos) {
        return pos;
    }
    std::vector<std::size_t> walked;  // places passed over whose answer is the one found at the end
    std::size_t at = pos;
    for (;;) {
        if (const auto known = seg.past_announcements_.find(at); known != seg.past_announcements_.end()) {
            at = known->second;
            break;
        }
        const std::size_t end = announcement_end(seg, at);
        if (end == std::string_view::npos || end >= s.size()) break;
        walked.push_back(at);
        std::size_t next = end + 1;
        if (s[end] == '\r' && next < s.size() && s[next] == '\n') ++next;
        at = seg.skip_space(next);
    }
    for (const std::size_t place : walked) seg.past_announcements_.emplace(place, at);
    if (at != pos) passed = true;
    return at;
}

// Whether a word that holds no secret stands at `pos` where a value would: true, false, null, none, nil,
// undefined, yes or no ("(using password: YES)"), in either case, or YAML's "~" (null), followed by white space, a mark that ends a value, or the end of the text; or a
// marker of a value masked already ("[REDACTED-"), unless `or_marker` is false.
bool literal_at(const Segment& seg, std::size_t pos, bool or_marker = true) {
    // (a value masked already: the text is scrubbed a second time, by the log file's writer after the held lines)
    if (or_marker && seg.s.substr(pos).starts_with("[REDACTED-")) return true;
    // (or a prompt for one, which the log never shows: "$pw = Read-Host -AsSecureString")
    for (std::string_view word :
         {"true", "false", "null", "none", "nil", "undefined", "yes", "no", "~", "read-host", "get-credential"}) {
        if (!equals_ascii_caseless(seg.s, pos, word)) continue;
        const char32_t next = seg.at(pos + word.size());
        if (next == no_char || is_space(next) ||
            std::u32string_view(U",;}])&\"'<").find(next) != std::u32string_view::npos) {
            return true;
        }
    }
    // (a registry file's number: "\"DisablePasswordChange\"=dword:00000000")
    if (equals_ascii_caseless(seg.s, pos, "dword:") && pos + 14 <= seg.s.size() &&
        std::ranges::all_of(seg.s.substr(pos + 6, 8),
                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        const char32_t next = seg.at(pos + 14);
        if (next == no_char || is_space(next) ||
            std::u32string_view(U",;}])&\"'<").find(next) != std::u32string_view::npos) {
            return true;
        }
    }
    // (a function key given a meaning, as a key legend writes it: "Anahtar: F5 = Kaydet")
    if (pos < seg.s.size() && (seg.s[pos] == 'F' || seg.s[pos] == 'f')) {
        const std::string_view s = seg.s;
        const auto equals_after = [&](std::size_t at) {
            while (at < s.size() && is_blank(s[at])) ++at;
            return at < s.size() && s[at] == '=';
        };
        const std::size_t n = pos + 1;
        if (n + 1 < s.size() && s[n] == '1' && s[n + 1] >= '0' && s[n + 1] <= '2' && equals_after(n + 2)) return true;
        if (n < s.size() && s[n] >= '1' && s[n] <= '9' && equals_after(n + 1)) return true;
    }
    return false;
}

// The end of a JSON number at `pos` followed by ",", "}", "]" or the end of the line (blanks between), or npos.
std::size_t json_number_end(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    const auto digits_end = [&](std::size_t at) {
        while (at < s.size() && is_ascii_digit(s[at])) ++at;
        return at;
    };
    std::size_t end = pos;
    if (end < s.size() && s[end] == '-') ++end;
    const std::size_t integer = digits_end(end);
    if (integer == end) return std::string_view::npos;
    end = integer;
    if (end + 1 < s.size() && s[end] == '.' && is_ascii_digit(s[end + 1])) end = digits_end(end + 1);
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < s.size() && (s[exponent] == '+' || s[exponent] == '-')) ++exponent;
        const std::size_t exponent_end = digits_end(exponent);
        if (exponent_end > exponent) end = exponent_end;
    }
    std::size_t after = end;
    while (after < s.size() && is_blank(s[after])) ++after;
    const char32_t next = seg.at(after);
    const bool closes = next == no_char || next == ',' || next == '}' || next == ']' || is_line_break(next);
    return closes ? end : std::string_view::npos;
}

// Whether what stands from `pos` to the end of its line is a file's path alone (from "/", "~/" or a drive's "X:\",
// two names of [A-Za-z0-9_.-] or more between separators, a directory's ending in one, then ";" or not and blanks):
// the place of a file of secrets ("ssl_certificate_key /etc/nginx/ssl/lis.key;", "LoadCredential=dbpass:/etc/lis/
// dbpass", "grep -rn password /etc/helvo/"), no secret itself.
// (?:~?/|[A-Za-z]:\\)[A-Za-z0-9_.\-]++(?:[/\\][A-Za-z0-9_.\-]++)++[/\\]?+;?[ \t]*+(?=[\r\n]|$)
bool file_path_alone(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    const std::size_t end = seg.line_end(pos);
    std::size_t at = pos;
    if (at < end && s[at] == '~') ++at;
    if (at < end && s[at] == '/') {
        ++at;
    } else if (at == pos && at + 2 < end && is_ascii_letter(s[at]) && s[at + 1] == ':' && s[at + 2] == '\\') {
        at += 3;
    } else {
        return false;
    }
    std::size_t names = 0;
    bool name = false;
    for (; at < end; ++at) {
        const char c = s[at];
        if (c == '/' || c == '\\') {
            if (!name) return false;
            name = false;
        } else if (is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '.' || c == '-') {
            if (!name) ++names;
            name = true;
        } else {
            break;
        }
    }
    if (names < 2) return false;
    if (at < end && s[at] == ';') ++at;
    while (at < end && is_blank(s[at])) ++at;
    return at == end;
}

// ---- Where a value without quotes ends
//
// A value without quotes runs to the end of its line, unless it is one word and what follows that word is plainly
// a clause of its own; then the value is the word alone. What holds blanks (a passphrase's words after "şifre:")
// stays one value, and so does anything that is not plainly another clause, or a word holding "=" (pairs of its
// own: "sid=x; Path=/"). STOP, tried before the rest of the line (W [^ \t\r\n=]):
//   (?:(?![,;|]PAIR)W)++(?=[,;|]PAIR)                  a separator and the next pair inside the word ("Pwd=x;Database=lis")
//   (?:(?![,;][ \t])W)++(?=[,;][ \t]++(?:PAIR|REST))  the word before its "," or ";" and a clause ("x, Kreatinin 1.2")
//   W++(?=[ \t]++(?:MARK[ \t]++(?:PAIR|REST)|PAIR|CLIN))  the word before a clause, after a mark or without one
// PAIR [A-Za-z_][A-Za-z0-9_.-]++(?:=[^ \t\r\n=]|:[^ \t\r\n:/\\]) (another setting: "user=ali"),
// MARK one of - | — – ama fakat ancak but (a clause's break), REST (?=[^\r\n]*?(?<![^ \t])(?:CLIN|LAB)) (a clinical
// number somewhere after the break), CLIN a number with a unit of dosage_units or a dose:
// [0-9]++(?:[.,][0-9]++)?[ \t]?+UNIT(?:/[A-Za-z]++)?(?![A-Za-z0-9])|[0-9]++[xX][0-9]++(?![A-Za-z0-9]) ("1.2mg/dL",
// "500 mg", "3x1"), UNIT in either ASCII case, and LAB a test's name and its decimal result:
// [A-Za-z][^ \t\r\n]*+[ \t]++[0-9]++[.,][0-9]++(?![^ \t\r\n,;)]) ("HbA1c 7.2").
constexpr std::string_view dosage_units[] = {"mg",   "mcg", "ug", "g", "kg",   "ml", "dl", "l",
                                             "mmol", "meq", "iu", "u", "mmhg", "ng", "pg", "cc"};
constexpr std::string_view clause_marks[] = {"-", "|", "\u2014", "\u2013", "ama", "fakat", "ancak", "but"};

bool is_value_mark(char c) { return c == ',' || c == ';' || c == '|'; }
bool is_pair_name_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '.' || c == '-'; }

// PAIR at `pos`, on a line ending at `end`.
bool pair_starts_at(std::string_view s, std::size_t pos, std::size_t end) {
    if (pos >= end || !(is_ascii_letter(s[pos]) || s[pos] == '_')) return false;
    std::size_t at = pos + 1;
    while (at < end && is_pair_name_byte(s[at])) ++at;
    if (at == pos + 1 || at + 1 >= end) return false;
    const char next = s[at + 1];
    if (s[at] == '=') return !is_blank(next) && next != '=';
    if (s[at] == ':') return !is_blank(next) && next != ':' && next != '/' && next != '\\';
    return false;
}

std::size_t ascii_digits_end(std::string_view s, std::size_t pos, std::size_t end) {
    while (pos < end && is_ascii_digit(s[pos])) ++pos;
    return pos;
}

// CLIN at `pos`.
bool clinical_number_at(std::string_view s, std::size_t pos, std::size_t end) {
    const std::size_t digits = ascii_digits_end(s, pos, end);
    if (digits == pos) return false;
    std::size_t at = digits;
    if (at + 1 < end && (s[at] == '.' || s[at] == ',') && is_ascii_digit(s[at + 1])) {
        at = ascii_digits_end(s, at + 1, end);
    }
    if (at < end && is_blank(s[at])) ++at;
    std::size_t letters = at;
    while (letters < end && is_ascii_letter(s[letters])) ++letters;
    if (letters > at && (letters == end || !is_ascii_digit(s[letters])) &&
        std::ranges::any_of(dosage_units, [&](std::string_view unit) {
            return unit.size() == letters - at && equals_ascii_caseless(s, at, unit);
        })) {
        return true;
    }
    if (digits + 1 < end && (s[digits] == 'x' || s[digits] == 'X') && is_ascii_digit(s[digits + 1])) {
        const std::size_t dose_end = ascii_digits_end(s, digits + 1, end);
        return dose_end == end || !(is_ascii_letter(s[dose_end]) || is_ascii_digit(s[dose_end]));
    }
    return false;
}

// LAB at `pos`.
bool lab_value_at(std::string_view s, std::size_t pos, std::size_t end) {
    if (!is_ascii_letter(s[pos])) return false;
    std::size_t at = pos;
    while (at < end && !is_blank(s[at])) ++at;
    const std::size_t blanks = at;
    while (at < end && is_blank(s[at])) ++at;
    if (at == blanks) return false;
    const std::size_t whole = ascii_digits_end(s, at, end);
    if (whole == at || whole + 1 >= end || (s[whole] != '.' && s[whole] != ',')) return false;
    const std::size_t fraction = ascii_digits_end(s, whole + 1, end);
    if (fraction == whole + 1) return false;
    if (fraction == end) return true;
    const char next = s[fraction];
    return is_blank(next) || next == '\r' || next == '\n' || next == ',' || next == ';' || next == ')';
}

// REST from `pos`, each place after a blank.
bool clinical_rest_at(std::string_view s, std::size_t pos, std::size_t end) {
    for (std::size_t at = pos; at < end; ++at) {
        if (!is_blank(s[at - 1])) continue;
        if (clinical_number_at(s, at, end) || lab_value_at(s, at, end)) return true;
    }
    return false;
}

// The length of a MARK and the blanks after it at `pos`, or 0.
std::size_t clause_mark_length(std::string_view s, std::size_t pos, std::size_t end) {
    for (std::string_view mark : clause_marks) {
        if (s.compare(pos, mark.size(), mark) != 0 || pos + mark.size() >= end) continue;
        std::size_t at = pos + mark.size();
        if (!is_blank(s[at])) continue;
        while (at < end && is_blank(s[at])) ++at;
        return at - pos;
    }
    return 0;
}

// Where the value without quotes that starts at `pos` ends, on a line ending at `end`: before STOP's clause, or `end`.
std::size_t one_clause_value_end(std::string_view s, std::size_t pos, std::size_t end) {
    std::size_t word_end = pos;
    std::size_t first_pair = std::string_view::npos;
    bool pairs = false;  // the word holds "=": pairs of its own ("sid=x; Path=/"), a secret whole
    // the word opens a bracket: what follows may be inside it ("Column(String(64), default=\"x\")"), a value whole
    bool opens = false;
    for (; word_end < end && !is_blank(s[word_end]); ++word_end) {
        if (s[word_end] == '=') pairs = true;
        if (s[word_end] == '(' || s[word_end] == '{' ||
            (s[word_end] == '[' && s.compare(word_end, 10, "[REDACTED-") != 0)) {  // (not a mask put there before)
            opens = true;
        }
        if (!pairs && first_pair == std::string_view::npos && is_value_mark(s[word_end]) &&
            pair_starts_at(s, word_end + 1, end)) {
            first_pair = word_end;
        }
    }
    if (opens) return end;
    if (first_pair != std::string_view::npos && first_pair > pos) return first_pair;
    if (pairs || word_end == end) return end;
    std::size_t after = word_end;
    while (after < end && is_blank(s[after])) ++after;
    const char last = s[word_end - 1];
    if (word_end - pos >= 2 && (last == ',' || last == ';') &&
        (pair_starts_at(s, after, end) || clinical_rest_at(s, after, end))) {
        return word_end - 1;
    }
    if (const std::size_t mark = clause_mark_length(s, after, end); mark > 0) {
        const std::size_t clause = after + mark;
        if (pair_starts_at(s, clause, end) || clinical_rest_at(s, clause, end)) return word_end;
    }
    if (pair_starts_at(s, after, end) || (after < end && clinical_number_at(s, after, end))) return word_end;
    return end;
}

// Whether the name that starts at `pos` (up to white space, ":" or "=") is one whose value is a secret whole, however
// it is built: a cookie's, a session's or an authorisation's ("Cookie: a=1; b=2", "Authorization: Digest
// username=…, response=…"), in either ASCII case: (?=[^\s:=]*?(?:cookie|authorization|session)).
bool names_a_whole_value(const Segment& seg, std::size_t pos) {
    std::size_t end = pos;
    while (end < seg.s.size() && seg.s[end] != ':' && seg.s[end] != '=' && !is_space(seg.at(end))) {
        end += seg.length_at(end);
    }
    for (std::size_t at = pos; at < end; ++at) {
        for (std::string_view word :
             {std::string_view("cookie"), std::string_view("authorization"), std::string_view("session")}) {
            if (at + word.size() <= end && equals_ascii_caseless(seg.s, at, word)) return true;
        }
    }
    return false;
}

// The end of a value of rule 6 that has no quote, at `pos`, or npos when there is none there: a line announcing a
// value is none, nor is a literal, nor a file's path alone; the member of a structure (`member`: its name was quoted) holding an object has
// none, and one holding a number has just the number. Any other value runs to the end of its line.
std::size_t unquoted_value_end(const Segment& seg, std::size_t pos, bool member, bool whole) {
    if (announcement_end(seg, pos, true) != std::string_view::npos || literal_at(seg, pos) ||
        file_path_alone(seg, pos)) {
        return std::string_view::npos;
    }
    if (member) {
        if (pos < seg.s.size() && seg.s[pos] == '{') return std::string_view::npos;
        if (const std::size_t number = json_number_end(seg, pos); number != std::string_view::npos) return number;
    }
    const std::size_t end = seg.line_end(pos);
    if (end <= pos) return std::string_view::npos;
    return whole ? end : one_clause_value_end(seg.s, pos, end);
}

// The end of a quoted value that starts at `pos` after the quote `quote`: the same quote not after a backslash, or
// the end of the line, whichever comes first.
std::size_t quoted_value_end(const Segment& seg, std::size_t pos, std::string_view quote) {
    const std::string_view s = seg.s;
    for (std::size_t at = pos; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '\r' || c == '\n') return at;
        if (c == quote[0] && s.compare(at, quote.size(), quote) == 0 && s[at - 1] != '\\') return at;
    }
    return s.size();
}

// The end of the value that starts at `value_start` (its opening quote, if any, `quote_size` bytes before), or npos
// when it is empty.
std::size_t value_end(const Segment& seg, std::size_t value_start, std::size_t quote_size, bool whole) {
    const std::size_t line_end = seg.line_end(value_start);
    const std::size_t end = quote_size > 0
                                ? quoted_value_end(seg, value_start, seg.s.substr(value_start - quote_size, quote_size))
                            : whole ? line_end
                                    : one_clause_value_end(seg.s, value_start, line_end);
    return end > value_start ? end : std::string_view::npos;
}

// Where the name before the separator at `separator` ends: before the white space and the quote between them (at
// or after `limit`).
std::size_t name_end_before_separator(std::string_view s, std::size_t separator, std::size_t limit) {
    std::size_t word_end = separator;
    while (word_end > limit) {
        const std::size_t start = char_start_before(s, word_end);
        if (!is_space(decode_at(s, start).cp)) break;
        word_end = start;
    }
    if (const std::size_t quote = quote_start_before(s, word_end); quote != std::string_view::npos && quote >= limit) {
        word_end = quote;
    }
    return word_end;
}

// Whether the value at `pos` names where a secret is kept, as an option glued to its kind does: ":file" or ":env"
// right after the name and a blank after it ("-storepass:file /etc/ks.pass", "-storepass:env KS_PASS"):
// (?<=[A-Za-z0-9]:)(?:file|env)[ \t].
bool names_where_a_secret_is(std::string_view s, std::size_t pos) {
    if (pos < 2 || s[pos - 1] != ':' || !(is_ascii_letter(s[pos - 2]) || is_ascii_digit(s[pos - 2]))) return false;
    for (std::string_view kind : {std::string_view("file"), std::string_view("env")}) {
        if (s.compare(pos, kind.size(), kind) == 0 && pos + kind.size() < s.size() && is_blank(s[pos + kind.size()])) {
            return true;
        }
    }
    return false;
}

// What a message says of a password where its value would stand, the whole value to the end of the line: "şifre:
// yanlış", "Password: expired", "şifre: hatalı (2 deneme kaldı)", "Şifre: en az 8 karakter olmalı". A password can
// be any word, so the value is a message only when every word of it is one of these (password_status_message), at
// least one of them a status word, none shaped like a password; "şifre: yanlış123", "password: OK_Gizli9" and
// "şifre: kapı" go. The words are folded as key words are (either case, "ı" and "i" either way), a status word with
// up to two of the Turkish endings after it ("hatalıdır").
constexpr std::string_view password_status_words[] = {
    // Turkish
    "yanlis", "hatali", "gecersiz", "gecerli", "doldu", "dolmus", "yenilendi", "yenilenmeli", "degisti", "degismedi",
    "degistirildi", "degistirilmeli", "sifirlandi", "sifirlama", "sifirlanmali", "guncellendi", "eslesmiyor",
    "eslesmedi", "eslesti", "kilitlendi", "kilitli", "dogru", "onaylandi", "onaylanmadi", "kabul", "reddedildi", "bos",
    "birakilamaz", "gerekli", "zorunlu", "eksik", "kisa", "zayif", "guclu", "yok", "var", "tanimli", "tanimsiz",
    "tanimlanmadi", "girilmedi", "girildi", "acildi", "olmali",
    // English
    "ok", "okay", "correct", "incorrect", "valid", "invalid", "wrong", "changed", "unchanged", "mismatch", "matched",
    "locked", "unlocked", "expired", "renewed", "refreshed", "revoked", "updated", "required", "missing", "reset",
    "set", "unset", "empty", "present", "absent", "weak", "strong", "short", "disabled", "enabled", "accepted",
    "rejected", "verified", "n/a"};
// Words that join status words in such a message.
constexpr std::string_view password_status_fillers[] = {
    "en",   "az",    "karakter", "deneme",     "hak",       "kaldi",    "edildi",  "ekrani",    "suresi", "ve",
    "ile",  "daha",  "cok",      "henuz",      "zaten",     "not",      "no",      "is",        "was",    "has",
    "been", "be",    "must",     "too",        "very",      "at",       "of",      "the",       "and",    "or",
    "yet",  "least", "left",     "characters", "character", "attempts", "attempt", "remaining", "already"};
// The Turkish endings a status word may take, folded.
constexpr std::string_view password_status_endings[] = {"dir", "dur", "tir", "tur", "di",  "du",  "ti",    "tu",
                                                        "mis", "mus", "ler", "lar", "sin", "sun", "siniz", "sunuz"};

// Whether the folded `rest` is made of at most `count` of password_status_endings.
bool status_endings_make(std::string_view rest, int count) {
    if (rest.empty()) return true;
    if (count == 0) return false;
    for (std::string_view ending : password_status_endings) {
        if (rest.starts_with(ending) && status_endings_make(rest.substr(ending.size()), count - 1)) return true;
    }
    return false;
}

// Whether `digits` (digits and the marks of a date or time) is a date or a time: groups of digits joined by
// - . : / T + Z, the first or last of four digits and the others of one or two ("2026-12-17T09:12:00Z",
// "17.12.2026"), or all of one or two ("09:12").
bool is_status_date(std::string_view token) {
    std::vector<std::size_t> groups;
    std::size_t run = 0;
    for (char c : token) {
        if (is_ascii_digit(c)) {
            ++run;
        } else if (std::string_view("-.:/T+Z").find(c) != std::string_view::npos) {
            if (run > 0) groups.push_back(run);
            run = 0;
        } else {
            return false;
        }
    }
    if (run > 0) groups.push_back(run);
    if (groups.size() < 2 || !is_ascii_digit(token[0])) return false;
    const auto short_groups = [&](std::size_t skip) {
        for (std::size_t k = 0; k < groups.size(); ++k) {
            if (k != skip && groups[k] > 2) return false;
        }
        return true;
    };
    return (groups.front() == 4 && short_groups(0)) || (groups.back() == 4 && short_groups(groups.size() - 1)) ||
           short_groups(groups.size());
}

bool looks_like_a_password(std::string_view text, std::size_t start, std::size_t end);
std::size_t prose_token_end(std::string_view text, std::size_t pos);

// Whether the value at `pos` is, whole to the end of its line, a message of what became of a password.
bool password_status_message(std::string_view s, std::size_t pos) {
    bool status = false;
    for (std::size_t at = pos;;) {
        while (at < s.size() && is_blank(s[at])) ++at;
        if (at >= s.size() || s[at] == '\r' || s[at] == '\n') return status;
        std::size_t end = at;
        while (end < s.size() && !is_blank(s[end]) && s[end] != '\r' && s[end] != '\n') ++end;
        if (looks_like_a_password(s, at, prose_token_end(s, at))) return false;
        // (a bracket around the word, a mark after it: "(2", "kaldı)", "<empty>", "doldu.")
        std::size_t first = at, last = end;
        if (std::string_view("(<[").find(s[first]) != std::string_view::npos) ++first;
        while (last > first && std::string_view(")>].,;:!").find(s[last - 1]) != std::string_view::npos) --last;
        const std::string_view token = s.substr(first, last - first);
        std::string folded;
        bool letters = !token.empty();
        for (std::size_t k = first; k < last && letters;) {
            const Decoded d = decode_at(s, k);
            const int symbol = fold_symbol(d.cp);
            if (symbol >= 0 && symbol < 26) {
                folded.push_back(static_cast<char>('a' + symbol));
            } else if (d.cp == '/') {
                folded.push_back('/');
            } else {
                letters = false;
            }
            k += d.length;
        }
        if (letters && std::ranges::any_of(password_status_words, [&](std::string_view word) {
                return folded.starts_with(word) && status_endings_make(std::string_view(folded).substr(word.size()), 2);
            })) {
            status = true;
        } else if (!(letters &&
                     std::ranges::find(password_status_fillers, folded) != std::end(password_status_fillers)) &&
                   !(!token.empty() && token.size() <= 2 && std::ranges::all_of(token, is_ascii_digit)) &&
                   !(!token.empty() && is_status_date(token))) {
            return false;
        }
        at = end;
    }
}

// The end of a reference to where a secret is kept that starts at `pos`, or npos: a variable a shell, a CI
// runner, a template or Windows fills in ("${DB_PASSWORD}", "${{ secrets.DB_PASSWORD }}", "{{ vault_lis_password }}",
// "%HBYS_DB_PASS%", the name of capitals, digits and "_"), and, outside quotes (`quoted` false), a program's read of
// its environment ("os.environ[\"LIS_PASS\"]", "os.getenv('X')", "process.env.X"). No default after the name
// ("${X:-default}" may hold the secret itself).
std::size_t secret_reference_end(std::string_view s, std::size_t pos, bool quoted) {
    constexpr std::size_t npos = std::string_view::npos;
    const auto name_end = [&](std::size_t at, bool dots) {
        if (at >= s.size() || !(is_ascii_letter(s[at]) || s[at] == '_')) return npos;
        while (at < s.size() &&
               (is_ascii_letter(s[at]) || is_ascii_digit(s[at]) || s[at] == '_' || (dots && s[at] == '.'))) {
            ++at;
        }
        return at;
    };
    const auto blanks_end = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at;
    };
    const auto closed = [&](std::size_t at, std::string_view close) {
        return at != npos && s.compare(at, close.size(), close) == 0 ? at + close.size() : npos;
    };
    if (s.compare(pos, 3, "${{") == 0) {
        const std::size_t end = name_end(blanks_end(pos + 3), true);
        return end == npos ? npos : closed(blanks_end(end), "}}");
    }
    if (s.compare(pos, 2, "${") == 0) return closed(name_end(pos + 2, true), "}");
    if (s.compare(pos, 2, "{{") == 0) {
        const std::size_t end = name_end(blanks_end(pos + 2), true);
        return end == npos ? npos : closed(blanks_end(end), "}}");
    }
    if (pos < s.size() && s[pos] == '%') {
        std::size_t at = pos + 1;
        if (at >= s.size() || !((s[at] >= 'A' && s[at] <= 'Z') || s[at] == '_')) return npos;
        while (at < s.size() && ((s[at] >= 'A' && s[at] <= 'Z') || is_ascii_digit(s[at]) || s[at] == '_')) ++at;
        return closed(at, "%");
    }
    if (quoted) return npos;
    if (s.compare(pos, 12, "process.env.") == 0) return name_end(pos + 12, false);
    for (std::string_view call :
         {std::string_view("os.environ["), std::string_view("os.environ.get("), std::string_view("os.getenv("),
          std::string_view("System.getenv("), std::string_view("process.env[")}) {
        if (s.compare(pos, call.size(), call) != 0) continue;
        std::size_t at = pos + call.size();
        if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) return npos;
        const char quote = s[at];
        at = name_end(at + 1, false);
        if (at == npos || at >= s.size() || s[at] != quote) return npos;
        return closed(at + 1, call.back() == '[' ? "]" : ")");
    }
    return npos;
}

// Whether a model's field is defined at `pos`, the whole value to the end of the line `line_end`, with no quote in
// it (a default in quotes may be the secret): an ORM's column, (?:models\.[A-Za-z]++Field|(?:db\.|sa\.)?Column|
// mapped_column)\([^"'\r\n]*\)[ \t]*+EOL ("password = models.CharField(max_length=128)"), or a document schema's
// field of a type, \{[ \t]*+type[ \t]*+:[ \t]*+(?:String|Number|Buffer)(?![A-Za-z0-9_])[^"'{}\r\n]*+\}[ \t]*+,?[ \t]*+EOL
// ("sifre: { type: String, required: true }").
bool field_definition_at(std::string_view s, std::size_t pos, std::size_t line_end) {
    std::size_t last = line_end;
    while (last > pos && is_blank(s[last - 1])) --last;
    const std::string_view value = s.substr(pos, last - pos);
    if (value.find_first_of("\"'") != std::string_view::npos) return false;
    std::size_t at = 0;
    if (value.starts_with("models.")) {
        at = 7;
        while (at < value.size() && is_ascii_letter(value[at])) ++at;
        if (at < 12 || value.compare(at - 5, 5, "Field") != 0) return false;
    } else {
        for (std::string_view name : {std::string_view("db.Column"), std::string_view("sa.Column"),
                                      std::string_view("Column"), std::string_view("mapped_column")}) {
            if (value.starts_with(name)) {
                at = name.size();
                break;
            }
        }
    }
    if (at > 0) return at < value.size() && value[at] == '(' && value.back() == ')';
    // a document schema's field
    if (!value.starts_with("{")) return false;
    const auto blanks_end = [&](std::size_t from) {
        while (from < value.size() && is_blank(value[from])) ++from;
        return from;
    };
    at = blanks_end(1);
    if (value.compare(at, 4, "type") != 0) return false;
    at = blanks_end(at + 4);
    if (at >= value.size() || value[at] != ':') return false;
    at = blanks_end(at + 1);
    bool typed = false;
    for (std::string_view type : {std::string_view("String"), std::string_view("Number"), std::string_view("Buffer")}) {
        if (value.compare(at, type.size(), type) == 0) {
            at += type.size();
            typed = true;
            break;
        }
    }
    if (!typed ||
        (at < value.size() && (is_ascii_letter(value[at]) || is_ascii_digit(value[at]) || value[at] == '_'))) {
        return false;
    }
    const std::size_t close = value.find_first_of("{}", at);
    if (close == std::string_view::npos || value[close] != '}') return false;
    at = blanks_end(close + 1);
    if (at < value.size() && value[at] == ',') at = blanks_end(at + 1);
    return at == value.size();
}

// What a program prints for a value it hides or lacks, besides a run of three "*" or more; compared in either ASCII
// case.
constexpr std::string_view masked_value_placeholders[] = {"<redacted>", "<hidden>", "<none>", "[redacted]",
                                                          "[hidden]",   "(none)",   "(boş)"};

// The programs a command substitution may read a secret from where it is kept: "$(cat /run/secrets/db_pw)",
// "$(vault kv get -field=password secret/lis)".
constexpr std::string_view secret_reading_commands[] = {"cat",         "vault",    "pass",    "gopass",
                                                        "secret-tool", "security", "kubectl", "aws",
                                                        "az",          "gcloud",   "op",      "systemd-creds"};
// The calls that ask for a password when the program runs or read it from a keyring: "getpass.getpass(\"Şifre: \")".
constexpr std::string_view password_asking_calls[] = {"getpass.getpass(", "getpass(", "input(", "raw_input(",
                                                      "keyring.get_password("};
// The SQL functions of the current time a statement sets a column to: "SET sifre_degisti = NOW()".
constexpr std::string_view sql_time_functions[] = {
    "now()", "current_timestamp()", "current_timestamp", "getdate()", "sysdatetime()", "sysdate", "current_date"};

// The end of a value written in a secret's place that starts at `pos`, or npos: a template's or a program's
// reference to where the secret is kept, a call that asks for it, a type, a placeholder or a mask
// (placeholder_value_end):
//   \{\{[ \t]*+(?:(?:\.NAME)++|lookup\('[^'\r\n]*+'(?:[ \t]*+,[ \t]*+'[^'\r\n]*+')*+\))[ \t]*+\}\}, NAME
//     [A-Za-z_][A-Za-z0-9_]*+ ("{{ .Values.db.password }}", "{{ lookup('env', 'DB_PW') }}": no filter, whose
//     default may be the secret);
//   \$\(COMMAND(?:[ \t]++[^()"'`\r\n]*+)?\), COMMAND one of secret_reading_commands;
//   \$(?:[eE]nv:)?[A-Z_][A-Z0-9_]*+ ("$DB_PASSWORD", "$env:LIS_PASSWORD", the name of capitals as for "%X%");
//   INDEX, [A-Za-z_][A-Za-z0-9_.]*+\[(?:"[A-Za-z0-9_:.-]++"|'[A-Za-z0-9_:.-]++')\] ("config[\"Database:Password\"]"),
//     and <%=[ \t]*+INDEX[ \t]*+%> ("<%= ENV[\"DB_PW\"] %>");
//   CALL[^()\r\n]*+\), CALL one of password_asking_calls;
//   (?:string|number|boolean|String)(?:\[\])?[ \t]*+; (a field's type: "password: string;");
//   (?:(?i:bearer|basic)[ \t]++)?<[a-z][a-z_-]*+> ("<your-password-here>", "Bearer <token>");
//   \*{3,}+, x{4,}+ or X{4,}+ ("xxxxxxxxxxxxxxxx").
std::size_t placeholder_value_end(std::string_view s, std::size_t pos) {
    constexpr std::size_t npos = std::string_view::npos;
    const auto blanks_end = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at;
    };
    const auto name_end = [&](std::size_t at, bool capitals, bool dots) {
        const auto first = [&](char c) {
            return capitals ? (c >= 'A' && c <= 'Z') || c == '_' : is_ascii_letter(c) || c == '_';
        };
        const auto next = [&](char c) {
            return first(c) || is_ascii_digit(c) || (!capitals && is_ascii_letter(c)) || (dots && c == '.');
        };
        if (at >= s.size() || !first(s[at])) return npos;
        while (at < s.size() && next(s[at])) ++at;
        return at;
    };
    const auto closed = [&](std::size_t at, std::string_view close) {
        return at != npos && s.compare(at, close.size(), close) == 0 ? at + close.size() : npos;
    };
    const auto single_quoted_end = [&](std::size_t at) {
        if (at >= s.size() || s[at] != '\'') return npos;
        for (++at; at < s.size() && s[at] != '\'' && s[at] != '\r' && s[at] != '\n'; ++at) {}
        return at < s.size() && s[at] == '\'' ? at + 1 : npos;
    };
    const auto index_end = [&](std::size_t at) {
        at = name_end(at, false, true);
        if (at == npos || at + 1 >= s.size() || s[at] != '[' || (s[at + 1] != '"' && s[at + 1] != '\'')) return npos;
        const char quote = s[at + 1];
        std::size_t end = at + 2;
        while (end < s.size() && (is_ascii_letter(s[end]) || is_ascii_digit(s[end]) ||
                                  std::string_view("_:.-").find(s[end]) != std::string_view::npos)) {
            ++end;
        }
        if (end == at + 2 || end >= s.size() || s[end] != quote) return npos;
        return closed(end + 1, "]");
    };
    if (s.compare(pos, 2, "{{") == 0) {
        std::size_t at = blanks_end(pos + 2);
        if (s.compare(at, 7, "lookup(") == 0) {
            at = single_quoted_end(at + 7);
            while (at != npos) {
                const std::size_t comma = blanks_end(at);
                if (comma >= s.size() || s[comma] != ',') break;
                at = single_quoted_end(blanks_end(comma + 1));
            }
            at = closed(at, ")");
        } else {
            const std::size_t start = at;
            while (at < s.size() && s[at] == '.') {
                const std::size_t end = name_end(at + 1, false, false);
                if (end == npos) return npos;
                at = end;
            }
            if (at == start) return npos;
        }
        return at == npos ? npos : closed(blanks_end(at), "}}");
    }
    if (s.compare(pos, 2, "$(") == 0) {
        for (std::string_view command : secret_reading_commands) {
            if (s.compare(pos + 2, command.size(), command) != 0) continue;
            std::size_t at = pos + 2 + command.size();
            if (at < s.size() && is_blank(s[at])) {
                while (at < s.size() && std::string_view("()\"'`\r\n").find(s[at]) == std::string_view::npos) ++at;
            }
            return closed(at, ")");
        }
        return npos;
    }
    if (pos < s.size() && s[pos] == '$') {
        const std::size_t at =
            s.compare(pos + 1, 4, "env:") == 0 || s.compare(pos + 1, 4, "Env:") == 0 ? pos + 5 : pos + 1;
        return name_end(at, true, false);
    }
    if (s.compare(pos, 3, "<%=") == 0) return closed(blanks_end(index_end(blanks_end(pos + 3))), "%>");
    if (const std::size_t end = index_end(pos); end != npos) return end;
    for (std::string_view call : password_asking_calls) {
        if (s.compare(pos, call.size(), call) != 0) continue;
        std::size_t at = pos + call.size();
        while (at < s.size() && std::string_view("()\r\n").find(s[at]) == std::string_view::npos) ++at;
        return closed(at, ")");
    }
    for (std::string_view type : {std::string_view("string"), std::string_view("number"), std::string_view("boolean"),
                                  std::string_view("String")}) {
        if (s.compare(pos, type.size(), type) != 0) continue;
        std::size_t at = pos + type.size();
        if (s.compare(at, 2, "[]") == 0) at += 2;
        return closed(blanks_end(at), ";");
    }
    std::size_t at = pos;
    for (std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
        if (equals_ascii_caseless(s, pos, scheme) && pos + scheme.size() < s.size() &&
            is_blank(s[pos + scheme.size()])) {
            at = blanks_end(pos + scheme.size());
        }
    }
    if (at < s.size() && s[at] == '<') {
        std::size_t end = at + 1;
        if (end >= s.size() || s[end] < 'a' || s[end] > 'z') return npos;
        while (end < s.size() && ((s[end] >= 'a' && s[end] <= 'z') || s[end] == '_' || s[end] == '-')) ++end;
        return closed(end, ">");
    }
    if (at != pos) return npos;
    for (const auto [mark, least] : {std::pair{'*', 3u}, std::pair{'x', 4u}, std::pair{'X', 4u}}) {
        std::size_t end = pos;
        while (end < s.size() && s[end] == mark) ++end;
        if (end - pos >= least) return end;
    }
    return npos;
}

// Whether the value at `pos` (its opening quote `quote_size` bytes before) is, whole, written in a secret's place
// (placeholder_value_end) - to its quote, or to the end of the line with a ";" or "," after it or not - or, without a
// quote, is a key's size, \([0-9]++ bit(?:, [0-9]++ primes)?\) to the end of the line, or sets a column to the time (sql_time_functions, in either ASCII case, then the end of the line, blanks and
// one of , ; ) or blanks and WHERE as a whole word).
bool value_written_in_place(std::string_view s, std::size_t pos, std::size_t quote_size) {
    const auto blanks_end = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at;
    };
    const auto line_ends = [&](std::size_t at) { return at == s.size() || s[at] == '\r' || s[at] == '\n'; };
    if (const std::size_t end = placeholder_value_end(s, pos); end != std::string_view::npos) {
        if (quote_size > 0) return s.compare(end, quote_size, s.substr(pos - quote_size, quote_size)) == 0;
        std::size_t at = blanks_end(end);
        if (at < s.size() && (s[at] == ';' || s[at] == ',')) at = blanks_end(at + 1);
        return line_ends(at);
    }
    if (quote_size > 0) return false;
    // (a key's size as a tool prints it: "Private-Key: (2048 bit, 2 primes)", "Public-Key: (256 bit)")
    const auto digits_end = [&](std::size_t at) {
        const std::size_t start = at;
        while (at < s.size() && is_ascii_digit(s[at])) ++at;
        return at > start ? at : std::string_view::npos;
    };
    if (pos < s.size() && s[pos] == '(') {
        std::size_t at = digits_end(pos + 1);
        if (at != std::string_view::npos && s.compare(at, 4, " bit") == 0) {
            at += 4;
            if (s.compare(at, 2, ", ") == 0) {
                at = digits_end(at + 2);
                at = at != std::string_view::npos && s.compare(at, 7, " primes") == 0 ? at + 7 : std::string_view::npos;
            }
            if (at != std::string_view::npos && at < s.size() && s[at] == ')' && line_ends(blanks_end(at + 1))) {
                return true;
            }
        }
    }
    for (std::string_view function : sql_time_functions) {
        if (!equals_ascii_caseless(s, pos, function)) continue;
        const std::size_t end = pos + function.size();
        const std::size_t at = blanks_end(end);
        if (line_ends(at) || s[at] == ',' || s[at] == ';' || s[at] == ')') return true;
        if (at > end && equals_ascii_caseless(s, at, "where") &&
            (at + 5 == s.size() || !(is_ascii_letter(s[at + 5]) || is_ascii_digit(s[at + 5]) || s[at + 5] == '_'))) {
            return true;
        }
    }
    return false;
}

// Whether a legend of symbols starts at `pos` ("Key: + hafif, ++ orta", "Key: H = yüksek, L = düşük", "Anahtar: ↑
// yüksek, ↓ düşük"): two entries joined by "," (blanks around or none), each a symbol, blanks and a word of letters
// (\p{Ll} and \p{Lu}, no word character after it). A symbol is a capital, blanks and "=", or a run of marks (no word
// character, white space, "," ";" quote or backslash) with blanks and "=" after it or not.
bool legend_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    const auto blanks_end = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at;
    };
    const auto entry_end = [&](std::size_t at) {
        if (at >= s.size()) return std::string_view::npos;
        const std::size_t after_capital = at + seg.length_at(at);
        const std::size_t equals = blanks_end(after_capital);
        if (is_upper(seg.at(at)) && equals > after_capital && equals < s.size() && s[equals] == '=') {
            at = equals + 1;
        } else {
            const std::size_t marks = at;
            for (;;) {
                const char32_t cp = seg.at(at);
                if (at >= s.size() || is_word(cp) || is_space(cp) || cp == ',' || cp == ';' || cp == '"' ||
                    cp == '\'' || cp == '\\') {
                    break;
                }
                at += seg.length_at(at);
            }
            if (at == marks) return std::string_view::npos;
            const std::size_t sign = blanks_end(at);
            if (sign > at && sign < s.size() && s[sign] == '=') at = sign + 1;
        }
        const std::size_t word = blanks_end(at);
        if (word == at) return std::string_view::npos;
        at = word;
        while (at < s.size() && (is_lower(seg.at(at)) || is_upper(seg.at(at)))) at += seg.length_at(at);
        return at > word && seg.no_word_at(at) ? at : std::string_view::npos;
    };
    const std::size_t first = entry_end(pos);
    if (first == std::string_view::npos) return false;
    const std::size_t comma = blanks_end(first);
    if (comma >= s.size() || s[comma] != ',') return false;
    return entry_end(blanks_end(comma + 1)) != std::string_view::npos;
}

// Whether rule 6's value at `pos` (its opening quote `quote_size` bytes before) is, whole, a message's status word,
// a reference to where the secret is kept or a model's field, rather than a secret.
bool value_holds_no_secret(const Segment& seg, std::size_t pos, std::size_t quote_size) {
    const std::string_view s = seg.s;
    const auto ends_line = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at == s.size() || s[at] == '\r' || s[at] == '\n';
    };
    if (quote_size == 0 && field_definition_at(s, pos, seg.line_end(pos))) return true;
    if (value_written_in_place(s, pos, quote_size)) return true;
    // (a value shown masked already, by the program that printed it: "Şifre: ********", "token=<none>")
    std::size_t shown = pos;
    while (shown < s.size() && s[shown] == '*') ++shown;
    if (shown - pos < 3) {
        shown = std::string_view::npos;
        for (std::string_view mask : masked_value_placeholders) {
            if (equals_ascii_caseless(s, pos, mask)) shown = pos + mask.size();
        }
    }
    if (shown != std::string_view::npos) {
        if (quote_size == 0) return ends_line(shown);
        return s.compare(shown, quote_size, s.substr(pos - quote_size, quote_size)) == 0;
    }
    const std::size_t reference = secret_reference_end(s, pos, quote_size > 0);
    if (reference != std::string_view::npos) {
        if (quote_size == 0) return ends_line(reference);
        return s.compare(reference, quote_size, s.substr(pos - quote_size, quote_size)) == 0;
    }
    if (quote_size > 0) return false;
    if (legend_at(seg, pos)) return true;
    return password_status_message(s, pos);
}

// Rule 6. Key words hold no separator, so a match is found from the separator it holds: the key word ends right
// before the separator's optional quote and white space. Separators are taken in order, and the key words that end
// before one from left to right, which finds the leftmost match as a scan of every place would.
Match key_and_value(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    std::size_t tried_up_to = from;  // places before this cannot start a match any more
    for (std::size_t separator = find_byte<':', '=', '%', '-', '<', '\xE2', '\xEF'>(s, from);
         separator != std::string_view::npos;
         separator = find_byte<':', '=', '%', '-', '<', '\xE2', '\xEF'>(s, separator + 1)) {
        const std::size_t separator_size = separator_length(s, separator);
        if (separator_size == 0) continue;
        const std::size_t word_end = name_end_before_separator(s, separator, tried_up_to);
        const std::size_t start =
            key_word_with_tail_before(s, word_end, tried_up_to, seg.before(0), !is_name_tail_byte(s[word_end]));
        tried_up_to = separator + 1;
        if (start == std::string_view::npos) continue;
        // The separator as the pattern reads it from the key word's end: quote, white space, separator.
        const std::size_t name_quote = quote_length(s, word_end);
        std::size_t pos = seg.skip_space(word_end + name_quote);
        if (pos != separator) continue;
        pos = seg.skip_space(separator + separator_size);
        bool announced = false;
        pos = past_announcements(seg, pos, announced, true);
        const std::size_t quote_size = quote_length(s, pos);
        const std::size_t value_start = pos + quote_size;
        if (quote_size == 0 && names_where_a_secret_is(s, value_start)) continue;
        if (value_holds_no_secret(seg, value_start, quote_size)) continue;
        const bool whole = names_a_whole_value(seg, start);
        const std::size_t end = quote_size > 0 ? value_end(seg, value_start, quote_size, whole)
                                               : unquoted_value_end(seg, value_start, name_quote > 0, whole);
        if (end == std::string_view::npos) continue;
        return {start, end, s.substr(start, value_start - start), secret_marker};
    }
    return {};
}

// Rule 6x: an element whose name holds a key word loses its text.
bool is_element_name_char(char32_t cp) {
    return !is_space(cp) && cp != '<' && cp != '>' && cp != '/' && cp != '"' && cp != '\'' && cp != '=';
}

Match element_value(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t open = s.find('<', from); open != std::string_view::npos; open = s.find('<', open + 1)) {
        std::size_t name_end = open + 1;
        while (name_end < s.size() && is_element_name_char(seg.at(name_end))) name_end += seg.length_at(name_end);
        bool named = false;
        for (std::size_t pos = open + 1; pos < name_end && !named; pos += seg.length_at(pos)) {
            named = key_word_starts_at(s, pos, name_end, seg.before(pos));
        }
        if (!named) continue;
        std::size_t tag_end = name_end;
        if (tag_end < s.size() && is_space(seg.at(tag_end)) && !is_line_break(seg.at(tag_end))) {
            tag_end += seg.length_at(tag_end);
            while (tag_end < s.size() && s[tag_end] != '<' && s[tag_end] != '>' && s[tag_end] != '\r' &&
                   s[tag_end] != '\n') {
                ++tag_end;
            }
        }
        if (tag_end >= s.size() || s[tag_end] != '>') continue;
        ++tag_end;
        std::size_t end = tag_end;
        while (end < s.size() && s[end] != '<' && s[end] != '\r' && s[end] != '\n') ++end;
        if (end == tag_end) continue;
        return {open, end, s.substr(open, tag_end - open), secret_marker};
    }
    return {};
}

// Rules 7 and 7d: white space after a scheme word, written or URL-encoded.
std::size_t skip_scheme_space(const Segment& seg, std::size_t pos) {
    for (;;) {
        if (pos < seg.s.size() && is_space(seg.at(pos))) {
            pos += seg.length_at(pos);
        } else if (seg.s.substr(pos, 3) == "%20") {
            pos += 3;
        } else {
            return pos;
        }
    }
}

bool is_token_char(char32_t cp) {
    return (cp < 0x80 && (is_ascii_letter(static_cast<char>(cp)) || is_ascii_digit(static_cast<char>(cp)) ||
                          cp == '.' || cp == '_' || cp == '-' || cp == '+' || cp == '/' || cp == '=')) ||
           cp == kelvin_sign || cp == long_s;
}

// Rule 7.
Match authorisation_token(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t pos = find_byte<'b', 'B'>(s, from); pos != std::string_view::npos;
         pos = find_byte<'b', 'B'>(s, pos + 1)) {
        if (!seg.no_word_before(pos)) continue;
        for (const SchemeWord& word : token_schemes) {
            const std::size_t word_end = match_scheme_word(word, s, pos);
            if (word_end == std::string_view::npos) continue;
            std::size_t end = skip_scheme_space(seg, word_end);
            if (end == word_end) continue;
            const std::size_t token = end;
            std::size_t count = 0;
            while (end < s.size() && is_token_char(seg.at(end))) {
                end += seg.length_at(end);
                ++count;
            }
            // (a word of small letters after the scheme is the text's own: "Basic authentication")
            const std::string_view run = s.substr(token, end - token);
            const bool plain_text = std::all_of(run.begin(), run.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            if (count >= 8 && !plain_text) {
                // The scheme word as written, then one space: the white space goes with the token.
                return {pos, end, s.substr(pos, word_end - pos), spaced_secret_marker};
            }
        }
    }
    return {};
}

// Rule 7d: the parameters of a digest answer (user name, nonce, response…) to the end of the line.
bool is_parameter_name_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-'; }

Match digest_parameters(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t pos = find_byte<'d', 'D'>(s, from); pos != std::string_view::npos;
         pos = find_byte<'d', 'D'>(s, pos + 1)) {
        if (!seg.no_word_before(pos)) continue;
        const std::size_t word_end = match_scheme_word(digest_scheme, s, pos);
        if (word_end == std::string_view::npos) continue;
        const std::size_t values = skip_scheme_space(seg, word_end);
        if (values == word_end) continue;
        std::size_t name_end = values;
        while (name_end < s.size() && is_parameter_name_byte(s[name_end])) ++name_end;
        if (name_end == values) continue;
        const std::size_t equals = seg.skip_space(name_end);
        if (equals >= s.size() || s[equals] != '=') continue;
        return {pos, seg.line_end(values), s.substr(pos, word_end - pos), spaced_secret_marker};
    }
    return {};
}

// ---- Rules PB and PA: a password a clinician writes in a sentence around the word for it

// Whether `cp` is a letter of Turkish's alphabet or of ASCII, small or capital.
bool is_prose_letter(char32_t cp) {
    return (cp < 0x80 && is_ascii_letter(static_cast<char>(cp))) || is_turkish_letter(cp);
}
bool is_prose_small(char32_t cp) {
    return (cp >= 'a' && cp <= 'z') || cp == U'ç' || cp == U'ğ' || cp == U'ı' || cp == U'ö' || cp == U'ş' || cp == U'ü';
}
bool is_prose_capital(char32_t cp) { return is_prose_letter(cp) && !is_prose_small(cp); }
// A character of a password written in a sentence: none of white space, quotes, ",", ";", "}" or "\".
bool is_prose_token_char(char32_t cp) {
    return !is_space(cp) && cp != '"' && cp != '\'' && cp != ',' && cp != ';' && cp != '}' && cp != '\\';
}
bool is_prose_symbol(char32_t cp) { return std::u32string_view(U"_#$@!%*&+=?").find(cp) != std::u32string_view::npos; }

// The end of the run of password characters at `pos`.
std::size_t prose_token_end(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const Decoded d = decode_at(text, pos);
        if (!is_prose_token_char(d.cp)) break;
        pos += d.length;
    }
    return pos;
}

// Whether the run [start, end) of password characters looks like a password, not a word: six characters or more,
// holding a digit and a letter, a small letter right before a capital, or a symbol (not "." or "-", which words
// hold: "e-posta") between letters or digits; not opening with a bracket (a code, a marker: "(K-087)",
// "[REDACTED-"), an error's code ("ORA-01017"), a version ("v2.1.0") nor a date or time.
bool looks_like_a_password(std::string_view text, std::size_t start, std::size_t end) {
    const std::string_view token = text.substr(start, end - start);
    // (a bracket opens a code or a marker, "(K-087)", "[REDACTED-SECRET]")
    if (token.empty() || std::string_view("([<{").find(token[0]) != std::string_view::npos) return false;
    const auto all = [&](std::size_t from, auto pred) {
        return std::all_of(token.begin() + static_cast<std::ptrdiff_t>(from), token.end(), pred);
    };
    if (const std::size_t dash = token.find('-');
        dash != std::string_view::npos && dash > 0 && dash + 1 < token.size() &&
        std::all_of(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(dash),
                    [](char c) { return c >= 'A' && c <= 'Z'; }) &&
        all(dash + 1, [](char c) { return is_ascii_digit(c); })) {
        return false;
    }
    {
        const std::size_t from = !token.empty() && (token[0] == 'v' || token[0] == 'V') ? 1 : 0;
        std::size_t dots = 0;
        bool version = from < token.size() && is_ascii_digit(token[from]);
        for (std::size_t k = from; k < token.size() && version; ++k) {
            if (token[k] == '.') {
                ++dots;
                version = k + 1 < token.size() && is_ascii_digit(token[k + 1]);
            } else {
                version = is_ascii_digit(token[k]);
            }
        }
        if (version && dots > 0) return false;
    }
    // (a date or time: "2026-03-04T10:20:30Z")
    if (is_ascii_digit(token[0]) && std::ranges::all_of(token, [](char c) {
            return std::string_view("0123456789.:/+TZ-").find(c) != std::string_view::npos;
        })) {
        return false;
    }
    std::size_t chars = 0;
    bool digit = false, letter = false, shaped = false;
    char32_t previous = no_char, before_previous = no_char;
    for (std::size_t pos = start; pos < end;) {
        const Decoded d = decode_at(text, pos);
        ++chars;
        digit = digit || (d.cp >= '0' && d.cp <= '9');
        letter = letter || is_prose_letter(d.cp);
        const auto letter_or_digit = [](char32_t cp) { return is_prose_letter(cp) || (cp >= '0' && cp <= '9'); };
        if (previous != no_char && is_prose_small(previous) && is_prose_capital(d.cp)) shaped = true;
        if (before_previous != no_char && letter_or_digit(before_previous) && is_prose_symbol(previous) &&
            letter_or_digit(d.cp)) {
            shaped = true;
        }
        before_previous = previous;
        previous = d.cp;
        pos += d.length;
    }
    return chars >= 6 && ((digit && letter) || shaped);
}

// The words of `text` (runs without white space), each with whether only blanks stand between it and the one before.
struct ProseWord {
    std::size_t start, end;
    bool blanks_before;
};
std::vector<ProseWord> prose_words(std::string_view text) {
    std::vector<ProseWord> words;
    bool blanks_only = false;
    // (a byte below 0x80 is its own character)
    const auto at = [&](std::size_t pos) -> Decoded {
        const auto byte = static_cast<unsigned char>(text[pos]);
        return byte < 0x80 ? Decoded{byte, 1} : decode_at(text, pos);
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = at(pos);
        if (is_space(d.cp)) {
            blanks_only = blanks_only && (d.cp == ' ' || d.cp == '\t');
            pos += d.length;
            continue;
        }
        const std::size_t start = pos;
        while (pos < text.size()) {
            const Decoded e = at(pos);
            if (is_space(e.cp)) break;
            pos += e.length;
        }
        words.push_back({start, pos, !words.empty() && blanks_only && start > words.back().end});
        blanks_only = true;
    }
    return words;
}

// The form of the Turkish key word (a stem or one of its endings) that is exactly [start, end), or none.
KeyForm turkish_key_form(std::string_view text, std::size_t start, std::size_t end) {
    std::array<KeyStart, most_key_starts> found;
    const std::size_t count = key_words_ending_at(text, end, start, found);
    for (std::size_t k = 0; k < count; ++k) {
        if (found[k].start == start && (found[k].form == KeyForm::stem || found[k].form == KeyForm::inflected)) {
            return found[k].form;
        }
    }
    return KeyForm::none;
}

// Whether a byte may start a Turkish key word, "token" or "anahtar" (a letter of their first ones, or the lead byte
// of "ş" and "Ş"): a cheap test before the key words are looked up.
bool may_start_a_turkish_key_word(char c) {
    return std::string_view("sSpPjJbBtTaA\xC5").find(c) != std::string_view::npos;
}

// Whether a Turkish key word's form ending in "with" (-le, -la: "şifresiyle", "parolayla") is exactly [start, end).
bool instrumental_key_form(std::string_view text, std::size_t start, std::size_t end) {
    return end - start >= 2 && (text[end - 2] | 0x20) == 'l' &&
           ((text[end - 1] | 0x20) == 'e' || (text[end - 1] | 0x20) == 'a') &&
           turkish_key_form(text, start, end) == KeyForm::inflected;
}

// Rule 7b.
bool is_quote(char32_t cp) { return cp == '"' || cp == '\''; }
bool is_value_char(char32_t cp) {
    return cp != '"' && cp != ',' && cp != ';' && cp != '}' && cp != '\'' && cp != '\\' && !is_space(cp);
}
bool is_closing_mark(char32_t cp) { return cp == '.' || cp == ':' || cp == ')'; }
bool is_time_mark(char32_t cp) {
    return cp == '.' || cp == ':' || cp == '/' || cp == '+' || cp == '-' || cp == 'T' || cp == 'Z';
}

// The end of the run of backslashes at `pos` (`pos` itself when there is none).
std::size_t backslashes_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && s[pos] == '\\') ++pos;
    return pos;
}

// Whether a value's first word starts at `pos`: a character of a word (not white space, a quote, ",", ";" or "}"),
// or a run of backslashes that no quote follows.
bool word_starts_at(const Segment& seg, std::size_t pos) {
    if (pos >= seg.s.size()) return false;
    if (seg.s[pos] == '\\') return !is_quote(seg.at(backslashes_end(seg.s, pos)));
    return is_value_char(seg.at(pos));
}

// The end of the first word of a value at `pos`: its characters, and runs of backslashes that no quote follows.
std::size_t first_word_end(const Segment& seg, std::size_t pos) {
    const std::size_t n = seg.s.size();
    while (pos < n) {
        if (seg.s[pos] == '\\') {
            const std::size_t run_end = backslashes_end(seg.s, pos);
            if (is_quote(seg.at(run_end))) break;
            pos = run_end;
        } else if (is_value_char(seg.at(pos))) {
            pos += seg.length_at(pos);
        } else {
            break;
        }
    }
    return pos;
}

// What a key word standing alone keeps after it: nothing (a value goes whatever it is), the words the program
// writes of itself and dates and times, or those and plain numbers too (after an English key word: "token 3 kez";
// after a Turkish stem a number is how a clinician writes the secret: "şifre 1234").
enum class Plain : std::uint8_t { none, words_and_times, words_and_numbers };

// Whether the first word [start, end) is one the program writes of itself after a key word: a word all in lower
// or all in upper case, perhaps closed by ".", ":" or ")" ("token deposu erişilemez", "KEY ÜRETİLMEDİ"), a date or
// time (\d[\d.:/+TZ-]* with one of those marks), a number (when `numbers`), or marks without a word character
// ("parola — tahmin").
bool plain_word(const Segment& seg, std::size_t start, std::size_t end, bool numbers) {
    // (a certificate's field named after the key word, as a tool prints it: "Signature Algorithm:", "Key Usage:",
    // "Subject Key Identifier:", "Subject Public Key Info:")
    for (std::string_view field : {std::string_view("Algorithm:"), std::string_view("Usage:"),
                                   std::string_view("Identifier:"), std::string_view("Info:")}) {
        if (seg.s.substr(start, end - start) == field) return true;
    }
    const char32_t first = seg.at(start);
    bool marks_only = true;
    for (std::size_t pos = start; pos < end && marks_only; pos += seg.length_at(pos))
        marks_only = !is_word(seg.at(pos));
    if (marks_only) return true;
    if (is_digit(first)) {
        bool marked = false;
        for (std::size_t pos = start; pos < end; pos += seg.length_at(pos)) {
            const char32_t cp = seg.at(pos);
            if (is_time_mark(cp)) {
                marked = true;
            } else if (!is_digit(cp)) {
                return false;
            }
        }
        return numbers || marked;
    }
    // (or such a word in brackets: "Şifre (tekrar)")
    const bool bracketed = first == '(';
    const std::size_t word = bracketed ? start + 1 : start;
    bool (*const same_case)(char32_t) = is_lower(seg.at(word)) ? is_lower : is_upper;
    std::size_t pos = word;
    while (pos < end && same_case(seg.at(pos))) pos += seg.length_at(pos);
    if (pos == word) return false;
    if (bracketed) return pos + 1 == end && seg.at(pos) == ')';
    if (pos < end && is_closing_mark(seg.at(pos))) pos += seg.length_at(pos);
    return pos == end;
}

// Whether a door's key word stands at [start, end): "anahtar", "anahtarı" or "anahtarlar", folded.
bool door_key_word_at(std::string_view s, std::size_t start, std::size_t end) {
    return std::ranges::any_of(std::array<std::string_view, 3>{"anahtar", "anahtari", "anahtarlar"},
                               [&](std::string_view word) { return folded_word_end(s, start, word) == end; });
}

// Whether a place's code with a Turkish case ending stands at `pos`: [A-Za-z0-9] then [A-Za-z0-9./-], an apostrophe
// (' or ’) and, as the whole word after it, one of the locative, ablative and dative endings, n?[dt][ae]n? or
// [yn]?[ae] ("B-204'te", "dolap 3'ten", "kat 2'ye"): where a door's key is, no secret.
bool coded_place_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    if (pos >= s.size() || !(is_ascii_letter(s[pos]) || is_ascii_digit(s[pos]))) return false;
    std::size_t at = pos;
    while (at < s.size() &&
           (is_ascii_letter(s[at]) || is_ascii_digit(s[at]) || s[at] == '.' || s[at] == '/' || s[at] == '-')) {
        ++at;
    }
    if (at < s.size() && s[at] == '\'') {
        ++at;
    } else if (s.substr(at).starts_with("\u2019")) {
        at += 3;
    } else {
        return false;
    }
    std::size_t end = at;
    while (end < s.size() && is_word(seg.at(end))) end += seg.length_at(end);
    const std::string_view ending = s.substr(at, end - at);
    const auto vowel = [](char c) { return c == 'a' || c == 'e'; };
    std::size_t i = 0;
    if (i < ending.size() && ending[i] == 'n') ++i;
    if (i + 1 < ending.size() && (ending[i] == 'd' || ending[i] == 't') && vowel(ending[i + 1])) {
        i += 2;
        if (i < ending.size() && ending[i] == 'n') ++i;
        if (i == ending.size()) return true;
    }
    return (ending.size() == 1 && vowel(ending[0])) ||
           (ending.size() == 2 && (ending[0] == 'y' || ending[0] == 'n') && vowel(ending[1]));
}

// Whether rooms' or cabinets' codes stand in brackets at `pos`, after a door's key word: "(", codes of one to three
// capitals, "-" and one to four digits joined by "," and blanks or none, ")" ("Oda anahtarı (B-12, B-14) teslim
// alındı").
bool bracketed_place_codes_at(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || s[pos] != '(') return false;
    std::size_t at = pos + 1;
    for (;;) {
        const std::size_t letters = at;
        while (at < s.size() && at - letters < 3 && s[at] >= 'A' && s[at] <= 'Z') ++at;
        if (at == letters || at >= s.size() || s[at] != '-') return false;
        const std::size_t digits = ++at;
        while (at < s.size() && at - digits < 4 && is_ascii_digit(s[at])) ++at;
        if (at == digits || at >= s.size()) return false;
        if (s[at] == ')') return true;
        if (s[at] != ',') return false;
        ++at;
        while (at < s.size() && is_blank(s[at])) ++at;
    }
}

// The value of rule 7b at `pos` (after the white space): its start (past its quote) and end, or npos.
struct SpacedValue {
    std::size_t start = std::string_view::npos;
    std::size_t end = std::string_view::npos;
};
// The verbs a clinician writes after the word of a password when telling what happened to it ("Şifremi unuttum",
// "şifre değiştir", "parolamı sıfırlayamıyorum", "Şifreyi göster"), by their stems, folded: the word after is no
// secret.
constexpr std::string_view password_verbs[] = {"unut",   "degis",   "sifirla", "yenile", "hatirla",
                                               "kaybet", "kilitle", "goster",  "gizle"};

// The words of the messages a program shows about a password, whole and folded ("Şifrenizi mi unuttunuz?",
// "Parolanız başarıyla değiştirildi.", "Lütfen şifrenizi giriniz.", "Jetonun süresi doldu"): after the word of a
// password they are no secret. (A closed list: a word not on it after the key word is still taken.)
constexpr std::string_view password_prose_words[] = {
    "mi",
    "mu",
    "ve",
    "veya",
    "ile",
    "icin",
    "en",
    "cok",
    "bos",
    "da",
    "de",
    "ise",
    "bir",
    "lutfen",
    "tekrar",
    "dogru",
    "yanlis",
    "hatali",
    "gecersiz",
    "zayif",
    "guclu",
    "farkli",
    "gerekli",
    "gereklidir",
    "olmali",
    "olmalidir",
    "basariyla",
    "basarili",
    "giriniz",
    "girin",
    "girildi",
    "girilmedi",
    "girmeniz",
    "suresi",
    "suresinin",
    "doldu",
    "dolmustur",
    "sona",
    "icinde",
    "kaydedildi",
    "kimseyle",
    "yonetici",
    "eslesmiyor",
    "uyusmuyor",
    "gonderildi",
    "alani",
    "kurallari",
    "politikasi",
    // (what a clinician did with it: "Tr_2703 şifresiyle girdim, hata verdi")
    "girdim",
    "girdik",
    "girdi",
    "giremedim",
    "giremiyorum",
    "girmedim",
    "giriyorum",
    "giris",
    "girilemedi",
    "girilemiyor",
    "girilmis",
    "girilmisti",
    "girilmistir",
    "girilmemis",
    "girmis",
    "girmisti",
    "girmistir",
    "girmemis",
    "girilir",
    "girilerek",
    "girip",
    "baglandim",
    "baglanamadim",
    "yapamadim",
};
// After a number, the words that make it a count ("Şifre 3 kez yanlış girildi", "Parola 90 günde bir"), by
// their stems.
constexpr std::string_view password_count_words[] = {"kez", "defa", "karakter", "gun"};

// A sentence going on after the word of a password, no value of it ("Hasta şifresini bilmiyor; doğrulama SMS ile
// yapıldı", "Parola Yönetimi prosedürü", "Oturum belirteci (token) yenilendi", "PIN 2 lezyonu izlemde"): after a digit
// and blanks or not, two or more items, each a word of letters alone (no small letter before a capital, words joined
// by "-") or a gloss of one to four such words in brackets, with one of , ; . : or none and blanks after each but the
// last, one of the first four reading as a sentence's: a gloss, a conjunction (prose_conjunctions, whole), a noun
// (prose_nouns, by its stem) or a verb's ending (prose_verb_endings: a passive or negative past, a present going on).
// A password is one word, so a single word stays a value ("parola hastane"), as does any run holding a digit or a
// mark, and a run of plain words that shows no sentence ("şifre mavi deniz").
constexpr std::string_view prose_conjunctions[] = {"ile", "ve", "veya", "ama", "fakat", "icin", "gibi", "and",
                                                   "or",  "on", "in",   "of",  "for",   "with", "the"};
constexpr std::string_view prose_nouns[] = {"yonetim", "prosedur", "politika", "cekilis",
                                            "etkinli", "service",  "santa",    "lezyon"};
constexpr std::string_view prose_verb_endings[] = {"ldi", "ldu", "ndi", "ndu", "madi", "medi", "iyor", "uyor"};

// Whether the folded letters of `s` from `start` to `end` end with `ending`.
bool folded_ends_with(std::string_view s, std::size_t start, std::size_t end, std::string_view ending) {
    std::size_t pos = end;
    for (std::size_t k = ending.size(); k-- > 0;) {
        if (pos <= start) return false;
        const std::size_t at = char_start_before(s, pos);
        if (fold_symbol(decode_at(s, at).cp) != symbol_of_ascii(ending[k])) return false;
        pos = at;
    }
    return true;
}

// The end of a word of letters alone at `pos`, no small letter before a capital, parts joined by "-"
// (\p{Lu}?+\p{Ll}++|\p{Lu}++ each, then no word character), or npos.
std::size_t prose_word_end(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    const auto part_end = [&](std::size_t at) {
        if (at >= s.size()) return std::string_view::npos;
        const std::size_t first = at;
        if (is_upper(seg.at(at))) {
            at += seg.length_at(at);
            if (at < s.size() && is_lower(seg.at(at))) {
                while (at < s.size() && is_lower(seg.at(at))) at += seg.length_at(at);
            } else {
                while (at < s.size() && is_upper(seg.at(at))) at += seg.length_at(at);
            }
        } else {
            while (at < s.size() && is_lower(seg.at(at))) at += seg.length_at(at);
        }
        return at == first ? std::string_view::npos : at;
    };
    std::size_t end = part_end(pos);
    if (end == std::string_view::npos) return end;
    while (end < s.size() && s[end] == '-') {
        const std::size_t next = part_end(end + 1);
        if (next == std::string_view::npos) break;
        end = next;
    }
    return seg.no_word_at(end) ? end : std::string_view::npos;
}

bool prose_run_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    if (pos + 1 < s.size() && is_ascii_digit(s[pos]) && is_blank(s[pos + 1])) {
        pos += 1;
        while (pos < s.size() && is_blank(s[pos])) ++pos;
    }
    const auto evidence = [&](std::size_t start, std::size_t end) {
        return std::ranges::any_of(prose_conjunctions,
                                   [&](std::string_view word) {
                                       const std::size_t at = folded_word_end(s, start, word);
                                       return at != std::string_view::npos && seg.no_word_at(at);
                                   }) ||
               std::ranges::any_of(prose_nouns,
                                   [&](std::string_view noun) {
                                       const std::size_t at = folded_word_end(s, start, noun);
                                       return at != std::string_view::npos && at <= end;
                                   }) ||
               std::ranges::any_of(prose_verb_endings,
                                   [&](std::string_view ending) { return folded_ends_with(s, start, end, ending); });
    };
    std::size_t items = 0;
    std::size_t first_evidence = std::string_view::npos;
    std::size_t at = pos;
    while (items < 4) {
        std::size_t end = std::string_view::npos;
        bool found = false;
        if (at < s.size() && s[at] == '(') {
            std::size_t word = at + 1;
            for (int words = 0; words < 4; ++words) {
                const std::size_t word_end = prose_word_end(seg, word);
                if (word_end == std::string_view::npos) break;
                if (word_end < s.size() && s[word_end] == ')') {
                    end = word_end + 1;
                    break;
                }
                std::size_t next = word_end;
                while (next < s.size() && is_blank(s[next])) ++next;
                if (next == word_end) break;
                word = next;
            }
            found = end != std::string_view::npos;
        } else {
            end = prose_word_end(seg, at);
            found = end != std::string_view::npos && evidence(at, end);
        }
        if (end == std::string_view::npos) break;
        if (found && first_evidence == std::string_view::npos) first_evidence = items;
        ++items;
        std::size_t next = end;
        if (next < s.size() && (s[next] == ',' || s[next] == ';' || s[next] == '.' || s[next] == ':')) ++next;
        const std::size_t blanks = next;
        while (next < s.size() && is_blank(s[next])) ++next;
        if (next == blanks) break;
        at = next;
    }
    return first_evidence != std::string_view::npos && items >= 2;
}

// Whether the value at `pos` is a message's words about a password: it starts with one of the password verbs or
// is one of the prose words (letters compared folded), or a number of times, characters or days.
bool starts_with_password_verb(const Segment& seg, std::size_t pos) {
    if (prose_run_at(seg, pos)) return true;
    if (std::ranges::any_of(password_verbs, [&](std::string_view verb) {
            return folded_word_end(seg.s, pos, verb) != std::string_view::npos;
        })) {
        return true;
    }
    if (std::ranges::any_of(password_prose_words, [&](std::string_view word) {
            const std::size_t end = folded_word_end(seg.s, pos, word);
            return end != std::string_view::npos && seg.no_word_at(end);
        })) {
        return true;
    }
    std::size_t at = pos;
    while (at < seg.s.size() && is_digit(seg.at(at))) at += seg.length_at(at);
    if (at == pos) return false;
    const std::size_t digits_end = at;
    while (at < seg.s.size() && is_blank(seg.s[at])) ++at;
    if (at == digits_end) return false;
    return std::ranges::any_of(password_count_words, [&](std::string_view word) {
        return folded_word_end(seg.s, at, word) != std::string_view::npos;
    });
}

// The English words of a password, after which a number goes as after a Turkish stem.
constexpr std::string_view password_words[] = {"password", "passwd", "passcode"};

// Whether the columns of a database key stand at `pos` after the word "key": "(hasta_id)=(48213)" as a constraint's
// error tells the key's value, or "(birim_id) REFERENCES birim(id)": "(" and names of [A-Za-z_][A-Za-z0-9_]* joined
// by "," (blanks around), ")". (A bracketed word alone is a value: "şifre (Kedi77)".)
bool sql_key_columns_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    const auto is_start = [](char c) { return is_ascii_letter(c) || c == '_'; };
    const auto is_identifier_byte = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; };
    const auto past_blanks = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at;
    };
    if (pos >= s.size() || s[pos] != '(') return false;
    std::size_t at = past_blanks(pos + 1);
    for (;;) {
        if (at >= s.size() || !is_start(s[at])) return false;
        while (at < s.size() && is_identifier_byte(s[at])) ++at;
        at = past_blanks(at);
        if (at < s.size() && s[at] == ',') {
            at = past_blanks(at + 1);
            continue;
        }
        break;
    }
    if (at >= s.size() || s[at] != ')') return false;
    ++at;
    if (at < s.size() && s[at] == '=') return at + 1 < s.size() && s[at + 1] == '(';
    const std::size_t blanks_end = past_blanks(at);
    return blanks_end > at && equals_ascii_caseless(s, blanks_end, "references") &&
           (blanks_end + 10 == s.size() || !is_identifier_byte(s[blanks_end + 10]));
}

bool sql_type_at(std::string_view text, std::size_t pos);

// Whether a column's definition starts at `pos` after a key word: an SQL type as a whole word (see sql_type_at), then
// its size in brackets ("VARCHAR(255)", "decimal(10, 2)", "nvarchar(max)") or, after blanks, a constraint's first
// word ("TEXT NOT NULL"): "password VARCHAR(255) NOT NULL," names a column, no password.
constexpr std::string_view sql_constraint_words[] = {"not", "null", "default", "primary", "unique", "collate"};

bool sql_column_definition_at(const Segment& seg, std::size_t pos) {
    const std::string_view s = seg.s;
    if (!sql_type_at(s, pos)) return false;
    const auto is_identifier = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; };
    const auto past_blanks = [&](std::size_t at) {
        while (at < s.size() && is_blank(s[at])) ++at;
        return at;
    };
    const auto past_digits = [&](std::size_t at) {
        while (at < s.size() && is_ascii_digit(s[at])) ++at;
        return at;
    };
    std::size_t at = pos;
    while (at < s.size() && is_identifier(s[at])) ++at;
    if (at < s.size() && s[at] == '(') {
        at = past_blanks(at + 1);
        if (equals_ascii_caseless(s, at, "max")) {
            at += 3;
        } else {
            const std::size_t digits_end = past_digits(at);
            if (digits_end == at) return false;
            at = past_blanks(digits_end);
            if (at < s.size() && s[at] == ',') {
                const std::size_t scale = past_blanks(at + 1);
                const std::size_t scale_end = past_digits(scale);
                if (scale_end == scale) return false;
                at = scale_end;
            }
        }
        at = past_blanks(at);
        return at < s.size() && s[at] == ')';
    }
    const std::size_t word = past_blanks(at);
    if (word == at) return false;
    return std::ranges::any_of(sql_constraint_words, [&](std::string_view w) {
        return equals_ascii_caseless(s, word, w) && (word + w.size() == s.size() || !is_identifier(s[word + w.size()]));
    });
}

// What a command line's option names that is no secret: a key file's name ("openssl req -key server.key"), by
// its extension in either ASCII case, and the words of a message about the option ("Using --password via the CLI
// is insecure"), whole and folded.
constexpr std::string_view key_file_extensions[] = {"key", "pem", "crt", "cer", "csr",
                                                    "der", "p12", "pfx", "jks", "pub"};
constexpr std::string_view option_prose_words[] = {"via", "flag", "option", "argument", "parameter"};

bool option_names_no_secret(const Segment& seg, std::size_t pos) {
    const std::size_t end = first_word_end(seg, pos);
    for (std::string_view extension : key_file_extensions) {
        if (end - pos > extension.size() && seg.s[end - extension.size() - 1] == '.' &&
            equals_ascii_caseless(seg.s, end - extension.size(), extension)) {
            return true;
        }
    }
    return std::ranges::any_of(option_prose_words, [&](std::string_view word) {
        const std::size_t word_end = folded_word_end(seg.s, pos, word);
        return word_end != std::string_view::npos && seg.no_word_at(word_end);
    });
}

// `verbs_kept`: a value that starts with a password verb or an option ("-" and a letter) is none; `option`: nor is what an option names that is no
// secret; `after_option`: a name alone on the option's line is its value (see announcement_end).
struct ValuePlace {
    std::size_t value_pos = std::string_view::npos;
    bool announced = false;
    std::size_t after_olarak = std::string_view::npos;
    std::size_t after_is = std::string_view::npos;
};
SpacedValue spaced_value(const Segment& seg, std::size_t pos, Plain keeps, bool verbs_kept, bool option = false,
                         bool after_option = false, bool whole = false) {
    const std::string_view s = seg.s;
    const std::size_t quote_size = quote_length(s, pos);
    const std::size_t start = pos + quote_size;
    if (starts_like_a_separator(s, start)) return {};  // rule 6's
    if (sql_key_columns_at(seg, start) || sql_column_definition_at(seg, start)) return {};
    if (!word_starts_at(seg, start)) return {};
    if (announcement_end(seg, start, after_option) != std::string_view::npos) return {};
    if (verbs_kept && starts_with_password_verb(seg, start)) return {};
    // (nor, after a key word that is no option, a command line's next option: "server.key -out x", "passwd
    // --expire ayse")
    if (verbs_kept && seg.s[start] == '-') {
        const std::size_t letter = start + 1 < seg.s.size() && seg.s[start + 1] == '-' ? start + 2 : start + 1;
        if (letter < seg.s.size() && is_ascii_letter(seg.s[letter])) return {};
    }
    if (option && option_names_no_secret(seg, start)) return {};
    // (nor, after a key word that is no option, a file's path alone: "auth-user-pass /etc/openvpn/creds.txt")
    if (!after_option && quote_size == 0 && file_path_alone(seg, start)) return {};
    if (keeps != Plain::none && plain_word(seg, start, first_word_end(seg, start), keeps == Plain::words_and_numbers)) {
        return {};
    }
    // (nor, where a plain word is kept, a literal: "User may change password   Yes")
    if (keeps != Plain::none && literal_at(seg, start, false)) return {};
    const std::size_t end = value_end(seg, start, quote_size, whole);
    if (end == std::string_view::npos) return {};
    return {start, end};
}

// Whether the name that ends at `end` (holding a key word) is a part of a path ("/run/secrets/db_password mounted"): its
// name characters (ASCII [A-Za-z0-9_.-] and word characters beyond ASCII) follow a "/" or "\".
bool in_a_path(const Segment& seg, std::size_t end) {
    std::size_t pos = end;
    while (pos > 0) {
        const std::size_t prev = char_start_before(seg.s, pos);
        const char32_t cp = decode_at(seg.s, prev).cp;
        const bool name_char = cp < 0x80 ? is_name_tail_byte(static_cast<char>(cp)) : is_word(cp);
        if (!name_char) return cp == '/' || cp == '\\';
        pos = prev;
    }
    return seg.before_segment == '/' || seg.before_segment == '\\';
}

// A match of rule 7b ends its key word where white space starts; for each such place from left to right, the key
// words that end there are tried from the leftmost, which finds the leftmost match as a scan of every place would.
Match key_space_value(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    const std::size_t n = s.size();
    std::size_t ws = from;
    while (ws < n) {
        const Decoded d = decode_at(s, ws);
        if (!is_space(d.cp) || (ws > from && is_space(seg.before(ws)))) {
            ws += d.length;
            continue;
        }
        const std::size_t after_space = seg.skip_space(ws);
        std::array<KeyStart, most_key_starts> starts;
        const std::size_t count = key_words_ending_at(s, ws, from, starts, seg.before(0));
        if (count == 0) {
            ws = after_space;
            continue;
        }
        // Where the value may be, after a key word (or, `after_option`, after an option, whose value on its line
        // is a name alone as well: "-storepass password").
        const auto place_of_value = [&](bool after_option) {
            ValuePlace place;
            // Lines below that announce a value are passed over to it, which goes whatever it is.
            place.value_pos = past_announcements(seg, after_space, place.announced, after_option);
            // "şifre olarak X": the value after "olarak", when there is one.
            if (const std::size_t olarak = folded_word_end(s, place.value_pos, "olarak");
                olarak != std::string_view::npos && olarak < n && is_space(seg.at(olarak))) {
                place.after_olarak = seg.skip_space(olarak);
            }
            // "password is X", "token was X": the value after the verb on its line, when it is no plain word or time.
            for (std::string_view verb : {std::string_view("is"), std::string_view("was")}) {
                std::size_t at = folded_word_end(s, place.value_pos, verb);
                if (at == std::string_view::npos) continue;
                const std::size_t verb_end = at;
                while (at < n && is_space(seg.at(at)) && !is_line_break(seg.at(at))) at += decode_at(s, at).length;
                if (at > verb_end) place.after_is = at;
            }
            return place;
        };
        const ValuePlace after_key = place_of_value(false);
        std::optional<ValuePlace> after_option;
        // (the key words that end here lie in one name: a path's part or not)
        const bool path = in_a_path(seg, ws);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t start = starts[k].start;
            const char32_t before = seg.before(start);
            const bool standalone = !is_word(before);
            const bool attached = before == '_' || (is_lower(before) && is_upper(seg.at(start)));
            if ((!standalone && !attached) || path) continue;
            // An option of a command line ("--password x", "-token x") is followed by its value, whatever it is.
            bool option = false;
            if (before == '-') {
                const char32_t second = seg.before(start - 1);
                option = second == no_char || is_space(second) ||
                         (second == '-' && (seg.before(start - 2) == no_char || is_space(seg.before(start - 2))));
            }
            if (option && !after_option) after_option = place_of_value(true);
            const auto& [value_pos, announced, after_olarak, after_is] = option ? *after_option : after_key;
            const bool whole = names_a_whole_value(seg, start);
            SpacedValue value;
            if (after_olarak != std::string_view::npos) {
                value = spaced_value(seg, after_olarak, Plain::none, false, false, option, whole);
            }
            if (after_is != std::string_view::npos) {
                value = spaced_value(seg, after_is, announced ? Plain::none : Plain::words_and_times,
                                     !option && !announced, option && !announced, option, whole);
            }
            if (value.start == std::string_view::npos) {
                const KeyForm form = starts[k].form;
                // (a password's word keeps no number: "password 1234" is a PIN)
                const bool names_a_password = std::ranges::any_of(
                    password_words, [&](std::string_view word) { return folded_word_end(s, start, word) == ws; });
                const Plain keeps = !standalone || option || announced ? Plain::none
                                    : names_a_password                 ? Plain::words_and_times
                                    : form == KeyForm::bare            ? Plain::words_and_numbers
                                    : form == KeyForm::stem            ? Plain::words_and_times
                                                                       : Plain::none;
                // (a door's key kept at a coded place: "Oda anahtarı B-204'te bırakıldı")
                const bool door_at_place = keeps == Plain::words_and_times && form == KeyForm::stem &&
                                           door_key_word_at(s, start, ws) &&
                                           (coded_place_at(seg, value_pos) || bracketed_place_codes_at(s, value_pos));
                if (!door_at_place) {
                    value =
                        spaced_value(seg, value_pos, keeps, !option && !announced, option && !announced, option, whole);
                }
            }
            if (value.start != std::string_view::npos) {
                return {start, value.end, s.substr(start, value.start - start), secret_marker};
            }
        }
        ws = after_space;
    }
    return {};
}

// Rule 0: a token of three or more base64url parts, the first a JSON object's ("eyJ" is how '{"' begins).
bool is_base64url_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-'; }
std::size_t base64url_run_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_base64url_byte(s[pos])) ++pos;
    return pos;
}

Match signed_token(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    for (std::size_t at = s.find("eyJ", from); at != std::string_view::npos; at = s.find("eyJ", at + 1)) {
        const char32_t before = seg.before(at);
        if (before < 0x80 && is_base64url_byte(static_cast<char>(before))) continue;
        const std::size_t header_end = base64url_run_end(s, at + 3);
        if (header_end == at + 3 || header_end >= s.size() || s[header_end] != '.') continue;
        const std::size_t payload_end = base64url_run_end(s, header_end + 1);
        if (payload_end == header_end + 1 || payload_end >= s.size() || s[payload_end] != '.') continue;
        std::size_t end = base64url_run_end(s, payload_end + 1);
        while (end < s.size() && s[end] == '.') {
            const std::size_t part_end = base64url_run_end(s, end + 1);
            if (part_end == end + 1) break;
            end = part_end;
        }
        return {at, end, {}, secret_marker};
    }
    return {};
}

// Rule 0b: a key standing alone by its shape: a whole run of [A-Za-z0-9+/_-] (and up to two "=" of padding) that
// no such character, "=", ".", "\\" or ":" comes before and that does not start with "/" (a path), which is
// either 32 or more hex digits holding a digit and a letter, or 40 or more characters holding two digits, a small
// and a capital letter.
inline bool is_key_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '_' || c == '-';
}
inline bool is_key_char(char32_t cp) { return cp < 0x80 && is_key_byte(static_cast<char>(cp)); }

// Whether `text` holds a run of key bytes long enough for rule 0b.
bool has_long_key_run(std::string_view text) {
    std::size_t run = 0;
    for (const char c : text) {
        run = is_key_byte(c) ? run + 1 : 0;
        if (run >= 32) return true;
    }
    return false;
}

Match standalone_key(const Segment& seg, std::size_t from) {
    const std::string_view s = seg.s;
    std::size_t pos = from;
    while (pos < s.size()) {
        if (!is_key_byte(s[pos])) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        std::size_t digits = 0, lower = 0, upper = 0;
        bool hex = true;
        while (pos < s.size() && is_key_byte(s[pos])) {
            const char c = s[pos];
            if (c >= '0' && c <= '9') {
                ++digits;
            } else if (c >= 'a' && c <= 'z') {
                ++lower;
                hex = hex && c <= 'f';
            } else if (c >= 'A' && c <= 'Z') {
                ++upper;
                hex = hex && c <= 'F';
            } else {
                hex = false;
            }
            ++pos;
        }
        const char32_t before = seg.before(start);
        if (is_key_char(before) || before == '=' || before == '.' || before == '\\' || before == ':' ||
            s[start] == '/') {
            continue;
        }
        std::size_t end = pos;
        while (end < s.size() && s[end] == '=' && end - pos < 3) ++end;
        const char32_t after = seg.at(end);
        if (end - pos > 2 || is_key_char(after) || after == '=') continue;
        const std::size_t length = pos - start;
        const bool hex_key = hex && end == pos && length >= 32 && digits > 0 && lower + upper > 0;
        const bool base64_key = length >= 40 && digits >= 2 && lower > 0 && upper > 0;
        if (hex_key || base64_key) return {start, end, {}, secret_marker};
    }
    return {};
}

// What a segment holds that a rule starts from.
struct Triggers {
    std::size_t digits = 0;
    bool at_sign = false;    // "@" or "%40"
    bool separator = false;  // a separator after a key word (rule 6)
    bool element = false;    // "<" and a name holding a key word (rule 6x)
    bool b = false;          // "b" before "e" or "a"
    bool digest = false;     // the scheme word "digest" (rule 7d)
    bool token = false;      // "eyJ"
    bool key_space = false;  // white space after a key word (rule 7b)
    bool long_run = false;   // a run of 32 key bytes (rule 0b)
    bool any() const {
        return digits >= 5 || at_sign || separator || element || b || digest || token || key_space || long_run;
    }
    // A rule whose value may run to the end of the line can start in the segment: only a line break ends it.
    bool value_open() const { return separator || element || digest || key_space; }
};

// Whether `text` holds a byte one of which every grouped identity number holds: its separators, or the lead byte
// of a character beyond ASCII (white space of other scripts).
bool has_grouping_byte(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ' || (b >= '\t' && b <= '\r') || b == '.' || b == '-' || b >= 0xC2) return true;
    }
    return false;
}

class SegmentScrubber {
public:
    // Appends `text` scrubbed by the rules in turn to `out`.
    void scrub(std::string_view text, char32_t before, char32_t after, const Triggers& triggers, std::string& out) {
        std::string_view current = text;
        const auto apply = [&](auto find) {
            std::string& target = (current.data() == first_.data()) ? second_ : first_;
            if (replace_matches(Segment{current, before, after}, target, find)) current = target;
        };
        if (triggers.token) apply(signed_token);
        if (triggers.long_run) apply(standalone_key);
        if (triggers.digits >= 10) {
            apply(digit_run<true>);
            // Grouped numbers need a separator: "." "-" or white space (ASCII, or beyond ASCII).
            if (has_grouping_byte(text)) {
                apply(grouped_identity<3, 3, 3, 2>);
                apply(grouped_identity<4, 4, 3>);
                apply(grouped_identity<3, 4, 4>);
            }
            if (current.find_first_of("2345") != std::string_view::npos) apply(mobile_number);
        }
        if (triggers.at_sign) {
            apply(url_password);
            apply(email_address);
        }
        if (triggers.separator) apply(key_and_value);
        if (triggers.element) apply(element_value);
        if (triggers.b) apply(authorisation_token);
        if (triggers.digest) apply(digest_parameters);
        if (triggers.key_space) apply(key_space_value);
        if (triggers.digits >= 5) apply(digit_run<false>);
        out.append(current);
    }

private:
    std::string first_, second_;
};

// Bytes the scan stops at: 1 starts something (a digit, "@", ":", "=", "%", "-", "<", "b", "B", "d", "D", "J"), 2 white
// space, 3 a cut byte (",", ";" and "}", which only a value takes), 4 the first byte of a character beyond ASCII.
constexpr std::array<std::uint8_t, 256> scan_kinds = [] {
    std::array<std::uint8_t, 256> table{};
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = 1;
    for (char c : {'@', ':', '=', '%', '-', '<', 'b', 'B', 'd', 'D', 'J'}) table[static_cast<unsigned char>(c)] = 1;
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = 2;
    for (char c : {',', ';', '}'}) table[static_cast<unsigned char>(c)] = 3;
    for (int c = 0x80; c < 0x100; ++c) table[c] = 4;
    return table;
}();

// Whether a key word ends before the separator at `pos` of `text` (past white space and a quote): rule 6 may
// start there.
bool key_word_before_separator(std::string_view text, std::size_t pos) {
    return key_word_with_tail_before(text, name_end_before_separator(text, pos, 0), 0) != std::string_view::npos;
}

// Whether the element that opens at `pos` of `text` ("<") has a name that holds a key word, or a signed token that
// rule 0 turns into one ("[REDACTED-SECRET]").
bool element_named_like_a_key(std::string_view text, std::size_t pos) {
    std::size_t name_end = pos + 1;
    while (name_end < text.size()) {
        const Decoded d = checked_char_at(text, name_end);
        if (d.length == 0) return true;  // not valid UTF-8: the text is decoded and read again
        if (!is_element_name_char(d.cp)) break;
        name_end += d.length;
    }
    const std::string_view name = text.substr(pos + 1, name_end - pos - 1);
    if (name.find("eyJ") != std::string_view::npos) return true;
    for (std::size_t at = pos + 1; at < name_end; at += decode_at(text, at).length) {
        if (key_word_starts_at(text, at, name_end, decode_at(text, char_start_before(text, at)).cp)) return true;
    }
    return false;
}

// Scrubs valid UTF-8 `text` into `out` (segment by segment, see the top of this file); false when `text` turned out
// not to be valid UTF-8 (nothing is then guaranteed about `out`). What the scan reads ahead of itself is read
// as possibly broken UTF-8.
bool scrub_valid(std::string_view text, std::string& out) {
    thread_local SegmentScrubber segment_scrubber;
    const std::size_t n = text.size();
    out.reserve(n + 32);
    std::size_t copied = 0;         // text before this is in `out`
    std::size_t segment_start = 0;  // the segment being read
    Triggers triggers;

    const auto char_before = [&](std::size_t pos) -> char32_t {
        if (pos == 0) return no_char;
        return decode_at(text, char_start_before(text, pos)).cp;
    };
    const auto end_segment = [&](std::size_t end, std::size_t next_start) {
        if (end - segment_start >= 32)
            triggers.long_run = has_long_key_run(text.substr(segment_start, end - segment_start));
        if (triggers.any()) {
            out.append(text.substr(copied, segment_start - copied));
            const char32_t after = end < n ? decode_at(text, end).cp : no_char;
            segment_scrubber.scrub(text.substr(segment_start, end - segment_start), char_before(segment_start), after,
                                   triggers, out);
            copied = end;
        }
        segment_start = next_start;
        triggers = {};
    };
    const auto next_byte = [&](std::size_t pos, std::size_t k) { return pos + k < n ? text[pos + k] : '\0'; };
    // Whether the run of white space before which the scan stands follows a scheme word, through "%20" and the
    // runs of white space before it (rules 7 and 7d take them all): the answer for the run before is kept, so the
    // text is not read back again and again.
    std::size_t previous_run_end = std::string_view::npos;
    bool previous_run_follows_scheme = false;
    const auto follows_scheme_word = [&](std::size_t run_start) {
        std::size_t p = run_start;
        while (p >= 3 && text[p - 3] == '%' && text[p - 2] == '2' && text[p - 1] == '0') p -= 3;
        if (p == previous_run_end) return previous_run_follows_scheme;
        const char32_t last = char_before(p);
        // (and the schemes that announce a credential on the next line)
        return ((last == 'r' || last == 'R' || last == 'c' || last == 'C' || last == 't' || last == 'T') &&
                ends_with_scheme_word(text, p)) ||
               (p >= 4 && equals_ascii_caseless(text, p - 4, "ntlm")) ||
               (p >= 9 && equals_ascii_caseless(text, p - 9, "negotiate"));
    };

    std::size_t pos = 0;
    while (pos < n) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        std::uint8_t kind = scan_kinds[byte];
        if (kind == 0) {
            ++pos;
            continue;
        }
        std::size_t length = 1;
        if (kind == 4) {
            const Decoded d = checked_decode_at(text, pos);
            if (d.length == 0) return false;
            length = d.length;
            const std::uint8_t cls = classes_of(d.cp);
            kind = (cls & digit_class) ? 1 : (cls & space_class) ? 2 : 0;
            if (!triggers.separator && is_wide_separator(d.cp)) {
                triggers.separator = key_word_before_separator(text, pos);
            }
        }
        if (kind == 1) {
            switch (byte) {
                case '@': triggers.at_sign = true; break;
                case ':':
                case '=':
                    if (!triggers.separator) triggers.separator = key_word_before_separator(text, pos);
                    break;
                case '-':
                    // (only as the arrow "->")
                    if (!triggers.separator && next_byte(pos, 1) == '>') {
                        triggers.separator = key_word_before_separator(text, pos);
                    }
                    break;
                case '%': {
                    const char a = next_byte(pos, 1);
                    const char b = next_byte(pos, 2);
                    if (a == '4' && b == '0') triggers.at_sign = true;
                    if (a == '3' && (b == 'a' || b == 'A' || b == 'd' || b == 'D') && !triggers.separator) {
                        triggers.separator = key_word_before_separator(text, pos);
                    }
                    break;
                }
                case '<':
                    if (!triggers.element) triggers.element = element_named_like_a_key(text, pos);
                    // (and the arrow "<-")
                    if (!triggers.separator && next_byte(pos, 1) == '-') {
                        triggers.separator = key_word_before_separator(text, pos);
                    }
                    break;
                case 'b':
                case 'B': {
                    // Only the start of "bearer" or "basic" matters.
                    const char second = next_byte(pos, 1);
                    if (second == 'e' || second == 'E' || second == 'a' || second == 'A') triggers.b = true;
                    break;
                }
                case 'd':
                case 'D':
                    // (whatever stands before it: an identity number glued to it turns into a marker first)
                    if (!triggers.digest && (next_byte(pos, 1) == 'i' || next_byte(pos, 1) == 'I')) {
                        triggers.digest = match_scheme_word(digest_scheme, text, pos) != std::string_view::npos;
                    }
                    break;
                case 'J':
                    // "e" and "y" are never cut bytes: they lie in this segment.
                    if (pos >= 2 && text[pos - 2] == 'e' && text[pos - 1] == 'y') triggers.token = true;
                    break;
                default: ++triggers.digits; break;
            }
            pos += length;
        } else if (kind == 3) {
            if (!triggers.value_open()) end_segment(pos, pos + 1);
            ++pos;
        } else if (kind == 2) {
            // The whole run of white space, where its line breaks are, and whether a rule could take it.
            const std::size_t run_start = pos;
            std::size_t first_break = std::string_view::npos;
            std::size_t after_last_break = 0;
            char32_t next = no_char;
            while (pos < n) {
                const auto b = static_cast<unsigned char>(text[pos]);
                char32_t cp;
                std::size_t step;
                if (b < 0x80) {
                    cp = b;
                    step = 1;
                    if (scan_kinds[b] != 2) {
                        next = cp;
                        break;
                    }
                } else {
                    const Decoded d = checked_decode_at(text, pos);
                    if (d.length == 0) return false;
                    cp = d.cp;
                    step = d.length;
                    if (!is_space(cp)) {
                        next = cp;
                        break;
                    }
                }
                if (is_line_break(cp)) {
                    if (first_break == std::string_view::npos) first_break = pos;
                    after_last_break = pos + 1;
                }
                pos += step;
            }
            const bool after_key_word = ends_with_key_word(text, run_start);
            if (after_key_word) triggers.key_space = true;
            const bool after_scheme_word = follows_scheme_word(run_start);
            previous_run_end = pos;
            previous_run_follows_scheme = after_scheme_word;
            if (first_break == std::string_view::npos && triggers.value_open()) continue;
            const char32_t previous = char_before(run_start);
            const bool taken =
                after_key_word || after_scheme_word || next == ':' || next == '=' || next == '%' || is_digit(next) ||
                (next == '-' && next_byte(pos, 1) == '>') || (next == '<' && next_byte(pos, 1) == '-') ||
                is_wide_separator(next) || is_wide_separator(previous) ||
                (previous == '-' && run_start >= 2 && text[run_start - 2] == '<') || previous == ':' ||
                previous == '=' || previous == '>' ||
                // a number's groups and an area code: "100 - 000", "0 (532)", "tel (532)"
                (is_digit(previous) && (next == '-' || next == '.' || (next >= 0x2010 && next <= 0x2015))) ||
                (next == '(' && (next_byte(pos, 1) == '0' || (next_byte(pos, 1) >= '2' && next_byte(pos, 1) <= '5'))) ||
                ((previous == 'a' || previous == 'A' || previous == 'd' || previous == 'D') && run_start >= 3 &&
                 text[run_start - 3] == '%' && text[run_start - 2] == '3') ||
                ((previous == 'k' || previous == 'K' || previous == kelvin_sign) && ends_with_olarak(text, run_start));
            if (taken) continue;
            if (first_break != std::string_view::npos) {
                end_segment(first_break, after_last_break);
            } else {
                end_segment(run_start, pos);
            }
        } else {
            pos += length;
        }
    }
    end_segment(n, n);
    out.append(text.substr(copied));
    return true;
}

// ---- JSON

// An integer's or other number's text as the value is written.
template <class Json>
std::string number_text(const Json& value) {
    if (value.is_number_unsigned()) return std::to_string(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.template get<std::int64_t>());
    return value.dump();
}

template <class Json>
void scrub_strings(Json& value);

// An object's members, their names scrubbed too (an identity number used as a key is as personal as one in a value).
// Names that scrub to one text stay apart: the second and later get " (2)", " (3)"… after it. Names no rule changes
// are kept first, so none of them is ever renamed. Each scrubbed text remembers the next number to try, so many
// names that scrub alike are numbered in time linear in their count.
template <class Json>
void scrub_members(Json& object) {
    std::vector<std::pair<std::string, std::string>> names;  // in the object's order: as written, as sent
    std::unordered_set<std::string> taken;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::string scrubbed = scrub_pii(it.key());
        if (scrubbed == it.key()) taken.insert(scrubbed);
        names.emplace_back(it.key(), std::move(scrubbed));
    }
    bool renamed = false;
    std::unordered_map<std::string, std::size_t> next_number;
    for (auto& [name, scrubbed] : names) {
        if (scrubbed == name) continue;
        renamed = true;
        std::string free = scrubbed;
        if (taken.contains(free)) {
            std::size_t& n = next_number.try_emplace(scrubbed, 2).first->second;
            do {
                free = fmt::format("{} ({})", scrubbed, n++);
            } while (taken.contains(free));
        }
        taken.insert(free);
        scrubbed = std::move(free);
    }
    if (!renamed) {
        for (auto& member : object) scrub_strings(member);
        return;
    }
    // Rebuilt in the object's order, each member appended where it belongs (the names are all different): no
    // look-up per member, which in an object that keeps its order is a search through all of them.
    typename Json::object_t members;
    auto member = object.begin();
    for (auto& [name, scrubbed] : names) {
        Json value = std::move(member.value());
        ++member;
        scrub_strings(value);
        if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
            static_cast<typename Json::object_t::Container&>(members).emplace_back(std::move(scrubbed),
                                                                                   std::move(value));
        } else {
            members.emplace_hint(members.end(), std::move(scrubbed), std::move(value));
        }
    }
    object = Json(std::move(members));
}

template <class Json>
void scrub_strings(Json& value) {
    if (value.is_string()) {
        auto& text = value.template get_ref<std::string&>();
        text = scrub_pii(text);
    } else if (value.is_number()) {
        // An identity or phone number kept as a number is as personal as one in a text: it goes as the text.
        const std::string text = number_text(value);
        std::string scrubbed = scrub_pii(text);
        if (scrubbed != text) value = std::move(scrubbed);
    } else if (value.is_object()) {
        scrub_members(value);
    } else if (value.is_array()) {
        for (auto& element : value) scrub_strings(element);
    }
}

// ---- Rule P: a private key's block

// The end of a PEM marker line's label at `pos` of `s` ("-----BEGIN " or "-----END " read already): a run of
// [A-Z0-9 ] that ends with "PRIVATE KEY" or "PRIVATE KEY BLOCK", then "-----". Answers the end of the "-----", or npos.
// A private key's armour: its opening and closing heads, and what ends their label. PEM's "-----BEGIN RSA PRIVATE
// KEY-----" (an OpenPGP key's armour names it "PRIVATE KEY BLOCK"), and an SSH2 key's "---- BEGIN SSH2 ENCRYPTED
// PRIVATE KEY ----", its label ending in a blank before the dashes.
struct KeyArmour {
    std::string_view begin, end;
    std::string_view label, block_label;  // (block_label empty: none)
    std::string_view dashes;
};
constexpr KeyArmour pem_armour{"-----BEGIN ", "-----END ", "PRIVATE KEY", "PRIVATE KEY BLOCK", "-----"};
constexpr KeyArmour ssh2_armour{"---- BEGIN ", "---- END ", "PRIVATE KEY ", "", "----"};
// The headers an armour may hold before a key's base64 (PEM's encryption headers, an SSH2 key's comment).
constexpr std::string_view key_armour_headers[] = {"Proc-Type: ", "DEK-Info: ", "Comment: "};

std::size_t private_key_label_end(std::string_view s, std::size_t pos, const KeyArmour& armour) {
    std::size_t end = pos;
    while (end < s.size() && ((s[end] >= 'A' && s[end] <= 'Z') || (s[end] >= '0' && s[end] <= '9') || s[end] == ' '))
        ++end;
    const auto ends_with = [&](std::string_view word) {
        return !word.empty() && end - pos >= word.size() && s.substr(end - word.size(), word.size()) == word;
    };
    if (!ends_with(armour.label) && !ends_with(armour.block_label)) return std::string_view::npos;
    if (s.substr(end, armour.dashes.size()) != armour.dashes) return std::string_view::npos;
    return end + armour.dashes.size();
}

// The next marker line `head` ("-----BEGIN " or "-----END ") of a private key at or after `from`: where it starts
// and where its "-----" ends, or npos. (The head cannot overlap itself, so each occurrence is read once.)
std::pair<std::size_t, std::size_t> find_private_key_marker(std::string_view s, std::size_t from, std::string_view head,
                                                            const KeyArmour& armour) {
    for (std::size_t at = s.find(head, from); at != std::string_view::npos; at = s.find(head, at + head.size())) {
        const std::size_t end = private_key_label_end(s, at + head.size(), armour);
        if (end != std::string_view::npos) return {at, end};
    }
    return {std::string_view::npos, std::string_view::npos};
}

// Where a key's body starts after an opening line that ends at `pos`: past the blanks and the line break ("\r\n",
// "\r" or "\n") that end the opening line, or right there before an escaped line break ("\\n" in a string of
// code or JSON). npos when anything else stands after the opening (a quote after it: a message that names the
// header, "must begin with \"-----BEGIN PRIVATE KEY-----\"") or nothing does.
std::size_t key_body_start(std::string_view s, std::size_t pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    if (pos >= s.size()) return std::string_view::npos;
    if (s[pos] == '\\') return pos;
    if (s[pos] == '\r') return pos + 1 < s.size() && s[pos + 1] == '\n' ? pos + 2 : pos + 1;
    if (s[pos] == '\n') return pos + 1;
    return std::string_view::npos;
}

// Whether [start, end) is a line a printed key's body is made of: base64 (with the "\\" of escaped line breaks
// and of a continued line) between blanks, or an armour header ("Proc-Type: 4,ENCRYPTED", "DEK-Info: …",
// "Comment: …").
bool is_key_body_line(std::string_view s, std::size_t start, std::size_t end) {
    std::string_view line = s.substr(start, end - start);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    for (std::string_view header : key_armour_headers) {
        if (line.starts_with(header)) return true;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\\") ==
           std::string_view::npos;
}

// The end of the body of a key never closed that starts at `body`: the run of lines from there that are a key's
// (is_key_body_line), without the line break after the last; npos when the first is none.
std::size_t unclosed_key_body_end(std::string_view s, std::size_t body) {
    std::size_t end = std::string_view::npos;
    std::size_t start = body;
    while (true) {
        std::size_t line_end = find_byte<'\r', '\n'>(s, start);
        if (line_end == std::string_view::npos) line_end = s.size();
        if (!is_key_body_line(s, start, line_end)) return end;
        end = line_end;
        if (line_end == s.size()) return end;
        start = line_end + (s[line_end] == '\r' && line_end + 1 < s.size() && s[line_end + 1] == '\n' ? 2 : 1);
    }
}

// Rule P on `text` into `out`: every block from an opening to the first closing line after it, its body
// (whatever it holds, over any number of lines) replaced by the marker; a block that is not closed (a key printed
// line by line and cut short, or still being printed) loses everything after its opening line. False (and nothing
// written) when there is no block with a body. Every byte is looked at a bounded number of times: once no closing
// line follows an opening one, none follows a later one either.
bool private_key_blocks(std::string_view text, std::string& out, const KeyArmour& armour) {
    std::size_t copied = 0;
    std::size_t from = 0;
    bool closed_ahead = true;  // (once no closing line follows an opening one, none follows a later one)
    std::size_t next_close = 0, next_break = 0;  // (at or after the place last looked from; 0: not looked for)
    while (true) {
        const auto [open, open_end] = find_private_key_marker(text, from, armour.begin, armour);
        if (open == std::string_view::npos) break;
        std::size_t body = key_body_start(text, open_end);
        if (body == std::string_view::npos) {
            // (a key written on one line, its closing marker on the same line after blanks: "-----BEGIN PRIVATE
            // KEY----- MIIE… -----END PRIVATE KEY-----"; the next closing marker and line break are kept, each
            // looked for once from where the last was)
            std::size_t at = open_end;
            while (at < text.size() && is_blank(text[at])) ++at;
            if (next_close < at) {
                next_close = find_private_key_marker(text, at, armour.end, armour).first;
                if (next_close == std::string_view::npos) next_close = text.size();
            }
            if (next_break < at) {
                next_break = find_byte<'\r', '\n'>(text, at);
                if (next_break == std::string_view::npos) next_break = text.size();
            }
            if (next_close < next_break) body = at;
        }
        if (body == std::string_view::npos || body == text.size()) {
            from = open_end;
            continue;
        }
        auto [close, close_end] = closed_ahead ? find_private_key_marker(text, body, armour.end, armour)
                                               : std::pair{std::string_view::npos, std::string_view::npos};
        if (close == std::string_view::npos) {
            closed_ahead = false;
            const std::size_t body_end = unclosed_key_body_end(text, body);
            if (body_end == std::string_view::npos) {
                from = open_end;
                continue;
            }
            out.append(text.substr(copied, body - copied));
            out += secret_marker;
            copied = body_end;
            from = std::max(body_end, open_end);
            continue;
        }
        // The closing line keeps the line break before it ("\r\n", "\n" or "\r"), if it lies in the body.
        std::size_t body_end = close;
        if (body_end > body && text[body_end - 1] == '\n') --body_end;
        if (body_end > body && text[body_end - 1] == '\r') --body_end;
        out.append(text.substr(copied, body - copied));
        out += secret_marker;
        copied = body_end;
        from = close_end;
    }
    if (copied == 0) return false;
    out.append(text.substr(copied));
    return true;
}

// ---- Rules C: a password given to a client on its command line

// A kind of client and how it takes a password: its names (in either case, as Windows takes them, after a path or
// not, ".exe" or not), the option, whether the value must be glued to it ("7z -pGizli"; "7z -p arsiv.7z" asks for
// it), stand apart from it ("openssl enc -k Gizli", not "-keyform") or either, whether a user option "-u NAME"
// right before the option counts like the client's name, and the mark that parts a user's name from the password
// in a value that holds both ("curl -u rapor:Gizli", "smbclient -U rapor%Gizli": the name stays, a value without
// the mark is a name alone). A password given by its place among the words stands apart from a word that opens
// it, past the options after that word (words starting with `option_mark`) and `words_before` other words, each
// followed by options, then `then` when there is one: "htpasswd -b FILE USER PASS", "net user NAME PASS", "db2
// connect to DB user NAME using PASS"; there "*" (a prompt for it) is no value either.
enum class Glue : std::uint8_t { glued, apart, either, by_place };

struct PasswordClients {
    std::span<const std::string_view> names;
    std::string_view option;
    Glue glue;
    bool after_user_option = false;
    char user_mark = 0;
    bool caseless = false;    // the option and `then` in either ASCII case ("SCHTASKS … /p", "USING")
    bool in_cluster = false;  // the option "-b" among other letters after one "-" ("htpasswd -cb")
    char cluster_letter = 0;  // a letter the cluster must hold (with `words_before` one less), or must not (0: any)
    bool letter_held = false;
    char option_mark = '-';
    std::uint8_t words_before = 0;
    std::string_view then = {};
};

constexpr std::string_view login_clients[] = {"mysql", "mysqldump", "mysqladmin", "mariadb", "sshpass"};
constexpr std::string_view sql_server_clients[] = {"sqlcmd", "bcp",  "osql",    "isql",  "zip",
                                                   "unzip",  "tsql", "freebcp", "bsqldb"};
constexpr std::string_view archivers[] = {"7z", "7za", "7zr", "7zz", "rar", "unrar", "winrar"};
constexpr std::string_view seven_zip[] = {"7z", "7za", "7zr", "7zz"};
constexpr std::string_view rar_archivers[] = {"rar", "unrar", "winrar"};
constexpr std::string_view putty_tools[] = {"plink", "pscp", "psftp", "putty"};
constexpr std::string_view redis_clients[] = {"redis-cli"};
constexpr std::string_view web_clients[] = {"curl"};
constexpr std::string_view ftp_clients[] = {"lftp"};
constexpr std::string_view smb_clients[] = {"smbclient", "rpcclient", "smbcacls"};
constexpr std::string_view ldap_tools[] = {"ldapsearch", "ldapmodify", "ldapadd",    "ldapdelete",
                                           "ldapmodrdn", "ldappasswd", "ldapwhoami", "ldapcompare"};
constexpr std::string_view openssl_tools[] = {"openssl"};
constexpr std::string_view bmc_tools[] = {"ipmitool"};
constexpr std::string_view task_tools[] = {"schtasks"};
constexpr std::string_view key_generators[] = {"ssh-keygen"};
constexpr std::string_view snmp_tools[] = {"snmpwalk",    "snmpbulkwalk", "snmpget",     "snmpgetnext",
                                           "snmpbulkget", "snmpset",      "snmptable",   "snmptrap",
                                           "snmpinform",  "snmpstatus",   "snmpdelta",   "snmpdf",
                                           "snmpusm",     "snmpvacm",     "snmpnetstat", "snmptranslate"};
constexpr std::string_view key_stores[] = {"keytool"};
constexpr std::string_view firebird_tools[] = {"gbak", "gfix", "gstat", "gsec", "nbackup", "isql-fb", "isql"};
constexpr std::string_view package_runners[] = {"dtexec", "dtutil"};
constexpr std::string_view dotnet_tools[] = {"dotnet"};
constexpr std::string_view httpie_clients[] = {"http", "https"};
constexpr std::string_view build_tools[] = {"sonar-scanner", "mvn", "mvnw", "gradle", "gradlew"};
constexpr std::string_view sonar_scanners[] = {"dotnet", "sonarscanner", "sonarscanner.msbuild"};
constexpr std::string_view password_files[] = {"htpasswd"};
constexpr std::string_view windows_net[] = {"net"};
constexpr std::string_view db2_clients[] = {"db2"};
constexpr std::string_view vault_tools[] = {"ansible-vault"};
constexpr std::string_view secret_stores[] = {"user-secrets"};

// In the order they apply.
constexpr PasswordClients password_clients[] = {
    {login_clients, "-p", Glue::either, true},
    {sql_server_clients, "-P", Glue::either},
    {archivers, "-p", Glue::glued},
    {seven_zip, "-P", Glue::glued},  // (7-Zip's switches are read in either case)
    {rar_archivers, "-hp", Glue::glued},
    {putty_tools, "-pw", Glue::either},
    {redis_clients, "-a", Glue::either},
    {web_clients, "-u", Glue::either, false, ':'},
    {web_clients, "--user", Glue::apart, false, ':'},
    {ftp_clients, "-u", Glue::either, false, ','},
    {smb_clients, "-U", Glue::either, false, '%'},
    {ldap_tools, "-w", Glue::either},
    {openssl_tools, "-k", Glue::apart},
    {bmc_tools, "-P", Glue::either},
    {task_tools, "/rp", Glue::apart},
    {task_tools, "/RP", Glue::apart},
    {task_tools, "/p", Glue::apart, false, 0, true},  // (the password of "/U": "/P")
    {key_generators, "-N", Glue::either},             // (the new passphrase)
    {key_generators, "-P", Glue::either},             // (the old one)
    {snmp_tools, "-c", Glue::either},                 // (a community)
    {snmp_tools, "-A", Glue::either},                 // (the passphrases of authentication and privacy)
    {snmp_tools, "-X", Glue::either},
    {key_stores, "-storepass", Glue::apart},
    {key_stores, "-keypass", Glue::apart},
    {key_stores, "-srcstorepass", Glue::apart},
    {key_stores, "-deststorepass", Glue::apart},
    {key_stores, "-srckeypass", Glue::apart},
    {key_stores, "-destkeypass", Glue::apart},
    {key_stores, "-new", Glue::apart},
    {firebird_tools, "-pas", Glue::apart, false, 0, true},
    {package_runners, "/de", Glue::apart, false, 0, true},
    {package_runners, "/decrypt", Glue::apart, false, 0, true},
    {dotnet_tools, "-k", Glue::apart},  // ("dotnet nuget push p.nupkg -k KEY")
    {httpie_clients, "-a", Glue::either, false, ':'},
    {build_tools, "-Dsonar.login=", Glue::glued},
    {sonar_scanners, "/d:sonar.login=", Glue::glued},
    // (a file, a user and the password; with "-n" the line is printed and no file is named: "htpasswd -nbB USER PASS")
    {.names = password_files,
     .option = "-b",
     .glue = Glue::by_place,
     .in_cluster = true,
     .cluster_letter = 'n',
     .words_before = 2},
    {.names = password_files,
     .option = "-b",
     .glue = Glue::by_place,
     .in_cluster = true,
     .cluster_letter = 'n',
     .letter_held = true,
     .words_before = 1},
    {.names = windows_net,
     .option = "user",
     .glue = Glue::by_place,
     .caseless = true,
     .option_mark = '/',
     .words_before = 1},
    {.names = db2_clients,
     .option = "user",
     .glue = Glue::by_place,
     .caseless = true,
     .words_before = 1,
     .then = "using"},
    {.names = vault_tools, .option = "encrypt_string", .glue = Glue::by_place},
    {.names = secret_stores, .option = "set", .glue = Glue::by_place, .words_before = 1},
};

bool equals_ascii_caseless_word(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
           });
}

// Where a command's name may start right after: a blank, a path's separator, a prompt's ">", a quote that opens a
// command given to another ("cmd /c \"sshpass …\"", "ssh host 'redis-cli …'") or what joins commands.
inline bool opens_command(char c) {
    return c == '/' || c == '\\' || c == '>' || c == '"' || c == '\'' || c == '(' || c == '`' || c == ';' || c == '&' ||
           c == '|';
}

// Whether `token` (a run without blanks or line breaks) ends with the name of one of `clients`.
bool is_password_client(std::string_view token, const PasswordClients& clients) {
    std::string_view name = token;
    // (a quoted path: "C:\Program Files\7-Zip\7z.exe")
    if (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
    const auto opener = std::find_if(name.rbegin(), name.rend(), opens_command);
    name.remove_prefix(static_cast<std::size_t>(name.rend() - opener));
    if (name.size() >= 4 && equals_ascii_caseless_word(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
    for (std::string_view client : clients.names) {
        if (equals_ascii_caseless_word(name, client)) return true;
    }
    return false;
}

// Whether `word` (in either ASCII case where the kind says so) stands at `pos` of `line`.
bool option_word_at(std::string_view line, std::size_t pos, std::string_view word, bool caseless) {
    if (!caseless) return line.substr(pos).starts_with(word);
    return pos + word.size() <= line.size() && equals_ascii_caseless_word(line.substr(pos, word.size()), word);
}

// Whether the kind's option stands at `pos` of `line`, and where it ends.
std::size_t option_end(std::string_view line, std::size_t pos, const PasswordClients& clients) {
    if (!clients.in_cluster) {
        return option_word_at(line, pos, clients.option, clients.caseless) ? pos + clients.option.size()
                                                                           : std::string_view::npos;
    }
    // "-" and letters, one of them the option's
    if (pos >= line.size() || line[pos] != '-') return std::string_view::npos;
    std::size_t end = pos + 1;
    bool holds = false;
    bool letter = false;
    while (end < line.size() && is_ascii_letter(line[end])) {
        holds |= line[end] == clients.option[1];
        letter |= line[end++] == clients.cluster_letter;
    }
    if (clients.cluster_letter != 0 && letter != clients.letter_held) return std::string_view::npos;
    return holds ? end : std::string_view::npos;
}

// The start of the value of the option at `pos` of `line` (glued to it, or after blanks where that is allowed; after
// the user's name and its mark where the kind has one; past the words before it where it is given by its place),
// or npos when none follows (the line ends, the next word is another option: "-p -h db" asks for the password; a
// user's name without a password after it).
std::size_t password_option_value(std::string_view line, std::size_t pos, const PasswordClients& clients) {
    std::size_t value = option_end(line, pos, clients);
    if (value == std::string_view::npos) return value;
    const auto skip_blanks = [&](std::size_t at) {
        while (at < line.size() && is_blank(line[at])) ++at;
        return at;
    };
    if (clients.glue == Glue::by_place) {
        if (value == line.size() || !is_blank(line[value])) return std::string_view::npos;
        const auto word_end = [&](std::size_t at) {
            while (at < line.size() && !is_blank(line[at])) ++at;
            return at;
        };
        // (blanks and a word at `at`, or npos; options passed over after it)
        const auto past_options = [&](std::size_t at) {
            for (std::size_t next = skip_blanks(at);
                 next > at && next < line.size() && line[next] == clients.option_mark; next = skip_blanks(at)) {
                at = word_end(next);
            }
            return at;
        };
        value = past_options(value);
        for (std::uint8_t i = 0; i < clients.words_before; ++i) {
            const std::size_t word = skip_blanks(value);
            if (word == value || word == line.size()) return std::string_view::npos;
            value = past_options(word_end(word));
        }
        if (!clients.then.empty()) {
            const std::size_t word = skip_blanks(value);
            if (word == value || !option_word_at(line, word, clients.then, clients.caseless)) {
                return std::string_view::npos;
            }
            value = word + clients.then.size();
        }
        const std::size_t start = skip_blanks(value);
        if (start == value || start == line.size() || line[start] == clients.option_mark || line[start] == '*') {
            return std::string_view::npos;
        }
        return start;
    }
    if (clients.glue == Glue::apart && (value == line.size() || !is_blank(line[value]))) return std::string_view::npos;
    if (clients.glue != Glue::glued) value = skip_blanks(value);
    if (value == line.size() || line[value] == '-' || is_blank(line[value])) return std::string_view::npos;
    if (clients.user_mark != 0) {
        while (value < line.size() && !is_blank(line[value]) && line[value] != clients.user_mark) ++value;
        if (value + 1 >= line.size() || line[value] != clients.user_mark || is_blank(line[value + 1])) {
            return std::string_view::npos;
        }
        ++value;
    }
    return value;
}

// Where the value starts in `line` (one line, without its line break), or npos.
std::size_t password_option_in_line(std::string_view line, const PasswordClients& clients) {
    const auto skip_blanks = [&](std::size_t pos) {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
        return pos;
    };
    const auto token_end = [&](std::size_t pos) {
        while (pos < line.size() && !is_blank(line[pos])) ++pos;
        return pos;
    };
    for (std::size_t start = skip_blanks(0); start < line.size(); start = skip_blanks(token_end(start))) {
        const std::size_t end = token_end(start);
        if (clients.after_user_option && line.substr(start).starts_with("-u")) {
            // "-u NAME -p…" or "-uNAME -p…"
            const std::size_t user = end > start + 2 ? start + 2 : skip_blanks(end);
            if (user < line.size() && line[user] != '-') {
                const std::size_t user_end = token_end(user);
                const std::size_t option = skip_blanks(user_end);
                if (option > user_end) {
                    const std::size_t value = password_option_value(line, option, clients);
                    if (value != std::string_view::npos) return value;
                }
            }
        }
        if (end < line.size() && is_password_client(line.substr(start, end - start), clients)) {
            // The first option with a value after the client's name; none after it, none later on the line either.
            for (std::size_t option = skip_blanks(end); option < line.size(); option = skip_blanks(token_end(option))) {
                const std::size_t value = password_option_value(line, option, clients);
                if (value != std::string_view::npos) return value;
            }
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// `text` with its ASCII capitals made small, byte for byte.
std::string ascii_lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Whether the kind looks for its option or client's name in either ASCII case.
bool reads_caseless(const PasswordClients& clients) { return clients.caseless || clients.in_cluster; }

// One kind of rule C on `text` into `out`: on each line holding the option, its value to the line's end is replaced
// by the marker. False (and nothing written) when no line holds one. Each line is read a bounded number of times.
// `lower` is `text` made small (ascii_lowered) where the kind reads in either case.
bool password_options(std::string_view text, std::string& out, const PasswordClients& clients, std::string_view lower) {
    // (a line is read only where it holds the option, or the client's name where the option's letter may stand
    // among others)
    const std::string_view needle = clients.in_cluster ? clients.names[0] : clients.option;
    const std::string_view haystack = reads_caseless(clients) ? lower : text;
    std::size_t copied = 0;
    bool replaced = false;
    for (std::size_t hit = haystack.find(needle); hit != std::string_view::npos;) {
        std::size_t line_start = text.find_last_of("\r\n", hit);
        line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
        std::size_t line_end = text.find_first_of("\r\n", hit);
        if (line_end == std::string_view::npos) line_end = text.size();
        const std::size_t value = password_option_in_line(text.substr(line_start, line_end - line_start), clients);
        if (value != std::string_view::npos) {
            out.append(text.substr(copied, line_start + value - copied));
            out += secret_marker;
            copied = line_end;
            replaced = true;
        }
        hit = haystack.find(needle, line_end);
    }
    if (!replaced) return false;
    out.append(text.substr(copied));
    return true;
}

// Rule C2 on `text` into `out`: the value of each "/p:" option to the line's end replaced by the marker. False
// (and nothing written) when there is none.
bool slash_password_options(std::string_view text, std::string& out) {
    std::size_t copied = 0;
    bool replaced = false;
    const auto next_option = [&](std::size_t from) {
        const std::size_t small = text.find("/p:", from);
        const std::size_t capital = text.find("/P:", from);
        return std::min(small, capital);
    };
    for (std::size_t hit = next_option(0); hit != std::string_view::npos;) {
        const bool after_blank = hit == 0 || is_blank(text[hit - 1]) || text[hit - 1] == '\r' || text[hit - 1] == '\n';
        const std::size_t value = hit + 3;
        std::size_t word_end = value;
        while (word_end < text.size() && !is_blank(text[word_end]) && text[word_end] != '\r' &&
               text[word_end] != '\n' && text[word_end] != '=')
            ++word_end;
        const bool plain_word = word_end > value && (word_end == text.size() || text[word_end] != '=');
        if (!after_blank || !plain_word) {
            hit = next_option(hit + 1);
            continue;
        }
        std::size_t line_end = text.find_first_of("\r\n", value);
        if (line_end == std::string_view::npos) line_end = text.size();
        out.append(text.substr(copied, value - copied));
        out += secret_marker;
        copied = line_end;
        replaced = true;
        hit = next_option(line_end);
    }
    if (!replaced) return false;
    out.append(text.substr(copied));
    return true;
}

// ---- Rule N: the value of a pair whose name holds a key word
//
// Settings and parameters are often printed as pairs of a name and a value: {"name": "DB_PASSWORD", "value": "x"},
// {"Key": "ConnectionStrings:DbPassword", "Value": "x"}, <add key="DbPassword" value="x"/>,
// <setting name="HbysPassword"><value>x</value></setting>, "- name: DB_PASSWORD" and "value: x" below it. A name
// that holds a key word makes the pair's value a secret, wherever in the pair it stands: in the same object or
// element, at most four line breaks on, no other pair's name ("name" or "key"), list item ("- " at a line's
// start), "{", "}", "</" or "/>" between. A member named with a key word that holds an object is read as such a
// name: {"spring.datasource.password": {"value": "x", "origin": "..."}}.

constexpr std::string_view pair_prefixes[] = {"parameter", "setting",   "option", "property",
                                              "param",     "attribute", "field"};
constexpr std::string_view naming_words[] = {"name", "key"};
constexpr std::string_view value_words[] = {"value"};
constexpr std::size_t pair_reach = 4;  // line breaks from the name to its value

inline bool is_identifier_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }
inline bool is_quote_byte(char c) { return c == '"' || c == '\''; }

// The end of one of `words`, after one of the pair prefixes or none ("ParameterKey", "settingValue"), at `pos`;
// ASCII letters in either case. npos when none is there.
std::size_t pair_word_end(std::string_view s, std::size_t pos, std::span<const std::string_view> words) {
    const auto word_at = [&](std::size_t at) {
        if (at >= s.size()) return std::string_view::npos;
        const char first = static_cast<char>(s[at] | 0x20);
        for (std::string_view word : words) {
            if (word[0] == first && equals_ascii_caseless(s, at, word)) return at + word.size();
        }
        return std::string_view::npos;
    };
    if (pos >= s.size()) return std::string_view::npos;
    const char first = static_cast<char>(s[pos] | 0x20);
    for (std::string_view prefix : pair_prefixes) {
        if (prefix[0] != first || !equals_ascii_caseless(s, pos, prefix)) continue;
        if (const std::size_t end = word_at(pos + prefix.size()); end != std::string_view::npos) return end;
    }
    return word_at(pos);
}

// Past the member (or attribute) named by one of `words` that starts at `pos` (its name quoted alike on both sides,
// or not quoted), its ":" or "=" and the blanks around it; npos when none starts there.
std::size_t pair_member_end(std::string_view s, std::size_t pos, std::span<const std::string_view> words) {
    if (pos > 0 && is_identifier_byte(s[pos - 1])) return std::string_view::npos;
    std::size_t at = pos;
    const char quote = at < s.size() && is_quote_byte(s[at]) ? s[at] : '\0';
    if (quote != '\0') ++at;
    std::size_t end = pair_word_end(s, at, words);
    if (end == std::string_view::npos) return end;
    if (quote != '\0') {
        if (end >= s.size() || s[end] != quote) return std::string_view::npos;
        ++end;
    }
    while (end < s.size() && is_blank(s[end])) ++end;
    if (end >= s.size() || (s[end] != ':' && s[end] != '=')) return std::string_view::npos;
    ++end;
    while (end < s.size() && is_blank(s[end])) ++end;
    return end;
}

// Whether the pair that a name opened ends at `pos`: at "{", "}", "</", "/>", a list's next item, or another pair's
// name ("name" or "key", quotes on either side or none).
bool pair_ends_at(std::string_view s, std::size_t pos) {
    const char c = s[pos];
    if (c == '{' || c == '}' || s.substr(pos, 2) == "</" || s.substr(pos, 2) == "/>") return true;
    if (c == '\n') {
        std::size_t item = pos + 1;
        while (item < s.size() && is_blank(s[item])) ++item;
        if (item + 1 < s.size() && s[item] == '-' && is_blank(s[item + 1])) return true;
    }
    if (pos > 0 && is_identifier_byte(s[pos - 1])) return false;
    std::size_t at = pos;
    if (at < s.size() && is_quote_byte(s[at])) ++at;
    std::size_t end = std::string_view::npos;
    for (std::string_view word : naming_words) {
        if (equals_ascii_caseless(s, at, word)) end = at + word.size();
    }
    if (end == std::string_view::npos) return false;
    if (end < s.size() && is_quote_byte(s[end])) ++end;
    while (end < s.size() && is_blank(s[end])) ++end;
    return end < s.size() && (s[end] == ':' || s[end] == '=');
}

// Past the name a naming member holds at `pos` (and its closing quote) when it ends with a key word and its tail;
// npos otherwise. A quoted name holds no quote, line break, "<", ">", "{" or "}"; an unquoted one is one word
// without those, ",", ";", ":" or "=", which white space, ",", ";", "}" or the end of the text ends.
std::size_t name_with_key_word_end(std::string_view s, std::size_t pos) {
    if (pos < s.size() && is_quote_byte(s[pos])) {
        const char quote = s[pos];
        std::size_t end = pos + 1;
        while (end < s.size() && std::string_view("\"'\r\n<>{}").find(s[end]) == std::string_view::npos) ++end;
        if (end >= s.size() || s[end] != quote) return std::string_view::npos;
        if (key_word_with_tail_before(s, end, pos + 1) == std::string_view::npos) return std::string_view::npos;
        return end + 1;
    }
    std::size_t end = pos;
    while (end < s.size()) {
        const Decoded d = decode_at(s, end);
        if (is_space(d.cp) || std::u32string_view(U"\"'<>,;{}:=").find(d.cp) != std::u32string_view::npos) break;
        end += d.length;
    }
    if (end < s.size()) {
        const char c = s[end];
        if (!is_space(decode_at(s, end).cp) && c != ',' && c != ';' && c != '}') return std::string_view::npos;
    }
    if (key_word_with_tail_before(s, end, pos) == std::string_view::npos) return std::string_view::npos;
    return end;
}

// Past a member whose quoted name ends with a key word and its tail and that holds an object, at `pos`
// ("spring.datasource.password": {"value": "x"}): the object's value member is the secret. npos when none is there.
std::size_t object_named_with_key_word_end(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || !is_quote_byte(s[pos])) return std::string_view::npos;
    std::size_t end = pos + 1;
    while (end < s.size() && std::string_view("\"'\r\n<>{}").find(s[end]) == std::string_view::npos) ++end;
    if (end >= s.size() || s[end] != s[pos]) return std::string_view::npos;
    if (key_word_with_tail_before(s, end, pos + 1) == std::string_view::npos) return std::string_view::npos;
    ++end;
    while (end < s.size() && is_blank(s[end])) ++end;
    if (end >= s.size() || s[end] != ':') return std::string_view::npos;
    ++end;
    while (end < s.size() && is_blank(s[end])) ++end;
    if (end >= s.size() || s[end] != '{') return std::string_view::npos;
    return end + 1;
}

// Where a pair's value opens at `pos`: a member or attribute named as a value, "<value>", or the end of the naming
// element's start tag with its text after it. Answers where the value starts, or npos.
std::size_t pair_value_opens_at(std::string_view s, std::size_t pos) {
    if (const std::size_t end = pair_member_end(s, pos, value_words); end != std::string_view::npos) return end;
    if (pos < s.size() && s[pos] == '<' && equals_ascii_caseless(s, pos + 1, "value") && pos + 6 < s.size() &&
        s[pos + 6] == '>') {
        return pos + 7;
    }
    if (pos + 1 < s.size() && s[pos] == '>' && s[pos + 1] != '<' && !is_space(decode_at(s, pos + 1).cp)) {
        return pos + 1;
    }
    return std::string_view::npos;
}

// The end of a pair's value at `pos`: quoted, to the same quote not after a backslash or the end of the line; else
// to "<" or the end of the line. npos when it is empty.
std::size_t pair_value_end(std::string_view s, std::size_t pos) {
    std::size_t end = pos;
    if (pos < s.size() && is_quote_byte(s[pos])) {
        end = pos + 1;
        while (end < s.size() && s[end] != '\r' && s[end] != '\n' && !(s[end] == s[pos] && s[end - 1] != '\\')) {
            ++end;
        }
        return end > pos + 1 ? end : std::string_view::npos;
    }
    while (end < s.size() && s[end] != '<' && s[end] != '\r' && s[end] != '\n') ++end;
    return end > pos ? end : std::string_view::npos;
}

// Whether `text` holds `word` (small ASCII letters) in either case.
bool holds_ascii_caseless(std::string_view text, std::string_view word) {
    const char first = word[0];
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if ((text[at] | 0x20) == first && equals_ascii_caseless(text, at, word)) return true;
    }
    return false;
}

// Whether the text may hold such a pair: a value word or a ">", and a naming word or an object.
bool may_hold_pair(std::string_view text) {
    return (text.find('>') != std::string_view::npos || holds_ascii_caseless(text, "value")) &&
           (text.find('{') != std::string_view::npos || holds_ascii_caseless(text, "name") ||
            holds_ascii_caseless(text, "key"));
}

// The pair's value after its name (ending at `pos`): the value replaced by the marker into `out` (the text from
// `copied` on before it), and its end answered; npos when the pair has none.
std::size_t pair_value_after(std::string_view text, std::size_t pos, std::size_t& copied, std::string& out) {
    for (std::size_t breaks = 0;;) {
        if (const std::size_t value = pair_value_opens_at(text, pos); value != std::string_view::npos) {
            const std::size_t quote = value < text.size() && is_quote_byte(text[value]) ? 1 : 0;
            if (const std::size_t end = pair_value_end(text, value); end != std::string_view::npos) {
                out.append(text.substr(copied, value + quote - copied));
                out += secret_marker;
                copied = end;
                return end;
            }
        }
        if (pos >= text.size() || pair_ends_at(text, pos)) return std::string_view::npos;
        if (text[pos] == '\n' && breaks++ == pair_reach) return std::string_view::npos;
        pos += decode_at(text, pos).length;
    }
}

// The bytes a pair's naming member can start with: a quote, or the first letter of a prefix or naming word.
constexpr std::array<bool, 256> pair_start_bytes = [] {
    std::array<bool, 256> table{};
    for (char c : {'"', '\'', 'p', 's', 'o', 'a', 'f', 'n', 'k', 'P', 'S', 'O', 'A', 'F', 'N', 'K'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// Rule N on valid UTF-8 `text` into `out`. False (and nothing written) when there is no such pair.
bool pair_values(std::string_view text, std::string& out) {
    std::size_t copied = 0;
    bool replaced = false;
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!pair_start_bytes[static_cast<unsigned char>(text[start])] ||
            (start > 0 && is_identifier_byte(text[start - 1]))) {
            continue;
        }
        // a naming member holding a key word, else a member named with one that holds an object
        std::size_t named = pair_member_end(text, start, naming_words);
        if (named != std::string_view::npos) named = name_with_key_word_end(text, named);
        std::size_t end = named == std::string_view::npos ? named : pair_value_after(text, named, copied, out);
        if (end == std::string_view::npos) {
            named = object_named_with_key_word_end(text, start);
            if (named != std::string_view::npos) end = pair_value_after(text, named, copied, out);
        }
        if (end == std::string_view::npos) continue;
        replaced = true;
        start = end - 1;
    }
    if (!replaced) return false;
    out.append(text.substr(copied));
    return true;
}

// ---- Rules C3: a password a phrase of a command or statement gives

// A phrase after which a password follows as the next word or quoted run: its words in small ASCII letters (matched
// in either case, after no letter, digit or "_"), whether the phrase is an option's name written in quotes in an
// argument list (["--password", "x"]: the same quote around it, then a comma; otherwise blanks after it), and
// whether a statement's word (sql_statement_words, a whole word) must stand before it on its line, after the value
// of the phrase before it there: "identified by" is a password only in a statement about a user or a database
// link, not in prose ("patient identified by wristband").
struct PasswordPhrase {
    std::string_view words;
    bool quoted_option;
    bool in_statement;
};

constexpr std::string_view sql_statement_words[] = {"user", "login", "role", "grant", "link"};

constexpr PasswordPhrase password_phrases[] = {
    {"identified by", false, true},                    // SQL: CREATE USER … IDENTIFIED BY 'x'
    {"convertto-securestring", false, false},          // PowerShell: ConvertTo-SecureString "x" -AsPlainText
    {"convertto-securestring -string", false, false},  // … -String "x"
    {"--password", true, false},
    {"--passwd", true, false},
    {"--token", true, false},
    {"--secret", true, false},
    {"--api-key", true, false},
};

bool equals_ascii_caseless_at(std::string_view text, std::size_t pos, std::string_view lower) {
    return pos + lower.size() <= text.size() && equals_ascii_caseless_word(text.substr(pos, lower.size()), lower);
}

// The value of the password a phrase gives, from `pos` on (after the phrase and its separator): a quoted run to the
// same quote or the line's end, else a word up to a blank, "," or ";". Its start and end, or npos when none stands
// there (a line's end, a blank, "-" or a quote first: an option, or nothing given).
std::pair<std::size_t, std::size_t> phrase_value(std::string_view text, std::size_t pos) {
    constexpr auto none = std::pair{std::string_view::npos, std::string_view::npos};
    const auto stops = [](char c, std::string_view more) {
        return c == '\r' || c == '\n' || more.find(c) != more.npos;
    };
    char quote = 0;
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) quote = text[pos++];
    if (pos == text.size() || stops(text[pos], " \t-\"'")) return none;
    std::size_t end = pos;
    if (quote != 0) {
        while (end < text.size() && !stops(text[end], std::string_view(&quote, 1))) ++end;
    } else {
        while (end < text.size() && !stops(text[end], " \t,;")) ++end;
    }
    return {pos, end};
}

// Where the password of "net use \\server\share PASSWORD /user:…" starts and ends: the first word after the share
// that is no option ("/user:…", "/persistent:no"), the words before the share being options, a drive ("Z:") or
// "*"; or npos. `pos` is where "net" starts.
std::pair<std::size_t, std::size_t> net_use_password(std::string_view text, std::size_t pos) {
    constexpr auto none = std::pair{std::string_view::npos, std::string_view::npos};
    const auto blanks_end = [&](std::size_t at) {
        while (at < text.size() && is_blank(text[at])) ++at;
        return at;
    };
    const auto word_end = [&](std::size_t at) {
        while (at < text.size() && !is_blank(text[at]) && text[at] != '\r' && text[at] != '\n') ++at;
        return at;
    };
    std::size_t at = pos + 3;
    std::size_t next = blanks_end(at);
    if (next == at || !equals_ascii_caseless_at(text, next, "use")) return none;
    at = next + 3;
    bool share = false;
    for (;;) {
        next = blanks_end(at);
        if (next == at) return none;
        const std::size_t end = word_end(next);
        if (end == next) return none;
        const std::string_view word = text.substr(next, end - next);
        const bool device = !share && (word == "*" || (word.size() == 2 && word[1] == ':' && is_ascii_letter(word[0])));
        if (word.starts_with('/') || device) {
            at = end;
        } else if (!share && word.starts_with("\\\\")) {
            share = true;
            at = end;
        } else if (share && !word.starts_with('*')) {
            return {next, end};
        } else {
            return none;
        }
    }
}

// Replaces each of `values` (in order, none overlapping) in `text` by the marker.
std::string with_values_masked(std::string_view text, std::span<const std::pair<std::size_t, std::size_t>> values) {
    std::string out;
    std::size_t copied = 0;
    for (const auto& [start, end] : values) {
        out.append(text.substr(copied, start - copied));
        out += secret_marker;
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

// A rule's answer: `text` with each of `values` masked written into `out`, or false (nothing written) when the rule
// found none.
bool masked_values(std::string_view text, std::span<const std::pair<std::size_t, std::size_t>> values,
                   std::string& out) {
    if (values.empty()) return false;
    out = with_values_masked(text, values);
    return true;
}

// The values the phrase gives in `text` (`lower` being `text` in small ASCII letters), in order: a phrase standing
// inside the value before it gives none.
std::vector<std::pair<std::size_t, std::size_t>> phrase_values(std::string_view text, std::string_view lower,
                                                               const PasswordPhrase& phrase) {
    // The first whole statement word in `lower` from `from` to `to`, or npos.
    const auto statement_word = [&](std::size_t from, std::size_t to) {
        const std::string_view region = lower.substr(0, to);
        std::size_t first = std::string::npos;
        for (std::string_view word : sql_statement_words) {
            for (std::size_t at = region.find(word, from); at != std::string::npos; at = region.find(word, at + 1)) {
                const std::size_t after = at + word.size();
                if ((at > 0 && is_identifier_byte(text[at - 1])) ||
                    (after < text.size() && is_identifier_byte(text[after]))) {
                    continue;
                }
                first = std::min(first, at);
                break;
            }
        }
        return first;
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::size_t line_end = 0, statement_from = 0;  // (the line of the last hit, and where its next search starts)
    std::size_t taken = 0;                         // (the end of the last value)
    for (std::size_t hit = lower.find(phrase.words); hit != std::string::npos;
         hit = lower.find(phrase.words, hit + 1)) {
        if (hit < taken) continue;
        std::size_t at = hit + phrase.words.size();
        if (phrase.in_statement) {
            if (hit >= line_end) {
                const std::size_t line_start = text.find_last_of("\r\n", hit);
                statement_from = std::max(taken, line_start == std::string_view::npos ? 0 : line_start + 1);
                line_end = std::min(text.find_first_of("\r\n", hit), text.size());
            }
            // (each line searched once over: from where the last search on it ended)
            if (statement_word(statement_from, hit) == std::string::npos) {
                statement_from = hit;
                continue;
            }
        }
        if (phrase.quoted_option) {
            if (hit == 0 || (text[hit - 1] != '"' && text[hit - 1] != '\'') || at == text.size() ||
                text[at] != text[hit - 1] || (hit > 1 && is_identifier_byte(text[hit - 2]))) {
                continue;
            }
            ++at;
            while (at < text.size() && is_blank(text[at])) ++at;
            if (at == text.size() || text[at] != ',') continue;
            ++at;
            while (at < text.size() && is_blank(text[at])) ++at;
        } else {
            if (hit > 0 && is_identifier_byte(text[hit - 1])) continue;
            const std::size_t words_end = at;
            while (at < text.size() && is_blank(text[at])) ++at;
            if (at == words_end) continue;
        }
        const auto value = phrase_value(text, at);
        if (value.first == std::string_view::npos) continue;
        values.push_back(value);
        taken = statement_from = value.second;
    }
    return values;
}

// Rules C3 on `text` into `out`, one after the other ("net use", then password_phrases in their order): each
// password a phrase gives replaced by the marker. False (and nothing written) when there is none.
bool phrase_passwords(std::string_view text, std::string& out) {
    // (every phrase holds "net", "by", "-s" or "--" in some letter case: most texts hold none of them)
    const auto small = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    bool may_hold = false;
    for (std::size_t i = 1; i < text.size() && !may_hold; ++i) {
        const char a = small(text[i - 1]), b = small(text[i]);
        may_hold = (a == 'b' && b == 'y') || (a == '-' && (b == 's' || b == '-')) ||
                   (a == 'n' && b == 'e' && i + 1 < text.size() && small(text[i + 1]) == 't');
    }
    if (!may_hold) return false;
    const auto lowered = [](std::string_view from) {
        std::string lower(from);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return lower;
    };
    std::string lower = lowered(text);
    std::string current;
    bool replaced = false;
    const auto apply = [&](const std::vector<std::pair<std::size_t, std::size_t>>& values) {
        if (values.empty()) return;
        current = with_values_masked(text, values);
        text = current;
        lower = lowered(text);
        replaced = true;
    };
    std::vector<std::pair<std::size_t, std::size_t>> net_use;
    for (std::size_t hit = lower.find("net"); hit != std::string::npos; hit = lower.find("net", hit + 1)) {
        if (!net_use.empty() && hit < net_use.back().second) continue;
        if (hit > 0 && !is_blank(text[hit - 1]) && text[hit - 1] != '\r' && text[hit - 1] != '\n' &&
            !opens_command(text[hit - 1])) {
            continue;
        }
        const auto value = net_use_password(text, hit);
        if (value.first != std::string_view::npos) net_use.push_back(value);
    }
    apply(net_use);
    for (const PasswordPhrase& phrase : password_phrases) apply(phrase_values(text, lower, phrase));
    if (!replaced) return false;
    out = std::move(current);
    return true;
}

// ---- Rules C4: a password fed to a program rather than given on its command line

// Whether `s` holds the ASCII word `lower` (small letters) in either case at `pos`.
bool caseless_at(std::string_view s, std::size_t pos, std::string_view lower) {
    return pos + lower.size() <= s.size() && equals_ascii_caseless_word(s.substr(pos, lower.size()), lower);
}

// Where a command's name may start at `pos` of `line`: its start, or after a blank or where opens_command says.
bool command_starts_at(std::string_view line, std::size_t pos) {
    return pos == 0 || is_blank(line[pos - 1]) || opens_command(line[pos - 1]);
}

// Where a program that reads nothing but a secret from its input ends at `pos` of `line`, or npos: "kinit" or
// "cryptsetup" (in either ASCII case) as a whole word where a command's name may start ("echo x | kinit user",
// "cryptsetup luksOpen DEV NAME <<< x"), or the shell's "read" told to hide what it reads by an option holding "s"
// ("read -s PW <<< x", "read -rsp 'Parola: ' PW").
std::size_t secret_reader_at(std::string_view line, std::size_t pos) {
    constexpr auto none = std::string_view::npos;
    if (!command_starts_at(line, pos)) return none;
    const auto word_ends = [&](std::size_t end) { return end >= line.size() || is_blank(line[end]); };
    for (std::string_view word : {std::string_view("kinit"), std::string_view("cryptsetup")}) {
        if (caseless_at(line, pos, word) && word_ends(pos + word.size())) return pos + word.size();
    }
    if (!line.substr(pos).starts_with("read") || !word_ends(pos + 4)) return none;
    for (std::size_t at = pos + 4;;) {
        std::size_t option = at;
        while (option < line.size() && is_blank(line[option])) ++option;
        if (option == at || option + 1 >= line.size() || line[option] != '-') return none;
        std::size_t end = option + 1;
        bool told = false;
        while (end < line.size() && is_ascii_letter(line[end])) told |= line[end++] == 's';
        if (end == option + 1 || !word_ends(end)) return none;
        if (told) return end;
        at = end;
    }
}

// The start and end of each place in `line` (one line, without its line break) that shows a program reading a
// password from its input: "stdin" or "passwd" in either ASCII case ("--password-stdin", "-passin stdin",
// "chpasswd", "vncpasswd -f"), sudo told so by an option holding "S" ("sudo -S", "sudo -kS"), or a program
// secret_reader_at finds.
template <typename Each>
void password_readers(std::string_view line, Each&& each) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        for (std::string_view word : {std::string_view("stdin"), std::string_view("passwd")}) {
            if (caseless_at(line, at, word)) each(at, at + word.size());
        }
        if (const std::size_t end = secret_reader_at(line, at); end != std::string_view::npos) each(at, end);
        if (!line.substr(at).starts_with("sudo") || !command_starts_at(line, at)) continue;
        for (std::size_t pos = at + 4;;) {
            std::size_t word = pos;
            while (word < line.size() && is_blank(line[word])) ++word;
            if (word == pos || word + 1 >= line.size() || line[word] != '-') break;
            std::size_t end = word + 1;
            bool told = false;
            while (end < line.size() && is_ascii_letter(line[end])) told |= line[end++] == 'S';
            if (end == word + 1 || (end < line.size() && !is_blank(line[end]))) break;
            if (told) {
                each(at, end);
                break;
            }
            pos = end;
        }
    }
}

// Past "echo" or "printf" (in either ASCII case) at `pos` of `line`, its options ("-n", "-e") and the blanks after
// them: where what it prints starts; npos when none stands there.
std::size_t printed_text_start(std::string_view line, std::size_t pos) {
    std::size_t at = std::string_view::npos;
    if (caseless_at(line, pos, "echo")) at = pos + 4;
    if (caseless_at(line, pos, "printf")) at = pos + 6;
    if (at == std::string_view::npos) return at;
    for (;;) {
        std::size_t next = at;
        while (next < line.size() && is_blank(line[next])) ++next;
        if (next == at) return std::string_view::npos;
        if (next + 1 < line.size() && line[next] == '-' && is_ascii_letter(line[next + 1])) {
            at = next + 1;
            while (at < line.size() && is_ascii_letter(line[at])) ++at;
            continue;
        }
        return next;
    }
}

// The end of what is printed from `start` up to the first `stop` on `line`: its last byte that is no blank, after
// `start`; npos when no `stop` follows or nothing stands before it.
std::pair<std::size_t, std::size_t> printed_up_to(std::string_view line, std::size_t start, char stop) {
    constexpr auto none = std::pair{std::string_view::npos, std::string_view::npos};
    if (start >= line.size() || is_blank(line[start]) || line[start] == stop) return none;
    std::size_t at = line.find(stop, start);
    if (at == std::string_view::npos) return none;
    std::size_t end = at;
    while (end > start && is_blank(line[end - 1])) --end;
    return {end, at};
}

// A here-string's word at `pos`: a quoted run to its quote (or the line's end), else a run without blanks.
std::size_t shell_word_end(std::string_view line, std::size_t pos) {
    if (pos >= line.size()) return std::string_view::npos;
    if (line[pos] == '"' || line[pos] == '\'') {
        const std::size_t close = line.find(line[pos], pos + 1);
        return close == std::string_view::npos ? line.size() : close + 1;
    }
    std::size_t end = pos;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return end > pos ? end : std::string_view::npos;
}

// The words in either ASCII case after which an expect script's "send" answers a password prompt.
constexpr std::string_view prompt_words[] = {"pass", "assword", "parola", "ifre"};  // ("*assword:*")

// Rules C4 on `text` into `out`, one after the other, line by line: (1) what "echo" or "printf" prints into a pipe
// whose rest of the line shows a program reading a password (password_readers); (2) a here-string ("<<< x") after
// such a place on its line; (3) what "echo" or "printf" prints into a file given to an option whose name holds
// "pass" ("--askpass <(echo x)"); (4) the quoted text an expect script's "send" gives after a prompt word on its
// line. False (and nothing written) when there is none.
bool fed_passwords(std::string_view text, std::string& out) {
    // (each form needs its mark somewhere in the text: most texts hold none of them)
    const bool pipe = text.find('|') != std::string_view::npos, here = text.find("<<<") != std::string_view::npos,
               file = text.find("<(") != std::string_view::npos, send = text.find("send") != std::string_view::npos;
    if (!pipe && !here && !file && !send) return false;
    std::string current;
    bool replaced = false;
    const auto each_line = [&](bool wanted, auto&& values_of_line) {
        if (!wanted) return;
        std::vector<std::pair<std::size_t, std::size_t>> values;
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = find_byte<'\r', '\n'>(text, start);
            if (end == std::string_view::npos) end = text.size();
            values_of_line(text.substr(start, end - start), start, values);
            start = end + 1;
        }
        if (values.empty()) return;
        current = with_values_masked(text, values);
        text = current;
        replaced = true;
    };
    using Values = std::vector<std::pair<std::size_t, std::size_t>>;
    // (1)
    each_line(pipe, [](std::string_view line, std::size_t base, Values& values) {
        if (line.find('|') == std::string_view::npos) return;
        std::size_t last_reader = std::string_view::npos;
        password_readers(line, [&](std::size_t at, std::size_t) {
            last_reader = last_reader == std::string_view::npos ? at : std::max(last_reader, at);
        });
        if (last_reader == std::string_view::npos) return;
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (!command_starts_at(line, at)) continue;
            const std::size_t start = printed_text_start(line, at);
            if (start == std::string_view::npos) continue;
            const auto [end, pipe] = printed_up_to(line, start, '|');
            if (end == std::string_view::npos || last_reader <= pipe) continue;
            values.emplace_back(base + start, base + end);
            at = end - 1;
        }
    });
    // (2)
    each_line(here, [](std::string_view line, std::size_t base, Values& values) {
        if (line.find("<<<") == std::string_view::npos) return;
        std::size_t first = std::string_view::npos, first_end = 0;
        password_readers(line, [&](std::size_t at, std::size_t end) {
            if (at < first) first = at, first_end = end;
        });
        if (first == std::string_view::npos) return;
        for (std::size_t at = line.find("<<<", first_end); at != std::string_view::npos;
             at = line.find("<<<", at + 1)) {
            std::size_t word = at + 3;
            while (word < line.size() && is_blank(line[word])) ++word;
            const std::size_t end = shell_word_end(line, word);
            if (end == std::string_view::npos) continue;
            values.emplace_back(base + word, base + end);
            return;
        }
    });
    // (3)
    each_line(file, [](std::string_view line, std::size_t base, Values& values) {
        for (std::size_t at = line.find("<("); at != std::string_view::npos; at = line.find("<(", at + 2)) {
            std::size_t option_end = at;
            while (option_end > 0 && is_blank(line[option_end - 1])) --option_end;
            if (option_end == at) continue;
            std::size_t option = option_end;
            while (option > 0 && !is_blank(line[option - 1])) --option;
            if (option == option_end || line[option] != '-' ||
                !holds_ascii_caseless(line.substr(option, option_end - option), "pass")) {
                continue;
            }
            std::size_t command = at + 2;
            while (command < line.size() && is_blank(line[command])) ++command;
            const std::size_t start = printed_text_start(line, command);
            if (start == std::string_view::npos) continue;
            const auto [end, close] = printed_up_to(line, start, ')');
            if (end == std::string_view::npos) continue;
            values.emplace_back(base + start, base + end);
            at = close - 1;
        }
    });
    // (4)
    each_line(send, [](std::string_view line, std::size_t base, Values& values) {
        if (line.find("send") == std::string_view::npos) return;
        std::size_t prompt = std::string_view::npos, prompt_end = 0;
        for (std::size_t at = 0; at < line.size() && prompt == std::string_view::npos; ++at) {
            for (std::string_view word : prompt_words) {
                if (caseless_at(line, at, word)) {
                    prompt = at;
                    prompt_end = at + word.size();
                    break;
                }
            }
        }
        if (prompt == std::string_view::npos) return;
        for (std::size_t at = line.find("send", prompt_end); at != std::string_view::npos;
             at = line.find("send", at + 1)) {
            const char before = line[at - 1];
            if (!is_blank(before) && before != ';' && before != '{') continue;
            std::size_t pos = at + 4;
            const auto blanks = [&] {
                const std::size_t from = pos;
                while (pos < line.size() && is_blank(line[pos])) ++pos;
                return pos > from;
            };
            if (!blanks()) continue;
            if (line.substr(pos).starts_with("--")) {
                const std::size_t dashes = pos;
                pos += 2;
                if (!blanks()) pos = dashes;
            }
            if (pos >= line.size() || line[pos] != '"') continue;
            const std::size_t close = line.find('"', pos + 1);
            if (close == std::string_view::npos || close == pos + 1) continue;
            values.emplace_back(base + pos + 1, base + close);
            return;
        }
    });
    if (!replaced) return false;
    out = std::move(current);
    return true;
}

// An SNMP agent's settings line that gives a community or a user's passphrases, its name at the line's start (after
// blanks, in either ASCII case), with the words before the secret: "rocommunity COMMUNITY [SOURCE]", "com2sec NAME
// SOURCE COMMUNITY", "createUser USER SHA AUTHPASS AES PRIVPASS".
struct SnmpSecretLine {
    std::string_view name;
    std::uint8_t words_before;
};
constexpr SnmpSecretLine snmp_secret_lines[] = {{"rocommunity", 0},  {"rwcommunity", 0}, {"rocommunity6", 0},
                                                {"rwcommunity6", 0}, {"com2sec", 2},     {"com2sec6", 2},
                                                {"createuser", 2}};

// Where the secret of an SNMP agent's settings line starts in `line` (one line, without its line break), or npos:
// past the name, the options after it (words starting with "-") and its words before the secret.
std::size_t snmp_secret_in_line(std::string_view line) {
    const auto skip_blanks = [&](std::size_t at) {
        while (at < line.size() && is_blank(line[at])) ++at;
        return at;
    };
    const auto word_end = [&](std::size_t at) {
        while (at < line.size() && !is_blank(line[at])) ++at;
        return at;
    };
    const std::size_t name = skip_blanks(0);
    const std::size_t name_end = word_end(name);
    for (const SnmpSecretLine& kind : snmp_secret_lines) {
        if (!equals_ascii_caseless_word(line.substr(name, name_end - name), kind.name)) continue;
        std::size_t at = name_end;
        for (std::size_t next = skip_blanks(at); next > at && next < line.size() && line[next] == '-';
             next = skip_blanks(at)) {
            at = word_end(next);
        }
        for (std::uint8_t i = 0; i < kind.words_before; ++i) {
            const std::size_t word = skip_blanks(at);
            if (word == at || word == line.size() || line[word] == '-') return std::string_view::npos;
            at = word_end(word);
        }
        const std::size_t value = skip_blanks(at);
        return value == at || value == line.size() ? std::string_view::npos : value;
    }
    return std::string_view::npos;
}

// Rule C5 on `text` into `out`: on each SNMP agent's settings line that gives a secret, the secret to the line's end
// replaced by the marker. False (and nothing written) when there is none.
bool snmp_config_secrets(std::string_view text, std::string& out) {
    std::size_t copied = 0;
    bool replaced = false;
    for (std::size_t line_start = 0; line_start < text.size();) {
        std::size_t line_end = text.find_first_of("\r\n", line_start);
        if (line_end == std::string_view::npos) line_end = text.size();
        const std::size_t value = snmp_secret_in_line(text.substr(line_start, line_end - line_start));
        if (value != std::string_view::npos) {
            out.append(text.substr(copied, line_start + value - copied));
            out += secret_marker;
            copied = line_end;
            replaced = true;
        }
        line_start = line_end + 1;
    }
    if (!replaced) return false;
    out.append(text.substr(copied));
    return true;
}

// ---- Rules A, T and Y (before the scan)

// Rule A: a terminal's colour and weight codes (ESC "[", digits and ";", "m") are dropped, so that a key word
// printed in colour reads as the same key word ("\x1b[33mpassword\x1b[0m: x"). False when there is none.
bool without_colour_codes(std::string_view text, std::string& out) {
    if (text.find('\x1b') == std::string_view::npos) return false;
    bool dropped = false;
    std::size_t copied = 0;
    for (std::size_t at = text.find('\x1b'); at != std::string_view::npos; at = text.find('\x1b', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] != '[') continue;
        std::size_t end = at + 2;
        while (end < text.size() && (is_ascii_digit(text[end]) || text[end] == ';')) ++end;
        if (end == text.size() || text[end] != 'm') continue;
        out.append(text.substr(copied, at - copied));
        copied = end + 1;
        at = end;
        dropped = true;
    }
    if (!dropped) return false;
    out.append(text.substr(copied));
    return true;
}

// The end of the line holding `pos`: its first "\r" or "\n" from `pos` on, or the end of the text.
std::size_t line_end_from(std::string_view text, std::size_t pos) {
    const std::size_t end = find_byte<'\r', '\n'>(text, pos);
    return end == std::string_view::npos ? text.size() : end;
}

// The place after the line break at `pos` (one of "\r\n", "\r", "\n").
std::size_t after_line_break(std::string_view text, std::size_t pos) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return pos + 2;
    return pos + 1;
}

// Whether [start, end) of `text` is a key word and the tail of its name, nothing before it.
bool is_key_name(std::string_view text, std::size_t start, std::size_t end) {
    if (start >= end) return false;
    const char32_t before = start == 0 ? no_char : decode_at(text, char_start_before(text, start)).cp;
    return key_word_with_tail_before(text, end, start, before) == start;
}

// Whether [start, end) of `text` is a key word and the tail of its name, after nothing or after ASCII letters and
// digits whose last is small or a digit, the key word's first letter a capital ("DbPassword",
// "AdministratorPassword"; not "Bypass").
bool is_camel_key_name(std::string_view text, std::size_t start, std::size_t end) {
    if (is_key_name(text, start, end)) return true;
    if (start >= end) return false;
    const std::size_t key = key_word_with_tail_before(text, end, start);
    if (key == std::string_view::npos || key == start || text[key] < 'A' || text[key] > 'Z') return false;
    const char last = text[key - 1];
    if (!(last >= 'a' && last <= 'z') && !is_ascii_digit(last)) return false;
    for (std::size_t at = start; at < key; ++at) {
        if (!is_ascii_letter(text[at]) && !is_ascii_digit(text[at])) return false;
    }
    return true;
}

// The column types a database's schema listing shows.
constexpr std::string_view sql_column_types[] = {"varchar",   "nvarchar",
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
                                                 "raw",       "enum"};

// Whether a column's SQL type starts at `pos` (a whole word in either ASCII case: "varchar(64)"): a table of a
// schema's columns names a password's column and its type, no password.
bool sql_type_at(std::string_view text, std::size_t pos) {
    return std::ranges::any_of(sql_column_types, [&](std::string_view type) {
        return equals_ascii_caseless_at(text, pos, type) &&
               (pos + type.size() == text.size() || !is_identifier_byte(text[pos + type.size()]));
    });
}

// Whether `cell` is the word a key-value table's header gives its values' column ("Value", "Değer"), in either case:
// the row is the header, naming no value.
bool names_the_value_column(std::string_view cell) {
    std::string folded = ascii_lowered(cell);
    if (const std::size_t g = folded.find("Ğ"); g != std::string::npos) folded.replace(g, 2, "ğ");
    return folded == "value" || folded == "değer" || folded == "deger";
}

// ---- Rule TP: a table whose header names a password column
//
// Lists of accounts are pasted as tables: markdown, cells between "|" with or without outer bars, CSV with "," or
// ";", TSV, and columns lined up with blanks as tools print them. A header row whose cell is a password's word alone
// (password_column_names, folded) makes every cell of that column below it a secret, row by row, until a blank line
// or a row of another shape (another count of cells; for lined-up columns, no blank before a column's start). The
// header is the first line of its block, so a row of a schema's listing ("| sifre | varchar(64) | YES |") heads
// nothing, and a cell holding a column's SQL type is kept. A whole cell that is the marker heads its column as its
// word did: the lines a line-by-line channel keeps after writing a table's first rows start with such a row.

// Password words a column's header holds, folded (ASCII small, "ş" as "s", "ı" and "İ" as "i").
constexpr std::string_view password_column_names[] = {
    "sifre", "sifreler", "sifresi", "parola", "parolalar", "parolasi", "password", "passwords",  "passwd",
    "pwd",   "secret",   "secrets", "token",  "tokens",    "pin",      "pins",     "passphrase", "passphrases"};

// Whether `cell` (quoted or not) is a password's word alone, or the marker a masked cell holds.
bool heads_a_password_column(std::string_view cell) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    if (cell == secret_marker) return true;
    std::string folded;
    for (std::size_t at = 0; at < cell.size() && folded.size() <= 12;) {
        const char c = cell[at];
        if (is_ascii_letter(c)) {
            folded += static_cast<char>(c | 0x20);
            ++at;
        } else if (cell.substr(at).starts_with("ş") || cell.substr(at).starts_with("Ş")) {
            folded += 's';
            at += 2;
        } else if (cell.substr(at).starts_with("ı") || cell.substr(at).starts_with("İ")) {
            folded += 'i';
            at += 2;
        } else {
            return false;
        }
    }
    return std::ranges::find(password_column_names, folded) != std::end(password_column_names);
}

using Span = std::pair<std::size_t, std::size_t>;

// The columns a header row's cells name as a password's, none when a cell holds a column's SQL type (a row of a
// schema's listing) or names a key-value table's values ("Value", "Değer": the password's word names a row). A marker right after a cell naming a key word is a value rule T masked, no column's head.
std::vector<std::size_t> password_column_indices(std::string_view text, std::span<const Span> header) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto [a, b] = header[i];
        if (a < b && (sql_type_at(text, a) || names_the_value_column(text.substr(a, b - a)))) return {};
        if (!heads_a_password_column(text.substr(a, b - a))) continue;
        if (text.substr(a, b - a) == secret_marker && i > 0 &&
            is_key_name(text, header[i - 1].first, header[i - 1].second)) {
            continue;
        }
        columns.push_back(i);
    }
    return columns;
}

// The cells of the line [start, end) of `text` split at `mark`, each without the blanks around it; with "|" a bar
// that opens or closes the line bounds no cell.
std::vector<Span> marked_cells(std::string_view text, std::size_t start, std::size_t end, char mark) {
    std::vector<Span> cells;
    if (mark == '|') {
        while (start < end && is_blank(text[start])) ++start;
        while (end > start && is_blank(text[end - 1])) --end;
        if (start < end && text[start] == '|') ++start;
        if (end > start && text[end - 1] == '|') --end;
    }
    for (std::size_t cell = start;;) {
        const std::size_t found = text.substr(0, end).find(mark, cell);
        const std::size_t stop = found == std::string_view::npos ? end : found;
        std::size_t a = cell, b = stop;
        while (a < b && is_blank(text[a])) ++a;
        while (b > a && is_blank(text[b - 1])) --b;
        cells.emplace_back(a, b);
        if (stop == end) break;
        cell = stop + 1;
    }
    return cells;
}

// The cells of a line whose columns are lined up with blanks, split at runs of two blanks or more: each cell's
// start and end as bytes and its start as a count of characters from the line's start.
struct AlignedCell {
    std::size_t start, end, column;
};
std::vector<AlignedCell> aligned_cells(std::string_view text, std::size_t start, std::size_t end) {
    std::vector<AlignedCell> cells;
    std::size_t column = 0, blanks = 0;
    for (std::size_t at = start; at < end; ++column) {
        const std::size_t length = std::max<std::size_t>(1, decode_at(text, at).length);
        if (is_blank(text[at])) {
            ++blanks;
        } else {
            if (cells.empty() || blanks >= 2) {
                cells.push_back({at, at, column});
            }
            cells.back().end = at + length;
            blanks = 0;
        }
        at += length;
    }
    return cells;
}

// Whether [a, b) is a separator's cell: "-", "=" and ":" only ("|---|", "----").
bool separator_cell(std::string_view text, std::size_t a, std::size_t b) {
    if (a == b) return false;
    for (std::size_t at = a; at < b; ++at) {
        if (text[at] != '-' && text[at] != '=' && text[at] != ':') return false;
    }
    return true;
}

bool blank_line(std::string_view text, std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end; ++at) {
        if (!is_blank(text[at])) return false;
    }
    return true;
}

// The lines of `text` as [start, end) without their breaks.
std::vector<Span> text_lines(std::string_view text) {
    std::vector<Span> lines;
    for (std::size_t line = 0;;) {
        const std::size_t end = line_end_from(text, line);
        lines.emplace_back(line, end);
        if (end == text.size()) break;
        line = after_line_break(text, end);
    }
    return lines;
}

// A table's values below a header split at `mark`, from the header at `lines[first]`: appended to `values`; the
// index of the line after the table's last.
std::size_t marked_table(std::string_view text, std::span<const Span> lines, std::size_t first, char mark,
                         const std::vector<Span>& header, std::vector<Span>& values) {
    const std::vector<std::size_t> secret = password_column_indices(text, header);
    std::size_t row = first + 1;
    for (; row < lines.size(); ++row) {
        const auto [start, end] = lines[row];
        if (blank_line(text, start, end)) break;
        const std::vector<Span> cells = marked_cells(text, start, end, mark);
        if (cells.size() != header.size()) break;
        if (std::ranges::all_of(cells, [&](const Span& c) { return separator_cell(text, c.first, c.second); })) {
            continue;
        }
        for (std::size_t i : secret) {
            auto [a, b] = cells[i];
            if (b - a >= 2 && text[a] == '"' && text[b - 1] == '"') ++a, --b;
            if (a < b && !sql_type_at(text, a) && text.substr(a, b - a) != secret_marker) values.emplace_back(a, b);
        }
    }
    return row;
}

// The same for columns lined up with blanks under the header's cells.
std::size_t aligned_table(std::string_view text, std::span<const Span> lines, std::size_t first,
                          const std::vector<AlignedCell>& header, std::vector<Span>& values) {
    std::vector<Span> spans;
    for (const AlignedCell& cell : header) spans.emplace_back(cell.start, cell.end);
    const std::vector<std::size_t> secret = password_column_indices(text, spans);
    std::size_t row = first + 1;
    for (; row < lines.size(); ++row) {
        const auto [start, end] = lines[row];
        if (blank_line(text, start, end)) break;
        // (each column's start as a byte, npos past the row's end)
        std::vector<std::size_t> at_column(header.size(), std::string_view::npos);
        std::size_t column = 0, next = 0;
        bool shaped = true;
        for (std::size_t at = start; at < end && next < header.size(); ++column) {
            const std::size_t length = std::max<std::size_t>(1, decode_at(text, at).length);
            if (column + 1 == header[next].column && next > 0 && !is_blank(text[at])) shaped = false;
            if (column == header[next].column) at_column[next++] = at;
            at += length;
        }
        if (!shaped || at_column[secret.back()] == std::string_view::npos) break;
        for (std::size_t i : secret) {
            const std::size_t a = at_column[i];
            const std::size_t limit =
                i + 1 < header.size() && at_column[i + 1] != std::string_view::npos ? at_column[i + 1] : end;
            std::size_t b = a;
            while (b < end && !(is_blank(text[b]) && (b + 1 >= limit || b + 1 == end || is_blank(text[b + 1])))) ++b;
            if (a < b && !separator_cell(text, a, b) && !sql_type_at(text, a) &&
                text.substr(a, b - a) != secret_marker) {
                values.emplace_back(a, b);
            }
        }
    }
    return row;
}

constexpr char cell_marks[] = {'|', '\t', ';', ','};

// Rule TP over `text`: the values of its password columns, in order. `open` tells whether a table with one runs to
// the text's last line (a line-by-line channel holds the lines after it).
std::vector<Span> password_column_cells(std::string_view text, bool& open) {
    open = false;
    std::vector<Span> values;
    if (text.find_first_of("|\t;, ") == std::string_view::npos) return values;
    const std::vector<Span> lines = text_lines(text);
    const auto holds = [&](const Span& line, char mark) {
        return text.substr(line.first, line.second - line.first).find(mark) != std::string_view::npos;
    };
    for (std::size_t line = 0; line < lines.size();) {
        const auto [start, end] = lines[line];
        std::size_t after = line + 1;
        bool found = false;
        for (char mark : cell_marks) {
            if (!holds(lines[line], mark)) continue;
            const std::vector<Span> header = marked_cells(text, start, end, mark);
            if (header.size() < 2 || password_column_indices(text, header).empty()) continue;
            // (the first line of its block: the line before it is blank or split otherwise)
            if (line > 0 && !blank_line(text, lines[line - 1].first, lines[line - 1].second) &&
                marked_cells(text, lines[line - 1].first, lines[line - 1].second, mark).size() == header.size()) {
                continue;
            }
            after = marked_table(text, lines, line, mark, header, values);
            found = true;
            break;
        }
        if (!found) {
            const std::vector<AlignedCell> header = aligned_cells(text, start, end);
            std::vector<Span> spans;
            for (const AlignedCell& cell : header) spans.emplace_back(cell.start, cell.end);
            if (header.size() >= 2 && !password_column_indices(text, spans).empty()) {
                after = aligned_table(text, lines, line, header, values);
                found = true;
            }
        }
        if (found && after == lines.size()) open = true;
        line = std::max(after, line + 1);
    }
    return values;
}

// Rule TP on `text` into `out`. False (and nothing written) when it masks nothing.
bool password_columns(std::string_view text, std::string& out) {
    bool open = false;
    const std::vector<Span> values = password_column_cells(text, open);
    return masked_values(text, values, out);
}

// Whether the line after the one ending at `end` is a markdown table's separator row ("|---|", "| :-- |"): the line
// above it is the table's header, naming columns, not values.
bool above_a_separator_row(std::string_view text, std::size_t end) {
    if (end == text.size()) return false;
    std::size_t at = after_line_break(text, end);
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at == text.size() || text[at] != '|') return false;
    ++at;
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at < text.size() && text[at] == ':') ++at;
    return at < text.size() && text[at] == '-';
}

// Rule T: a table's row, a line starting with "|" after blanks: the text of the first cell that follows a cell
// holding a key word alone (with its name's tail, between blanks), the row's pipes and blanks around it kept
// ("| password | x |"). A pipe inside a line ("grep password | wc") is no table. False when there is none.
bool table_cells(std::string_view text, std::string& out) {
    if (text.find('|') == std::string_view::npos) return false;
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t line = 0; line <= text.size();) {
        const std::size_t end = line_end_from(text, line);
        std::size_t at = line;
        while (at < end && is_blank(text[at])) ++at;
        if (at < end && text[at] == '|' && !above_a_separator_row(text, end)) {
            bool after_key = false;
            for (std::size_t cell = at + 1; cell <= end;) {
                const std::size_t bar = std::min(text.find('|', cell), end);
                std::size_t a = cell, b = bar;
                while (a < b && is_blank(text[a])) ++a;
                while (b > a && is_blank(text[b - 1])) --b;
                if (after_key && a < b && !sql_type_at(text, a) && !names_the_value_column(text.substr(a, b - a))) {
                    values.emplace_back(a, b);
                    break;
                }
                if (bar == end) break;
                after_key = is_key_name(text, a, b);
                cell = bar + 1;
            }
        }
        if (end == text.size()) break;
        line = after_line_break(text, end);
    }
    return masked_values(text, values, out);
}

// Rule Y: a YAML block scalar under a name holding a key word ("password: |", "db_password: >-"): the lines more
// indented than the name's, with the blank lines between them, as one value. The name is the key word and its
// tail, after words of letters and digits each ending in "_", "." or "-" ("db_"), quoted or not, after a list
// item's "- " or not. False when there is none.
bool yaml_blocks(std::string_view text, std::string& out) {
    if (find_byte<'|', '>'>(text, 0) == std::string_view::npos) return false;
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = line_end_from(text, line);
        const std::size_t next = end == text.size() ? end : after_line_break(text, end);
        const auto block = [&]() -> std::size_t {  // where the block's body starts, or npos
            std::size_t at = line;
            while (at < end && is_blank(text[at])) ++at;
            const std::string_view indent = text.substr(line, at - line);
            if (at < end && text[at] == '-') {
                std::size_t item = at + 1;
                while (item < end && is_blank(text[item])) ++item;
                if (item > at + 1) at = item;
            }
            char quote = 0;
            if (at < end && is_quote_byte(text[at])) quote = text[at++];
            // (words of letters and digits, each ending in "_", "." or "-", taken as long as they go)
            for (;;) {
                std::size_t word = at;
                while (word < end && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
                if (word == at || word == end || (text[word] != '_' && text[word] != '.' && text[word] != '-')) break;
                at = word + 1;
            }
            const std::size_t colon = text.substr(0, end).find(':', at);
            if (colon == std::string_view::npos) return std::string_view::npos;
            std::size_t name_end = colon;
            while (name_end > at && is_blank(text[name_end - 1])) --name_end;
            if (quote != 0) {
                if (name_end == at || text[name_end - 1] != quote) return std::string_view::npos;
                --name_end;
            }
            std::size_t mark = colon + 1;
            while (mark < end && is_blank(text[mark])) ++mark;
            if (mark == end || (text[mark] != '|' && text[mark] != '>')) return std::string_view::npos;
            ++mark;
            if (mark < end && (text[mark] == '+' || text[mark] == '-')) ++mark;
            if (mark < end && is_ascii_digit(text[mark])) ++mark;
            if (mark < end && (text[mark] == '+' || text[mark] == '-')) ++mark;
            while (mark < end && is_blank(text[mark])) ++mark;
            if (mark != end || end == text.size() || !is_key_name(text, at, name_end)) return std::string_view::npos;
            // an indented line: the indent, then one blank or more
            const auto indented = [&](std::size_t pos) {
                return text.substr(pos).starts_with(indent) && pos + indent.size() < text.size() &&
                       is_blank(text[pos + indent.size()]);
            };
            return indented(next) ? next : std::string_view::npos;
        }();
        if (block == std::string_view::npos) {
            line = next;
            if (end == text.size()) break;
            continue;
        }
        const std::string_view indent = text.substr(line, std::min(text.find_first_not_of(" \t", line), end) - line);
        const auto indented = [&](std::size_t pos) {
            return text.substr(pos).starts_with(indent) && pos + indent.size() < text.size() &&
                   is_blank(text[pos + indent.size()]);
        };
        std::size_t body_end = line_end_from(text, block);
        for (;;) {
            if (body_end == text.size()) break;
            std::size_t at = after_line_break(text, body_end);
            // (blank lines, as many as there are)
            for (;;) {
                std::size_t blank = at;
                while (blank < text.size() && is_blank(text[blank])) ++blank;
                if (blank == text.size() || (text[blank] != '\r' && text[blank] != '\n')) break;
                at = after_line_break(text, blank);
            }
            if (at >= text.size() || !indented(at)) break;
            body_end = line_end_from(text, at);
        }
        values.emplace_back(block, body_end);
        if (body_end == text.size()) break;
        line = after_line_break(text, body_end);
    }
    return masked_values(text, values, out);
}

// Rule N2: a pair printed with its value first, the quoted value then its name on the same line:
// {"value": "x", "name": "password"}, <add value="x" key="SmtpPassword"/>. From the value's closing quote to the
// naming member no line break, no other value member and nothing that ends a pair (see pair_ends_at) stands.
// False when there is none.
bool value_first_pairs(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto names_secret_at = [&](std::size_t pos) {
        const std::size_t named = pair_member_end(text, pos, naming_words);
        return named != std::string_view::npos && name_with_key_word_end(text, named) != std::string_view::npos;
    };
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!pair_start_bytes[static_cast<unsigned char>(text[start])] && text[start] != 'v' && text[start] != 'V') {
            continue;
        }
        const std::size_t value = pair_member_end(text, start, value_words);
        if (value == std::string_view::npos || value >= text.size() || !is_quote_byte(text[value])) continue;
        const std::size_t end = pair_value_end(text, value);
        if (end == std::string_view::npos || end >= text.size() || text[end] != text[value]) continue;
        // (each scan stops at the next value member, so no character is scanned twice by it)
        for (std::size_t pos = end; pos < text.size() && text[pos] != '\r' && text[pos] != '\n';
             pos += decode_at(text, pos).length) {
            if (names_secret_at(pos)) {
                values.emplace_back(value + 1, end);
                start = end - 1;
                break;
            }
            if (pair_ends_at(text, pos) || pair_member_end(text, pos, value_words) != std::string_view::npos) break;
        }
    }
    return masked_values(text, values, out);
}

// Rule M: the value of a multipart form's part named with a key word: "Content-Disposition: form-data;
// name=\"password\"", its line's end, a blank line, then the value's line (the name: words of [A-Za-z0-9] each
// ending in "_", "." or "-", then the key word and its tail). False when there is none.
bool form_data_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto line_break_end = [&](std::size_t pos) {
        if (pos < text.size() && text[pos] == '\r') ++pos;
        return pos < text.size() && text[pos] == '\n' ? pos + 1 : std::string_view::npos;
    };
    for (std::size_t at = 0; at + 10 <= text.size(); ++at) {
        if ((text[at] != 'f' && text[at] != 'F') || !equals_ascii_caseless_at(text, at, "form-data;")) continue;
        std::size_t name = at + 10;
        while (name < text.size() && is_blank(text[name])) ++name;
        if (!equals_ascii_caseless_at(text, name, "name=\"")) continue;
        name += 6;
        for (;;) {
            std::size_t word = name;
            while (word < text.size() && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
            if (word == name || word == text.size() || (text[word] != '_' && text[word] != '.' && text[word] != '-')) {
                break;
            }
            name = word + 1;
        }
        std::size_t close = name;
        while (close < text.size() && text[close] != '"' && text[close] != '\r' && text[close] != '\n') ++close;
        if (close == text.size() || text[close] != '"') continue;
        std::size_t after = close + 1;
        while (after < text.size() && is_blank(text[after])) ++after;
        after = line_break_end(after);
        if (after != std::string_view::npos) after = line_break_end(after);
        if (after == std::string_view::npos || !is_key_name(text, name, close)) continue;
        std::size_t end = after;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        if (end == after) continue;
        values.emplace_back(after, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// Rule F: the value of a form field whose name ends with a bracketed key word: login[password]=x, user[api_key]=x
// (the base name's word characters glued to "[", the bracketed name as for rule Q, "]=" glued, the value up to a
// blank, "&" or the line's end, not "=": "a[key]==b" compares). False when there is none.
bool bracketed_field_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto is_name_byte = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; };
    for (std::size_t open = find_byte<'['>(text, 0); open != std::string_view::npos;
         open = find_byte<'['>(text, open + 1)) {
        if (open == 0 || !is_name_byte(text[open - 1])) continue;
        std::size_t name = open + 1;
        for (;;) {
            std::size_t word = name;
            while (word < text.size() && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
            if (word == name || word == text.size() || (text[word] != '_' && text[word] != '.' && text[word] != '-')) {
                break;
            }
            name = word + 1;
        }
        // (the search stops at the next "[", so no byte is looked at twice)
        std::size_t close = name;
        while (close < text.size() && text[close] != ']' && text[close] != '[' && !is_blank(text[close]) &&
               text[close] != '\r' && text[close] != '\n') {
            ++close;
        }
        if (close + 1 >= text.size() || text[close] != ']' || text[close + 1] != '=') continue;
        const std::size_t start = close + 2;
        std::size_t end = start;
        while (end < text.size() && !is_blank(text[end]) && text[end] != '&' && text[end] != '\r' &&
               text[end] != '\n') {
            ++end;
        }
        if (end == start || text[start] == '=' || !is_key_name(text, name, close)) continue;
        values.emplace_back(start, end);
        open = end - 1;
    }
    return masked_values(text, values, out);
}

// Rule S: the quoted value given to a setter named "set" and a key word with its tail, the name's first letter a
// capital: user.setPassword("x"), setApiKey('x'), SetSifre("x"). "set" after no name character (ASCII word
// characters, or any beyond ASCII); "(" glued, blanks, then a quoted run without quotes or line breaks, not a
// literal ("true", "false", "null" in either case). False when there is none.
bool setter_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto is_name_byte = [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    };
    const auto is_literal = [&](std::size_t start, std::size_t end) {
        for (std::string_view word : {"true", "false", "null"}) {
            if (end - start == word.size() && equals_ascii_caseless_at(text, start, word)) return true;
        }
        return false;
    };
    for (std::size_t at = 0; at + 4 < text.size(); ++at) {
        if ((text[at] != 's' && text[at] != 'S') || text[at + 1] != 'e' || text[at + 2] != 't' || text[at + 3] < 'A' ||
            text[at + 3] > 'Z' || (at > 0 && is_name_byte(text[at - 1]))) {
            continue;
        }
        // (a name's run is passed over whole: no setter starts inside it)
        const std::size_t name = at + 3;
        std::size_t paren = name;
        while (paren < text.size() && is_name_byte(text[paren])) ++paren;
        at = paren - 1;
        if (paren == text.size() || text[paren] != '(') continue;
        std::size_t open = paren + 1;
        while (open < text.size() && is_blank(text[open])) ++open;
        if (open == text.size() || !is_quote_byte(text[open])) continue;
        const std::size_t start = open + 1;
        std::size_t end = start;
        while (end < text.size() && !is_quote_byte(text[end]) && text[end] != '\r' && text[end] != '\n') ++end;
        if (end == start || end == text.size() || text[end] != text[open] || is_literal(start, end) ||
            !is_camel_key_name(text, name, paren)) {
            continue;
        }
        values.emplace_back(start, end);
        at = end;
    }
    return masked_values(text, values, out);
}

// Rule Q: a quoted name holding a key word and the quoted value after it in a call's arguments, a list or an
// index: setProperty("password", "x"), define('DB_PASSWORD', 'x'), ["password", "x"], os.environ["TOKEN"] = "x".
// The name is the key word and its tail after words of [A-Za-z0-9] each ending in "_", "." or "-"; then "," or
// "]" and "=", blanks around; the value runs to its quote, holding no quote and no line break. False when there
// is none.
bool quoted_name_values(std::string_view text, std::string& out) {
    if (find_byte<'"', '\''>(text, 0) == std::string_view::npos) return false;
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto stops = [&](std::size_t pos, char quote) {
        return pos >= text.size() || text[pos] == quote || text[pos] == '\r' || text[pos] == '\n';
    };
    const auto blanks_end = [&](std::size_t pos) {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        return pos;
    };
    for (std::size_t open = 0; open < text.size(); ++open) {
        const char quote = text[open];
        if (!is_quote_byte(quote)) continue;
        std::size_t name = open + 1;
        if (name < text.size() && text[name] == '@') ++name;  // (a query's parameter: AddWithValue("@Sifre", "x"))
        for (;;) {
            std::size_t word = name;
            while (word < text.size() && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
            if (word == name || word == text.size() || (text[word] != '_' && text[word] != '.' && text[word] != '-')) {
                break;
            }
            name = word + 1;
        }
        std::size_t close = name;
        while (!stops(close, quote)) ++close;
        if (close == text.size() || text[close] != quote) continue;
        std::size_t at = blanks_end(close + 1);
        // (what follows first: it is cheaper to look at than the name)
        if (at == text.size() || (text[at] != ']' && text[at] != ',') || !is_key_name(text, name, close)) continue;
        if (at < text.size() && text[at] == ']') {
            at = blanks_end(at + 1);
            if (at == text.size() || text[at] != '=') continue;
        } else if (at == text.size() || text[at] != ',') {
            continue;
        }
        at = blanks_end(at + 1);
        if (at == text.size() || !is_quote_byte(text[at])) continue;
        const std::size_t start = at + 1;
        std::size_t end = start;
        while (end < text.size() && !is_quote_byte(text[end]) && text[end] != '\r' && text[end] != '\n') ++end;
        if (end == start || end == text.size() || text[end] != text[at]) continue;
        // (a member's name: {"name": "password", "value": …} is a pair's, rule N's)
        const std::size_t after = blanks_end(end + 1);
        if (after < text.size() && text[after] == ':') continue;
        values.emplace_back(start, end);
        open = end - 1;  // (its closing quote may open a name)
    }
    return masked_values(text, values, out);
}

// Rules X: the text of an element named with a key word and its tail (after words of [A-Za-z0-9] each ending in
// "_", "." or "-"), in the forms the scan's element rule does not read, one form after the other:
enum class ElementForm : std::uint8_t {
    cdata,        // <password><![CDATA[x]]>: to "]]>" or the line's end
    own_line,     // <password>, a line break, then x on a line of its own (after blank lines or not), to its line's end
    plist,        // <key>Password</key> then <string>x</string>, on the same line or below
    value_child,  // <Password> then <Value>x</Value>, on the same line or below (an answer file's account)
};

// Where the name of an element opened at `open` ("<") ends when it is a key word and its tail (at the ">"), or npos.
std::size_t key_element_name_end(std::string_view text, std::size_t open, ElementForm form) {
    std::size_t name = open + 1;
    for (;;) {
        std::size_t word = name;
        while (word < text.size() && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
        if (word == name || word == text.size() || (text[word] != '_' && text[word] != '.' && text[word] != '-')) break;
        name = word + 1;
    }
    std::size_t end = name;
    while (end < text.size() && text[end] != '>' && text[end] != '<' && !is_blank(text[end]) && text[end] != '\r' &&
           text[end] != '\n') {
        ++end;
    }
    if (end == text.size() || text[end] != '>') return std::string_view::npos;
    // (what follows the tag first: it is cheaper to look at than the name)
    std::size_t after = end + 1;
    if (form == ElementForm::cdata || form == ElementForm::value_child) {
        while (after < text.size() && (is_blank(text[after]) || text[after] == '\r' || text[after] == '\n')) ++after;
        if (form == ElementForm::cdata ? !text.substr(after).starts_with("<![CDATA[")
                                       : !equals_ascii_caseless_at(text, after, "<value>")) {
            return std::string_view::npos;
        }
    } else {
        while (after < text.size() && is_blank(text[after])) ++after;
        if (after == text.size() || (text[after] != '\r' && text[after] != '\n')) return std::string_view::npos;
    }
    if (form == ElementForm::value_child ? !is_camel_key_name(text, name, end) : !is_key_name(text, name, end)) {
        return std::string_view::npos;
    }
    return end;
}

bool key_element_texts(std::string_view text, std::string& out, ElementForm form) {
    const auto spaces_end = [&](std::size_t pos) {  // blanks and line breaks
        while (pos < text.size() && (is_blank(text[pos]) || text[pos] == '\r' || text[pos] == '\n')) ++pos;
        return pos;
    };
    const auto blanks_end = [&](std::size_t pos) {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        return pos;
    };
    const auto line_text_end = [&](std::size_t pos) {
        while (pos < text.size() && text[pos] != '<' && text[pos] != '\r' && text[pos] != '\n') ++pos;
        return pos;
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
        std::size_t start = std::string_view::npos, end = std::string_view::npos;
        if (form == ElementForm::plist) {
            if (!text.substr(open).starts_with("<key>")) continue;
            const std::size_t name = blanks_end(open + 5);
            std::size_t name_end = name;
            while (name_end < text.size() && text[name_end] != '<' && text[name_end] != '\r' &&
                   text[name_end] != '\n') {
                ++name_end;
            }
            if (!text.substr(name_end).starts_with("</key>")) continue;
            const std::size_t after = name_end + 6;
            while (name_end > name && is_blank(text[name_end - 1])) --name_end;
            // (the name: words ending in "_", "." or "-", then the key word and its tail)
            std::size_t key = name;
            for (;;) {
                std::size_t word = key;
                while (word < name_end && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
                if (word == key || word == name_end || (text[word] != '_' && text[word] != '.' && text[word] != '-')) {
                    break;
                }
                key = word + 1;
            }
            if (!is_key_name(text, key, name_end)) continue;
            const std::size_t string = spaces_end(after);
            if (!text.substr(string).starts_with("<string>")) continue;
            start = string + 8;
            end = line_text_end(start);
        } else {
            const std::size_t name_end = key_element_name_end(text, open, form);
            if (name_end == std::string_view::npos) continue;
            if (form == ElementForm::cdata) {
                const std::size_t cdata = spaces_end(name_end + 1);
                if (!text.substr(cdata).starts_with("<![CDATA[")) continue;
                start = cdata + 9;
                end = start;
                while (end < text.size() && text[end] != '\r' && text[end] != '\n' &&
                       !text.substr(end).starts_with("]]>")) {
                    ++end;
                }
            } else if (form == ElementForm::value_child) {
                start = spaces_end(name_end + 1) + 7;
                end = line_text_end(start);
            } else {
                const std::size_t line_end = blanks_end(name_end + 1);
                if (line_end == text.size() || (text[line_end] != '\r' && text[line_end] != '\n')) continue;
                start = spaces_end(line_end);
                if (start < text.size() && text[start] == '<') continue;
                end = line_text_end(start);
            }
        }
        if (end == start) continue;
        values.emplace_back(start, end);
        open = end - 1;
    }
    return masked_values(text, values, out);
}

// Rule O: the password of an Oracle "thin" address, "thin:user/password@host" (oracle_thin_passwords, before the
// scan). False when there is none.
bool oracle_thin_passwords(std::string_view text, std::string& out) {
    const auto stops = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '/' || c == '@' ||
               c == '"' || c == '\'';
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
        if ((text[at] != 't' && text[at] != 'T') || !equals_ascii_caseless_at(text, at, "thin:") ||
            (at > 0 && is_identifier_byte(text[at - 1]))) {
            continue;
        }
        std::size_t user = at + 5;
        while (user < text.size() && !stops(text[user]) && text[user] != ':') ++user;
        if (user == at + 5 || user == text.size() || text[user] != '/') continue;
        std::size_t end = user + 1;
        while (end < text.size() && !stops(text[end])) ++end;
        if (end == user + 1 || end == text.size() || text[end] != '@') continue;
        values.emplace_back(user + 1, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// Rule K: the private lines of a PuTTY key file, the run of base64 lines under its "Private-Lines: N" line, the
// short last one too.
bool putty_private_lines(std::string_view text, std::string& out) {
    constexpr std::string_view head = "Private-Lines:";
    const auto is_base64 = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=';
    };
    // The end of a line of base64 alone from `pos`, or npos.
    const auto base64_line_end = [&](std::size_t pos) {
        std::size_t end = pos;
        while (end < text.size() && is_base64(text[end])) ++end;
        if (end == pos || (end < text.size() && text[end] != '\r' && text[end] != '\n')) return std::string_view::npos;
        return end;
    };
    const auto past_line_break = [&](std::size_t pos) {
        if (pos >= text.size()) return std::string_view::npos;
        if (text[pos] == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? pos + 2 : pos + 1;
        return text[pos] == '\n' ? pos + 1 : std::string_view::npos;
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
        if (at > 0 && text[at - 1] != '\r' && text[at - 1] != '\n') continue;
        if (!values.empty() && at < values.back().second) continue;
        std::size_t pos = at + head.size();
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        const std::size_t digits = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == digits) continue;
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        const std::size_t body = past_line_break(pos);
        if (body == std::string_view::npos) continue;
        std::size_t end = base64_line_end(body);
        if (end == std::string_view::npos) continue;
        while (true) {
            const std::size_t next = past_line_break(end);
            if (next == std::string_view::npos) break;
            const std::size_t next_end = base64_line_end(next);
            if (next_end == std::string_view::npos) break;
            end = next_end;
        }
        values.emplace_back(body, end);
    }
    return masked_values(text, values, out);
}

// Rule O2: the password of "user/password[@service]" given to an Oracle client on its command line or at its
// prompt ("sqlplus hbys/x@HBYS", "SQL> connect hbys/x", "rman target sys/x@HBYS", "imp userid=hbys/x@HBYS").
constexpr std::string_view oracle_clients[] = {"sqlplus", "connect", "conn",   "rman",   "exp",   "imp",
                                               "expdp",   "impdp",   "sqlldr", "tkprof", "dgmgrl"};
constexpr std::string_view oracle_login_words[] = {"target", "catalog", "auxiliary"};

bool oracle_client_passwords(std::string_view text, std::string& out) {
    const auto blank_run_end = [&](std::size_t pos) {
        const std::size_t start = pos;
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        return pos == start ? std::string_view::npos : pos;
    };
    // The end of the client's name at `at` and the blanks after it, or npos.
    const auto client_end = [&](std::size_t at) {
        for (std::string_view name : oracle_clients) {
            if (!equals_ascii_caseless_at(text, at, name)) continue;
            std::size_t end = at + name.size();
            if (equals_ascii_caseless_at(text, end, ".exe")) end += 4;
            const std::size_t past = blank_run_end(end);
            if (past != std::string_view::npos) return past;
        }
        return std::string_view::npos;
    };
    // The start of the password after "user/" at `pos`, or npos.
    const auto after_user = [&](std::size_t pos) {
        if (pos >= text.size() || !is_ascii_letter(text[pos])) return std::string_view::npos;
        ++pos;
        while (pos < text.size() && (is_identifier_byte(text[pos]) || text[pos] == '$' || text[pos] == '#')) ++pos;
        return pos < text.size() && text[pos] == '/' ? pos + 1 : std::string_view::npos;
    };
    const auto stops = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '@' || c == '"' || c == '\'';
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && !is_blank(text[at - 1]) && text[at - 1] != '\r' && text[at - 1] != '\n' && text[at - 1] != '/' &&
            text[at - 1] != '\\') {
            continue;
        }
        std::size_t pos = client_end(at);
        if (pos == std::string_view::npos) continue;
        // (options: "-s", "-L")
        while (pos < text.size() && text[pos] == '-') {
            std::size_t end = pos + 1;
            while (end < text.size() && is_ascii_letter(text[end])) ++end;
            const std::size_t past = end > pos + 1 ? blank_run_end(end) : std::string_view::npos;
            if (past == std::string_view::npos) break;
            pos = past;
        }
        std::size_t password = std::string_view::npos;
        for (std::string_view word : oracle_login_words) {
            if (!equals_ascii_caseless_at(text, pos, word)) continue;
            const std::size_t past = blank_run_end(pos + word.size());
            if (past != std::string_view::npos) password = after_user(past);
        }
        if (password == std::string_view::npos && equals_ascii_caseless_at(text, pos, "userid=")) {
            password = after_user(pos + 7);
        }
        if (password == std::string_view::npos) password = after_user(pos);
        if (password == std::string_view::npos) continue;
        std::size_t end = password;
        while (end < text.size() && !stops(text[end])) ++end;
        if (end == password) continue;
        values.emplace_back(password, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// ---- Rules E, L, 3, D, H, W and G: values that settings files, statements and forms give under a secret's name

// The end of the line at `pos` (before "\r" or "\n").
std::size_t line_text_end_from(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    return pos;
}

// Past blanks from `pos`.
std::size_t past_blanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    return pos;
}

// Whether `pos` starts a line of `text`.
bool at_line_start(std::string_view text, std::size_t pos) {
    return pos == 0 || text[pos - 1] == '\r' || text[pos - 1] == '\n';
}

// The end of a name at `pos` that is a key word and its tail after words of [A-Za-z0-9] each ending in "_", "." or
// "-" ("db_password", "wifi.psk" is none), its run of ASCII name characters and any beyond ASCII; npos otherwise.
std::size_t key_name_end(std::string_view text, std::size_t pos) {
    std::size_t name = pos;
    for (;;) {
        std::size_t word = name;
        while (word < text.size() && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
        if (word == name || word == text.size() || (text[word] != '_' && text[word] != '.' && text[word] != '-')) break;
        name = word + 1;
    }
    std::size_t end = name;
    while (end < text.size() && (is_name_tail_byte(text[end]) || static_cast<unsigned char>(text[end]) >= 0x80)) ++end;
    return is_key_name(text, name, end) ? end : std::string_view::npos;
}

// The end of a quoted run opened at `open` (its quote's place): to the same quote, holding no quote of either kind
// and no line break, not empty; npos otherwise.
std::size_t quoted_run_end(std::string_view text, std::size_t open) {
    if (open >= text.size() || !is_quote_byte(text[open])) return std::string_view::npos;
    std::size_t end = open + 1;
    while (end < text.size() && !is_quote_byte(text[end]) && text[end] != '\r' && text[end] != '\n') ++end;
    if (end == open + 1 || end == text.size() || text[end] != text[open]) return std::string_view::npos;
    return end;
}

// Rule E: a Dockerfile's "ENV NAME value" at a line's start (after blanks), the name a key word and its tail after
// any name characters (ASCII [A-Za-z0-9_.-] and any beyond ASCII: "ENV PGPASSWORD x"): the value, to the line's end, not starting with "=". False when there is none.
bool dockerfile_env_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = text.find("ENV"); at != std::string_view::npos; at = text.find("ENV", at + 1)) {
        std::size_t line = at;
        while (line > 0 && is_blank(text[line - 1])) --line;
        if (!at_line_start(text, line)) continue;
        const std::size_t name = past_blanks(text, at + 3);
        if (name == at + 3) continue;
        std::size_t name_end = name;
        while (name_end < text.size() &&
               (is_name_tail_byte(text[name_end]) || static_cast<unsigned char>(text[name_end]) >= 0x80)) {
            ++name_end;
        }
        const std::size_t value = past_blanks(text, name_end);
        if (name_end == name || value == name_end || value == text.size() || text[value] == '=' ||
            text[value] == '\r' || text[value] == '\n' ||
            key_word_with_tail_before(text, name_end, name, text[name - 1]) == std::string_view::npos) {
            continue;
        }
        values.emplace_back(value, line_text_end_from(text, value));
        at = values.back().second;
    }
    return masked_values(text, values, out);
}

// Rule L: the password an SQL statement "SET PASSWORD FOR user = 'x'" gives (the words in either ASCII case, after
// no name character): the quoted value after the first "=" on the line. False when there is none.
bool set_password_statements(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at + 3 < text.size(); ++at) {
        if ((text[at] != 's' && text[at] != 'S') || !equals_ascii_caseless_at(text, at, "set") ||
            (at > 0 && is_identifier_byte(text[at - 1]))) {
            continue;
        }
        std::size_t pos = past_blanks(text, at + 3);
        if (pos == at + 3 || !equals_ascii_caseless_at(text, pos, "password")) continue;
        const std::size_t after_password = pos + 8;
        pos = past_blanks(text, after_password);
        if (pos == after_password || !equals_ascii_caseless_at(text, pos, "for")) continue;
        const std::size_t after_for = pos + 3;
        pos = past_blanks(text, after_for);
        if (pos == after_for) continue;
        while (pos < text.size() && text[pos] != '=' && text[pos] != '\r' && text[pos] != '\n') ++pos;
        if (pos == text.size() || text[pos] != '=') {
            at = pos - 1;
            continue;
        }
        std::size_t open = past_blanks(text, pos + 1);
        // (MySQL's older form wraps the value: = PASSWORD('x'))
        if (equals_ascii_caseless_at(text, open, "password(")) open = past_blanks(text, open + 9);
        const std::size_t end = quoted_run_end(text, open);
        if (end == std::string_view::npos) {
            at = pos;
            continue;
        }
        values.emplace_back(open + 1, end);
        at = end;
    }
    return masked_values(text, values, out);
}

// Rule 3: a TOML multi-line string under a name that is a key word and its tail: NAME = """x""" or '''x''', the
// text between the quotes across lines. A string never closed is none. False when there is none.
bool triple_quoted_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    // (once a kind of quotes is never closed after a place, it is closed after no later place)
    bool unclosed[2] = {false, false};
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && static_cast<unsigned char>(c) < 0x80) continue;
        if (at > 0 && (is_name_tail_byte(text[at - 1]) || static_cast<unsigned char>(text[at - 1]) >= 0x80)) continue;
        const std::size_t name_end = key_name_end(text, at);
        if (name_end == std::string_view::npos) continue;
        std::size_t pos = past_blanks(text, name_end);
        if (pos == text.size() || text[pos] != '=') continue;
        pos = past_blanks(text, pos + 1);
        const std::string_view quotes = text.substr(pos, 3);
        if (quotes != R"(""")" && quotes != "'''") continue;
        bool& never_closed = unclosed[quotes[0] == '"' ? 0 : 1];
        if (never_closed) continue;
        const std::size_t close = text.find(quotes, pos + 3);
        if (close == std::string_view::npos) {
            never_closed = true;
            continue;
        }
        if (close > pos + 3) values.emplace_back(pos + 3, close);
        at = close + 2;
    }
    return masked_values(text, values, out);
}

// Rule D: the new value of a change a deployment plan prints, "~ NAME = "old" -> "new"" (a line starting, after
// blanks, with "~", "+" or "-" and a blank; NAME a key word and its tail): the new value. (The old one is rule 6's.)
// False when there is none.
bool plan_change_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t line_end = line_text_end_from(text, line);
        const std::size_t mark = past_blanks(text, line);
        const std::size_t name = past_blanks(text, mark + 1);
        if (mark < line_end && (text[mark] == '~' || text[mark] == '+' || text[mark] == '-') && name > mark + 1) {
            const std::size_t name_end = key_name_end(text, name);
            std::size_t pos = name_end == std::string_view::npos ? line_end : past_blanks(text, name_end);
            if (pos < line_end && text[pos] == '=') {
                const std::size_t old_open = past_blanks(text, pos + 1);
                std::size_t old_end = old_open < line_end && text[old_open] == '"' ? old_open + 1 : line_end;
                while (old_end < line_end && text[old_end] != '"') ++old_end;
                pos = old_end < line_end ? past_blanks(text, old_end + 1) : line_end;
                if (pos + 1 < line_end && text.substr(pos, 2) == "->") {
                    const std::size_t open = past_blanks(text, pos + 2);
                    std::size_t end = open < line_end && text[open] == '"' ? open + 1 : line_end;
                    while (end < line_end && text[end] != '"') ++end;
                    if (end < line_end && end > open + 1) values.emplace_back(open + 1, end);
                }
            }
        }
        line = line_end == text.size() ? line_end : after_line_break(text, line_end);
    }
    return masked_values(text, values, out);
}

// Rule H: the default of a Terraform variable named with a key word and its tail: variable "NAME" { … default =
// "x" … }, the first line below the "{" and before the block's "}" that starts (after blanks) with "default", blanks,
// "=", blanks and a quoted value. False when there is none.
bool hcl_variable_defaults(std::string_view text, std::string& out) {
    constexpr std::size_t npos = std::string_view::npos;
    // The value of a default line starting at `pos`, or {npos, npos}.
    const auto default_value = [&](std::size_t pos) -> std::pair<std::size_t, std::size_t> {
        pos = past_blanks(text, pos);
        if (!text.substr(pos).starts_with("default")) return {npos, npos};
        pos = past_blanks(text, pos + 7);
        if (pos == text.size() || text[pos] != '=') return {npos, npos};
        pos = past_blanks(text, pos + 1);
        const std::size_t end = pos < text.size() && text[pos] == '"' ? quoted_run_end(text, pos) : npos;
        if (end == npos) return {npos, npos};
        return {pos + 1, end};
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    // (the next "}" and the next default line are looked for forwards only, each from where the last look ended:
    // the places asked about only grow)
    std::size_t close = 0;
    std::size_t line = 0;  // the start of the last line looked at
    std::pair<std::size_t, std::size_t> found{npos, npos};
    for (std::size_t at = text.find("variable"); at != npos; at = text.find("variable", at + 1)) {
        std::size_t line_start = at;
        while (line_start > 0 && is_blank(text[line_start - 1])) --line_start;
        if (!at_line_start(text, line_start)) continue;
        std::size_t pos = past_blanks(text, at + 8);
        if (pos == at + 8 || pos == text.size() || text[pos] != '"') continue;
        const std::size_t name_end = key_name_end(text, pos + 1);
        if (name_end == npos || name_end == text.size() || text[name_end] != '"') continue;
        pos = past_blanks(text, name_end + 1);
        if (pos == text.size() || text[pos] != '{') continue;
        const std::size_t block = pos + 1;
        // (a block never closed runs to the text's end)
        if (close < block) close = std::min(text.find('}', block), text.size());
        if (found.first == npos || line <= block) {
            if (line < block) line = block;
            found = {npos, npos};
            for (;;) {
                const std::size_t end = line_text_end_from(text, line);
                if (end == text.size()) break;
                line = after_line_break(text, end);
                found = default_value(line);
                if (found.first != npos) break;
            }
        }
        if (found.first == npos) break;
        if (found.first > close) continue;
        values.push_back(found);
        at = found.second;
    }
    return masked_values(text, values, out);
}

// Rule W: a password field's value in a form's description: in one object or tag (from "{" or "<" to the next of
// "{", "}", "<" and ">"), a member or attribute "type" whose value is "password" (in either ASCII case), and the
// first member or attribute "value" with a quoted value: {"type":"password","value":"x"}, <input type="password"
// value="x">. Each name after no name character, quoted or not, then blanks, ":" or "=", blanks. False when there is
// none.
bool password_field_values(std::string_view text, std::string& out) {
    constexpr std::size_t npos = std::string_view::npos;
    // Past the member named `name` at `pos` and its separator, or npos.
    const auto member_end = [&](std::size_t pos, std::string_view name) {
        if (!text.substr(pos).starts_with(name) || is_identifier_byte(text[pos - 1])) return npos;
        pos += name.size();
        if (pos < text.size() && is_quote_byte(text[pos])) ++pos;
        pos = past_blanks(text, pos);
        if (pos == text.size() || (text[pos] != ':' && text[pos] != '=')) return npos;
        return past_blanks(text, pos + 1);
    };
    const auto names_a_password = [&](std::size_t pos) {
        std::size_t value = member_end(pos, "type");
        if (value == npos) return false;
        if (value < text.size() && is_quote_byte(text[value])) ++value;
        return equals_ascii_caseless_at(text, value, "password") &&
               (value + 8 == text.size() || !is_identifier_byte(text[value + 8]));
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t open = find_byte<'{', '<'>(text, 0); open != npos;) {
        const std::size_t end = std::min(text.find_first_of("{}<>", open + 1), text.size());
        bool password = false;
        for (std::size_t at = open + 1; at < end && !password; ++at) password = text[at] == 't' && names_a_password(at);
        std::size_t next = end;
        for (std::size_t at = open + 1; password && at < end; ++at) {
            const std::size_t value = text[at] == 'v' ? member_end(at, "value") : npos;
            const std::size_t close = value == npos ? npos : quoted_run_end(text, value);
            if (close == npos) continue;
            values.emplace_back(value + 1, close);
            next = std::max(end, close + 1);
            break;
        }
        open = find_byte<'{', '<'>(text, next);
    }
    return masked_values(text, values, out);
}

// Rule G: a name that is a secret's only before a separator, "psk" (after words of [A-Za-z0-9] each ending in "_",
// "." or "-": "wpa_psk") and the Turkish "gizli" (secret) alone or as "gizli soru cevabı" (the answer to a secret
// question; its words apart, glued or joined by "_", "." or "-"), compared on folded letters, after no name
// character, quoted or not: then blanks, ":" or "=", blanks and the value, a quoted run to its quote or else the
// rest of the line, not a literal (true false null yes no evet hayır as a whole word). "WPA2-PSK (AES)" and "gizli
// bilgi" name nothing. False when there is none.
constexpr std::string_view separated_key_literals[] = {"true", "false", "null", "yes", "no", "evet", "hayir"};

bool separated_key_values(std::string_view text, std::string& out) {
    constexpr std::size_t npos = std::string_view::npos;
    // Past one of "_", ".", "-" or a blank at `pos`, or `pos`.
    const auto joint_end = [&](std::size_t pos) {
        return pos < text.size() && (text[pos] == '_' || text[pos] == '.' || text[pos] == '-' || text[pos] == ' ')
                   ? pos + 1
                   : pos;
    };
    // The ends of the names at `pos`, the longer first (npos for none).
    const auto name_ends = [&](std::size_t pos) -> std::array<std::size_t, 2> {
        std::size_t word = pos;
        for (std::size_t name = pos;;) {
            std::size_t end = name;
            while (end < text.size() && (is_ascii_letter(text[end]) || is_ascii_digit(text[end]))) ++end;
            if (end == name || end == text.size() || (text[end] != '_' && text[end] != '.' && text[end] != '-')) {
                word = name;
                break;
            }
            name = end + 1;
        }
        const std::size_t psk = folded_word_end(text, word, "psk");
        const std::size_t gizli = folded_word_end(text, pos, "gizli");
        if (psk != npos) return {psk, npos};
        if (gizli == npos) return {npos, npos};
        std::size_t answer = folded_word_end(text, joint_end(gizli), "soru");
        if (answer != npos) answer = folded_word_end(text, joint_end(answer), "cevabi");
        return {answer, gizli};
    };
    const auto is_literal = [&](std::size_t pos) {
        for (std::string_view word : separated_key_literals) {
            const std::size_t end = folded_word_end(text, pos, word);
            if (end != npos && (end == text.size() || !is_identifier_byte(text[end]))) return true;
        }
        return false;
    };
    // The value after the name ending at `end` (its quote `quote` or none), or {npos, npos}.
    const auto value_after = [&](std::size_t end, char quote) -> std::pair<std::size_t, std::size_t> {
        if (end == npos) return {npos, npos};
        if (quote != '\0') {
            if (end == text.size() || text[end] != quote) return {npos, npos};
            ++end;
        }
        std::size_t pos = past_blanks(text, end);
        if (pos == text.size() || (text[pos] != ':' && text[pos] != '=')) return {npos, npos};
        pos = past_blanks(text, pos + 1);
        if (pos == text.size()) return {npos, npos};
        if (is_quote_byte(text[pos])) {
            const std::size_t close = quoted_run_end(text, pos);
            if (close == npos) return {npos, npos};
            return {pos + 1, close};
        }
        const std::size_t line_end = line_text_end_from(text, pos);
        if (line_end == pos || is_literal(pos)) return {npos, npos};
        return {pos, line_end};
    };
    const auto is_name_byte = [](char c) { return is_name_tail_byte(c) || static_cast<unsigned char>(c) >= 0x80; };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && is_name_byte(text[at - 1])) continue;
        const char quote = is_quote_byte(text[at]) ? text[at] : '\0';
        const std::size_t name = quote != '\0' ? at + 1 : at;
        if (name == text.size() || !is_name_byte(text[name])) continue;
        const auto ends = name_ends(name);
        auto value = value_after(ends[0], quote);
        if (value.first == npos) value = value_after(ends[1], quote);
        if (value.first == npos) continue;
        values.push_back(value);
        at = value.second;
    }
    return masked_values(text, values, out);
}

// Rule Y2: the answer typed at a key's passphrase prompt, when its echo is logged: "Enter passphrase for key
// 'PATH': x" (the prompt's words as the program writes them, PATH without "'" or a line break): the rest of the
// line after blanks. False when there is none.
bool passphrase_prompt_answers(std::string_view text, std::string& out) {
    constexpr std::string_view prompt = "Enter passphrase for key '";
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = text.find(prompt); at != std::string_view::npos; at = text.find(prompt, at + 1)) {
        std::size_t pos = at + prompt.size();
        while (pos < text.size() && text[pos] != '\'' && text[pos] != '\r' && text[pos] != '\n') ++pos;
        if (pos + 1 >= text.size() || text[pos] != '\'' || text[pos + 1] != ':') continue;
        const std::size_t value = past_blanks(text, pos + 2);
        const std::size_t end = line_text_end_from(text, value);
        if (end == value) continue;
        values.emplace_back(value, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// Which of rules E, L, 3, D, H, W, G and Y2 (bit 0 to 7, in that order) the text may hold what they read for: one
// look at its bytes, much cheaper than the rules.
unsigned settings_that_may_apply(std::string_view text) {
    const auto folded_at = [&](std::size_t pos, std::string_view word) {
        // (the text not yet known to be valid UTF-8)
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (pos >= text.size()) return false;
            const Decoded d = static_cast<unsigned char>(text[pos]) < 0x80
                                  ? Decoded{static_cast<unsigned char>(text[pos]), 1}
                                  : checked_decode_at(text, pos);
            if (d.length == 0 || fold_symbol(d.cp) != symbol_of_ascii(word[k])) return false;
            pos += d.length;
        }
        return true;
    };
    unsigned may = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        switch (text[at]) {
            case 'E':
                if (text.substr(at, 3) == "ENV") may |= 1U << 0;
                if (text.substr(at, 16) == "Enter passphrase") may |= 1U << 7;
                break;
            case 's':
            case 'S':
                if (at + 3 < text.size() && (text[at + 1] | 0x20) == 'e' && (text[at + 2] | 0x20) == 't' &&
                    is_blank(text[at + 3])) {
                    may |= 1U << 1;
                }
                break;
            case 'p':
            case 'P':
                // (a cheap look at the next byte first: "s", or a letter beyond ASCII that may fold to it)
                if (at + 1 < text.size() &&
                    ((text[at + 1] | 0x20) == 's' || static_cast<unsigned char>(text[at + 1]) >= 0x80) &&
                    folded_at(at, "psk")) {
                    may |= 1U << 6;
                }
                break;
            case '"':
                if (text.substr(at, 3) == R"(""")") may |= 1U << 2;
                break;
            case '\'':
                if (text.substr(at, 3) == "'''") may |= 1U << 2;
                break;
            case '>':
                if (at > 0 && text[at - 1] == '-') may |= 1U << 3;
                break;
            case 'v':
                if (text.substr(at, 8) == "variable") may |= 1U << 4;
                break;
            case 't':
                if (text.substr(at, 4) == "type") may |= 1U << 5;
                break;
            case 'g':
            case 'G':
                if (at + 1 < text.size() &&
                    ((text[at + 1] | 0x20) == 'i' || static_cast<unsigned char>(text[at + 1]) >= 0x80) &&
                    folded_at(at, "gizli")) {
                    may |= 1U << 6;
                }
                break;
            default: break;
        }
    }
    return may;
}

// ---- Rules R, J, V, I, Z, AG and WH: secrets that code, statements and records give by their place or shape

// The end of a bare or quoted word at `pos`: a quoted run to the same quote on its line (empty or not), or a run
// without blanks, quotes or line breaks, not empty; npos otherwise.
std::size_t statement_word_end(std::string_view text, std::size_t pos) {
    if (pos < text.size() && is_quote_byte(text[pos])) {
        std::size_t end = pos + 1;
        while (end < text.size() && text[end] != text[pos] && text[end] != '\r' && text[end] != '\n') ++end;
        return end < text.size() && text[end] == text[pos] ? end + 1 : std::string_view::npos;
    }
    std::size_t end = pos;
    while (end < text.size() && !is_blank(text[end]) && !is_quote_byte(text[end]) && text[end] != '\r' &&
           text[end] != '\n') {
        ++end;
    }
    return end > pos ? end : std::string_view::npos;
}

// Rule R: the old password a statement gives after the new one, IDENTIFIED BY new REPLACE old (words in either
// ASCII case): a quoted run to its quote, else a word up to a blank, ";" or a quote. False when there is none.
bool replaced_passwords(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at + 10 < text.size(); ++at) {
        if ((text[at] != 'i' && text[at] != 'I') || !equals_ascii_caseless_at(text, at, "identified") ||
            (at > 0 && is_identifier_byte(text[at - 1]))) {
            continue;
        }
        std::size_t pos = past_blanks(text, at + 10);
        if (pos == at + 10 || !equals_ascii_caseless_at(text, pos, "by")) continue;
        std::size_t word = past_blanks(text, pos + 2);
        if (word == pos + 2) continue;
        const std::size_t word_end = statement_word_end(text, word);
        if (word_end == std::string_view::npos) continue;
        pos = past_blanks(text, word_end);
        if (pos == word_end || !equals_ascii_caseless_at(text, pos, "replace")) continue;
        const std::size_t open = past_blanks(text, pos + 7);
        if (open == pos + 7 || open == text.size()) continue;
        if (is_quote_byte(text[open])) {
            const std::size_t end = quoted_run_end(text, open);
            if (end == std::string_view::npos) continue;
            values.emplace_back(open + 1, end);
            at = end;
        } else {
            std::size_t end = open;
            while (end < text.size() && !is_blank(text[end]) && !is_quote_byte(text[end]) && text[end] != ';' &&
                   text[end] != '\r' && text[end] != '\n') {
                ++end;
            }
            if (end == open) continue;
            values.emplace_back(open, end);
            at = end - 1;
        }
    }
    return masked_values(text, values, out);
}

// Rule J: a string literal turned into a character array, Java's way of holding a password ("x".toCharArray()):
// the run inside its double quotes, without a backslash or a line break. False when there is none.
bool char_array_literals(std::string_view text, std::string& out) {
    constexpr std::string_view call = "\".toCharArray()";
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t close = text.find(call); close != std::string_view::npos; close = text.find(call, close + 1)) {
        std::size_t open = close;
        while (open > 0 && text[open - 1] != '"' && text[open - 1] != '\\' && text[open - 1] != '\r' &&
               text[open - 1] != '\n') {
            --open;
        }
        if (open == 0 || text[open - 1] != '"' || open == close) continue;
        values.emplace_back(open, close);
    }
    return masked_values(text, values, out);
}

// The calls that take a password by its place, and the arguments before it: a database connection's constructor
// (as PHP prints it in a stack trace, too), a driver's connect, a directory bind, a client's login and an HTTP or
// Windows credential. A name starting with "." is a method's, after any object.
// A driver's plain "connect" (a Perl DBI handle's, a traceback's, an SSH client's) is one only with the user quoted
// right before the password, and may take a port after the host; ADO's ".Open" may take its arguments without
// brackets, as VBScript calls it; a ".login" of three literals and no more takes the host first.
struct PasswordArgumentCall {
    std::string_view name;
    int before;                   // the arguments before the password
    bool quoted_user = false;     // the argument right before the password quoted, a number after the first skipped
    bool bare_arguments = false;  // the arguments after blanks without "(" too
};
constexpr PasswordArgumentCall password_argument_calls[] = {{"PDO->__construct", 2},
                                                            {"new PDO", 2},
                                                            {"new mysqli", 2},
                                                            {"mysqli->__construct", 2},
                                                            {"mysqli_connect", 2},
                                                            {"mysql_connect", 2},
                                                            {"ldap_bind", 2},
                                                            {"pymysql.connect", 2},
                                                            {"mysql.connector.connect", 2},
                                                            {"DriverManager.getConnection", 2},
                                                            {"connect", 2, true},
                                                            {".Open", 2, false, true},
                                                            {"cx_Oracle.connect", 1},
                                                            {"HTTPBasicAuth", 1},
                                                            {"new NetworkCredential", 1},
                                                            {"new UsernamePasswordCredentials", 1},
                                                            {"simple_bind_s", 1},
                                                            {".login", 1}};

// Rule V: the quoted argument in the password's place of one of password_argument_calls (after no [A-Za-z0-9_]
// unless a method's): "(" after blanks, the arguments before it each a quoted run or a run without ",", brackets or
// quotes, each with blanks around and a "," after; then the password, a quoted run without quotes or line breaks
// (a variable names no password). False when there is none.
bool positional_call_passwords(std::string_view text, std::string& out) {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> calls;  // the call's start, the password's run
    const auto argument_end = [&](std::size_t pos) -> std::size_t {
        if (pos + 1 < text.size() && text[pos] == '@' && is_quote_byte(text[pos + 1])) ++pos;  // C#'s @"…"
        if (pos < text.size() && is_quote_byte(text[pos])) {
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != text[pos] && text[end] != '\r' && text[end] != '\n') ++end;
            return end < text.size() && text[end] == text[pos] ? end + 1 : std::string_view::npos;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] != ',' && text[end] != '(' && text[end] != ')' &&
               !is_quote_byte(text[end]) && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        return end > pos ? end : std::string_view::npos;
    };
    if (text.find('(') == std::string_view::npos && text.find(".Open") == std::string_view::npos) return false;
    for (const PasswordArgumentCall& call : password_argument_calls) {
        for (std::size_t at = text.find(call.name); at != std::string_view::npos; at = text.find(call.name, at + 1)) {
            if (call.name[0] != '.' && at > 0 && is_identifier_byte(text[at - 1])) continue;
            const std::size_t name_end = at + call.name.size();
            std::size_t pos = past_blanks(text, name_end);
            if (pos < text.size() && text[pos] == '(') {
                ++pos;
            } else if (!call.bare_arguments || pos == name_end || pos == text.size() || !is_quote_byte(text[pos])) {
                continue;
            }
            bool placed = true;
            bool last_quoted = false;
            for (int k = 0; k < call.before && placed; ++k) {
                const std::size_t start = past_blanks(text, pos);
                if (call.quoted_user && k == 1) {  // a port after the host
                    std::size_t digits = start;
                    while (digits < text.size() && is_ascii_digit(text[digits])) ++digits;
                    const std::size_t comma = past_blanks(text, digits);
                    if (digits > start && comma < text.size() && text[comma] == ',') pos = comma + 1;
                }
                const std::size_t argument = past_blanks(text, pos);
                const std::size_t end = argument_end(argument);
                if (end == std::string_view::npos) {
                    placed = false;
                    break;
                }
                last_quoted = end > argument + 1 && is_quote_byte(text[end - 1]);
                pos = past_blanks(text, end);
                placed = pos < text.size() && text[pos] == ',';
                ++pos;
            }
            if (!placed || (call.quoted_user && !last_quoted)) continue;
            std::size_t open = past_blanks(text, pos);
            if (open + 1 < text.size() && text[open] == '@' && is_quote_byte(text[open + 1])) ++open;
            std::size_t end = quoted_run_end(text, open);
            if (end == std::string_view::npos) continue;
            if (call.name == ".login" && last_quoted) {
                // three literals, ".login('host', 'user', 'x')": the password is the last
                const std::size_t comma = past_blanks(text, end + 1);
                const std::size_t third =
                    comma < text.size() && text[comma] == ',' ? past_blanks(text, comma + 1) : std::string_view::npos;
                const std::size_t third_end = third == std::string_view::npos ? third : quoted_run_end(text, third);
                if (third_end != std::string_view::npos) {
                    const std::size_t close = past_blanks(text, third_end + 1);
                    if (close < text.size() && text[close] == ')') {
                        open = third;
                        end = third_end;
                    }
                }
            }
            calls.emplace_back(at, open + 1, end);
        }
    }
    // (read from the left, a call starting inside the one before is that one's)
    std::ranges::sort(calls);
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (const auto& [at, start, end] : calls) {
        if (values.empty() || at >= values.back().second) values.emplace_back(start, end);
    }
    return masked_values(text, values, out);
}

// Rule U: the password a CONNECT statement gives after its user, CONNECT … USER name USING password (Informix's
// and embedded SQL's form), the words whole and in either ASCII case, CONNECT before USER on the line: a quoted run
// to its quote, else a word up to a blank, ";" or a quote, not a host variable's ":name". False when there is none.
bool connect_using_passwords(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto word_at = [&](std::size_t at, std::string_view lower) {
        return equals_ascii_caseless_at(text, at, lower) && (at == 0 || !is_identifier_byte(text[at - 1])) &&
               (at + lower.size() == text.size() || !is_identifier_byte(text[at + lower.size()]));
    };
    bool connected = false;  // CONNECT stood before on this line
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\r' || c == '\n') {
            connected = false;
        } else if ((c == 'c' || c == 'C') && word_at(at, "connect")) {
            connected = true;
            at += 6;
        } else if (connected && (c == 'u' || c == 'U') && word_at(at, "user")) {
            const std::size_t name = past_blanks(text, at + 4);
            if (name == at + 4) continue;
            const std::size_t name_end = statement_word_end(text, name);
            if (name_end == std::string_view::npos) continue;
            const std::size_t using_at = past_blanks(text, name_end);
            if (using_at == name_end || !equals_ascii_caseless_at(text, using_at, "using")) continue;
            const std::size_t open = past_blanks(text, using_at + 5);
            if (open == using_at + 5 || open == text.size()) continue;
            std::size_t start = open;
            std::size_t end = open;
            if (is_quote_byte(text[open])) {
                end = quoted_run_end(text, open);
                if (end == std::string_view::npos) continue;
                start = open + 1;
            } else {
                if (text[open] == ':') continue;
                while (end < text.size() && !is_blank(text[end]) && !is_quote_byte(text[end]) && text[end] != ';' &&
                       text[end] != '\r' && text[end] != '\n') {
                    ++end;
                }
                if (end == open) continue;
            }
            values.emplace_back(start, end);
            connected = false;
            at = end - 1;
        }
    }
    return masked_values(text, values, out);
}

// The most columns an INSERT's list is read for: a key word's column past them is not looked for.
constexpr std::size_t insert_key_columns = 16;

// Rule I: the values an INSERT statement gives the columns named with a key word and its tail (after words of
// [A-Za-z0-9] each ending in "_", "." or "-"), by place: INSERT INTO TABLE (COLUMNS) VALUES (VALUES, the words in
// either ASCII case, INSERT after no [A-Za-z0-9_], TABLE a run without blanks, brackets, commas or quotes; a column
// a run of [A-Za-z0-9_.-] between blanks, in "`", "\"" or "[ ]" or not, one of the first insert_key_columns; each
// value before it in the first row a quoted run or a run without commas, brackets or quotes; the key's value a
// quoted run without quotes or line breaks, not empty (a placeholder or a variable names no password).
// False when there is none.
bool insert_statement_values(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto is_name_byte = [](char c) { return is_identifier_byte(c) || c == '.' || c == '-'; };
    // The end of a column's name at `pos` and whether it is a key word's, npos when there is no name.
    const auto column_end = [&](std::size_t pos, bool& is_key) -> std::size_t {
        if (pos < text.size() && (text[pos] == '`' || text[pos] == '"' || text[pos] == '[')) ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && is_name_byte(text[pos])) ++pos;
        if (pos == start) return std::string_view::npos;
        std::size_t name = start;
        for (;;) {
            std::size_t word = name;
            while (word < pos && (is_ascii_letter(text[word]) || is_ascii_digit(text[word]))) ++word;
            if (word == name || word == pos || (text[word] != '_' && text[word] != '.' && text[word] != '-')) break;
            name = word + 1;
        }
        is_key = is_key_name(text, name, pos);
        if (pos < text.size() && (text[pos] == '`' || text[pos] == '"' || text[pos] == ']')) ++pos;
        return pos;
    };
    const auto value_end = [&](std::size_t pos) -> std::size_t {
        if (pos < text.size() && is_quote_byte(text[pos])) {
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != text[pos] && text[end] != '\r' && text[end] != '\n') ++end;
            return end < text.size() && text[end] == text[pos] ? end + 1 : std::string_view::npos;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] != ',' && text[end] != '(' && text[end] != ')' &&
               !is_quote_byte(text[end]) && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        return end > pos ? end : std::string_view::npos;
    };
    for (std::size_t at = 0; at + 6 < text.size(); ++at) {
        if ((text[at] != 'i' && text[at] != 'I') || !equals_ascii_caseless_at(text, at, "insert") ||
            (at > 0 && is_identifier_byte(text[at - 1]))) {
            continue;
        }
        std::size_t pos = past_blanks(text, at + 6);
        if (pos == at + 6 || !equals_ascii_caseless_at(text, pos, "into")) continue;
        const std::size_t table = past_blanks(text, pos + 4);
        if (table == pos + 4) continue;
        pos = table;
        while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '(' && text[pos] != ')' && text[pos] != ',' &&
               !is_quote_byte(text[pos]) && text[pos] != '\r' && text[pos] != '\n') {
            ++pos;
        }
        if (pos == table) continue;
        pos = past_blanks(text, pos);
        if (pos == text.size() || text[pos] != '(') continue;
        std::uint32_t keys = 0;  // the key words' columns among the first insert_key_columns
        bool listed = false;
        for (std::size_t column = 0;; ++column) {
            bool is_key = false;
            const std::size_t end = column_end(past_blanks(text, pos + 1), is_key);
            if (end == std::string_view::npos) break;
            if (is_key && column < insert_key_columns) keys |= 1U << column;
            pos = past_blanks(text, end);
            if (pos < text.size() && text[pos] == ')') {
                listed = true;
                break;
            }
            if (pos == text.size() || text[pos] != ',') break;
        }
        if (!listed || keys == 0) continue;
        pos = past_blanks(text, pos + 1);
        if (!equals_ascii_caseless_at(text, pos, "values")) continue;
        pos = past_blanks(text, pos + 6);
        if (pos == text.size() || text[pos] != '(') continue;
        for (std::size_t value = 0; value < insert_key_columns && (keys >> value) != 0; ++value) {
            const std::size_t start = past_blanks(text, pos + 1);
            if ((keys >> value & 1U) != 0) {
                const std::size_t close = quoted_run_end(text, start);
                if (close != std::string_view::npos) values.emplace_back(start + 1, close);
            }
            const std::size_t end = value_end(start);
            if (end == std::string_view::npos) break;
            pos = past_blanks(text, end);
            if (pos == text.size() || text[pos] != ',') break;
        }
        at = pos;
    }
    return masked_values(text, values, out);
}

// Rule Z: the private parts of an RSA key written as .NET writes them (<RSAKeyValue>): the text of each of the
// elements <P>, <Q>, <DP>, <DQ>, <InverseQ> and <D> in the run of at most six that follows the public exponent's
// "</Exponent>" (blanks and line breaks before each), the run going on past an element closed by its own tag; the
// modulus and exponent are public. False when there is none.
bool rsa_private_parts(std::string_view text, std::string& out) {
    constexpr std::string_view exponent = "</Exponent>";
    constexpr std::string_view parts[] = {"P", "Q", "DP", "DQ", "InverseQ", "D"};
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto past_spaces = [&](std::size_t pos) {
        while (pos < text.size() && (is_blank(text[pos]) || text[pos] == '\r' || text[pos] == '\n')) ++pos;
        return pos;
    };
    for (std::size_t at = text.find(exponent); at != std::string_view::npos; at = text.find(exponent, at + 1)) {
        std::size_t pos = at + exponent.size();
        for (int k = 0; k < 6; ++k) {
            pos = past_spaces(pos);
            const auto part = std::ranges::find_if(parts, [&](std::string_view name) {
                return text.substr(pos).starts_with("<") && text.substr(pos + 1).starts_with(name) &&
                       text.substr(pos + 1 + name.size()).starts_with(">");
            });
            if (part == std::end(parts)) break;
            const std::size_t start = pos + part->size() + 2;
            std::size_t end = start;
            while (end < text.size() && text[end] != '<' && text[end] != '\r' && text[end] != '\n') ++end;
            if (end > start) values.emplace_back(start, end);
            const std::string close = fmt::format("</{}>", *part);
            if (!text.substr(end).starts_with(close)) break;
            pos = end + close.size();
        }
    }
    return masked_values(text, values, out);
}

// The private numbers of an RSA key as a tool's text dump names them, each at a line's start.
constexpr std::string_view rsa_text_private_names[] = {
    "privateExponent:", "prime1:", "prime2:", "exponent1:", "exponent2:", "coefficient:"};

// Rule RT: the private numbers of an RSA key in a tool's text dump: after one of rsa_text_private_names at a line's
// start (after blanks) and blanks, a number ending its line, 0x and hex digits or decimal digits and their hex form
// "N (0xH)"; or, the name ending its line, the lines below it each of hex pairs joined by ":" (a ":" after the last
// or not) after blanks, to the first line of another shape. The modulus and public exponent stay. False when there
// is none.
bool rsa_text_private_parts(std::string_view text, std::string& out) {
    const auto is_hex = [](char c) { return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
    const auto hex_run_end = [&](std::size_t pos) {
        while (pos < text.size() && is_hex(text[pos])) ++pos;
        return pos;
    };
    const auto ends_line = [&](std::size_t pos) {
        pos = past_blanks(text, pos);
        return pos == text.size() || text[pos] == '\r' || text[pos] == '\n';
    };
    // The end of a number written on the name's line at `pos`, npos when there is none.
    const auto number_end = [&](std::size_t pos) -> std::size_t {
        if (text.substr(pos).starts_with("0x")) {
            const std::size_t end = hex_run_end(pos + 2);
            if (end > pos + 2 && ends_line(end)) return end;
        }
        std::size_t end = pos;
        while (end < text.size() && is_ascii_digit(text[end])) ++end;
        if (end == pos) return std::string_view::npos;
        const std::size_t open = past_blanks(text, end);
        if (open == end || !text.substr(open).starts_with("(0x")) return std::string_view::npos;
        end = hex_run_end(open + 3);
        if (end == open + 3 || end == text.size() || text[end] != ')' || !ends_line(end + 1)) {
            return std::string_view::npos;
        }
        return end + 1;
    };
    // The end of a line's hex pairs at `pos`, npos when the line holds something else.
    const auto hex_line_end = [&](std::size_t pos) -> std::size_t {
        for (;;) {
            if (pos + 1 >= text.size() || !is_hex(text[pos]) || !is_hex(text[pos + 1])) return std::string_view::npos;
            pos += 2;
            if (pos == text.size() || text[pos] != ':') break;
            ++pos;
            if (pos + 1 >= text.size() || !is_hex(text[pos]) || !is_hex(text[pos + 1])) break;
        }
        return ends_line(pos) ? pos : std::string_view::npos;
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::string_view name : rsa_text_private_names) {
        for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
            std::size_t line = at;
            while (line > 0 && is_blank(text[line - 1])) --line;
            if (line > 0 && text[line - 1] != '\r' && text[line - 1] != '\n') continue;
            std::size_t pos = past_blanks(text, at + name.size());
            if (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') {
                const std::size_t end = number_end(pos);
                if (end != std::string_view::npos) values.emplace_back(pos, end);
                continue;
            }
            while (pos < text.size()) {
                pos += text.substr(pos).starts_with("\r\n") ? 2 : 1;
                const std::size_t start = past_blanks(text, pos);
                if (start == pos) break;
                const std::size_t end = hex_line_end(start);
                if (end == std::string_view::npos) break;
                values.emplace_back(start, end);
                pos = past_blanks(text, end);
            }
        }
    }
    std::ranges::sort(values);
    return masked_values(text, values, out);
}

// Rule AG: an age secret key standing alone, AGE-SECRET-KEY-1 and its Bech32 body in capitals (after no
// [A-Za-z0-9_-]), all of it. False when there is none.
bool age_secret_keys(std::string_view text, std::string& out) {
    constexpr std::string_view head = "AGE-SECRET-KEY-1";
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
        if (at > 0 && (is_identifier_byte(text[at - 1]) || text[at - 1] == '-')) continue;
        std::size_t end = at + head.size();
        while (end < text.size() && (is_ascii_digit(text[end]) || (text[end] >= 'A' && text[end] <= 'Z'))) ++end;
        if (end == at + head.size()) continue;
        values.emplace_back(at, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// Rule WH: the token a chat service's webhook or bot address carries in its path, after its host (after no
// [A-Za-z0-9.-]): hooks.slack.com/services/T…/B…/TOKEN, api.telegram.org/botNNN:TOKEN,
// discord.com/api/webhooks/NNN/TOKEN; the token a run of [A-Za-z0-9_-]. False when there is none.
bool webhook_tokens(std::string_view text, std::string& out) {
    struct Hook {
        std::string_view head;
        int alnum_parts;    // parts of [A-Za-z0-9]+ each closed by "/" after the head
        int digits_closer;  // a run of digits closed by this byte after the head, or 0
    };
    constexpr Hook hooks[] = {{"hooks.slack.com/services/", 2, 0},
                              {"api.telegram.org/bot", 0, ':'},
                              {"discord.com/api/webhooks/", 0, '/'},
                              {"discordapp.com/api/webhooks/", 0, '/'}};
    if (text.find(".com/") == std::string_view::npos && text.find(".org/bot") == std::string_view::npos) return false;
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != 'h' && text[at] != 'a' && text[at] != 'd') continue;
        if (at > 0 && (is_ascii_letter(text[at - 1]) || is_ascii_digit(text[at - 1]) || text[at - 1] == '.' ||
                       text[at - 1] == '-')) {
            continue;
        }
        const auto hook =
            std::ranges::find_if(hooks, [&](const Hook& h) { return text.substr(at).starts_with(h.head); });
        if (hook == std::end(hooks)) continue;
        std::size_t pos = at + hook->head.size();
        bool ok = true;
        for (int k = 0; k < hook->alnum_parts && ok; ++k) {
            const std::size_t part = pos;
            while (pos < text.size() && (is_ascii_letter(text[pos]) || is_ascii_digit(text[pos]))) ++pos;
            ok = pos > part && pos < text.size() && text[pos] == '/';
            ++pos;
        }
        if (ok && hook->digits_closer != 0) {
            const std::size_t digits = pos;
            while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
            ok = pos > digits && pos < text.size() && text[pos] == hook->digits_closer;
            ++pos;
        }
        if (!ok) continue;
        std::size_t end = pos;
        while (end < text.size() && is_base64url_byte(text[end])) ++end;
        if (end == pos) continue;
        values.emplace_back(pos, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// Rule WG: the token a webhook's or bot's address carries in its path on any host, as the chat services lay it out
// on their own: after "://", a host of [A-Za-z0-9.-] and a port or none, then /services/A/A/, /api/webhooks/D/ or
// /botD: (A a run of [A-Za-z0-9], D of digits), a run of [A-Za-z0-9_-] of sixteen or more holding a digit and a
// letter (a page's name in such a path is none). False when there is none.
bool hosted_webhook_tokens(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    const auto run_end = [&](std::size_t pos, auto&& in_run) {
        while (pos < text.size() && in_run(text[pos])) ++pos;
        return pos;
    };
    const auto is_alnum = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); };
    for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 1)) {
        const std::size_t host = at + 3;
        std::size_t pos = run_end(host, [&](char c) { return is_alnum(c) || c == '.' || c == '-'; });
        if (pos == host) continue;
        if (pos < text.size() && text[pos] == ':') {
            const std::size_t port = run_end(pos + 1, is_ascii_digit);
            if (port > pos + 1) pos = port;
        }
        const std::string_view path = text.substr(pos);
        std::size_t token = std::string_view::npos;
        if (path.starts_with("/services/")) {
            std::size_t part = pos + 10;
            for (int k = 0; k < 2 && part != std::string_view::npos; ++k) {
                const std::size_t end = run_end(part, is_alnum);
                part = end > part && end < text.size() && text[end] == '/' ? end + 1 : std::string_view::npos;
            }
            token = part;
        } else if (path.starts_with("/api/webhooks/") || path.starts_with("/bot")) {
            const bool bot = path.starts_with("/bot");
            const std::size_t digits = pos + (bot ? 4 : 14);
            const std::size_t end = run_end(digits, is_ascii_digit);
            if (end > digits && end < text.size() && text[end] == (bot ? ':' : '/')) token = end + 1;
        }
        if (token == std::string_view::npos) continue;
        const std::size_t end = run_end(token, is_base64url_byte);
        const std::string_view run = text.substr(token, end - token);
        if (run.size() < 16 || std::ranges::none_of(run, is_ascii_digit) ||
            std::ranges::none_of(run, is_ascii_letter)) {
            continue;
        }
        values.emplace_back(token, end);
    }
    return masked_values(text, values, out);
}

// ---- Secrets tools print in their own forms (each a rule of its own, one after the other, before the scan)

using ValueSpans = std::vector<std::pair<std::size_t, std::size_t>>;

// Calls `each(line, offset)` for each line of `text` (without its line break; "\r" and "\n" both end a line).
template <class Each>
void for_each_line(std::string_view text, Each each) {
    for (std::size_t line_start = 0; line_start <= text.size();) {
        std::size_t line_end = text.find_first_of("\r\n", line_start);
        if (line_end == std::string_view::npos) line_end = text.size();
        each(text.substr(line_start, line_end - line_start), line_start);
        line_start = line_end + 1;
    }
}

// The end of the run of blanks at `at` in `s`, and of the run of other characters.
std::size_t blanks_end(std::string_view s, std::size_t at) {
    while (at < s.size() && is_blank(s[at])) ++at;
    return at;
}
std::size_t non_blanks_end(std::string_view s, std::size_t at) {
    while (at < s.size() && !is_blank(s[at])) ++at;
    return at;
}

// Rule RA: a key-value store's AUTH command, as typed (a line holding only it, after blanks and a prompt ending in
// ">": "AUTH x", "AUTH user x", "127.0.0.1:6379> AUTH x") and as its MONITOR prints it (after "]" and blanks, the
// command's name quoted in either ASCII case, one or two quoted arguments ending the line): the last argument.
// (?<keep>(?<![^\r\n])[ \t]*+(?:[^ \t\r\n]*>[ \t]++)?AUTH(?:[ \t]++[^ \t\r\n]++)?[ \t]++)[^ \t\r\n]++(?=[ \t]*+EOL)
// (?<keep>\][ \t]++"(?i:auth)"(?:[ \t]++"[^"\r\n]*+")?[ \t]++")[^"\r\n]++(?="[ \t]*+EOL)
bool store_auth_commands(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "auth")) return false;
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        // typed: the command and its one or two words alone on the line
        std::size_t at = blanks_end(line, 0);
        std::size_t end = non_blanks_end(line, at);
        if (end > at && line[end - 1] == '>' && end < line.size()) {
            at = blanks_end(line, end);
            end = non_blanks_end(line, at);
        }
        if (line.substr(at, end - at) == "AUTH") {
            std::array<std::pair<std::size_t, std::size_t>, 3> words{};
            std::size_t count = 0;
            for (std::size_t word = blanks_end(line, end); word < line.size() && count < 3;
                 word = blanks_end(line, words[count - 1].second)) {
                words[count++] = {word, non_blanks_end(line, word)};
            }
            if ((count == 1 || count == 2) && blanks_end(line, words[count - 1].second) == line.size()) {
                values.emplace_back(offset + words[count - 1].first, offset + words[count - 1].second);
                return;
            }
        }
        // as printed by MONITOR
        for (std::size_t quote = line.find('"'); quote != std::string_view::npos; quote = line.find('"', quote + 1)) {
            if (!equals_ascii_caseless(line, quote, "\"auth\"")) continue;
            std::size_t before = quote;
            while (before > 0 && is_blank(line[before - 1])) --before;
            if (before == quote || before == 0 || line[before - 1] != ']') continue;
            std::array<std::pair<std::size_t, std::size_t>, 3> args{};
            std::size_t count = 0;
            std::size_t pos = quote + 6;
            while (count < 3) {
                const std::size_t open = blanks_end(line, pos);
                if (open == pos || open == line.size() || line[open] != '"') break;
                const std::size_t close = line.find('"', open + 1);
                if (close == std::string_view::npos) break;
                args[count++] = {open + 1, close};
                pos = close + 1;
            }
            if ((count == 1 || count == 2) && blanks_end(line, pos) == line.size() &&
                args[count - 1].second > args[count - 1].first) {
                values.emplace_back(offset + args[count - 1].first, offset + args[count - 1].second);
                return;
            }
        }
    });
    return masked_values(text, values, out);
}

// Rule IP: the secret of an IPsec secrets file's line, "[SELECTORS] : PSK \"x\"" (and the EAP and XAUTH kinds, whose
// secret is a password), the ":" after a blank or at a line's start: a quoted run to its quote or the line's end, or a
// word not starting with ":" (the next secret's mark).
bool ipsec_secret_lines(std::string_view text, std::string& out) {
    if (text.find(": ") == std::string_view::npos && text.find(":\t") == std::string_view::npos) return false;
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        for (std::size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
            if (colon > 0 && !is_blank(line[colon - 1])) continue;
            const std::size_t kind = blanks_end(line, colon + 1);
            const std::size_t kind_end = non_blanks_end(line, kind);
            const std::string_view word = line.substr(kind, kind_end - kind);
            if (kind == colon + 1 || (word != "PSK" && word != "EAP" && word != "XAUTH")) continue;
            const std::size_t value = blanks_end(line, kind_end);
            if (value == kind_end || value == line.size() || line[value] == ':') continue;
            std::size_t start = value;
            std::size_t end = 0;
            if (line[value] == '"') {
                start = value + 1;
                end = std::min(line.find('"', start), line.size());
            } else {
                end = non_blanks_end(line, value);
            }
            if (end == start) continue;
            values.emplace_back(offset + start, offset + end);
            colon = end - 1;
        }
    });
    return masked_values(text, values, out);
}

// Rule SN: an SNMP community named in words, "snmp community x", "community string: x", "SNMP community string = x"
// (the words in either ASCII case, after no [A-Za-z0-9_]), when what follows looks like a password: a run of
// printable ASCII without quotes, ",", ";", "}" or "\\" that looks_like_a_password, ending where such a run may.
bool worded_snmp_communities(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "community")) return false;
    const auto value_byte = [](char c) {
        return c > ' ' && c < 0x7F && std::string_view("\"',;}\\").find(c) == std::string_view::npos;
    };
    const auto word_at = [&](std::size_t pos, std::string_view lower) {
        return caseless_at(text, pos, lower) &&
               (pos + lower.size() >= text.size() || !is_identifier_byte(text[pos + lower.size()]));
    };
    const auto blanks_from = [&](std::size_t pos) {
        const std::size_t end = past_blanks(text, pos);
        return end > pos ? end : std::string_view::npos;
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((at > 0 && is_identifier_byte(text[at - 1])) || !word_at(at, "community")) continue;
        bool named = false;
        // (after "snmp" and blanks)
        if (std::size_t snmp = at; snmp > 0 && is_blank(text[snmp - 1])) {
            while (snmp > 0 && is_blank(text[snmp - 1])) --snmp;
            named =
                snmp >= 4 && caseless_at(text, snmp - 4, "snmp") && (snmp == 4 || !is_identifier_byte(text[snmp - 5]));
        }
        std::size_t pos = at + 9;
        if (const std::size_t word = blanks_from(pos); word != std::string_view::npos && word_at(word, "string")) {
            named = true;
            pos = word + 6;
        }
        if (!named) continue;
        std::size_t value = past_blanks(text, pos);
        if (value < text.size() && (text[value] == ':' || text[value] == '=')) {
            value = past_blanks(text, value + 1);
        } else if (value == pos) {
            continue;
        }
        std::size_t end = value;
        while (end < text.size() && value_byte(text[end])) ++end;
        if (end == value || (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)) continue;
        if (!looks_like_a_password(text, value, end)) continue;
        values.emplace_back(value, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// ---- Rules UP: a user's name and a password joined by ":" or "%", where something marks the pair a credential

// A character of a password in a pair: printable ASCII but quotes, ",", ";", "}", "\\" and ":".
bool pair_password_byte(char c) {
    return c > ' ' && c < 0x7F && std::string_view("\"',;}\\:").find(c) == std::string_view::npos;
}

// The end of a pair's password at `pos` (a run of pair_password_byte that looks_like_a_password, neither ":" nor a
// character beyond ASCII after it), or npos.
std::size_t pair_password_end(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && pair_password_byte(text[end])) ++end;
    if (end == pos || (end < text.size() && (text[end] == ':' || static_cast<unsigned char>(text[end]) >= 0x80))) {
        return std::string_view::npos;
    }
    return looks_like_a_password(text, pos, end) ? end : std::string_view::npos;
}

// The end of a pair's user at `pos`: a run of [A-Za-z0-9_.-], after a domain's run and one or two "\\" or not; npos
// when there is none.
std::size_t pair_user_end(std::string_view text, std::size_t pos) {
    const auto run_end = [&](std::size_t at) {
        while (at < text.size() && (is_identifier_byte(text[at]) || text[at] == '.' || text[at] == '-')) ++at;
        return at;
    };
    std::size_t end = run_end(pos);
    if (end == pos) return std::string_view::npos;
    if (end < text.size() && text[end] == '\\') {
        const std::size_t user = end + (end + 1 < text.size() && text[end + 1] == '\\' ? 2 : 1);
        end = run_end(user);
        if (end == user) return std::string_view::npos;
    }
    return end;
}

// The password of the pair at `pos` (an opening quote or not, the user, one of `marks`, the password), or none.
std::optional<std::pair<std::size_t, std::size_t>> pair_password_at(std::string_view text, std::size_t pos,
                                                                    std::string_view marks) {
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) ++pos;
    const std::size_t user_end = pair_user_end(text, pos);
    if (user_end == std::string_view::npos || user_end == text.size() ||
        marks.find(text[user_end]) == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t end = pair_password_end(text, user_end + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair{user_end + 1, end};
}

// UP1: after an option that takes a user and a password, "-U", "--user" or "--authenticate" (after a blank or a line's
// start, then "=" or blanks): "net ads join -U Administrator%x", "wbinfo --authenticate=HST\\u%x".
bool option_pair_passwords(std::string_view text, std::string& out) {
    if (text.find("-U") == std::string_view::npos && text.find("--") == std::string_view::npos) return false;
    ValueSpans values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '-' || (at > 0 && !is_blank(text[at - 1]) && !is_line_break(text[at - 1]))) continue;
        std::size_t pos = at;
        for (std::string_view option : {"-U", "--user", "--authenticate"}) {
            if (text.substr(at).starts_with(option)) pos = at + option.size();
        }
        if (pos == at || pos == text.size()) continue;
        if (text[pos] == '=') {
            ++pos;
        } else {
            const std::size_t after = blanks_end(text, pos);
            if (after == pos) continue;
            pos = after;
        }
        const auto password = pair_password_at(text, pos, ":%");
        if (!password) continue;
        values.push_back(*password);
        at = password->second - 1;
    }
    return masked_values(text, values, out);
}

// UP2: after a monitoring check's "-a" (a line starting, after blanks, with its program, "check_" and a name, after a
// path or not): "check_http -H lis -a \"monitor:x\"". The first such pair of the line.
bool check_pair_passwords(std::string_view text, std::string& out) {
    if (text.find("check_") == std::string_view::npos) return false;
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        const std::size_t program = blanks_end(line, 0);
        const std::size_t program_end = non_blanks_end(line, program);
        const std::size_t slash = line.substr(program, program_end - program).rfind('/');
        const std::size_t name = slash == std::string_view::npos ? program : program + slash + 1;
        if (program_end == line.size() || !line.substr(name).starts_with("check_") || program_end == name + 6 ||
            !std::all_of(line.begin() + static_cast<std::ptrdiff_t>(name + 6),
                         line.begin() + static_cast<std::ptrdiff_t>(program_end), is_identifier_byte)) {
            return;
        }
        for (std::size_t at = program_end; at + 3 < line.size(); ++at) {
            if (!is_blank(line[at]) || line[at + 1] != '-' || line[at + 2] != 'a' || !is_blank(line[at + 3])) continue;
            const auto password = pair_password_at(line, blanks_end(line, at + 3), ":");
            if (!password) continue;
            values.emplace_back(offset + password->first, offset + password->second);
            return;
        }
    });
    return masked_values(text, values, out);
}

// UP3: after a label naming credentials, "login", "creds", "credentials" or "kimlik bilgileri" (in either ASCII case,
// whole words), a ":" after blanks or not, at most two words of letters, blanks: "login: lab1:x", "Default creds are
// root:x", "Kimlik bilgileri: dr.kaya:x".
bool labelled_pair_passwords(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "login") && !holds_ascii_caseless(text, "cred") &&
        !holds_ascii_caseless(text, "bilgileri")) {
        return false;
    }
    const auto label_end = [&](std::size_t at) {
        for (std::string_view label : {"login", "creds", "credentials"}) {
            if (equals_ascii_caseless(text, at, label)) return at + label.size();
        }
        if (equals_ascii_caseless(text, at, "kimlik")) {
            const std::size_t second = blanks_end(text, at + 6);
            if (second > at + 6 && equals_ascii_caseless(text, second, "bilgileri")) return second + 9;
        }
        return std::string_view::npos;
    };
    ValueSpans values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && is_identifier_byte(text[at - 1])) continue;
        std::size_t pos = label_end(at);
        if (pos == std::string_view::npos || (pos < text.size() && is_identifier_byte(text[pos]))) continue;
        if (const std::size_t colon = blanks_end(text, pos); colon < text.size() && text[colon] == ':') pos = colon + 1;
        for (int word = 0; word < 2; ++word) {
            const std::size_t start = blanks_end(text, pos);
            std::size_t end = start;
            while (end < text.size() && is_ascii_letter(text[end])) ++end;
            if (start == pos || end == start || end == text.size() || !is_blank(text[end])) break;
            pos = end;
        }
        const std::size_t pair = blanks_end(text, pos);
        if (pair == pos) continue;
        const auto password = pair_password_at(text, pair, ":");
        if (!password) continue;
        values.push_back(*password);
        at = password->second - 1;
    }
    return masked_values(text, values, out);
}

// UP4: a mail relay's password map line, a host (in brackets or not, a port after it or not), blanks, an e-mail
// address, ":" and the password alone to the line's end: "[smtp.hst.gov.tr]:587 bildirim@hst.gov.tr:x".
bool relay_map_passwords(std::string_view text, std::string& out) {
    if (text.find('@') == std::string_view::npos) return false;
    const auto host_end = [&](std::string_view line, std::size_t at) {
        while (at < line.size() &&
               (is_ascii_letter(line[at]) || is_ascii_digit(line[at]) || line[at] == '.' || line[at] == '-')) {
            ++at;
        }
        return at;
    };
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        std::size_t pos = blanks_end(line, 0);
        if (pos < line.size() && line[pos] == '[') {
            const std::size_t end = host_end(line, pos + 1);
            if (end == pos + 1 || end == line.size() || line[end] != ']') return;
            pos = end + 1;
        } else {
            const std::size_t end = host_end(line, pos);
            if (end == pos) return;
            pos = end;
        }
        if (pos + 1 < line.size() && line[pos] == ':' && is_ascii_digit(line[pos + 1])) {
            ++pos;
            while (pos < line.size() && is_ascii_digit(line[pos])) ++pos;
        }
        const std::size_t local = blanks_end(line, pos);
        if (local == pos) return;
        std::size_t at = local;
        while (at < line.size() &&
               (is_identifier_byte(line[at]) || line[at] == '.' || line[at] == '+' || line[at] == '-')) {
            ++at;
        }
        if (at == local || at == line.size() || line[at] != '@') return;
        const std::size_t mail_host_end = host_end(line, at + 1);
        if (mail_host_end == at + 1 || mail_host_end == line.size() || line[mail_host_end] != ':') return;
        const std::size_t end = pair_password_end(line, mail_host_end + 1);
        if (end == std::string_view::npos || blanks_end(line, end) != line.size()) return;
        values.emplace_back(offset + mail_host_end + 1, offset + end);
    });
    return masked_values(text, values, out);
}

// UP5: a Basic credential being encoded, the quoted pair given to GetBytes, b64encode, btoa, base64_encode,
// encodeToString or Buffer.from (after no [A-Za-z0-9_], "(" and blanks, Python's "b" or "u" or not):
// "ASCII.GetBytes(\"svc_lab:x\")".
bool encoded_basic_passwords(std::string_view text, std::string& out) {
    if (text.find('(') == std::string_view::npos) return false;
    ValueSpans values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && is_identifier_byte(text[at - 1])) continue;
        std::size_t pos = at;
        for (std::string_view name :
             {"GetBytes(", "b64encode(", "btoa(", "base64_encode(", "encodeToString(", "Buffer.from("}) {
            if (text.substr(at).starts_with(name)) pos = at + name.size();
        }
        if (pos == at) continue;
        pos = blanks_end(text, pos);
        if (pos < text.size() && (text[pos] == 'b' || text[pos] == 'u')) ++pos;
        if (pos == text.size() || (text[pos] != '"' && text[pos] != '\'')) continue;
        const auto password = pair_password_at(text, pos + 1, ":");
        if (!password) continue;
        values.push_back(*password);
        at = password->second - 1;
    }
    return masked_values(text, values, out);
}

// UP6: a URL's password after a user given with its domain, "://DOMAIN;USER:" (each a run of [A-Za-z0-9_.-]), up to
// "@" (printable ASCII but quotes , ; } "\\" ":" and "@" between): "smb://HST;rapor:x@10.0.0.21/rapor$".
bool domain_url_passwords(std::string_view text, std::string& out) {
    if (text.find("://") == std::string_view::npos) return false;
    const auto name_end = [&](std::size_t at) {
        while (at < text.size() && (is_identifier_byte(text[at]) || text[at] == '.' || text[at] == '-')) ++at;
        return at;
    };
    ValueSpans values;
    for (std::size_t at = 0; (at = text.find("://", at)) != std::string_view::npos; at += 3) {
        const std::size_t domain_end = name_end(at + 3);
        if (domain_end == at + 3 || domain_end == text.size() || text[domain_end] != ';') continue;
        const std::size_t user_end = name_end(domain_end + 1);
        if (user_end == domain_end + 1 || user_end == text.size() || text[user_end] != ':') continue;
        std::size_t end = user_end + 1;
        while (end < text.size() && pair_password_byte(text[end]) && text[end] != '@') ++end;
        if (end == user_end + 1 || end == text.size() || text[end] != '@') continue;
        values.emplace_back(user_end + 1, end);
        at = end - 2;
    }
    return masked_values(text, values, out);
}

// UP7: a cloud access key's id and its secret, "AKIA" or "ASIA" and sixteen of [0-9A-Z] (after no [A-Za-z0-9]), ":",
// then forty of [A-Za-z0-9/+] (none of them nor "=" after): the secret.
bool access_key_pair_secrets(std::string_view text, std::string& out) {
    if (text.find("IA") == std::string_view::npos) return false;
    const auto secret_byte = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '/' || c == '+'; };
    ValueSpans values;
    for (std::size_t at = 0; at + 61 <= text.size(); ++at) {
        if ((at > 0 && (is_ascii_letter(text[at - 1]) || is_ascii_digit(text[at - 1]))) || text[at] != 'A' ||
            (text[at + 1] != 'K' && text[at + 1] != 'S') || text.substr(at + 2, 2) != "IA" || text[at + 20] != ':') {
            continue;
        }
        const std::string_view id = text.substr(at + 4, 16);
        const std::string_view secret = text.substr(at + 21, 40);
        if (!std::ranges::all_of(id, [](char c) { return is_ascii_digit(c) || (c >= 'A' && c <= 'Z'); }) ||
            !std::ranges::all_of(secret, secret_byte) ||
            (at + 61 < text.size() && (secret_byte(text[at + 61]) || text[at + 61] == '='))) {
            continue;
        }
        values.emplace_back(at + 21, at + 61);
        at += 60;
    }
    return masked_values(text, values, out);
}

// UP8: a password by its place on a command line, where a command's name may start (as for C): "composer config
// http-basic.HOST USER PASS" ("composer.phar" too, options after config) or, with `mc`, "mc alias set NAME URL ID
// SECRET" ("mc config host add" too); the value not starting with "-": after a quote to a quote, else a word.
bool placed_pair_passwords(std::string_view text, std::string& out, bool mc) {
    const bool composer = !mc;
    if (text.find(mc ? "mc" : "composer") == std::string_view::npos) return false;
    // (blanks and a word at `pos`: where the word ends, or npos)
    const auto word_after_blanks = [&](std::size_t pos, std::string_view word = {}) {
        const std::size_t start = blanks_end(text, pos);
        if (start == pos || start == text.size() || is_line_break(text[start])) return std::string_view::npos;
        if (!word.empty()) {
            const std::size_t end = start + word.size();
            return text.substr(start, word.size()) == word &&
                           (end == text.size() || is_blank(text[end]) || is_line_break(text[end]))
                       ? end
                       : std::string_view::npos;
        }
        std::size_t end = start;
        while (end < text.size() && !is_blank(text[end]) && !is_line_break(text[end])) ++end;
        return end;
    };
    const auto value_at = [&](std::size_t pos) -> std::optional<std::pair<std::size_t, std::size_t>> {
        std::size_t start = blanks_end(text, pos);
        if (start == pos) return std::nullopt;
        const bool quoted = start < text.size() && (text[start] == '"' || text[start] == '\'');
        if (quoted) ++start;
        std::size_t end = start;
        while (end < text.size() && (quoted || !is_blank(text[end])) && !is_line_break(text[end]) && text[end] != '"' &&
               text[end] != '\'') {
            ++end;
        }
        if (end == start || text[start] == '-') return std::nullopt;
        return std::pair{start, end};
    };
    const auto command_at = [&](std::size_t at) {
        return at == 0 || is_blank(text[at - 1]) || is_line_break(text[at - 1]) || opens_command(text[at - 1]);
    };
    ValueSpans values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!command_at(at)) continue;
        std::size_t pos = std::string_view::npos;
        if (composer && text.substr(at).starts_with("composer")) {
            pos = at + 8;
            if (text.substr(pos).starts_with(".phar")) pos += 5;
            pos = word_after_blanks(pos, "config");
            while (pos != std::string_view::npos) {
                const std::size_t option = blanks_end(text, pos);
                if (option == pos || option == text.size() || text[option] != '-') break;
                pos = word_after_blanks(pos);
            }
            if (pos != std::string_view::npos) {
                const std::size_t host = blanks_end(text, pos);
                pos = host > pos && text.substr(host).starts_with("http-basic.") ? word_after_blanks(pos)
                                                                                 : std::string_view::npos;
                if (pos == host + 11) pos = std::string_view::npos;
            }
            if (pos != std::string_view::npos) pos = word_after_blanks(pos);
        } else if (mc && text.substr(at).starts_with("mc")) {
            pos = at + 2;
            if (const std::size_t alias = word_after_blanks(pos, "alias"); alias != std::string_view::npos) {
                pos = word_after_blanks(alias, "set");
            } else if (const std::size_t config = word_after_blanks(pos, "config"); config != std::string_view::npos) {
                pos = word_after_blanks(config, "host");
                if (pos != std::string_view::npos) pos = word_after_blanks(pos, "add");
            } else {
                pos = std::string_view::npos;
            }
            for (int word = 0; word < 3 && pos != std::string_view::npos; ++word) pos = word_after_blanks(pos);
        }
        if (pos == std::string_view::npos) continue;
        const auto value = value_at(pos);
        if (!value) continue;
        values.push_back(*value);
        at = value->second - 1;
    }
    return masked_values(text, values, out);
}
bool composer_auth_passwords(std::string_view text, std::string& out) {
    return placed_pair_passwords(text, out, false);
}
bool mc_alias_secrets(std::string_view text, std::string& out) { return placed_pair_passwords(text, out, true); }

// ---- Rules VT: vendors' tokens by their published shapes, a webhook's and an authorization code's place

// The spans [at, end) `match(at)` gives (npos for none) at each place of `text`, each search going on after the last.
template <class Match>
ValueSpans shaped_spans(std::string_view text, Match match) {
    ValueSpans values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t end = match(at);
        if (end == std::string_view::npos) continue;
        values.emplace_back(at, end);
        at = end - 1;
    }
    return values;
}

bool is_alnum_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
bool is_token_byte(char c) { return is_identifier_byte(c) || c == '-'; }

// The end of the run of bytes `pred` takes at `at`.
template <class Pred>
std::size_t run_end(std::string_view text, std::size_t at, Pred pred) {
    while (at < text.size() && pred(text[at])) ++at;
    return at;
}

// VT1: a cloud access key's id alone, "AKIA" or "ASIA" and sixteen of [0-9A-Z], no [A-Za-z0-9] on either side.
bool access_key_ids(std::string_view text, std::string& out) {
    if (text.find("IA") == std::string_view::npos) return false;
    return masked_values(
        text,
        shaped_spans(text,
                     [&](std::size_t at) {
                         if (at + 20 > text.size() || (at > 0 && is_alnum_byte(text[at - 1])) || text[at] != 'A' ||
                             (text[at + 1] != 'K' && text[at + 1] != 'S') || text.substr(at + 2, 2) != "IA" ||
                             (at + 20 < text.size() && is_alnum_byte(text[at + 20])) ||
                             !std::ranges::all_of(text.substr(at + 4, 16),
                                                  [](char c) { return is_ascii_digit(c) || (c >= 'A' && c <= 'Z'); })) {
                             return std::string_view::npos;
                         }
                         return at + 20;
                     }),
        out);
}

// VT2: a mail service's key, "SG.", twenty-two of [A-Za-z0-9_-], ".", forty-three of them (after no [A-Za-z0-9_.-],
// none of [A-Za-z0-9_-] after).
bool mail_service_keys(std::string_view text, std::string& out) {
    if (text.find("SG.") == std::string_view::npos) return false;
    return masked_values(text,
                         shaped_spans(text,
                                      [&](std::size_t at) {
                                          if (at + 69 > text.size() || text.substr(at, 3) != "SG." ||
                                              (at > 0 && (is_token_byte(text[at - 1]) || text[at - 1] == '.')) ||
                                              run_end(text, at + 3, is_token_byte) < at + 25 || text[at + 25] != '.' ||
                                              run_end(text, at + 26, is_token_byte) != at + 69) {
                                              return std::string_view::npos;
                                          }
                                          return at + 69;
                                      }),
                         out);
}

// VT3: a code host's tokens, "glpat-", "glrt-", "gldt-", "glptt-" or "glcbt-" and twenty or more of [A-Za-z0-9_-]
// (after no [A-Za-z0-9_-]).
bool code_host_tokens(std::string_view text, std::string& out) {
    if (text.find("gl") == std::string_view::npos) return false;
    return masked_values(
        text,
        shaped_spans(text,
                     [&](std::size_t at) {
                         if (at > 0 && is_token_byte(text[at - 1])) return std::string_view::npos;
                         for (std::string_view prefix : {"glpat-", "glrt-", "gldt-", "glptt-", "glcbt-"}) {
                             if (!text.substr(at).starts_with(prefix)) continue;
                             const std::size_t end = run_end(text, at + prefix.size(), is_token_byte);
                             return end - (at + prefix.size()) >= 20 ? end : std::string_view::npos;
                         }
                         return std::string_view::npos;
                     }),
        out);
}

// VT4: a cloud's tokens, "dop_v1_", "doo_v1_" or "dor_v1_" and sixty-four small hex digits (no [A-Za-z0-9_] on
// either side).
bool cloud_tokens(std::string_view text, std::string& out) {
    if (text.find("_v1_") == std::string_view::npos) return false;
    const auto small_hex = [](char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f'); };
    return masked_values(text,
                         shaped_spans(text,
                                      [&](std::size_t at) {
                                          if (at + 71 > text.size() || (at > 0 && is_identifier_byte(text[at - 1])) ||
                                              text.substr(at, 2) != "do" ||
                                              (text[at + 2] != 'o' && text[at + 2] != 'p' && text[at + 2] != 'r') ||
                                              text.substr(at + 3, 4) != "_v1_" ||
                                              run_end(text, at + 7, small_hex) < at + 71 ||
                                              (at + 71 < text.size() && is_identifier_byte(text[at + 71]))) {
                                              return std::string_view::npos;
                                          }
                                          return at + 71;
                                      }),
                         out);
}

// VT5: a secrets vault's tokens, "hvs.", "hvb." or "hvr." and twenty-four or more of [A-Za-z0-9_-] (after no
// [A-Za-z0-9_.-]); then the one "vault login" is given where a command's name may start (as for C), past options and
// "token=": "s.", "b." or "r." and twenty or more of [A-Za-z0-9_-].
bool vault_tokens(std::string_view text, std::string& out) {
    if (text.find("hv") == std::string_view::npos) return false;
    return masked_values(text,
                         shaped_spans(text,
                                      [&](std::size_t at) {
                                          if (at + 4 > text.size() ||
                                              (at > 0 && (is_token_byte(text[at - 1]) || text[at - 1] == '.')) ||
                                              text.substr(at, 2) != "hv" ||
                                              (text[at + 2] != 's' && text[at + 2] != 'b' && text[at + 2] != 'r') ||
                                              text[at + 3] != '.') {
                                              return std::string_view::npos;
                                          }
                                          const std::size_t end = run_end(text, at + 4, is_token_byte);
                                          return end - (at + 4) >= 24 ? end : std::string_view::npos;
                                      }),
                         out);
}
// VT6: more makers' tokens by their published shapes, after no [A-Za-z0-9_-] and none after: a payment service's
// live keys "sk_live_" or "rk_live_" and sixteen or more of [A-Za-z0-9]; a cloud's API key "AIza" and thirty-five of
// [A-Za-z0-9_-], its access token "ya29." and twenty or more of them; a model hub's "hf_" and thirty-four of
// [A-Za-z0-9]; a data platform's "dapi" and thirty-two small hex digits; an issue tracker's "ATATT" and forty or more
// of [A-Za-z0-9_=-]; a shop platform's "shpat_", "shpss_", "shppa_" or "shpca_" and thirty-two hex digits; a
// monitoring service's "NRAK-" and twenty-seven of [0-9A-Z].
struct PublishedTokenShape {
    std::string_view prefix;
    bool (*takes)(char);
    std::size_t least;
    std::size_t most;
};
constexpr std::size_t no_most = std::string_view::npos;
bool is_small_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f'); }
bool is_hex_byte(char c) { return is_small_hex(c) || (c >= 'A' && c <= 'F'); }
bool is_capital_or_digit(char c) { return is_ascii_digit(c) || (c >= 'A' && c <= 'Z'); }
bool is_token_or_equals(char c) { return is_token_byte(c) || c == '='; }
constexpr PublishedTokenShape published_token_shapes[] = {
    {"sk_live_", is_alnum_byte, 16, no_most},
    {"rk_live_", is_alnum_byte, 16, no_most},
    {"AIza", is_token_byte, 35, 35},
    {"ya29.", is_token_byte, 20, no_most},
    {"hf_", is_alnum_byte, 34, 34},
    {"dapi", is_small_hex, 32, 32},
    {"ATATT", is_token_or_equals, 40, no_most},
    {"shpat_", is_hex_byte, 32, 32},
    {"shpss_", is_hex_byte, 32, 32},
    {"shppa_", is_hex_byte, 32, 32},
    {"shpca_", is_hex_byte, 32, 32},
    {"NRAK-", is_capital_or_digit, 27, 27},
};
bool published_shape_tokens(std::string_view text, std::string& out) {
    return masked_values(
        text,
        shaped_spans(text,
                     [&](std::size_t at) {
                         if (at > 0 && is_token_byte(text[at - 1])) return std::string_view::npos;
                         for (const PublishedTokenShape& shape : published_token_shapes) {
                             if (text[at] != shape.prefix[0] || !text.substr(at).starts_with(shape.prefix)) continue;
                             const std::size_t from = at + shape.prefix.size();
                             const std::size_t end = run_end(text, from, shape.takes);
                             if (end - from < shape.least || (shape.most != no_most && end - from > shape.most) ||
                                 (end < text.size() && is_token_byte(text[end]))) {
                                 return std::string_view::npos;
                             }
                             return end;
                         }
                         return std::string_view::npos;
                     }),
        out);
}

// CI1: a value a CI runner is told to mask, "::add-mask::" and the rest of the line.
bool ci_mask_values(std::string_view text, std::string& out) {
    constexpr std::string_view mark = "::add-mask::";
    ValueSpans values;
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        const std::size_t end = line_end_from(text, from);
        if (end == from) continue;
        values.emplace_back(from, end);
        at = end;
    }
    return masked_values(text, values, out);
}

// CI2: a pipeline's variable set as a secret, "##vso[task.setvariable", its properties up to "]" on the line with
// ";issecret=true" among them (before ";" or "]", in either ASCII case) or first, after blanks, "variable=" and a
// name that is_camel_key_name up to ";" or "]", then the rest of the line.
bool ci_secret_variables(std::string_view text, std::string& out) {
    constexpr std::string_view mark = "##vso[task.setvariable";
    constexpr std::string_view secret = ";issecret=true";
    ValueSpans values;
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
        const std::size_t line_end = line_end_from(text, at);
        const std::size_t close = text.substr(0, line_end).find(']', at + mark.size());
        if (close == std::string_view::npos) {
            at = line_end;
            continue;
        }
        // (a variable named with a key word is a secret set without the flag: "variable=dbPassword")
        const std::size_t blanks = blanks_end(text, at + mark.size());
        const std::size_t name = blanks + 9;
        const std::size_t name_end = name <= close ? text.find_first_of(";]", name) : std::string_view::npos;
        bool is_secret = blanks > at + mark.size() && name_end != std::string_view::npos &&
                         text.substr(blanks, 9) == "variable=" && is_camel_key_name(text, name, name_end);
        for (std::size_t pos = at + mark.size(); pos + secret.size() <= close && !is_secret; ++pos) {
            is_secret = equals_ascii_caseless_at(text, pos, secret) &&
                        (text[pos + secret.size()] == ';' || text[pos + secret.size()] == ']');
        }
        if (is_secret && line_end > close + 1) {
            values.emplace_back(close + 1, line_end);
            at = line_end;
        } else {
            at = close;  // (a setting started inside this one's properties ends at the same "]")
        }
    }
    return masked_values(text, values, out);
}

// CI3: a mail server's password file keeping a password in the clear: "{PLAIN}" or "{CLEARTEXT}" after a line's
// start, a blank or ":", then the run of bytes up to ":", a blank or the line's end ("lab1:{PLAIN}x::::::").
bool plain_scheme_passwords(std::string_view text, std::string& out) {
    ValueSpans values;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        if (at > 0 && text[at - 1] != ':' && !is_blank(text[at - 1]) && !is_line_break(text[at - 1])) continue;
        std::size_t from = std::string_view::npos;
        for (std::string_view scheme : {"{PLAIN}", "{CLEARTEXT}"}) {
            if (text.substr(at).starts_with(scheme)) from = at + scheme.size();
        }
        if (from == std::string_view::npos) continue;
        const std::size_t end =
            run_end(text, from, [](char c) { return c != ':' && !is_blank(c) && !is_line_break(c); });
        if (end > from) values.emplace_back(from, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

bool vault_login_tokens(std::string_view text, std::string& out) {
    if (text.find("vault") == std::string_view::npos) return false;
    const auto non_blank = [](char c) { return !is_blank(c) && c != '\r' && c != '\n'; };
    ValueSpans values;
    for (std::size_t at = 0; (at = text.find("vault", at)) != std::string_view::npos; ++at) {
        if (at > 0 && !is_blank(text[at - 1]) && !is_line_break(text[at - 1]) && !opens_command(text[at - 1])) continue;
        std::size_t pos = blanks_end(text, at + 5);
        if (pos == at + 5 || !text.substr(pos).starts_with("login")) continue;
        pos += 5;
        for (;;) {
            const std::size_t option = blanks_end(text, pos);
            if (option == pos || option == text.size() || text[option] != '-') break;
            const std::size_t end = run_end(text, option + 1, non_blank);
            if (end == option + 1) break;
            pos = end;
        }
        const std::size_t value_start = blanks_end(text, pos);
        if (value_start == pos) continue;
        std::size_t value = value_start;
        if (text.substr(value).starts_with("token=")) value += 6;
        if (value + 2 > text.size() || (text[value] != 's' && text[value] != 'b' && text[value] != 'r') ||
            text[value + 1] != '.') {
            continue;
        }
        const std::size_t end = run_end(text, value + 2, is_token_byte);
        if (end - (value + 2) < 20) continue;
        values.emplace_back(value, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// VT6: a webhook's token in its "/hooks/" path right after a host (after "://", a port or not): the rest of the path,
// a run of [A-Za-z0-9_/-] of sixteen or more holding a digit and a letter.
bool hooks_path_tokens(std::string_view text, std::string& out) {
    if (text.find("/hooks/") == std::string_view::npos) return false;
    const auto host_byte = [](char c) { return is_alnum_byte(c) || c == '.' || c == '-'; };
    const auto path_byte = [](char c) { return is_token_byte(c) || c == '/'; };
    ValueSpans values;
    for (std::size_t at = 0; (at = text.find("://", at)) != std::string_view::npos; at += 3) {
        std::size_t pos = run_end(text, at + 3, host_byte);
        if (pos == at + 3) continue;
        if (pos + 1 < text.size() && text[pos] == ':' && is_ascii_digit(text[pos + 1])) {
            pos = run_end(text, pos + 1, is_ascii_digit);
        }
        if (!text.substr(pos).starts_with("/hooks/")) continue;
        const std::size_t token = pos + 7;
        const std::size_t end = run_end(text, token, path_byte);
        const std::string_view run = text.substr(token, end - token);
        if (run.size() < 16 || !std::ranges::any_of(run, is_ascii_digit) ||
            !std::ranges::any_of(run, is_ascii_letter)) {
            continue;
        }
        values.emplace_back(token, end);
        at = end - 3;
    }
    return masked_values(text, values, out);
}

// VT7: an authorization code in a query, after "?code=" or "&code=": a run of [A-Za-z0-9%/._~+!*$-] of sixteen or
// more holding a digit and a letter, then the query's next parameter or fragment, a blank, a quote, a bracket or the
// text's end.
bool query_authorization_codes(std::string_view text, std::string& out) {
    if (text.find("code=") == std::string_view::npos) return false;
    const auto code_byte = [](char c) {
        return is_alnum_byte(c) || std::string_view("%/._~+!*$-").find(c) != std::string_view::npos;
    };
    ValueSpans values;
    for (std::size_t at = 0; (at = text.find("code=", at)) != std::string_view::npos; ++at) {
        if (at == 0 || (text[at - 1] != '?' && text[at - 1] != '&')) continue;
        const std::size_t value = at + 5;
        const std::size_t end = run_end(text, value, code_byte);
        const std::string_view run = text.substr(value, end - value);
        if (run.size() < 16 || !std::ranges::any_of(run, is_ascii_digit) ||
            !std::ranges::any_of(run, is_ascii_letter) ||
            (end < text.size() && std::string_view("&# \t\r\n\"'<>").find(text[end]) == std::string_view::npos)) {
            continue;
        }
        values.emplace_back(value, end);
        at = end - 1;
    }
    return masked_values(text, values, out);
}

// VT8: a symmetric JSON Web Key's "k", its quoted value (to a quote or a line's end) in an object (no "{" or "}" up
// to its name) whose "kty" is "oct": after the "kty" member, then (applied after) before it.
bool symmetric_jwk_keys(std::string_view text, std::string& out, bool kty_first) {
    if (text.find("\"oct\"") == std::string_view::npos) return false;
    // (where `"NAME" : "` ends at `at`, blanks around the colon, or npos)
    const auto member_at = [&](std::size_t at, std::string_view name) {
        if (text.substr(at, name.size()) != name) return std::string_view::npos;
        std::size_t pos = blanks_end(text, at + name.size());
        if (pos == text.size() || text[pos] != ':') return std::string_view::npos;
        pos = blanks_end(text, pos + 1);
        return pos < text.size() && text[pos] == '"' ? pos + 1 : std::string_view::npos;
    };
    const auto oct_at = [&](std::size_t at) {
        const std::size_t value = member_at(at, "\"kty\"");
        return value != std::string_view::npos && text.substr(value, 4) == "oct\"" ? value + 4 : std::string_view::npos;
    };
    const auto value_end = [&](std::size_t at) {
        return run_end(text, at, [](char c) { return c != '"' && c != '\r' && c != '\n'; });
    };
    const auto brace = [&](std::size_t at) { return std::min(text.find_first_of("{}", at), text.size()); };
    // (the last place before `stop` and after the brace before it where a "kty" member giving "oct" starts, or npos;
    // each stretch between braces read once)
    std::size_t cached_stop = std::string_view::npos, cached_oct = std::string_view::npos;
    const auto last_oct_before = [&](std::size_t stop) {
        if (stop == cached_stop) return cached_oct;
        cached_stop = stop;
        cached_oct = std::string_view::npos;
        for (std::size_t at = stop; at > 0 && text[at - 1] != '{' && text[at - 1] != '}'; --at) {
            if (oct_at(at - 1) != std::string_view::npos) {
                cached_oct = at - 1;
                break;
            }
        }
        return cached_oct;
    };
    ValueSpans values;
    for (std::size_t open = 0; (open = text.find('{', open)) != std::string_view::npos;) {
        const std::size_t body_end = brace(open + 1);
        std::size_t found = std::string_view::npos;
        if (kty_first) {
            std::size_t oct = std::string_view::npos;
            for (std::size_t at = open + 1; at < body_end && oct == std::string_view::npos; ++at) oct = oct_at(at);
            for (std::size_t at = oct; oct != std::string_view::npos && at < body_end; ++at) {
                const std::size_t value = member_at(at, "\"k\"");
                if (value == std::string_view::npos || value_end(value) == value) continue;
                found = value;
                break;
            }
        } else {
            for (std::size_t at = open + 1; at < body_end && found == std::string_view::npos; ++at) {
                const std::size_t value = member_at(at, "\"k\"");
                if (value == std::string_view::npos) continue;
                const std::size_t end = value_end(value);
                if (end == value || end == text.size() || text[end] != '"') continue;
                if (const std::size_t oct = last_oct_before(brace(end + 1));
                    oct != std::string_view::npos && oct > end) {
                    found = value;
                }
            }
        }
        if (found == std::string_view::npos) {
            ++open;
            continue;
        }
        values.emplace_back(found, value_end(found));
        open = values.back().second;
    }
    return masked_values(text, values, out);
}
bool symmetric_jwk_keys_after(std::string_view text, std::string& out) { return symmetric_jwk_keys(text, out, true); }
bool symmetric_jwk_keys_before(std::string_view text, std::string& out) { return symmetric_jwk_keys(text, out, false); }

// Where the value of a settings line starts that begins (after blanks) with the words `first` and `second`, in either
// ASCII case, each followed by blanks; npos when the line is not one, or nothing follows.
std::size_t value_after_leading_words(std::string_view line, std::string_view first, std::string_view second) {
    const std::size_t head = blanks_end(line, 0);
    const std::size_t head_end = non_blanks_end(line, head);
    const std::size_t name = blanks_end(line, head_end);
    const std::size_t name_end = non_blanks_end(line, name);
    const std::size_t value = blanks_end(line, name_end);
    if (!equals_ascii_caseless_word(line.substr(head, head_end - head), first) || name == head_end ||
        !equals_ascii_caseless_word(line.substr(name, name_end - name), second) || value == name_end ||
        value == line.size()) {
        return std::string_view::npos;
    }
    return value;
}

// Rule RC: a router's settings line giving an SNMP community, "snmp-server community x [RO|RW] [LIST]", its words in
// either ASCII case at the line's start (after blanks): the community.
bool router_community_lines(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "snmp-server")) return false;
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        const std::size_t value = value_after_leading_words(line, "snmp-server", "community");
        if (value == std::string_view::npos) return;
        values.emplace_back(offset + value, offset + non_blanks_end(line, value));
    });
    return masked_values(text, values, out);
}

// Rule RK: a router's settings line giving a secret after its type's digit: on a line whose first word (after blanks)
// is enable, username, tacacs-server or radius-server, the first word secret, password or key followed by a word of
// one digit and a word ("enable secret 0 x", "username u privilege 15 secret 5 $1$…", "tacacs-server key 7 x"); and
// a time server's key, "ntp authentication-key N ALGORITHM x"; the words in either ASCII case: that last word.
bool router_typed_secrets(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "enable") && !holds_ascii_caseless(text, "username") &&
        !holds_ascii_caseless(text, "-server") && !holds_ascii_caseless(text, "ntp")) {
        return false;
    }
    constexpr std::string_view heads[] = {"enable", "username", "tacacs-server", "radius-server"};
    constexpr std::string_view kinds[] = {"secret", "password", "key"};
    const auto is_one_of = [](std::string_view word, std::span<const std::string_view> words) {
        return std::ranges::any_of(words, [&](std::string_view w) { return equals_ascii_caseless_word(word, w); });
    };
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        std::vector<std::pair<std::size_t, std::size_t>> words;
        for (std::size_t at = blanks_end(line, 0); at < line.size(); at = blanks_end(line, at)) {
            const std::size_t end = non_blanks_end(line, at);
            words.emplace_back(at, end);
            at = end;
        }
        const auto word = [&](std::size_t i) { return line.substr(words[i].first, words[i].second - words[i].first); };
        const auto is_number = [](std::string_view w) {
            return !w.empty() && std::ranges::all_of(w, [](char c) { return is_ascii_digit(c); });
        };
        if (words.size() >= 5 && equals_ascii_caseless_word(word(0), "ntp") &&
            equals_ascii_caseless_word(word(1), "authentication-key") && is_number(word(2))) {
            values.emplace_back(offset + words[4].first, offset + words[4].second);
            return;
        }
        if (words.empty() || !is_one_of(word(0), heads)) return;
        for (std::size_t i = 1; i + 2 < words.size(); ++i) {
            if (is_one_of(word(i), kinds) && word(i + 1).size() == 1 && is_number(word(i + 1))) {
                values.emplace_back(offset + words[i + 2].first, offset + words[i + 2].second);
                return;
            }
        }
    });
    return masked_values(text, values, out);
}

// Rule FP: a firewall's settings line giving a VPN's pre-shared key, "set psksecret x" or "set psksecret \"x\"" (the
// words in either ASCII case at the line's start after blanks): the word, or the quoted run to its quote or EOL.
bool firewall_psk_lines(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "psksecret")) return false;
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        const std::size_t value = value_after_leading_words(line, "set", "psksecret");
        if (value == std::string_view::npos) return;
        if (line[value] == '"') {
            const std::size_t close = std::min(line.find('"', value + 1), line.size());
            if (close > value + 1) values.emplace_back(offset + value + 1, offset + close);
        } else {
            values.emplace_back(offset + value, offset + non_blanks_end(line, value));
        }
    });
    return masked_values(text, values, out);
}

// Rule MT: a mail transcript's credentials. A base64 run (four or more of [A-Za-z0-9+/], at most two "=" after, a word
// of its own) after "AUTH PLAIN" (after a blank or the line's start); the base64 run (with its "=") alone on the line
// below a server's "334" asking for the password in base64 ("UGFzc3dvcmQ6" or "cGFzc3dvcmQ6", after a blank or the
// line's start, only blanks after), after blanks and a speaker's "C:" or not; and an IMAP login's password, "TAG LOGIN
// USER PASS" at a line's start after blanks and a speaker or not (TAG one or more letters then digits, LOGIN in either ASCII case,
// USER a quoted run or a word), its quoted run or word; with a speaker, the line is read without it too.
bool mail_transcript_credentials(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "auth plain") && !holds_ascii_caseless(text, "3dvcmq6") &&
        !holds_ascii_caseless(text, "login")) {
        return false;
    }
    const auto is_base64_char = [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '/'; };
    const auto starts_word = [&](std::size_t at) {
        return at == 0 || is_blank(text[at - 1]) || is_line_break(text[at - 1]);
    };
    const auto ends_line = [&](std::size_t at) {
        at = blanks_end(text, at);
        return at == text.size() || is_line_break(text[at]);
    };
    // A speaker's "C:" and blanks at `at`: where they end; else `at`.
    const auto after_speaker = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && is_ascii_letter(text[end])) ++end;
        if (end == at || end == text.size() || text[end] != ':') return at;
        const std::size_t after = blanks_end(text, end + 1);
        return after > end + 1 ? after : at;
    };
    ValueSpans values;
    for (std::size_t at = 0; (at = text.find("AUTH", at)) != std::string_view::npos; at += 4) {
        if (!starts_word(at)) continue;
        const std::size_t plain = blanks_end(text, at + 4);
        if (plain == at + 4 || text.substr(plain, 5) != "PLAIN") continue;
        const std::size_t value = blanks_end(text, plain + 5);
        if (value == plain + 5) continue;
        std::size_t end = value;
        while (end < text.size() && is_base64_char(text[end])) ++end;
        const std::size_t run = end;
        while (end < text.size() && end - run < 2 && text[end] == '=') ++end;
        if (run - value >= 4 && (end == text.size() || is_blank(text[end]) || is_line_break(text[end]))) {
            values.emplace_back(value, end);
        }
    }
    for (std::size_t at = 0; (at = text.find("334", at)) != std::string_view::npos; at += 3) {
        if (!starts_word(at)) continue;
        const std::size_t word = blanks_end(text, at + 3);
        if (word == at + 3 || (text.substr(word, 12) != "UGFzc3dvcmQ6" && text.substr(word, 12) != "cGFzc3dvcmQ6")) {
            continue;
        }
        std::size_t next = blanks_end(text, word + 12);
        if (next == text.size() || !is_line_break(text[next])) continue;
        next += text.substr(next, 2) == "\r\n" ? 2 : 1;
        const std::size_t line = blanks_end(text, next);
        for (const std::size_t value : {after_speaker(line), line}) {
            std::size_t end = value;
            while (end < text.size() && (is_base64_char(text[end]) || text[end] == '=')) ++end;
            if (end > value && ends_line(end)) {
                values.emplace_back(value, end);
                break;
            }
        }
    }
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        const std::size_t first = blanks_end(line, 0);
        const std::size_t spoken = after_speaker(offset + first) - offset;
        const std::size_t tags[] = {first, spoken};
        for (std::size_t i = 0; i < (spoken == first ? 1U : 2U); ++i) {
            const std::size_t tag = tags[i];
            std::size_t end = tag;
            while (end < line.size() && is_ascii_letter(line[end])) ++end;
            const std::size_t digits = end;
            while (end < line.size() && is_ascii_digit(line[end])) ++end;
            if (digits == tag || end == digits || end == line.size() || !is_blank(line[end])) continue;
            const std::size_t verb = blanks_end(line, end);
            if (verb + 5 >= line.size() || !equals_ascii_caseless_word(line.substr(verb, 5), "login") ||
                !is_blank(line[verb + 5])) {
                continue;
            }
            const std::size_t user = blanks_end(line, verb + 5);
            std::size_t user_end = user;
            if (user < line.size() && line[user] == '"') {
                user_end = line.find('"', user + 1);
                if (user_end == std::string_view::npos) continue;
                ++user_end;
            } else {
                while (user_end < line.size() && !is_blank(line[user_end]) && line[user_end] != '"') ++user_end;
                if (user_end == user) continue;
            }
            const std::size_t pass = blanks_end(line, user_end);
            if (pass == user_end || pass == line.size()) continue;
            std::size_t pass_end = pass;
            if (line[pass] == '"') {
                pass_end = std::min(line.find('"', pass + 1), line.size());
                if (pass_end == pass + 1) continue;
                values.emplace_back(offset + pass + 1, offset + pass_end);
            } else {
                while (pass_end < line.size() && !is_blank(line[pass_end]) && line[pass_end] != '"') ++pass_end;
                values.emplace_back(offset + pass, offset + pass_end);
            }
            return;
        }
    });
    std::ranges::sort(values);
    ValueSpans apart;  // (a span inside one before it goes with it)
    for (const auto& value : values) {
        if (apart.empty() || value.first >= apart.back().second) apart.push_back(value);
    }
    return masked_values(text, apart, out);
}

// Rule PU: the password of the "user:password" pair a proxy's user setting or option gives, "proxy-user = \"u:x\"",
// "--proxy-user u:x" (the name also with "_" or nothing between its words, in either ASCII case, after no
// [A-Za-z0-9_]): after the user's name and ":", a quoted run to a quote, or a word.
bool proxy_user_passwords(std::string_view text, std::string& out) {
    if (!holds_ascii_caseless(text, "proxy")) return false;
    const auto user_byte = [](char c) {
        return !is_blank(c) && c != '\r' && c != '\n' && c != ':' && c != '"' && c != '\'' && c != '@' && c != '=';
    };
    ValueSpans values;
    for (std::size_t at = 0; at + 5 < text.size(); ++at) {
        if (!equals_ascii_caseless(text, at, "proxy") || (at > 0 && is_identifier_byte(text[at - 1]))) continue;
        std::size_t pos = at + 5;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '_')) ++pos;
        if (!equals_ascii_caseless(text, pos, "user")) continue;
        pos += 4;
        if (pos < text.size() && (is_identifier_byte(text[pos]) || text[pos] == '-')) continue;
        pos = blanks_end(text, pos);
        if (pos < text.size() && (text[pos] == ':' || text[pos] == '=')) pos = blanks_end(text, pos + 1);
        const bool quoted = pos < text.size() && (text[pos] == '"' || text[pos] == '\'');
        if (quoted) ++pos;
        const std::size_t user = pos;
        while (pos < text.size() && user_byte(text[pos])) ++pos;
        if (pos == user || pos == text.size() || text[pos] != ':') continue;
        const std::size_t value = ++pos;
        while (pos < text.size() && text[pos] != '"' && text[pos] != '\'' && text[pos] != '\r' && text[pos] != '\n' &&
               (quoted || !is_blank(text[pos]))) {
            ++pos;
        }
        if (pos == value) continue;
        values.emplace_back(value, pos);
        at = pos - 1;
    }
    return masked_values(text, values, out);
}

// Rule ST: a single sign-on service's ticket by its shape, "ST-2320-Qs2320abcdefghij-cas01" (service, proxy and
// granting tickets: ST, PT, PGT, TGT), in an address ("?ticket=ST-…") or a log, after no [A-Za-z0-9_-]: the kind, "-",
// a number, "-" and a run of [A-Za-z0-9._-] of ten or more holding a digit and a letter; all of it. A record's code
// ("PT-2026-0042") is too short.
bool sign_on_tickets(std::string_view text, std::string& out) {
    if (text.find("T-") == std::string_view::npos) return false;
    const auto tail_byte = [](char c) { return is_identifier_byte(c) || c == '.' || c == '-'; };
    ValueSpans values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && (is_identifier_byte(text[at - 1]) || text[at - 1] == '-')) continue;
        std::size_t pos = at;
        for (std::string_view kind : {"ST-", "PT-", "PGT-", "TGT-"}) {
            if (text.substr(at).starts_with(kind)) pos = at + kind.size();
        }
        if (pos == at) continue;
        const std::size_t number = pos;
        while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
        if (pos == number || pos == text.size() || text[pos] != '-') continue;
        const std::size_t tail = ++pos;
        bool digit = false, letter = false;
        for (; pos < text.size() && tail_byte(text[pos]); ++pos) {
            digit = digit || is_ascii_digit(text[pos]);
            letter = letter || is_ascii_letter(text[pos]);
        }
        if (pos - tail < 10 || !digit || !letter) continue;
        values.emplace_back(at, pos);
        at = pos - 1;
    }
    return masked_values(text, values, out);
}

// Rule MP: the values an installer's log prints for a property whose name (a run of [A-Za-z0-9_.]) holds "pass",
// "pwd", "secret" or "token" in either ASCII case: "PROPERTY CHANGE: Adding SQLPASSWORD property. Its value is 'x'."
// (and Modifying, with its current and new value, and Deleting); a quoted run to its quote or the line's end.
bool installer_property_values(std::string_view text, std::string& out) {
    constexpr std::string_view head = "PROPERTY CHANGE: ";
    if (text.find(head) == std::string_view::npos) return false;
    const auto name_byte = [](char c) { return is_identifier_byte(c) || c == '.'; };
    const auto quoted_run = [&](std::size_t start) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\'' && text[end] != '\r' && text[end] != '\n') ++end;
        return end;
    };
    ValueSpans values;
    for (std::size_t at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
        std::size_t pos = at + head.size();
        const bool modifying = text.substr(pos).starts_with("Modifying ");
        for (std::string_view verb : {"Adding ", "Modifying ", "Deleting "}) {
            if (text.substr(pos).starts_with(verb)) pos += verb.size();
        }
        if (pos == at + head.size()) continue;
        const std::size_t name = pos;
        while (pos < text.size() && name_byte(text[pos])) ++pos;
        const std::string lower_name = ascii_lowered(text.substr(name, pos - name));
        if (std::ranges::none_of(std::array<std::string_view, 4>{"pass", "pwd", "secret", "token"},
                                 [&](std::string_view word) { return lower_name.find(word) != std::string::npos; })) {
            continue;
        }
        std::size_t value = 0;
        for (std::string_view said : {" property. Its value is '", " property. Its current value is '"}) {
            if (text.substr(pos).starts_with(said)) value = pos + said.size();
        }
        if (value == 0) continue;
        const std::size_t end = quoted_run(value);
        if (end > value) values.emplace_back(value, end);
        constexpr std::string_view new_value = "'. Its new value: '";
        if (modifying && text.substr(end).starts_with(new_value) &&
            text.substr(pos).starts_with(" property. Its current value is '")) {
            const std::size_t start = end + new_value.size();
            const std::size_t new_end = quoted_run(start);
            if (new_end > start) values.emplace_back(start, new_end);
        }
        if (end > value) at = end - 1;  // (a value that reads like a change is the value's)
    }
    return masked_values(text, values, out);
}

// Whether `text` may hold a word rules PB and PA read: each of them holds one of "fre", "rola", "eton", "lirte",
// "pin", "htar" or "oken" in either ASCII case (a cheap test before the text is cut into words).
bool may_hold_prose_key_word(std::string_view text) {
    const auto lower = [&](std::size_t at) { return at < text.size() ? static_cast<char>(text[at] | 0x20) : '\0'; };
    const auto follows = [&](std::size_t at, std::string_view rest) {
        for (std::size_t k = 0; k < rest.size(); ++k) {
            if (lower(at + 1 + k) != rest[k]) return false;
        }
        return true;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        switch (lower(at)) {
            case 'f':
                if (follows(at, "re")) return true;
                break;
            case 'r':
                if (follows(at, "ola")) return true;
                break;
            case 'e':
                if (follows(at, "ton")) return true;
                break;
            case 'l':
                if (follows(at, "irte")) return true;
                break;
            case 'p':
                if (follows(at, "in")) return true;
                break;
            case 'h':
                if (follows(at, "tar")) return true;
                break;
            case 'o':
                if (follows(at, "ken")) return true;
                break;
            default: break;
        }
    }
    return false;
}

// Rule PB: a password written before the word for it in the "with" form ("Tr_2703 şifresiyle girdim"): a word of
// password characters that looks like one (looks_like_a_password) after white space or the text's start, blanks,
// then such a form after which no word character stands. False when there is none.
bool passwords_before_their_word(std::string_view text, std::string& out) {
    const std::vector<ProseWord> words = prose_words(text);
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const ProseWord& token = words[i];
        const ProseWord& next = words[i + 1];
        if (!next.blanks_before || !may_start_a_turkish_key_word(text[next.start])) continue;
        std::size_t form_end = next.start;
        while (form_end < next.end && is_word(decode_at(text, form_end).cp)) {
            form_end += decode_at(text, form_end).length;
        }
        if (!instrumental_key_form(text, next.start, form_end) || prose_token_end(text, token.start) != token.end ||
            !looks_like_a_password(text, token.start, token.end)) {
            continue;
        }
        values.emplace_back(token.start, token.end);
    }
    return masked_values(text, values, out);
}

// Whether the word [start, end) names a password in a sentence: a Turkish key word's stem or form, "token" with a
// Turkish ending after an apostrophe ("token'ım"), or "anahtar" with any small letters after ("anahtarımız").
bool names_a_password_in_prose(std::string_view text, std::size_t start, std::size_t end) {
    if (!may_start_a_turkish_key_word(text[start])) return false;
    if (turkish_key_form(text, start, end) != KeyForm::none) return true;
    const auto small_letters_from = [&](std::size_t pos) {
        while (pos < end) {
            const Decoded d = decode_at(text, pos);
            if (!is_lower(d.cp)) return false;
            pos += d.length;
        }
        return true;
    };
    if (end - start > 6 && equals_ascii_caseless(text, start, "token")) {
        std::size_t pos = start + 5;
        if (text[pos] == '\'') {
            ++pos;
        } else if (text.substr(pos).starts_with("\u2019")) {
            pos += 3;
        } else {
            return false;
        }
        return pos < end && small_letters_from(pos);
    }
    return end - start >= 7 && equals_ascii_caseless(text, start, "anahtar") && small_letters_from(start + 7);
}

// Rule PA: a password written after the word for it in a sentence, with up to two words of small letters between
// ("şifre kısmına Tr_2739 yazıyorum", "şifresi de Tr_2748", "token'ım Tr2730abcdef süresi dolmuş", "şifre'si X"):
// after a word that names_a_password_in_prose or is a stem_with_an_apostrophe_ending, blanks and words of small
// letters alone (\p{Ll}), each after blanks, the first other word's run of password characters, when it looks like
// a password; just that run goes, the sentence stays. False when there is none.
// Whether blanks and then a word of small letters ending in n[dt][ae]n? (a possessed noun in the locative or the
// ablative: "protokolünde", "listesinden") stand at `pos`, the word whole.
bool noun_in_place_case_after(std::string_view text, std::size_t pos) {
    std::size_t at = pos;
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at == pos) return false;
    const std::size_t start = at;
    while (at < text.size() && is_lower(decode_at(text, at).cp)) at += decode_at(text, at).length;
    if (at == start || (at < text.size() && is_word(decode_at(text, at).cp))) return false;
    std::string_view word = text.substr(start, at - start);
    if (word.ends_with('n')) word.remove_suffix(1);
    if (word.size() < 3) return false;
    const std::string_view ending = word.substr(word.size() - 3);
    return ending[0] == 'n' && (ending[1] == 'd' || ending[1] == 't') && (ending[2] == 'a' || ending[2] == 'e');
}

bool small_letters_only(std::string_view text, std::size_t start, std::size_t end);

// Whether the word [start, end) is a Turkish key word's stem with an ending after an apostrophe ("şifre'si",
// "parola'yı"): the stem as turkish_key_form reads it, "'" or "’", then small letters alone.
bool stem_with_an_apostrophe_ending(std::string_view text, std::size_t start, std::size_t end) {
    const std::size_t quote = text.substr(start, end - start).find_first_of("'\xE2");
    if (quote == std::string_view::npos || quote == 0) return false;
    const std::size_t mark = start + quote;
    std::size_t after = mark + 1;
    if (text[mark] != '\'') {
        if (!text.substr(mark).starts_with("\u2019")) return false;
        after = mark + 3;
    }
    return may_start_a_turkish_key_word(text[start]) && turkish_key_form(text, start, mark) == KeyForm::stem &&
           small_letters_only(text, after, end);
}

bool passwords_after_their_word(std::string_view text, std::string& out) {
    const std::vector<ProseWord> words = prose_words(text);
    const auto small_word = [&](const ProseWord& w) {
        for (std::size_t pos = w.start; pos < w.end;) {
            const Decoded d = decode_at(text, pos);
            if (!is_lower(d.cp)) return false;
            pos += d.length;
        }
        return true;
    };
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (!names_a_password_in_prose(text, words[i].start, words[i].end) &&
            !stem_with_an_apostrophe_ending(text, words[i].start, words[i].end)) {
            continue;
        }
        std::size_t j = i + 1;
        while (j < words.size() && j <= i + 2 && words[j].blanks_before && small_word(words[j])) ++j;
        if (j == words.size() || !words[j].blanks_before || small_word(words[j])) continue;
        const std::size_t end = prose_token_end(text, words[j].start);
        if (end == words[j].start || !looks_like_a_password(text, words[j].start, end)) continue;
        // (after the word of a door's key, a code before a noun in the locative or ablative is a record's number:
        // "api anahtarımız P2026-0042 protokolünde yok")
        if (equals_ascii_caseless_at(text, words[i].start, "anahtar") && noun_in_place_case_after(text, end)) continue;
        values.emplace_back(words[j].start, end);
        i = j;
    }
    return masked_values(text, values, out);
}

// The marks a clinician sets between the word for a password and the password: a dash, an ellipsis, a bar, ";",
// a guillemet, a doubled dash, a tilde.
constexpr std::string_view prose_value_marks[] = {"...", "\u2026", "\u2014", "\u2013", "\u00BB",
                                                  "--",  "-",      "~",      "|",      ";"};

// The marks of prose_value_marks that stand between blanks ("şifre -- X", "şifre ~ X"); glued, they join a name
// ("parola-2=x") or a path ("~/.ssh").
bool is_spaced_value_mark(std::string_view mark) { return mark == "-" || mark == "--" || mark == "~"; }

// The end of a value in quotes at `pos` ("\"Tır Nak 130\"", "'Tek 1057'"): its text up to the same quote on the
// line, no other quote in it, looking like a password; else `pos`.
std::size_t quoted_password_end(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) return pos;
    std::size_t end = pos + 1;
    while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != '\r' && text[end] != '\n') ++end;
    if (end == pos + 1 || end == text.size() || text[end] != text[pos] || !looks_like_a_password(text, pos + 1, end)) {
        return pos;
    }
    return end;
}

// Rule PM: a password written after the word for it and a mark ("şifre — Kartal21", "Şifre;Yakamoz81",
// "şifre | X", "şifre — \"Tır Nak 130\""): after white space or the text's start, a word that
// names_a_password_in_prose (its run of word characters whole), blanks or none, one of prose_value_marks, blanks or
// none (blanks on both sides of those is_spaced_value_mark names), then a quoted password (quoted_password_end, its
// text) or a run of password characters that looks_like_a_password, after "|" no other "|" after blanks (a table's
// cell); just that run goes. False when there is none.
bool passwords_after_a_mark(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t start = 0; start < text.size();) {
        const Decoded d = decode_at(text, start);
        if (is_space(d.cp) || (start > 0 && !is_space(decode_at(text, char_start_before(text, start)).cp))) {
            start += d.length;
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && is_word(decode_at(text, end).cp)) end += decode_at(text, end).length;
        if (end == start || !names_a_password_in_prose(text, start, end)) {
            start = std::max(end, start + d.length);
            continue;
        }
        std::size_t pos = past_blanks(text, end);
        const auto mark = std::ranges::find_if(prose_value_marks,
                                               [&](std::string_view m) { return text.substr(pos).starts_with(m); });
        start = end;
        if (mark == std::end(prose_value_marks)) continue;
        // (a dash glued to the word joins a longer name: "parola-2=x")
        if (is_spaced_value_mark(*mark) &&
            (pos == end || past_blanks(text, pos + mark->size()) == pos + mark->size())) {
            continue;
        }
        pos = past_blanks(text, pos + mark->size());
        std::size_t value_end = quoted_password_end(text, pos);
        if (value_end > pos) {
            ++pos;
        } else {
            value_end = prose_token_end(text, pos);
            if (value_end == pos || !looks_like_a_password(text, pos, value_end)) continue;
        }
        // (a bar closed after the value is a table's cell: "| sifre | varchar(64) |")
        const std::size_t after = past_blanks(text, value_end);
        if (*mark == "|" && after < text.size() && text[after] == '|') continue;
        values.emplace_back(pos, value_end);
        start = value_end;
    }
    return masked_values(text, values, out);
}

// Whether [start, end) is a run of small letters (\p{Ll}) alone, none missing.
bool small_letters_only(std::string_view text, std::size_t start, std::size_t end) {
    if (start == end) return false;
    for (std::size_t pos = start; pos < end;) {
        const Decoded d = decode_at(text, pos);
        if (!is_lower(d.cp)) return false;
        pos += d.length;
    }
    return true;
}

// The Turkish endings "token" takes glued in a sentence ("tokenı şu: X"), none for a longer word ("tokenizer").
constexpr std::string_view token_endings[] = {"",     "ı",    "i",    "ım",   "im",   "ın",  "in", "ımız",
                                              "imiz", "ınız", "iniz", "a",    "e",    "da",  "de", "dan",
                                              "den",  "lar",  "ler",  "ları", "leri", "nın", "nin"};

// Whether the word [start, end) names a password before words of its own ("şifre bu:", "token şu:", "password
// was reset to"): a word that names_a_password_in_prose, "token" with small letters after ("tokenı"), or
// "password", the last two in either ASCII case.
bool names_a_password_before_words(std::string_view text, std::size_t start, std::size_t end) {
    if (names_a_password_in_prose(text, start, end)) return true;
    if (end - start >= 5 && equals_ascii_caseless(text, start, "token")) {
        const std::string_view ending = text.substr(start + 5, end - start - 5);
        return std::ranges::find(token_endings, ending) != std::end(token_endings);
    }
    return end - start == 8 && equals_ascii_caseless(text, start, "password");
}

// Whether `text` holds "password" in either ASCII case (a cheap test before rule PF reads its words).
bool holds_password_word(std::string_view text) {
    for (std::size_t at = text.find_first_of("sS"); at != std::string_view::npos && at + 6 <= text.size();
         at = text.find_first_of("sS", at + 1)) {
        if (at >= 2 && equals_ascii_caseless(text, at - 2, "password")) return true;
    }
    return false;
}

// The end of a run of password characters at `pos` that looks_like_a_password and is no quantity (digits, then
// small letters alone: "3600sn", "1000mg") nor a setting (letters or "_", then "=": "minLength=12"), else `pos`.
std::size_t password_word_end(std::string_view text, std::size_t pos) {
    const std::size_t end = prose_token_end(text, pos);
    if (end == pos || !looks_like_a_password(text, pos, end)) return pos;
    // (a setting's name and "=": "minLength=12", "kullanıcı=lab2")
    std::size_t name = pos;
    while (name < end && (text[name] == '_' || is_prose_letter(decode_at(text, name).cp))) {
        name += decode_at(text, name).length;
    }
    if (name > pos && name < end && text[name] == '=') return pos;
    std::size_t digits = pos;
    while (digits < end && is_ascii_digit(text[digits])) ++digits;
    if (digits > pos && small_letters_only(text, digits, end)) return pos;
    return end;
}

// The marks that end the words after a password's word, before the password: a colon, an arrow.
constexpr std::string_view filler_value_marks[] = {":", "-->", "->", "=>", "\u2192"};

// Rule PF: a password after the word for it, a few words of the sentence's own and a mark ("şifre bu: Ok4Tire!",
// "VPN şifremi girdim: X", "şifre bu --> X", "token şu: X", "Password set to: \"Spaced Out 9\"", "the password for
// sa is 'Pass word 1'"): after white space or the text's start, a word that names_a_password_before_words, then
// up to three words of small letters alone (each after blanks), then one of: blanks, small letters and ":" glued
// to them; blanks or none and one of filler_value_marks after those words, or "-->" without them (rule 6 reads
// the others right after the word); or nothing when the last of those words is "to" or "is" and a blank follows. Then, after blanks or none, a quoted run (its text up to the same quote on the line, no
// other quote in it) or a run of password characters, either looking like a password (looks_like_a_password), the
// run no quantity (digits, then small letters alone: "3600sn") nor a setting (letters or "_", then "=":
// "minLength=12"). Just the value goes. False when there is none.
bool passwords_after_words_and_a_mark(std::string_view text, std::string& out) {
    const std::vector<ProseWord> words = prose_words(text);
    std::vector<std::pair<std::size_t, std::size_t>> values;
    // The value at `pos` after blanks: its span, or none.
    const auto value_at = [&](std::size_t pos) -> std::optional<std::pair<std::size_t, std::size_t>> {
        pos = past_blanks(text, pos);
        if (pos >= text.size()) return std::nullopt;
        if (text[pos] == '"' || text[pos] == '\'') {
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != '\r' &&
                   text[end] != '\n') {
                ++end;
            }
            if (end == pos + 1 || end == text.size() || text[end] != text[pos] ||
                !looks_like_a_password(text, pos + 1, end)) {
                return std::nullopt;
            }
            return std::pair{pos + 1, end};
        }
        const std::size_t end = password_word_end(text, pos);
        if (end == pos) return std::nullopt;
        return std::pair{pos, end};
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!may_start_a_turkish_key_word(text[words[i].start]) ||
            !names_a_password_before_words(text, words[i].start, words[i].end) || i + 1 == words.size() ||
            !words[i + 1].blanks_before) {
            continue;
        }
        std::size_t j = i + 1;
        while (j < words.size() && j <= i + 3 && words[j].blanks_before &&
               small_letters_only(text, words[j].start, words[j].end)) {
            ++j;
        }
        const std::size_t words_end = words[j - 1].end;
        std::optional<std::pair<std::size_t, std::size_t>> value;
        // (small letters with a colon glued: "şifre bu: X")
        if (j < words.size() && words[j].blanks_before) {
            std::size_t colon = words[j].start;
            while (colon < words[j].end && is_lower(decode_at(text, colon).cp)) colon += decode_at(text, colon).length;
            if (colon > words[j].start && colon < words[j].end && text[colon] == ':') value = value_at(colon + 1);
        }
        if (!value) {
            const std::size_t pos = past_blanks(text, words_end);
            const auto mark = std::ranges::find_if(filler_value_marks,
                                                   [&](std::string_view m) { return text.substr(pos).starts_with(m); });
            // (right after the word, only the long arrow: the other marks are a setting's separators, read as one)
            if (mark != std::end(filler_value_marks) && (j > i + 1 || *mark == "-->")) {
                value = value_at(pos + mark->size());
            }
        }
        if (!value && j > i + 1 && words_end < text.size() && is_blank(text[words_end])) {
            const std::string_view last = text.substr(words[j - 1].start, words[j - 1].end - words[j - 1].start);
            if (last == "to" || last == "is") value = value_at(words_end);
        }
        if (!value) continue;
        values.push_back(*value);
        while (i + 1 < words.size() && words[i + 1].start < value->second) ++i;
    }
    return masked_values(text, values, out);
}

// The key words as people mistype them, folded (ASCII case, the Turkish letters as their Latin look-alikes).
// "parol" is also a drug's name ("Parol 500mg"): it counts only before ":" or "=".
constexpr std::string_view mistyped_key_words[] = {"pasword", "passowrd", "pword", "passwrd", "pssword",
                                                   "sifrr",   "sfre",     "sifr",  "parol"};

// The key words a setting's name is measured against, a letter at a time (see misspelt_key_word), folded.
constexpr std::string_view measured_key_words[] = {"password", "passwd", "sifre",    "parola",
                                                   "secret",   "token",  "passwort", "kennwort"};

// The words for a password in other languages and the shortened forms admins write, folded ("ñ" as "n",
// "ł" as "l", "_" kept), each a key word only as a setting's name.
constexpr std::string_view setting_only_key_words[] = {"passwort",   "kennwort", "contrasena", "clave",        "senha",
                                                       "wachtwoord", "losenord", "passord",    "haslo",        "heslo",
                                                       "jelszo",     "salasana", "lozinka",    "mot_de_passe", "psw",
                                                       "pswd",       "pasw",     "pwsd",       "passw"};

// More such names, compared letter by letter lowered (see lowered_name_letter), no letter taken for another: words
// in other scripts or with letters beyond the Turkish alphabet, a name of two words (a blank stands for the blanks
// between them), and a Dutch word and a mistyping no single edit of a key word reaches.
constexpr std::u32string_view more_setting_only_key_names[] = {
    U"parool",  // Dutch
    U"tocken",
    U"\u043f\u0430\u0440\u043e\u043b\u044c",                           // Russian
    U"\u03ba\u03c9\u03b4\u03b9\u03ba\u03cc\u03c3",                     // Greek
    U"\u03ba\u03c9\u03b4\u03b9\u03ba\u03bf\u03c3",                     // (written without its accent)
    U"jelsz\u00f3",                                                    // Hungarian
    U"\u015fifr\u0259",                                                // Azerbaijani
    U"kata sandi",                                                     // Indonesian
    U"\u0643\u0644\u0645\u0629 \u0627\u0644\u0645\u0631\u0648\u0631",  // Arabic
    U"\u0631\u0645\u0632 \u0639\u0628\u0648\u0631",                    // Persian
    U"\u5bc6\u7801",                                                   // Chinese
    U"\u30d1\u30b9\u30ef\u30fc\u30c9",                                 // Japanese
    U"\ube44\ubc00\ubc88\ud638",                                       // Korean
};

// A letter of a name as more_setting_only_key_names holds it: the capitals of ASCII, of Russian and Greek
// and of the few other letters there as their small letters, a Greek word's final sigma as the other.
char32_t lowered_name_letter(char32_t cp) {
    if ((cp >= U'A' && cp <= U'Z') || (cp >= 0x410 && cp <= 0x42F) || (cp >= 0x391 && cp <= 0x3A9)) return cp + 0x20;
    switch (cp) {
        case 0x3C2: return 0x3C3;  // ς
        case 0x38C: return 0x3CC;  // Ό
        case 0xD3: return 0xF3;    // Ó
        case 0x15E: return 0x15F;  // Ş
        case 0x18F: return 0x259;  // Ə
        case 0x130: return U'i';   // İ
        default: return cp;
    }
}

// The start of a name of more_setting_only_key_names that ends at `end` after no word character, else npos.
std::size_t more_setting_only_name_start(std::string_view text, std::size_t end) {
    for (std::u32string_view name : more_setting_only_key_names) {
        std::size_t pos = end;
        std::size_t left = name.size();
        while (left > 0 && pos > 0) {
            if (name[left - 1] == U' ') {
                const std::size_t from = pos;
                while (pos > 0 && is_blank(text[pos - 1])) --pos;
                if (pos == from) break;
            } else {
                const std::size_t before = char_start_before(text, pos);
                if (lowered_name_letter(decode_at(text, before).cp) != name[left - 1]) break;
                pos = before;
            }
            --left;
        }
        if (left == 0 && (pos == 0 || !is_word(decode_at(text, char_start_before(text, pos)).cp))) return pos;
    }
    return std::string_view::npos;
}

// Real words (English and Turkish, as their dictionaries give them) that misspelt_key_word would take for a key word:
// they name no secret ("Passport: U12345678", "Serif: Arial2").
constexpr std::string_view words_near_key_words[] = {"parol",  "parole", "passed", "passport", "payola", "secrete",
                                                     "serif",  "sefir",  "serfi",  "barola",   "karola", "parala",
                                                     "polara", "parla",  "parkla", "parsla",   "setret", "seyret",
                                                     "sertce", "strece", "tokens", "tokes",    "tokken"};

// The letter of a name's character as a mistyped name is read: folded as key words are, a few letters of other
// languages' words for a password as their Latin base ("contraseña", "hasło"), "_" kept; '#' for any other.
char mistype_letter(char32_t cp) {
    const int symbol = fold_symbol(cp);
    if (symbol >= 0 && symbol < 26) return static_cast<char>('a' + symbol);
    switch (cp) {
        case U'_': return '_';
        case U'ñ':
        case U'Ñ': return 'n';
        case U'ł':
        case U'Ł': return 'l';
        default: return '#';
    }
}

// Whether `word` (folded) is `key` mistyped once: two letters side by side swapped, or the letters after the first
// reordered ("parloa", "paralo", "sifer"), a letter doubled ("sifrre"), and in a key of six letters or more also a
// letter dropped, added or changed ("passord", "paswd", "pasxword"). A key of five letters takes no letter dropped or
// changed: too many short words lie that near ("sire", "taken").
bool misspelt_key_word(std::string_view word, std::string_view key) {
    if (word == key || word.empty()) return false;
    const bool any_letter = key.size() >= 6;
    const std::size_t common = std::ranges::mismatch(word, key).in1 - word.begin();
    if (word.size() == key.size()) {
        if (word.substr(common + 1) == key.substr(common + 1)) return any_letter;
        if (word[0] != key[0]) return false;
        std::array<int, 27> counts{};
        for (std::size_t i = 0; i < word.size(); ++i) {
            ++counts[word[i] >= 'a' && word[i] <= 'z' ? word[i] - 'a' : 26];
            --counts[key[i] - 'a'];
        }
        return std::ranges::all_of(counts, [](int n) { return n == 0; });
    }
    if (word.size() == key.size() + 1) {
        if (word.substr(common + 1) != key.substr(common)) return false;
        if (any_letter) return true;
        return (common > 0 && word[common] == word[common - 1]) ||
               (common + 1 < word.size() && word[common] == word[common + 1]);
    }
    return any_letter && word.size() + 1 == key.size() && word.substr(common) == key.substr(common + 1);
}

// The start of the name that ends at `end` and is a key word only as a setting's name, else npos: after no word
// character, one of setting_only_key_words ("mot de passe" also with blanks between its words), or a key word
// misspelt once (misspelt_key_word) that is no real word (words_near_key_words) nor a key word and its tail.
std::size_t setting_only_key_name_start(std::string_view text, std::size_t end, std::string& folded) {
    // (no name is longer than a dozen letters, each at most two bytes)
    constexpr std::size_t longest = 24;
    std::size_t start = end;
    while (start > 0 && end - start <= longest) {
        const std::size_t before = char_start_before(text, start);
        if (!is_word(decode_at(text, before).cp)) break;
        start = before;
    }
    if (const std::size_t beyond = more_setting_only_name_start(text, end); beyond != std::string_view::npos)
        return beyond;
    if (start == end || end - start > longest) return std::string_view::npos;
    folded.clear();
    for (std::size_t pos = start; pos < end;) {
        const Decoded d = decode_at(text, pos);
        folded.push_back(mistype_letter(d.cp));
        pos += d.length;
    }
    if (folded == "passe") {
        // ("mot de passe", the blanks between the words one or more)
        std::size_t pos = start;
        const auto back_over_blanks = [&] {
            const std::size_t from = pos;
            while (pos > 0 && is_blank(text[pos - 1])) --pos;
            return pos < from;
        };
        if (!back_over_blanks() || pos < 2 || !equals_ascii_caseless_at(text, pos - 2, "de")) {
            return std::string_view::npos;
        }
        pos -= 2;
        if (!back_over_blanks()) return std::string_view::npos;
        std::string mot;
        std::size_t word = pos;
        while (word > 0) {
            const std::size_t before = char_start_before(text, word);
            const char32_t cp = decode_at(text, before).cp;
            if (!is_word(cp)) break;
            mot.insert(mot.begin(), mistype_letter(cp));
            word = before;
            if (mot.size() > 3) return std::string_view::npos;
        }
        return mot == "mot" ? word : std::string_view::npos;
    }
    if (std::ranges::find(setting_only_key_words, folded) != std::end(setting_only_key_words)) return start;
    if (std::ranges::find(words_near_key_words, folded) != std::end(words_near_key_words)) {
        return std::string_view::npos;
    }
    if (std::ranges::none_of(measured_key_words,
                             [&](std::string_view key) { return misspelt_key_word(folded, key); }) ||
        is_key_name(text, start, end)) {
        return std::string_view::npos;
    }
    return start;
}

// Rule MK: a password after a mistyped key word ("pasword=X", "şifrr: X", "sfre X"): after no word character, a
// word of mistyped_key_words (folded, whole), blanks or none, ":" or "=" and blanks or none, or blanks alone
// (not after "parol"), then a run of password characters as password_word_end reads it. Just that run goes.
// False when there is none.
bool passwords_after_mistyped_words(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::string folded;
    for (std::size_t start = 0; start < text.size();) {
        const Decoded d = decode_at(text, start);
        const bool word_before = start > 0 && is_word(decode_at(text, char_start_before(text, start)).cp);
        if (word_before || !is_word(d.cp)) {
            start += d.length;
            continue;
        }
        std::size_t end = start;
        folded.clear();
        while (end < text.size()) {
            const Decoded e = decode_at(text, end);
            if (!is_word(e.cp)) break;
            const int symbol = fold_symbol(e.cp);
            folded.push_back(symbol >= 0 && symbol < 26 ? static_cast<char>('a' + symbol) : '#');
            end += e.length;
        }
        const std::size_t word_end = end;
        start = word_end;
        if (std::ranges::find(mistyped_key_words, folded) == std::end(mistyped_key_words)) continue;
        std::size_t pos = past_blanks(text, word_end);
        if (pos < text.size() && (text[pos] == ':' || text[pos] == '=')) {
            pos = past_blanks(text, pos + 1);
        } else if (pos == word_end || folded == "parol") {
            continue;
        }
        const std::size_t value_end = password_word_end(text, pos);
        if (value_end == pos) continue;
        values.emplace_back(pos, value_end);
        start = value_end;
    }
    return masked_values(text, values, out);
}

// Rule MK, its second part: a password after a name that is a key word only as a setting's name ("passwrod: X",
// "Passwort=X", "mot de passe: X", "psw=X"): at each ":" or "=", the name before it and blanks or none as
// setting_only_key_name_start reads it, then blanks or none and a run of password characters as password_word_end
// reads it. Just that run goes. False when there is none.
bool passwords_after_setting_only_names(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::string folded;
    std::size_t taken = 0;  // (the end of the last value: a mark inside it names nothing)
    for (std::size_t mark = text.find_first_of(":="); mark != std::string_view::npos;
         mark = text.find_first_of(":=", mark + 1)) {
        if (mark < taken) continue;
        std::size_t name_end = mark;
        while (name_end > 0 && is_blank(text[name_end - 1])) --name_end;
        if (name_end == 0 || setting_only_key_name_start(text, name_end, folded) == std::string_view::npos) continue;
        const std::size_t pos = past_blanks(text, mark + 1);
        const std::size_t value_end = password_word_end(text, pos);
        if (value_end == pos) continue;
        values.emplace_back(pos, value_end);
        taken = value_end;
    }
    return masked_values(text, values, out);
}

// The words that point back at a password a line has named ("eskisi", "yenisi", "benimki"), folded.
constexpr std::string_view password_pointer_words[] = {"eskisi",   "yenisi",   "eskiyi",  "yeniyi",
                                                       "eskisini", "yenisini", "benimki", "seninki",
                                                       "bizimki",  "sizinki",  "onunki"};

// Rule PN: a password after a word pointing back at one the line has named ("parolamı unuttum, eskisi Gunes_77
// idi", "Anahtarımız değişti, yenisi: X", "Parolanızı paylaşmayın. (Benimki X)"): on a line, after a word that
// names_a_password_before_words (its run of word characters whole, after white space or the line's start), a word
// of password_pointer_words (folded, whole, after white space or "("), ":" glued or not, blanks, then a run of password
// characters as password_word_end reads it. Just that run goes. False when there is none.
bool passwords_after_pointer_words(std::string_view text, std::string& out) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::string folded;
    bool named = false;  // (a word naming a password stands before on this line)
    for (std::size_t start = 0; start < text.size();) {
        const Decoded d = decode_at(text, start);
        if (d.cp == '\r' || d.cp == '\n') named = false;
        const char32_t before = start > 0 ? decode_at(text, char_start_before(text, start)).cp : U' ';
        if (!is_word(d.cp) || (!is_space(before) && before != '(')) {
            start += d.length;
            continue;
        }
        std::size_t end = start;
        folded.clear();
        while (end < text.size()) {
            const Decoded e = decode_at(text, end);
            if (!is_word(e.cp)) break;
            const int symbol = fold_symbol(e.cp);
            folded.push_back(symbol >= 0 && symbol < 26 ? static_cast<char>('a' + symbol) : '#');
            end += e.length;
        }
        const std::size_t word_start = start;
        start = end;
        if (!named) {
            named = is_space(before) && may_start_a_turkish_key_word(text[word_start]) &&
                    names_a_password_before_words(text, word_start, end);
            continue;
        }
        if (std::ranges::find(password_pointer_words, folded) == std::end(password_pointer_words)) continue;
        std::size_t pos = end < text.size() && text[end] == ':' ? end + 1 : end;
        if (pos == text.size() || !is_blank(text[pos])) continue;
        pos = past_blanks(text, pos);
        const std::size_t value_end = password_word_end(text, pos);
        if (value_end == pos) continue;
        values.emplace_back(pos, value_end);
        start = value_end;
    }
    return masked_values(text, values, out);
}

// The words after which a clinician's sentence gives the word before them as what was typed ("X diye", "X olarak",
// "X yazın"), folded.
constexpr std::string_view typed_as_words[] = {"diye",   "olarak",    "yazin",  "yaziniz",
                                               "yazdim", "yaziyorum", "yazdik", "yaziyoruz"};

// Rule PT: a password before a word that gives it as what was typed, on a line that names a password
// ("Kardelen78 diye şifre koydum", "Yeni parola belirledim; Deniz!Yildiz8 olarak girin.", "Giriş için Kirpi.4455
// yazın, şifre bu"): a run of password characters after white space or the text's start, as password_word_end
// reads it, blanks, then a word of typed_as_words (folded, whole); with `named_after` false a word that
// names_a_password_before_words stands before the run on its line (after white space or the line's start, its
// run of word characters whole), with it true one stands after the typed-as word on the line. Just the run goes.
// False when there is none.
bool passwords_before_typed_as_words(std::string_view text, std::string& out, bool named_after) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::string folded;
    // The end of the word of word characters at `pos`, its letters folded into `folded`.
    const auto word_end = [&](std::size_t pos) {
        folded.clear();
        while (pos < text.size()) {
            const Decoded e = decode_at(text, pos);
            if (!is_word(e.cp)) break;
            const int symbol = fold_symbol(e.cp);
            folded.push_back(symbol >= 0 && symbol < 26 ? static_cast<char>('a' + symbol) : '#');
            pos += e.length;
        }
        return pos;
    };
    const auto names_at = [&](std::size_t pos) {
        const std::size_t end = word_end(pos);
        return end > pos && may_start_a_turkish_key_word(text[pos]) && names_a_password_before_words(text, pos, end);
    };
    // (a character's start, the text being valid UTF-8 here)
    const auto after_white_space = [&](std::size_t pos) {
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) return false;
        return pos == 0 || is_space(decode_at(text, char_start_before(text, pos)).cp);
    };
    for (std::size_t line = 0; line < text.size();) {
        std::size_t line_end = line;
        while (line_end < text.size() && text[line_end] != '\r' && text[line_end] != '\n') ++line_end;
        // (where the last word naming a password on the line starts, for `named_after`)
        std::size_t last_named = std::string_view::npos;
        if (named_after) {
            for (std::size_t pos = line; pos < line_end; ++pos) {
                if (after_white_space(pos) && names_at(pos)) {
                    last_named = pos;
                }
            }
            if (last_named == std::string_view::npos) {
                line = line_end + 1;
                continue;
            }
        }
        bool named = false;
        for (std::size_t pos = line; pos < line_end;) {
            if (!after_white_space(pos)) {
                ++pos;
                continue;
            }
            if (named_after || named) {
                const std::size_t value_end = password_word_end(text, pos);
                const std::size_t cue = past_blanks(text, value_end);
                if (value_end > pos && cue > value_end) {
                    const std::size_t cue_end = word_end(cue);
                    if (cue_end > cue && (cue_end == text.size() || !is_word(decode_at(text, cue_end).cp)) &&
                        std::ranges::find(typed_as_words, folded) != std::end(typed_as_words) &&
                        (!named_after || (last_named != std::string_view::npos && last_named >= cue_end))) {
                        values.emplace_back(pos, value_end);
                        pos = value_end;
                        continue;
                    }
                }
            }
            if (!named_after && !named) named = names_at(pos);
            ++pos;
        }
        line = line_end + 1;
    }
    return masked_values(text, values, out);
}

// ---- The rule above the words: a line that names a secret keeps no word shaped like one

// Whether a copula ends a word at `pos` of `s` ("-dir", "-dır", "-dur", "-tür"…: "şifremdir").
bool copula_at(std::string_view s, std::size_t pos) {
    for (std::string_view letters : {"dt", "iu", "r"}) {
        if (pos >= s.size()) return false;
        const Decoded d = decode_at(s, pos);
        const int symbol = fold_symbol(d.cp);
        if (std::ranges::none_of(letters, [&](char c) { return symbol == symbol_of_ascii(c); })) return false;
        pos += d.length;
    }
    const char32_t after = pos < s.size() ? decode_at(s, pos).cp : no_char;
    return !is_lower(after) && !is_upper(after);
}

// Whether a key word of the scrubber (any form, any spelling) stands in `s` (valid UTF-8): an English word of five
// letters or more where no small letter follows it ("refresh_token", "PasswordAuthentication"; not "passwordless",
// "tokens"); a Turkish one in any of its forms where no letter follows it or a copula does ("şifre'si", "parolam:",
// "şifremdir"; not "şifreli", "ŞİFRESİZ", "şifreleme"); a shorter one ("pass", "pw", "key", "pin") where it is not
// glued into a run of small letters or digits ("bypass", "pwquality", "54pw3h"); none before a certificate's field
// name ("Signature Algorithm:").
bool key_word_stands_in(std::string_view s) {
    // (a certificate's field named after a key word, as a tool prints it, names no secret: "Signature Algorithm:",
    // "Subject Key Identifier:", "Key Usage:", "Subject Public Key Info:")
    const auto names_a_field = [&](std::size_t at) {
        std::size_t pos = at;
        while (pos < s.size() && is_blank(s[pos])) ++pos;
        if (pos == at) return false;
        return std::ranges::any_of(std::array<std::string_view, 4>{"Algorithm:", "Usage:", "Identifier:", "Info:"},
                                   [&](std::string_view field) { return s.substr(pos).starts_with(field); });
    };
    const KeyTrie& trie = forward_keys();
    for (std::size_t pos = 0; pos < s.size(); pos += decode_at(s, pos).length) {
        const char32_t before = pos == 0 ? no_char : decode_at(s, char_start_before(s, pos)).cp;
        const KeyTrie::Node* node = &trie.root();
        std::size_t length = 0;  // in characters
        for (std::size_t at = pos; at < s.size();) {
            const Decoded d = decode_at(s, at);
            node = trie.step(*node, fold_symbol(d.cp));
            if (node == nullptr) break;
            at += d.length;
            ++length;
            if (node->form == KeyForm::none) continue;
            const char32_t after = at < s.size() ? decode_at(s, at).cp : no_char;
            if (length <= 4) {
                const bool glued =
                    ((is_lower(before) || is_digit(before)) && is_lower(decode_at(s, pos).cp)) || is_lower(after);
                if (!glued && !names_a_field(at)) return true;
            } else if ((node->form == KeyForm::bare ? !is_lower(after)
                                                    : (!is_lower(after) && !is_upper(after)) || copula_at(s, at)) &&
                       !names_a_field(at)) {
                return true;
            }
        }
    }
    return false;
}

// Whether the whole of `word` is one of the shapes a line naming a secret holds that are no secret: a name
// holding a key word ("password_hash", "PasswordAuthentication", "DB_PASSWORD2"), a path, URL or unit, a file's
// name, an e-mail address or a host's module, a reference, a code call, an option's name, a label, a code in
// capitals, a hex run, a number with a unit or a Turkish ending, words joined by "-", an identifier without a
// digit (or one of three snake_case parts and more: "utf8mb4_turkish_ci"), a short user name ("hemsire2"), a
// host and its port, a hash after its algorithm's label.
bool names_no_secret(std::string_view word) {
    const auto all = [&](std::string_view part, auto pred) { return std::ranges::all_of(part, pred); };
    const auto any = [&](std::string_view part, auto pred) { return std::ranges::any_of(part, pred); };
    const auto ascii_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto ascii_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto ascii_letter = [](char c) { return is_ascii_letter(c); };
    const auto digit = [](char c) { return is_ascii_digit(c); };
    if (key_word_stands_in(word)) {
        // (a name, unless it holds a digit other than a short number after a key word ending it: "password2",
        // "DB_PASSWORD_2"; "KeyStr_18x" is a password)
        if (!any(word, digit)) return true;
        std::size_t end = word.size();
        for (std::size_t n = 0; n < 2 && end > 0 && digit(word[end - 1]); ++n) --end;
        if (end > 0 && end < word.size() && (word[end - 1] == '_' || word[end - 1] == '-' || word[end - 1] == '.')) {
            --end;
        }
        if (end < word.size() && !any(word.substr(0, end), digit) && ends_with_key_word(word, end)) return true;
    }
    if (word.find_first_of("/\\()") != std::string_view::npos) return true;  // path, URL, unit; code call
    if (word.back() == ':') return true;                                     // label
    if (word.size() > 1 && word[0] == '-' && (word[1] == '-' || ascii_letter(word[1]))) return true;  // option
    if (word.starts_with("${") || word.starts_with("$(") || word.find("{{") != std::string_view::npos) return true;
    if (word.size() > 2 && word.front() == '%' && word.back() == '%' &&
        all(word.substr(1, word.size() - 2), [](char c) { return is_identifier_byte(c); })) {
        return true;
    }
    // a file's name: a small extension of one to four letters after a dot
    if (const std::size_t dot = word.rfind('.'); dot != std::string_view::npos && dot > 0 && dot + 1 < word.size() &&
                                                 word.size() - dot - 1 <= 4 && all(word.substr(dot + 1), ascii_lower)) {
        return true;
    }
    // an e-mail address, a host's address or module: a host after "@" holding a dot or followed by ":"
    if (const std::size_t at = word.find('@'); at != std::string_view::npos && at > 0 && at + 1 < word.size()) {
        std::size_t end = at + 1;
        while (end < word.size() &&
               (is_ascii_letter(word[end]) || digit(word[end]) || word[end] == '.' || word[end] == '-')) {
            ++end;
        }
        const std::string_view host = word.substr(at + 1, end - at - 1);
        if (!host.empty() && host.front() != '.' && host.front() != '-' &&
            ((host.find('.') != std::string_view::npos && (end == word.size() || word[end] == ':')) ||
             (end < word.size() && word.substr(end).starts_with("::")))) {
            return true;
        }
    }
    // a code in capitals with digits, dashes and dots ("P2026-0042", "ORA-01017", "J18.9")
    if (all(word, [&](char c) { return ascii_upper(c) || digit(c) || c == '-' || c == '.'; }) &&
        word.find_first_of("-.") != std::string_view::npos) {
        return true;
    }
    // a hex run in one case, "0x" before it or not, or groups of one joined by "-" (a request's or a record's
    // UUID: "9b2e4c1a-7d3f-4e8a-b1c2-3d4e5f6a7b8c")
    {
        const std::string_view hex = word.starts_with("0x") || word.starts_with("0X") ? word.substr(2) : word;
        const auto small_hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f') || c == '-'; };
        const auto capital_hex = [&](char c) { return digit(c) || (c >= 'A' && c <= 'F') || c == '-'; };
        if (!hex.empty() && hex.front() != '-' && hex.back() != '-' && hex.find("--") == std::string_view::npos &&
            (all(hex, small_hex) || all(hex, capital_hex))) {
            return true;
        }
    }
    // a number with a unit or a Turkish ending ("1000mg", "1998de")
    {
        std::size_t pos = 0;
        while (pos < word.size() && digit(word[pos])) ++pos;
        bool small = pos > 0 && pos < word.size();
        for (std::size_t at = pos; small && at < word.size();) {
            const Decoded d = decode_at(word, at);
            small = is_prose_small(d.cp);
            at += d.length;
        }
        if (small) return true;
    }
    // words joined by "-", each all letters or all digits ("scram-sha-256")
    if (word.find('-') != std::string_view::npos) {
        bool joined = true;
        for (std::size_t start = 0; joined && start <= word.size();) {
            std::size_t end = word.find('-', start);
            if (end == std::string_view::npos) end = word.size();
            const std::string_view part = word.substr(start, end - start);
            joined = !part.empty() && (all(part, ascii_letter) || all(part, digit));
            start = end + 1;
        }
        if (joined) return true;
    }
    // an identifier without a digit, snake_case, camelCase or dotted; one of small letters and digits in three
    // snake_case parts and more
    if (all(word, [&](char c) { return ascii_letter(c) || c == '_' || c == '.'; })) return true;
    if (std::ranges::count(word, '_') >= 2 && word.front() != '_' && word.back() != '_' &&
        all(word, [&](char c) { return ascii_lower(c) || digit(c) || c == '_'; })) {
        return true;
    }
    // a short user name: small letters, then one or two digits
    {
        std::size_t letters = 0;
        while (letters < word.size() && ascii_lower(word[letters])) ++letters;
        if (letters > 0 && word.size() - letters <= 2 && word.size() > letters && all(word.substr(letters), digit)) {
            return true;
        }
    }
    // a host and its port ("db01:5432"; a port of five digits is already "[REDACTED-ID]": "mongo01:[REDACTED-ID]")
    if (const std::size_t colon = word.find(':');
        colon != std::string_view::npos && colon > 0 && ascii_letter(word[0]) &&
        all(word.substr(0, colon), [&](char c) { return ascii_letter(c) || digit(c) || c == '.' || c == '-'; })) {
        const std::string_view port = word.substr(colon + 1);
        if ((!port.empty() && port.size() <= 4 && all(port, digit)) || port == "[REDACTED-ID]") return true;
    }
    // a hash after its algorithm's label, a registry file's number after its type
    for (std::string_view label : {"md5:", "sha1:", "sha224:", "sha256:", "sha384:", "sha512:", "dword:"}) {
        if (word.size() > label.size() && equals_ascii_caseless_at(word, 0, label)) return true;
    }
    return false;
}

// ---- Words on a line naming a secret that say by their kind or by the word before them that they are no password

bool ascii_small_or_digit(char c) { return (c >= 'a' && c <= 'z') || is_ascii_digit(c); }
bool ascii_capital_or_digit(char c) { return (c >= 'A' && c <= 'Z') || is_ascii_digit(c); }

// A host's name: small letters and digits joined by "-", a letter first ("ws-dah12", "k8s-worker2a", "gw-ank01").
bool host_name_joined_by_dashes(std::string_view word) {
    return word.front() >= 'a' && word.front() <= 'z' && word.find('-') != std::string_view::npos &&
           word.back() != '-' && word.find("--") == std::string_view::npos &&
           std::ranges::all_of(word, [](char c) { return ascii_small_or_digit(c) || c == '-'; });
}

// A version: a digit first and a dot among small letters, digits and "-" ("5.3.0b7", "2024.05.14-b3"); "v" or "r",
// digits and at most two small letters ("v20240514b", "r2024b"); a year's release ("2024R2").
bool version_number(std::string_view word) {
    const auto digits = [](std::string_view part) { return std::ranges::all_of(part, is_ascii_digit); };
    if (is_ascii_digit(word.front()) && word.find('.') != std::string_view::npos &&
        std::ranges::all_of(word, [](char c) { return ascii_small_or_digit(c) || c == '.' || c == '-'; })) {
        return true;
    }
    if (word.size() >= 2 && (word.front() == 'v' || word.front() == 'r')) {
        std::size_t pos = 1;
        while (pos < word.size() && is_ascii_digit(word[pos])) ++pos;
        if (pos > 1 && word.size() - pos <= 2 &&
            std::ranges::all_of(word.substr(pos), [](char c) { return c >= 'a' && c <= 'z'; })) {
            return true;
        }
    }
    return word.size() >= 6 && word.size() <= 7 && digits(word.substr(0, 4)) && word[4] == 'R' &&
           digits(word.substr(5));
}

// An algorithm's, a cipher suite's or a curve's name ("TLS_AES_256_GCM_SHA384", "argon2id", "prime256v1").
bool algorithm_name(std::string_view word) {
    if (word.starts_with("TLS_") &&
        std::ranges::all_of(word.substr(4), [](char c) { return ascii_capital_or_digit(c) || c == '_'; })) {
        return true;
    }
    static constexpr std::string_view names[] = {"argon2id",  "argon2i",   "argon2d", "prime256v1", "secp256r1",
                                                 "secp384r1", "secp521r1", "X25519",  "X448",       "x25519",
                                                 "x448",      "ed25519",   "Ed25519"};
    return std::ranges::find(names, word) != std::end(names);
}

// A code or a host's name in capitals and digits, "#" before it or not, "-" inside ("PACSWS07", "RITM0012345",
// "PHBQK12345", "#INC-24051", "HBYS2026").
bool code_in_capitals(std::string_view word) {
    if (word.front() == '#') word.remove_prefix(1);
    return !word.empty() && word.front() != '-' && word.back() != '-' &&
           std::ranges::any_of(word, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           std::ranges::any_of(word, is_ascii_digit) &&
           std::ranges::all_of(word, [](char c) { return ascii_capital_or_digit(c) || c == '-'; });
}

// A drug with its strength glued to its name, a dose after it: a capital, small letters, two to four digits, then
// blanks and a dose ("1x1") or a unit ("Coraspin100 1x1", "Parol500 mg").
bool drug_and_strength(std::string_view line, std::size_t start, std::size_t end) {
    const std::string_view word = line.substr(start, end - start);
    std::size_t letters = 1;
    while (letters < word.size() && word[letters] >= 'a' && word[letters] <= 'z') ++letters;
    const std::size_t digits = word.size() - letters;
    if (word.front() < 'A' || word.front() > 'Z' || letters < 3 || digits < 2 || digits > 4 ||
        !std::ranges::all_of(word.substr(letters), is_ascii_digit)) {
        return false;
    }
    std::size_t pos = end;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos == end) return false;
    std::size_t dose = pos;
    while (dose < line.size() && is_ascii_digit(line[dose])) ++dose;
    if (dose > pos && dose < line.size() && line[dose] == 'x') {
        const std::size_t times = ++dose;
        while (dose < line.size() && is_ascii_digit(line[dose])) ++dose;
        if (dose == times) return false;
    } else {
        dose = pos;
        for (std::string_view unit : {"mcg", "mg", "ml", "IU"}) {
            if (line.substr(pos).starts_with(unit)) {
                dose = pos + unit.size();
                break;
            }
        }
        if (dose == pos) return false;
    }
    return dose == line.size() || !(is_ascii_letter(line[dose]) || is_ascii_digit(line[dose]));
}

// The noun before the word names what it is, blanks alone between ("host PACS01", "seri no Px2300417", "cihaz
// Latitude5420"; "printer: Prn1018xx" is a value again); after "on" or "from" only a host's name in one case
// ("on dc01hst"; "reset to Four_606x" stays a value). The noun is the whole run before the blanks.
bool named_by_the_noun_before(std::string_view line, std::size_t start, std::size_t end, auto cuts) {
    std::size_t noun_end = start;
    while (noun_end > 0 && (line[noun_end - 1] == ' ' || line[noun_end - 1] == '\t')) --noun_end;
    if (noun_end == start || noun_end == 0) return false;
    std::size_t noun_start = noun_end;
    while (noun_start > 0 && !cuts(line[noun_start - 1])) --noun_start;
    const std::string noun = ascii_lowered(line.substr(noun_start, noun_end - noun_start));
    const std::string_view word = line.substr(start, end - start);
    if (noun == "on" || noun == "from") {
        return std::ranges::all_of(word, ascii_small_or_digit) || std::ranges::all_of(word, ascii_capital_or_digit);
    }
    static constexpr std::string_view nouns[] = {
        "host",      "node",    "server",  "sunucu",   "workstation", "cihaz",     "seri",     "no",       "sn",
        "lot",       "build",   "version", "sürüm",    "sürümü",      "release",   "ticket",   "talep",    "talebi",
        "namespace", "printer", "yazıcı",  "device",   "okuyucu",     "konum",     "policy",   "politika", "curve",
        "cipher",    "ae",      "relay",   "operator", "user",        "kullanıcı", "bildirimi"};
    return std::ranges::find(nouns, noun) != std::end(nouns);
}

// Whether the word at [start, end) of `line` (a run the line-wide step judges, cut by `cuts`) is no password by its
// kind or by the noun before it.
bool names_what_it_is(std::string_view line, std::size_t start, std::size_t end, auto cuts) {
    const std::string_view word = line.substr(start, end - start);
    return host_name_joined_by_dashes(word) || version_number(word) || algorithm_name(word) ||
           named_by_the_noun_before(line, start, end, cuts) || code_in_capitals(word) ||
           drug_and_strength(line, start, end);
}

// The last step, over the scrubber's own output, line by line: on a line where a key word stands
// (key_word_stands_in) and no secret's value was masked, every word shaped like a password (looks_like_a_password;
// the line cut at white space, quotes, "`", ",", ";" and "}") that names_no_secret does not keep is masked, in
// whatever order the line gives the key word and its value ("The password for the lab printer is now: X",
// "Kirmizi_81 şifremdir", "ALTER COLUMN pw SET DEFAULT 'X'"). A word holding "/" or "\" is a path or URL, its
// query's settings and all. A setting's "name=value" (or "name->value") is judged by its value alone, and not at
// all when its name holds a key word: the rules that read a key word's value have judged it ("PASSWORD_POLICY=x",
// "savePassword=false"). The dots closing a sentence stay; a name's or base64 text's closing "=" is not judged.
// `text` is valid UTF-8.
bool passwords_on_key_word_lines(std::string_view text, std::string& out) {
    const auto cuts = [](char c) {
        return is_blank(c) || c == '\v' || c == '\f' || c == '"' || c == '\'' || c == '`' || c == ',' || c == ';' ||
               c == '}';
    };
    ValueSpans values;
    for_each_line(text, [&](std::string_view line, std::size_t offset) {
        if (line.find(secret_marker) != std::string_view::npos || !key_word_stands_in(line)) return;
        for (std::size_t pos = 0; pos < line.size();) {
            if (cuts(line[pos])) {
                ++pos;
                continue;
            }
            std::size_t start = pos;
            std::size_t end = pos;
            while (end < line.size() && !cuts(line[end])) ++end;
            pos = end;
            while (end > start && line[end - 1] == '.') --end;
            const std::string_view run = line.substr(start, end - start);
            if (run.find_first_of("/\\") != std::string_view::npos) continue;
            // (a setting's value after its "=", "=>" or "->")
            std::size_t separator = 0;
            while (separator < run.size() && run[separator] != '=' &&
                   !(run[separator] == '-' && separator + 1 < run.size() && run[separator + 1] == '>')) {
                ++separator;
            }
            if (separator < run.size()) {
                std::size_t value = separator + (run[separator] == '-' ? 2 : 1);
                while (value < run.size() && (run[value] == '=' || run[value] == '>')) ++value;
                if (value < run.size()) {
                    if (key_word_stands_in(run.substr(0, separator))) continue;
                    start += value;
                }
            }
            std::size_t judged_end = end;
            while (judged_end > start && line[judged_end - 1] == '=') --judged_end;
            if (judged_end == start || !looks_like_a_password(line, start, judged_end) ||
                names_no_secret(line.substr(start, judged_end - start)) ||
                names_what_it_is(line, start, judged_end, cuts)) {
                continue;
            }
            values.emplace_back(offset + start, offset + end);
        }
    });
    return masked_values(text, values, out);
}

}  // namespace

std::string scrub_pii(std::string_view text) {
    std::string without_colours;
    if (without_colour_codes(text, without_colours)) text = without_colours;
    std::string without_keys, without_ssh2_keys;
    if (text.find("-----BEGIN ") != std::string_view::npos && private_key_blocks(text, without_keys, pem_armour)) {
        text = without_keys;
    }
    if (text.find("---- BEGIN ") != std::string_view::npos &&
        private_key_blocks(text, without_ssh2_keys, ssh2_armour)) {
        text = without_ssh2_keys;
    }
    std::array<std::string, std::size(password_clients)> without_options;
    // (most kinds' option starts with "-" or "/")
    const bool options = text.find_first_of("-/") != std::string_view::npos;
    std::string lower;  // (`text` made small for the kinds read in either case, made again after a change)
    bool lower_current = false;
    for (std::size_t i = 0; i < std::size(password_clients); ++i) {
        const PasswordClients& clients = password_clients[i];
        if (!options && (clients.option[0] == '-' || clients.option[0] == '/')) continue;
        if (reads_caseless(clients) && !lower_current) {
            lower = ascii_lowered(text);
            lower_current = true;
        }
        if (password_options(text, without_options[i], clients, lower)) {
            text = without_options[i];
            lower_current = false;
        }
    }
    std::string without_slash_options;
    if (slash_password_options(text, without_slash_options)) text = without_slash_options;
    std::string without_phrases;
    if (phrase_passwords(text, without_phrases)) text = without_phrases;
    std::string without_fed;
    if (fed_passwords(text, without_fed)) text = without_fed;
    std::string without_snmp_secrets;
    if (snmp_config_secrets(text, without_snmp_secrets)) text = without_snmp_secrets;
    // (read character by character from here on: decoded first when it is not valid UTF-8)
    std::string decoded_early;
    if (find_byte<'|', '>'>(text, 0) != std::string_view::npos && !utf8::is_valid(text)) {
        decoded_early = utf8::decode_lossy(text);
        text = decoded_early;
    }
    std::string without_columns, without_cells, without_blocks;
    if (password_columns(text, without_columns)) text = without_columns;
    if (table_cells(text, without_cells)) text = without_cells;
    if (yaml_blocks(text, without_blocks)) text = without_blocks;
    std::string without_quoted_names;
    if (quoted_name_values(text, without_quoted_names)) text = without_quoted_names;
    std::string without_form_data;
    if (form_data_values(text, without_form_data)) text = without_form_data;
    std::string without_bracketed_fields;
    if (text.find("]=") != std::string_view::npos && bracketed_field_values(text, without_bracketed_fields)) {
        text = without_bracketed_fields;
    }
    std::string without_setters;
    if (setter_values(text, without_setters)) text = without_setters;
    std::string decoded_for_settings;
    std::array<std::string, 8> without_settings;
    constexpr bool (*settings_rules[])(std::string_view, std::string&) = {
        dockerfile_env_values, set_password_statements, triple_quoted_values, plan_change_values,
        hcl_variable_defaults, password_field_values,   separated_key_values, passphrase_prompt_answers};
    const unsigned may_apply = settings_that_may_apply(text);
    for (std::size_t i = 0; may_apply != 0 && i < std::size(settings_rules); ++i) {
        if ((may_apply & (1U << i)) == 0) continue;
        // (the rules read characters: decoded first when the text is not valid UTF-8)
        if (decoded_for_settings.empty() && !utf8::is_valid(text)) {
            decoded_for_settings = utf8::decode_lossy(text);
            text = decoded_for_settings;
        }
        if (settings_rules[i](text, without_settings[i])) text = without_settings[i];
    }
    std::array<std::string, 10> without_literals;
    constexpr bool (*literal_rules[])(std::string_view, std::string&) = {
        replaced_passwords,      char_array_literals,    positional_call_passwords,
        insert_statement_values, rsa_private_parts,      age_secret_keys,
        webhook_tokens,          rsa_text_private_parts, hosted_webhook_tokens,
        connect_using_passwords};
    for (std::size_t i = 0; i < std::size(literal_rules); ++i) {
        if (literal_rules[i](text, without_literals[i])) text = without_literals[i];
    }
    constexpr bool (*printed_form_rules[])(std::string_view, std::string&) = {store_auth_commands,
                                                                              ipsec_secret_lines,
                                                                              router_community_lines,
                                                                              router_typed_secrets,
                                                                              mail_transcript_credentials,
                                                                              firewall_psk_lines,
                                                                              proxy_user_passwords,
                                                                              sign_on_tickets,
                                                                              installer_property_values,
                                                                              worded_snmp_communities,
                                                                              option_pair_passwords,
                                                                              check_pair_passwords,
                                                                              labelled_pair_passwords,
                                                                              relay_map_passwords,
                                                                              encoded_basic_passwords,
                                                                              domain_url_passwords,
                                                                              access_key_pair_secrets,
                                                                              composer_auth_passwords,
                                                                              mc_alias_secrets,
                                                                              access_key_ids,
                                                                              mail_service_keys,
                                                                              code_host_tokens,
                                                                              cloud_tokens,
                                                                              vault_tokens,
                                                                              vault_login_tokens,
                                                                              published_shape_tokens,
                                                                              ci_mask_values,
                                                                              ci_secret_variables,
                                                                              plain_scheme_passwords,
                                                                              hooks_path_tokens,
                                                                              query_authorization_codes,
                                                                              symmetric_jwk_keys_after,
                                                                              symmetric_jwk_keys_before};
    std::array<std::string, std::size(printed_form_rules)> without_printed_forms;
    for (std::size_t i = 0; i < std::size(printed_form_rules); ++i) {
        if (printed_form_rules[i](text, without_printed_forms[i])) text = without_printed_forms[i];
    }
    std::string without_prose_before, without_prose_after, without_prose_mark, decoded_for_prose;
    std::string without_prose_words, decoded_for_prose_words, without_pointed;
    std::array<std::string, 2> without_typed;
    if (may_hold_prose_key_word(text)) {
        // (the rules read characters: decoded first when the text is not valid UTF-8)
        if (!utf8::is_valid(text)) {
            decoded_for_prose = utf8::decode_lossy(text);
            text = decoded_for_prose;
        }
        if (passwords_before_their_word(text, without_prose_before)) text = without_prose_before;
        if (passwords_after_their_word(text, without_prose_after)) text = without_prose_after;
        if (passwords_after_a_mark(text, without_prose_mark)) text = without_prose_mark;
    }
    if (may_hold_prose_key_word(text) || holds_password_word(text)) {
        // (the rule reads characters: decoded first when the text is not valid UTF-8)
        if (!utf8::is_valid(text)) {
            decoded_for_prose_words = utf8::decode_lossy(text);
            text = decoded_for_prose_words;
        }
        if (passwords_after_words_and_a_mark(text, without_prose_words)) text = without_prose_words;
        if (passwords_after_pointer_words(text, without_pointed)) text = without_pointed;
        if (passwords_before_typed_as_words(text, without_typed[0], false)) text = without_typed[0];
        if (passwords_before_typed_as_words(text, without_typed[1], true)) text = without_typed[1];
    }
    std::string without_mistyped, decoded_for_mistyped;
    std::string without_setting_only;
    if (text.find_first_of("wWrR:=") != std::string_view::npos) {
        // (the rules read characters: decoded first when the text is not valid UTF-8)
        if (!utf8::is_valid(text)) {
            decoded_for_mistyped = utf8::decode_lossy(text);
            text = decoded_for_mistyped;
        }
        if (text.find_first_of("wWrR") != std::string_view::npos &&
            passwords_after_mistyped_words(text, without_mistyped)) {
            text = without_mistyped;
        }
        if (passwords_after_setting_only_names(text, without_setting_only)) text = without_setting_only;
    }
    std::string without_thin;
    if (oracle_thin_passwords(text, without_thin)) text = without_thin;
    std::string without_oracle_logins;
    if (oracle_client_passwords(text, without_oracle_logins)) text = without_oracle_logins;
    std::string without_putty_lines;
    if (text.find("Private-Lines:") != std::string_view::npos && putty_private_lines(text, without_putty_lines)) {
        text = without_putty_lines;
    }
    std::array<std::string, 4> without_elements;
    const ElementForm element_forms[] = {ElementForm::cdata, ElementForm::own_line, ElementForm::plist,
                                         ElementForm::value_child};
    for (std::size_t i = 0; i < std::size(element_forms); ++i) {
        if (text.find('<') != std::string_view::npos &&
            key_element_texts(text, without_elements[i], element_forms[i])) {
            text = without_elements[i];
        }
    }
    std::string decoded_for_pairs, without_pairs, without_value_first;
    if (may_hold_pair(text)) {
        // (read character by character: decoded first when it is not valid UTF-8)
        if (!utf8::is_valid(text)) {
            decoded_for_pairs = utf8::decode_lossy(text);
            text = decoded_for_pairs;
        }
        if (pair_values(text, without_pairs)) text = without_pairs;
        if (value_first_pairs(text, without_value_first)) text = without_value_first;
    }
    std::string out;
    if (!scrub_valid(text, out)) {
        out.clear();
        const std::string decoded = utf8::decode_lossy(text);
        scrub_valid(decoded, out);
    }
    std::string without_line_passwords;
    if (passwords_on_key_word_lines(out, without_line_passwords)) return without_line_passwords;
    return out;
}

bool awaits_secret_value(std::string_view line) {
    // A value every rule that reads past the line's end takes (a word of letters and digits, a token of eight
    // characters and more, a parameter of a digest answer), alone or as the value of a pair.
    constexpr std::string_view value = "Xq1=Yq2Zq3";
    constexpr std::string_view probes[] = {"Xq1=Yq2Zq3", "\"value\": \"Xq1=Yq2Zq3\"", "value=\"Xq1=Yq2Zq3\"",
                                           "<value>Xq1=Yq2Zq3</value>"};
    const auto count = [&](std::string_view text) {
        std::size_t n = 0;
        for (std::size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1)) ++n;
        return n;
    };
    const auto taken = [&](std::string_view probe, std::string_view indent = {}) {
        std::string text(line);
        text += '\n';
        text += indent;
        text += probe;
        return count(scrub_pii(text)) < count(text);
    };
    for (std::string_view probe : probes) {
        if (taken(probe)) return true;
    }
    // (a table's rows below a header naming a password column, until a blank line or a row of another shape)
    bool table_open = false;
    password_column_cells(line, table_open);
    if (table_open) return true;
    // (a plist's string below its key)
    if (line.find("</key>") != std::string_view::npos && taken("<string>Xq1=Yq2Zq3</string>")) return true;
    // (a multi-line string's text closed below its opening, a variable's default below its opening line)
    for (std::string_view quotes : {R"(""")", "'''"}) {
        if (line.find(quotes) != std::string_view::npos && taken(std::string(value) + std::string(quotes))) return true;
    }
    if (line.find("variable") != std::string_view::npos && taken("default = \"Xq1=Yq2Zq3\"")) return true;
    // (an RSA key's private number in a tool's text dump, its hex lines below its name)
    if (std::ranges::any_of(rsa_text_private_names,
                            [&](std::string_view name) { return line.find(name) != std::string_view::npos; })) {
        std::string text(line);
        text += "\n    0a:1b";
        if (!scrub_pii(text).ends_with("0a:1b")) return true;
    }
    // (a block of YAML below its name, indented deeper than the name's line)
    if (find_byte<'|', '>'>(line, 0) == std::string_view::npos) return false;
    std::string indent(line.substr(0, std::min(line.find_first_not_of(" \t"), line.size())));
    indent += "  ";
    return taken(value, indent);
}

bool holds_key_word(std::string_view name) {
    const std::string decoded = utf8::is_valid(name) ? std::string(name) : utf8::decode_lossy(name);
    const KeyTrie& trie = forward_keys();
    for (std::size_t pos = 0; pos < decoded.size(); pos += decode_at(decoded, pos).length) {
        const char32_t before = pos == 0 ? no_char : decode_at(decoded, char_start_before(decoded, pos)).cp;
        const KeyTrie::Node* node = &trie.root();
        std::size_t length = 0;  // in characters
        for (std::size_t at = pos; at < decoded.size();) {
            const Decoded d = decode_at(decoded, at);
            node = trie.step(*node, fold_symbol(d.cp));
            if (node == nullptr) break;
            at += d.length;
            ++length;
            if (node->form == KeyForm::none) continue;
            // The short words ("pass", "pin") count only as a part of the name, not inside another word
            // ("bypass", "passenger", "mapping").
            if (length > 4) return true;
            const char32_t after = at < decoded.size() ? decode_at(decoded, at).cp : no_char;
            const bool glued = (is_lower(before) && is_lower(decode_at(decoded, pos).cp)) || is_lower(after);
            if (!glued) return true;
        }
    }
    return false;
}

void scrub_json_strings(nlohmann::json& value) { scrub_strings(value); }
void scrub_json_strings(nlohmann::ordered_json& value) { scrub_strings(value); }

}  // namespace helvo::services::diagnostics
