// The definition-file discovery that both table loaders share.
#pragma once

namespace vorex::daemon {

using DefinitionFileReader = void (*)(const char *path);

enum class SkipHook { kIgnore, kAsk };

// Reads, with read_file, the first "base.dml" along parse_xml_lib_path, then the
// first "fixed.dml" (unless skip_hook is kAsk and "ui_hook_skip_daemon_table"
// answers yes), then every other "*.dml" of each directory in the order the
// directory lists them.
void read_definition_files(DefinitionFileReader read_file, SkipHook skip_hook) noexcept;

}  // namespace vorex::daemon
