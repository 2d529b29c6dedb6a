// The benchmarks of the program, registered by main in the order they run:
// the loads need a process whose tables are still empty, so they come before
// the lookups, which load the tables in this process.
#pragma once

namespace vorex::bench {

void register_tokenizer_benchmarks();
void register_load_benchmarks();
void register_query_benchmarks();

}  // namespace vorex::bench
