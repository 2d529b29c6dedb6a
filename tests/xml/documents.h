// Generated XML documents, deterministic for a seed (support/dice.h): random
// well-formed documents and definition files (daemon and requirement tables)
// for the differential and truncation tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dice.h"

namespace vorex::test {

// A well-formed document with the features that the tokenizer must get right:
// prolog and epilog with declarations, comments and PIs, a DOCTYPE with an
// internal subset, nested elements, attributes in both quotes, references of
// every kind, CDATA, comments and PIs inside texts, line ends of every kind and
// UTF-8. It declares no entity that it uses and no attribute default, so a
// validating reading and ours see the same events.
class RandomDocument {
  public:
    explicit RandomDocument(uint32_t seed) : dice_(seed) {}

    std::string make() {
        out_.clear();
        if (dice_.chance(10)) out_ += "\xEF\xBB\xBF";
        if (dice_.chance(60))
            out_ += dice_.chance(50) ? "<?xml version=\"1.0\"?>"
                                     : "<?xml version='1.0' encoding='UTF-8'?>";
        misc();
        if (dice_.chance(40)) {
            doctype();
            misc();
        }
        element(0);
        misc();
        return out_;
    }

  private:
    void space() {
        static const char *const kSpaces[] = {"\n", " ", "\n  ", "\t", "\r\n", "\n\n"};
        out_ += dice_.pick(kSpaces);
    }

    void misc() {
        for (uint32_t n = dice_.below(4); n > 0; --n) {
            switch (dice_.below(3)) {
                case 0:
                    space();
                    break;
                case 1:
                    comment();
                    break;
                default:
                    pi();
                    break;
            }
        }
    }

    void comment() {
        static const char *const kBodies[] = {"",    " c ",    " <a> & ]]> ",
                                              "x-y", " ' \" ", " \xC3\xA9 "};
        out_ += "<!--";
        out_ += dice_.pick(kBodies);
        out_ += "-->";
    }

    void pi() {
        static const char *const kBodies[] = {"", " x", " a='1' > ? ", " <b>&amp;"};
        out_ += "<?";
        out_ += dice_.chance(50) ? "target" : "p-i.x";
        out_ += dice_.pick(kBodies);
        out_ += "?>";
    }

    void doctype() {
        static const char *const kSubsets[] = {
            "",
            " [<!ELEMENT root ANY>]",
            " [\n  <!ENTITY unused \"a>b]\">\n  <!-- ]> ' -->\n  <?p ]>?>\n]",
            " [<!ELEMENT a (#PCDATA)><!ENTITY other 'x'>]",
        };
        out_ += "<!DOCTYPE root";
        if (dice_.chance(30))
            out_ += dice_.chance(50) ? " SYSTEM \"x>y.dtd\"" : " PUBLIC '-//v//x' 's]>'";
        out_ += dice_.pick(kSubsets);
        out_ += ">";
    }

    std::string name() {
        static const char *const kNames[] = {"a",  "b",   "daemon-entry", "name", "x.y",
                                             "_u", "n:s", "\xC3\xA9l",    "c9"};
        return dice_.pick(kNames);
    }

    void attr_value(char quote) {
        static const char *const kPieces[] = {"v",      " ",     "/",        ">",      "=",
                                              "&amp;",  "&lt;",  "&gt;",     "&#65;",  "&#x20AC;",
                                              "&#xe9;", "&#10;", "\xC3\xA9", "&quot;", "&apos;"};
        out_ += quote;
        for (uint32_t n = dice_.below(5); n > 0; --n) out_ += dice_.pick(kPieces);
        if (dice_.chance(20)) out_ += quote == '"' ? '\'' : '"';
        out_ += quote;
    }

    void attributes() {
        static const char *const kAttrNames[] = {"k", "id", "x-y", "n:v", "_"};
        uint32_t count = dice_.below(4);
        for (uint32_t i = 0; i < count; ++i) {
            out_ += dice_.chance(20) ? "\n  " : " ";
            out_ += kAttrNames[i];  // distinct, in order
            out_ += dice_.chance(20) ? " = " : "=";
            attr_value(dice_.chance(50) ? '"' : '\'');
        }
        if (dice_.chance(15)) out_ += " ";
    }

    void text() {
        static const char *const kPieces[] = {
            "t",         " ",    "\n",       "\t",           "\r\n",   "\r",    ">",      "[x]",
            "&amp;",     "&lt;", "&gt;",     "&quot;",       "&apos;", "&#65;", "&#x41;", "&#xE9;",
            "&#x1F600;", "&#9;", "\xC3\xA9", "\xE2\x82\xAC", "x y",    "/",     "'\""};
        for (uint32_t n = 1 + dice_.below(6); n > 0; --n) out_ += dice_.pick(kPieces);
    }

    void cdata() {
        static const char *const kBodies[] = {"", "<a>", "&amp;", "]", "]]", "x]]y", "\r\n", " ' "};
        out_ += "<![CDATA[";
        out_ += dice_.pick(kBodies);
        out_ += "]]>";
    }

