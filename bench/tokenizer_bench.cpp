// Our tokenizer against expat and libxml2's SAX parser, each with handlers
// that do nothing, on the same in-memory bytes: the large generated tree.
// Ours includes the copy that fbuf_open_mem makes, since it works in place;
// expat's parser is made once and reset per file, libxml2 makes a context per
// file as xmlSAXUserParseMemory does.
#include <expat.h>
#include <libxml/parser.h>

#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_benchmarks.h"
#include "bench_env.h"
#include "vorex/platform/xml.h"

namespace vorex::bench {

namespace {

void read_with_tokenizer(benchmark::State &state, bool skim) {
    const auto &files = large_texts();
    int64_t events = 0;
    for (auto _ : state) {
        for (const std::string &f : files) {
            fbuf_t *fb = fbuf_open_mem(f.data(), f.size());
            int32_t event = 0, control = 0;
            char *name = nullptr, *attrs = nullptr;
            for (;;) {
                control = skim ? 1 : 0;
                if (!xml_input_match2(fb, 0, &event, &name, &attrs, &control, nullptr)) break;
                benchmark::DoNotOptimize(name);
                ++events;
            }
            fbuf_close(fb);
        }
    }
    state.SetBytesProcessed(state.iterations() * large_bytes());
    state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kAvgIterations);
}

void BM_Tokenizer(benchmark::State &state) { read_with_tokenizer(state, false); }
void BM_TokenizerSkim(benchmark::State &state) { read_with_tokenizer(state, true); }

void XMLCALL no_start(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL no_end(void *, const XML_Char *) {}
void XMLCALL no_text(void *, const XML_Char *, int) {}

void BM_Expat(benchmark::State &state) {
    const auto &files = large_texts();
    XML_Parser p = XML_ParserCreate(nullptr);
    for (auto _ : state) {
        for (const std::string &f : files) {
            XML_ParserReset(p, nullptr);
            XML_SetElementHandler(p, no_start, no_end);
            XML_SetCharacterDataHandler(p, no_text);
            if (XML_Parse(p, f.data(), int(f.size()), 1) != XML_STATUS_OK) {
                state.SkipWithError("expat refused the corpus");
                break;
            }
        }
    }
    XML_ParserFree(p);
    state.SetBytesProcessed(state.iterations() * large_bytes());
}

void no_start_ns(void *, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **, int, int,
                 const xmlChar **) {}
void no_end_ns(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}
void no_characters(void *, const xmlChar *, int) {}

void BM_Libxml2(benchmark::State &state) {
    const auto &files = large_texts();
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = no_start_ns;
    sax.endElementNs = no_end_ns;
    sax.characters = no_characters;
    for (auto _ : state) {
        for (const std::string &f : files) {
            if (xmlSAXUserParseMemory(&sax, nullptr, f.data(), int(f.size())) != 0) {
                state.SkipWithError("libxml2 refused the corpus");
                break;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * large_bytes());
}

}  // namespace

void register_tokenizer_benchmarks() {
    xmlInitParser();
    benchmark::RegisterBenchmark("tokenizer/ours", BM_Tokenizer);
    benchmark::RegisterBenchmark("tokenizer/ours_skim", BM_TokenizerSkim);
    benchmark::RegisterBenchmark("tokenizer/expat", BM_Expat);
    benchmark::RegisterBenchmark("tokenizer/libxml2", BM_Libxml2);
}

}  // namespace vorex::bench
