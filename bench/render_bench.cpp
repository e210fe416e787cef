// The text renderings of 100 and 100,000 entries (the text table and the XML
// document), which must grow linearly with the entries; and the XML reader on
// those documents, against pugixml's own parse of the same text.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <map>
#include <numeric>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "core/text_codec.h"
#include "limit_reporter.h"
#include "render/pit_xml.h"
#include "render/text_table.h"
#include "render/xml_reader.h"
#include "render/xml_writer.h"

namespace {

const PitTable& Table(std::size_t entries) {
    static std::map<std::size_t, PitTable> tables;
    auto [it, added] = tables.try_emplace(entries);
    if (added) it->second = ScaledTable(entries);
    return it->second;
}

PitXml XmlOf(const PitTable& table) {
    PitXml xml;
    xml.header = table.Header();
    xml.items = table.Rows();
    return xml;
}

// The document of the table, as the writer makes it (and the editor holds it).
const std::u16string& Document(std::size_t entries) {
    static std::map<std::size_t, std::u16string> documents;
    auto [it, added] = documents.try_emplace(entries);
    if (added) {
        PitXml xml = XmlOf(Table(entries));
        it->second = ProcessXmlMake(xml);
    }
    return it->second;
}

int64_t Utf16Bytes(const std::u16string& text) {
    return static_cast<int64_t>(text.size() * sizeof(char16_t));
}

void TextTable(benchmark::State& state) {
    const PitTable& table = Table(static_cast<std::size_t>(state.range(0)));
    std::vector<std::size_t> rows(table.RowCount());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string text = MakeTextTable(table, rows, NumberFormat{});
        bytes += static_cast<int64_t>(text.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}

void XmlWrite(benchmark::State& state) {
    PitXml xml = XmlOf(Table(static_cast<std::size_t>(state.range(0))));
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::u16string text = ProcessXmlMake(xml);
        bytes += Utf16Bytes(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}

void XmlParse(benchmark::State& state) {
    const std::u16string& text = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        PitXml xml;
        if (!ProcessXmlParse(xml, text)) {
            state.SkipWithError("the document did not read back");
            break;
        }
        benchmark::DoNotOptimize(xml.items.data());
    }
    state.SetBytesProcessed(state.iterations() * Utf16Bytes(text));
}

// libxml2 alone, as the reader calls it (the same options, the text made
// UTF-8 first): the part of the reader that the reader's own code cannot
// make faster.
void Libxml2Parse(benchmark::State& state) {
    const std::u16string& text = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const std::string utf8 = ToUtf8(text);
        xmlParserCtxt* context = xmlNewParserCtxt();
        xmlDoc* document = xmlCtxtReadMemory(
            context, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
        xmlFreeParserCtxt(context);
        if (document == nullptr) {
            state.SkipWithError("libxml2 refused the document");
            break;
        }
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(state.iterations() * Utf16Bytes(text));
}

// pugixml given the same UTF-16 text.
void PugixmlParse(benchmark::State& state) {
    const std::u16string& text = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        const pugi::xml_parse_result result =
            document.load_buffer(text.data(), text.size() * sizeof(char16_t), pugi::parse_default,
                                 pugi::encoding_utf16_le);
        if (!result) {
            state.SkipWithError(result.description());
            break;
        }
        benchmark::DoNotOptimize(document.first_child().internal_object());
    }
    state.SetBytesProcessed(state.iterations() * Utf16Bytes(text));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(BenchArg(100))->Arg(BenchArg(100'000))->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(TextTable)->Apply(Sizes);
BENCHMARK(XmlWrite)->Apply(Sizes);
BENCHMARK(XmlParse)->Apply(Sizes);
BENCHMARK(PugixmlParse)->Apply(Sizes);
BENCHMARK(Libxml2Parse)->Apply(Sizes);

// Linear: 1,000 times the entries in at most 1,100 times the time.
static const bool kLimits = AddLimit(ScaleLimit{"TextTable", 100, 100'000, 1100}) &&
                            AddLimit(ScaleLimit{"XmlWrite", 100, 100'000, 1100}) &&
                            AddLimit(RatioLimit{"XmlParse", "PugixmlParse", 2.0}) &&
                            AddLimit(RatioLimit{"Libxml2Parse", "PugixmlParse", 0}) &&
                            AddLimit(RatioLimit{"XmlParse", "Libxml2Parse", 0});