    void element(int depth) {
        std::string n = depth == 0 ? "root" : name();
        out_ += "<" + n;
        attributes();
        if (depth > 0 && dice_.chance(25)) {
            out_ += "/>";
            return;
        }
        out_ += ">";
        for (uint32_t items = dice_.below(depth < 5 ? 7 : 3); items > 0; --items) {
            switch (dice_.below(8)) {
                case 0:
                case 1:
                case 2:
                    text();
                    break;
                case 3:
                    cdata();
                    break;
                case 4:
                    comment();
                    break;
                case 5:
                    pi();
                    break;
                default:
                    if (depth < 7)
                        element(depth + 1);
                    else
                        text();
            }
        }
        out_ += "</" + n;
        if (dice_.chance(10)) out_ += " ";
        out_ += ">";
    }

    Dice dice_;
    std::string out_;
};

inline std::string random_document(uint32_t seed) { return RandomDocument(seed).make(); }

// A definition file as the system ships them: a daemon table of `entries`
// daemon entries with their usual elements, and a small requirement table.
// Without bare_words it is well-formed XML: <restart hidden="hidden"/>.
inline std::string definition_file(uint32_t seed, int entries, bool bare_words = true) {
    static const char *const kWords[] = {"routing", "chassis", "snmp", "alarm", "firewall",
                                         "dhcp",    "mgmt",    "pfe",  "lacp",  "bfd",
                                         "ntp",     "syslog",  "vrrp"};
    static const char *const kProducts[] = {"vx480", "vx960", "vx2000", "vx8000", "vs48", "vx-lab"};
    static const char *const kFlags[] = {
        "optional",     "nohup",    "noxml", "run-if-configured", "mode-protocol-master",
        "role-control", "hide-init"};
    Dice dice(seed);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<!-- Daemon definitions of the vorex routing platform. Generated. -->\n";
    s += "<definitions>\n  <daemon-table>\n";
    s += "    <default-package>vx-base</default-package>\n";
    s += "    <default-binary-path>/usr/sbin</default-binary-path>\n";
    for (int i = 0; i < entries; ++i) {
        std::string tag = std::string(dice.pick(kWords)) + std::to_string(seed % 97) + "-" +
                          std::to_string(i) + "d";
        s += "    <daemon-entry>\n";
        s += "      <name>" + tag + "</name>\n";
        if (dice.chance(70))
            s += "      <ui-name>" + tag.substr(0, tag.size() - 1) + "</ui-name>\n";
        if (dice.chance(80))
            s += "      <description>" + std::string(dice.pick(kWords)) +
                 " &amp; related services process</description>\n";
        if (dice.chance(60)) s += "      <binary>/usr/sbin/" + tag + "</binary>\n";
        if (dice.chance(40)) s += "      <config>/config/" + tag + ".conf</config>\n";
        if (dice.chance(50))
            s += "      <package>vx-" + std::string(dice.pick(kWords)) + "</package>\n";
        if (dice.chance(30)) s += "      <pid>" + std::to_string(100 + i) + "</pid>\n";
        if (dice.chance(50))
            s += "      <external-id>DAE_" + std::to_string(i) + "</external-id>\n";
        if (dice.chance(40))
            s += dice.chance(50) ? (bare_words ? "      <restart hidden/>\n"
                                               : "      <restart hidden=\"hidden\"/>\n")
                                 : "      <restart exclude=\"yes\"/>\n";
        if (bare_words && dice.chance(20))
            s += "      <system-process hidden reason=\"operator\" exclude/>\n";
        if (dice.chance(60)) {
            s += "      <product>" + std::string(dice.pick(kProducts));
            for (uint32_t n = dice.below(4); n > 0; --n)
                s += ", " + std::string(dice.pick(kProducts));
            s += "</product>\n";
        }
        for (uint32_t n = dice.below(4); n > 0; --n)
            s += "      <" + std::string(dice.pick(kFlags)) + "/>\n";
        if (dice.chance(25)) {
            s += "      <init-passthru>\n";
            s += "        <init-product>" + std::string(dice.pick(kProducts)) + "</init-product>\n";
            s += "        <init-line>respawn-limit 5 &lt;60s&gt;</init-line>\n";
            s += "        <init-line>  env VX_MODE=fast  </init-line>\n";
            s += "      </init-passthru>\n";
        }
        if (dice.chance(10)) s += "      <!-- started late: waits for the chassis -->\n";
        s += "    </daemon-entry>\n";
    }
    s += "  </daemon-table>\n  <require-table>\n";
    for (int i = 0; i < 4; ++i) {
        s += "    <require-entry>\n      <name>perm" + std::to_string(i) + "</name>\n";
        s += "      <help>Can view &amp; change " + std::string(dice.pick(kWords)) +
             " settings</help>\n";
        s += "    </require-entry>\n";
    }
    s += "  </require-table>\n</definitions>\n";
    return s;
}

}  // namespace vorex::test
