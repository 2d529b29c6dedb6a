// Our tokenizer against expat with handlers that do nothing, on the same
// in-memory bytes: about 1 MB of generated definition files. Ours includes the
// copy that fbuf_open_mem makes; expat's parser is made once and reset per file.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>
#include <vector>

#include "vorex/platform/xml.h"
#include "xml/documents.h"

namespace {

const std::vector<std::string> &corpus() {
    static const std::vector<std::string> files =
        vorex::test::definition_corpus(1 << 20, /*bare_words=*/false);  // expat must take it
    return files;
}

int64_t corpus_bytes() {
    int64_t n = 0;
    for (const std::string &f : corpus()) n += int64_t(f.size());
    return n;
}

void read_with_tokenizer(benchmark::State &state, bool skim) {
    const auto &files = corpus();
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
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
    state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
}

void BM_Tokenizer(benchmark::State &state) { read_with_tokenizer(state, false); }
void BM_TokenizerSkim(benchmark::State &state) { read_with_tokenizer(state, true); }

void XMLCALL no_start(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL no_end(void *, const XML_Char *) {}
void XMLCALL no_text(void *, const XML_Char *, int) {}

void BM_Expat(benchmark::State &state) {
    const auto &files = corpus();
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
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

}  // namespace

BENCHMARK(BM_Tokenizer);
BENCHMARK(BM_TokenizerSkim);
BENCHMARK(BM_Expat);

BENCHMARK_MAIN();
