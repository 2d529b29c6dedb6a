// Daemon records built by hand and put straight into the table: a table whose
// count is not 0 never loads, so no definition file is needed.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "vorex/daemon_control.h"

namespace vorex::test {

struct RecordFields {
    const char *tag = nullptr;
    const char *alias = nullptr;
    int32_t ext_id = 0;
    uint32_t flags = 0;
    const char *pid_name = nullptr;
    const char *binary = nullptr;
    const char *commit_check = nullptr;
};

inline char *copy_or_null(const char *s) { return s ? strdup(s) : nullptr; }

inline dct_t *make_record(const RecordFields &s) {
    auto *d = static_cast<dct_t *>(std::calloc(1, sizeof(dct_t)));
    d->dc_tag = copy_or_null(s.tag);
    d->dc_alias = copy_or_null(s.alias);
    d->dc_ext_id = s.ext_id;
    d->dc_flags = s.flags;
    d->dc_pid_name = copy_or_null(s.pid_name);
    d->dc_binary = copy_or_null(s.binary);
    d->dc_commit_check = copy_or_null(s.commit_check);
    return d;
}

inline void free_record(dct_t *d) {
    if (!d) return;
    std::free(d->dc_tag);
    std::free(d->dc_alias);
    std::free(d->dc_pid_name);
    std::free(d->dc_binary);
    std::free(d->dc_commit_check);
    std::free(d);
}

// Installs the records at slots 0.. and empties the table again when it goes.
class HandTable {
  public:
    HandTable(std::initializer_list<RecordFields> rows) {
        for (const RecordFields &s : rows) {
            dct_t *d = make_record(s);
            d->dc_index = dct_count;
            dct_table[dct_count++] = d;
        }
    }
    ~HandTable() {
        for (int32_t i = 0; i < dct_count; ++i) {
            free_record(dct_table[i]);
            dct_table[i] = nullptr;
        }
        dct_count = 0;
    }
    HandTable(const HandTable &) = delete;
    HandTable &operator=(const HandTable &) = delete;

    dct_t *operator[](int32_t i) const { return dct_table[i]; }
};

// One record of its own, for the functions that take a record and load nothing.
class HandRecord {
  public:
    explicit HandRecord(const RecordFields &s) : d_(make_record(s)) {}
    ~HandRecord() { free_record(d_); }
    HandRecord(const HandRecord &) = delete;
    HandRecord &operator=(const HandRecord &) = delete;

    dct_t *get() const { return d_; }

  private:
    dct_t *d_;
};

}  // namespace vorex::test
