// Admission of a daemon record at the end of its entry.
#pragma once

#include "vorex/daemon_control.h"

namespace vorex::daemon {

// Completes the record with its derived defaults and appends it to dct_table,
// or releases it (recording its tag as unsupported when the running product is
// not among its products). The record is the table's or gone afterwards.
void admit_record(dct_t *d) noexcept;

}  // namespace vorex::daemon
