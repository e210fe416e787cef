// Documents made to cost a parser time or memory out of all proportion to
// their size. Each is accepted or refused as it should be; the test runs
// under a generous CTest timeout, so a parse that goes quadratic again fails
// it (docs/reliability.md has the times and the memory each one takes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pit_records.h"
#include "core/text_codec.h"
#include "render/xml_reader.h"

namespace {

// The count of 0x1 agrees with the single entry that Table writes, so the header gives no reason
// of its own to refuse a document.
const std::string kInfo =
    "<info magic=\"0x12349876\" count=\"0x1\" ap_vendor=\"V\" project_name=\"P\" opt=\"0x0\"/>";

// Both arguments are pasted in without escaping, so an entity reference in `partname` reaches the
// parser as a reference, not as text. `more` follows the last attribute directly and has to begin
// with a space.
std::string Item(const std::string& partname, const std::string& more = "") {
    // Twelve attributes are written here, deltaname being the last. The case at the limit relies
    // on that number: 12 and 244 more make 256, so an attribute added or dropped here means
    // changing the 244 too.
    return "<item image_type=\"AP\" device_type=\"eMMC\" partition_id=\"0x01\" part_type=\"Data\" "
           "fs_type=\"Basic\" offset=\"0x22\" blklen=\"0x800\" blksize=\"0x0\" filesize=\"0x0\" "
           "partname=\"" +
           partname + "\" partfile=\"boot.img\" deltaname=\"\"" + more + "/>";
}

// A document of one entry, with `before` ahead of the root and `inside`
// directly in PIT.
std::string Table(const std::string& before = "", const std::string& inside = "",
                  const std::string& item = Item("BOOT")) {
    // `before` lands where XML allows a document type declaration, ahead of the root element.
    // `inside` comes before PITHEADER, so the parser has to get through the costly part before it
    // reaches the header and the entry.
    return before + "<PIT>" + inside + "<PITHEADER>" + kInfo + "</PITHEADER><PIT_ITEMS>" + item +
           "</PIT_ITEMS></PIT>";
}

// Reserving the full length first keeps the many appends from reallocating: a million copies of a
// five-character reference need 5,000,000 bytes, known from the start.
std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// `count` attributes named a0, a1, ...
std::string Attributes(std::size_t count) {
    std::string text;
    // The leading space lets the list follow an element name or another attribute directly. The
    // names must differ, because a repeated attribute is not well-formed XML and would be refused
    // for that instead.
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
    return text;
}

// This stands alone when no specific rule names the cause, as for deep nesting or the 11 MB value,
// and follows the specific line when one does.
const std::u16string kUnreadable =
    u"ProcessXmlParse_PitHdr : <PITHEADER> fail.\r\n"
    u"ProcessXmlParse_PitHdr(pNodeList) fail\r\n\r\n";
// Built from kUnreadable, so it has to stay below it: constants in one file are initialized in the
// order they are written.
const std::u16string kEntityRefused =
    u"ProcessXmlParse : entity declaration (<!ENTITY>) refused.\r\n" + kUnreadable;

TEST(HostileXml, EachDocumentIsAnsweredAsItShouldBe) {
    std::string nested_entities = "<!DOCTYPE PIT [<!ENTITY e0 \"ha\">";
    // Each level refers ten times to the one below, so e0 gives 2 characters, e1 20 and e2 200. A
    // single reference to e9 is enough to set off the whole expansion.
    for (int level = 1; level <= 9; ++level) {
        nested_entities += "<!ENTITY e" + std::to_string(level) + " \"" +
                           Repeat("&e" + std::to_string(level - 1) + ";", 10) + "\">";
    }
    nested_entities += "]>";
    std::string namespaces;
    // The prefixes run from n0 to n63, exactly the 64 that are accepted. The refused case adds one
    // more, xmlns:last, to the same string.
    for (int i = 0; i < 64; ++i) namespaces += " xmlns:n" + std::to_string(i) + "=\"urn:n\"";
    const struct {
        const char* what;
        std::string document;
        std::u16string diagnostics;  // empty: the document is read
    } cases[] = {
        {"a 100,000-character entity referenced 5,000 times in a name",
         Table("<!DOCTYPE PIT [<!ENTITY big \"" + std::string(100'000, 'A') + "\">]>", "",
               Item(Repeat("&big;", 5'000))),
         kEntityRefused},
        {"ten levels of entities, 10^10 characters expanded",
         Table(nested_entities, "", Item("&e9;")), kEntityRefused},
        {"an entity that is declared and never used",
         Table("<!DOCTYPE PIT [<!ENTITY unused \"x\">]>"), kEntityRefused},
        {"a parameter entity", Table("<!DOCTYPE PIT [<!ENTITY % p \"\">]>"), kEntityRefused},
        {"an external entity", Table("<!DOCTYPE PIT [<!ENTITY x SYSTEM \"/etc/passwd\">]>"),
         kEntityRefused},
        {"an unparsed entity",
         Table("<!DOCTYPE PIT [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]>"),
         kEntityRefused},
        {"2,000 attribute defaults and 10,000 elements that take them",
         Table(
             "<!DOCTYPE PIT [" +
                 [] {
                     std::string list;
                     // All 2,000 defaults belong to the element x, so 10,000 empty x elements
                     // would take 20,000,000 attributes if they were applied.
                     for (int i = 0; i < 2'000; ++i)
                         list += "<!ATTLIST x a" + std::to_string(i) + " CDATA \"v\">";
                     return list;
                 }() +
                 "]>",
             Repeat("<x/>", 10'000)),
         u"ProcessXmlParse : attribute list declaration (<!ATTLIST>) refused.\r\n" + kUnreadable},
        {"one element with 200,000 attributes", Table("", "<x" + Attributes(200'000) + "/>"),
         u"ProcessXmlParse : element with more than 256 attributes refused.\r\n" + kUnreadable},
        {"a broken tag, then an element with 200,000 attributes",
         "<PIT>&<x" + Attributes(200'000) + "/></PIT>",
         u"ProcessXmlParse : element with more than 256 attributes refused.\r\n" + kUnreadable},
        {"an entry with 244 attributes more, 256 in all",
         Table("", "", Item("BOOT", Attributes(244))), u""},
        {"65 namespace declarations", Table("", "<x" + namespaces + " xmlns:last=\"urn:n\"/>"),
         u"ProcessXmlParse : more than 64 namespace declarations refused.\r\n" + kUnreadable},
        {"64 namespace declarations and 100,000 prefixed names",
         Table("", "<x" + namespaces + ">" + Repeat("<n0:y n1:a=\"\"/>", 100'000) + "</x>"), u""},
        {"elements nested 100,000 deep", Repeat("<PIT>", 100'000) + Repeat("</PIT>", 100'000),
         kUnreadable},
        {"a document type declaration without declarations",
         Table("<!DOCTYPE PIT SYSTEM \"pit.dtd\" [<!ELEMENT PIT ANY><!-- c -->]>"), u""},
        {"200,000 comments", Table("", Repeat("<!-- c -->", 200'000)), u""},
        {"200,000 CDATA sections in a row", Table("", Repeat("<![CDATA[c]]>", 200'000)), u""},
        {"a text of 1,000,000 character references", Table("", Repeat("&#65;", 1'000'000)), u""},
        {"10,000 undeclared entities under an external subset",
         Table("<!DOCTYPE PIT SYSTEM \"pit.dtd\">", Repeat("&u;", 10'000)), u""},
        {"an attribute value of 11 MB", Table("", "", Item(std::string(11'000'000, 'A'))),
         kUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PitXml xml;
        xml.header.magic = 7;  // the caller's header and entries stay when the text is refused
        // Two entries, because an accepted document holds one: the count then tells replaced
        // entries (1) from untouched ones (2) and from appended ones (3).
        xml.items.resize(2);
        const bool read = ProcessXmlParse(xml, FromUtf8(c.document));
        EXPECT_EQ(ToUtf8(xml.diagnostics), ToUtf8(c.diagnostics));
        // The expected text also decides the verdict, so a document can neither be accepted with a
        // diagnostic nor refused without one.
        EXPECT_EQ(read, c.diagnostics.empty());
        if (read) {
            EXPECT_EQ(xml.items.size(), 1u);
        } else {
            EXPECT_EQ(xml.header.magic, 7u);
            EXPECT_EQ(xml.items.size(), 2u);
            // A refusal must not leave the caller holding a parsed document beside the old header
            // and entries.
            EXPECT_EQ(xml.document, nullptr);
        }
    }
}

}  // namespace
