// dctl on fixture trees, compared with the transcripts in tests/data/tools/expected.
// To regenerate them after a deliberate change of output, run the tests with
// DCTL_UPDATE_GOLDEN=1 (e.g. DCTL_UPDATE_GOLDEN=1 ctest --preset default -L tools)
// and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "dctl_run.h"
#include "support/test_support.h"

namespace {

struct Case {
    const char *name;  // also the expected file: expected/<name>.txt
    std::vector<std::string> args;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const std::string kTree = "--root=@DATA@/tools/tree";
const std::string kCheck = "@DATA@/tools/check/";
// One small tree per class of mistake: check's transcript, and the library's
// tables of the same tree beside it, which prove what the messages claim.
const std::string kNested = "--root=@DATA@/tools/mistakes/nested";
const std::string kPlaces = "--root=@DATA@/tools/mistakes/places";
const std::string kValues = "--root=@DATA@/tools/mistakes/values";
// A <daemon-table> with an end tag inside the daemon table: read as part of it.
const std::string kTables = "--root=@DATA@/tools/mistakes/tables";
// A file cut short, a tag defined twice, a directory and a dangling link named *.dml.
const std::string kDamaged = "--root=@DATA@/tools/damaged";
// A change under review: a daemon added before the others (every index
// shifts), one removed, one changed in several fields, a permission added.
const std::string kBefore = "@DATA@/tools/diff/before";
const std::string kAfter = "@DATA@/tools/diff/after";

// clang-format off
const Case kCases[] = {
    {"help",                     {"--help"}},
    {"list",                     {kTree, "list"}},
    {"list_unsupported",         {kTree, "list", "--unsupported"}},
    {"list_json",                {kTree, "--json", "list"}},
    {"list_model_by_name",       {kTree, "--model", "vx960", "list"}},
    {"list_override_dir",        {kTree, "--dir", "/extra", "list"}},
    {"show",                     {kTree, "show", "tstalphad"}},
    {"show_by_index",            {kTree, "show", "0"}},
    {"show_dds",                 {kTree, "show", "cmdd"}},
    {"show_state_group5",        {kTree, "--state", "group=5,protocol-master=2", "show", "tstalphad"}},
    {"show_state_json",          {kTree, "--json", "--state=re-backup=1", "show", "gamma"}},
    {"show_unsupported",         {kTree, "show", "tstbetad"}},
    {"show_unknown",             {kTree, "show", "tstnosuchd"}},
    {"show_misspelt",            {kTree, "show", "tstalpahd"}},
    {"show_unsupported_json",    {kTree, "--json", "show", "tstbetad"}},
    {"show_json_defined_at",     {kDamaged, "--json", "--quiet", "show", "flowd"}},
    // The sample tree named, not taken by default: its table pads to the path.
    {"show_by_constant",         {"--root=@SRC@/examples/sysroot", "show", "DAE_RTMD"}},
    {"show_by_ext_id_name",      {"--json", "show", "EXT_DAE_RTMD"}},
    {"show_root_slash",          {"--root=@DATA@/tools/tree/", "show", "tstalphad"}},
    {"list_all",                 {kTree, "list", "--all"}},
    {"list_state",               {kTree, "--state", "re-master=1,protocol-master=1", "list"}},
    {"list_state_json",          {kTree, "--json", "--state", "re-backup=1", "list", "--all"}},
    {"products",                 {kTree, "--model", "vx960", "products"}},
    {"products_json",            {kTree, "--json", "products"}},
    {"cat",                      {kTree, "cat", "tstalphad"}},
    {"cat_json",                 {kTree, "--json", "cat", "gamma"}},
    {"cat_not_loaded",           {kTree, "cat", "tstbetad"}},
    {"cat_twice",                {kDamaged, "cat", "flowd"}},
    {"cat_unknown",              {kTree, "cat", "tstalpah"}},
    {"list_bytes_json",          {"--root=@DATA@/tools/bytes", "--json", "list"}},
    {"show_bytes_json",          {"--root=@DATA@/tools/bytes", "--json", "show", "tst\xff" "d"}},
    {"diff_trees",               {"diff", kBefore, kAfter}},
    {"diff_trees_json",          {"--json", "diff", kBefore, kAfter}},
    {"diff_trees_model",         {"--model", "vx960", "diff", kBefore, kAfter}},
    {"diff_models",              {kTree, "diff", "--model", "vx480", "--model", "vx960"}},
    {"diff_models_json",         {kTree, "--json", "diff", "--model", "vx480", "--model=11"}},
    {"diff_same",                {"diff", kBefore, kBefore + "/"}},
    // A field that one side's record has and the other's lacks.
    {"diff_field_on_one_side",   {"diff", "@DATA@/tools/diff/checked", "@DATA@/tools/diff/unchecked"}},
    {"diff_tree_missing",        {"diff", kBefore, "@DATA@/tools/diff/nowhere"}},
    {"usage_diff_one_model",     {kTree, "diff", "--model", "vx480"}},
    {"help_show",                {"help", "show"}},
    {"help_option_list",         {"list", "--help"}},
    {"help_unknown",             {"help", "shwo"}},
    {"perms_decode_misspelt",    {kTree, "perms", "decode", "veiw,if"}},
    {"perms_decode_json",        {kTree, "--json", "perms", "decode", "veiw,if"}},
    {"perms_encode_json",        {kTree, "--json", "perms", "encode", "0x80000000000000a1"}},
    {"perms_test_json",          {kTree, "--json", "perms", "test", "view nosuch", "0x1"}},
    {"list_unsupported_json",    {kTree, "--json", "list", "--unsupported"}},
    {"perms",                    {kTree, "perms"}},
    {"perms_json",               {kTree, "--json", "perms"}},
    {"perms_encode",             {kTree, "perms", "encode", "0x80000000000000a1"}},
    {"perms_encode_decimal",     {kTree, "perms", "encode", "6"}},
    {"perms_decode",             {kTree, "perms", "decode", "view,if,bogus"}},
    {"perms_decode_empty_name",  {kTree, "perms", "decode", "view, if"}},
    {"perms_test_granted",       {kTree, "perms", "test", "view secret-control", "0x11"}},
    {"perms_test_denied",        {kTree, "perms", "test", "view", "0x3"}},
    {"perms_test_unmatched",     {kTree, "perms", "test", "view nosuch", "0x1"}},
    {"check_tree",               {kTree, "check", "--no-path-checks"}},
    {"check_good",               {"check", kCheck + "good.dml"}},
    {"check_json",               {"--json", "check", kCheck + "duplicate_bad_names.dml"}},
    {"check_missing_file",       {"check", kCheck + "no_such_file.dml"}},
    {"check_xml_malformed",      {"check", kCheck + "xml_bad_malformed.dml"}},
    {"check_xml_unclosed",       {"check", kCheck + "xml_bad_unclosed.dml"}},
    {"check_nesting",            {"check", kCheck + "nesting_bad_deep.dml"}},
    {"check_close_mismatch",     {"check", kCheck + "close_bad_mismatch.dml"}},
    {"check_unknown_element",    {"check", kCheck + "unknown_bad_element.dml"}},
    {"check_missing_name",       {"check", kCheck + "name_bad_missing.dml"}},
    {"check_duplicates",         {"check", kCheck + "duplicate_bad_names.dml"}},
    {"check_products",           {"check", kCheck + "product_bad_unknown.dml"}},
    {"check_external_id",        {"check", kCheck + "extid_bad_unknown.dml"}},
    {"check_constant_twice",     {"check", kCheck + "constant_bad_twice.dml"}},
    {"check_pair_constant",      {"check", kCheck + "pair_bad_noconfigure.dml"}},
    {"check_capacity_daemons",   {"check", kCheck + "capacity_bad_daemons.dml"}},
    {"check_capacity_perms",     {"check", kCheck + "capacity_bad_permissions.dml"}},
    {"check_capacity_control_row", {"check", kCheck + "capacity_bad_control_row.dml"}},
    {"check_sections",           {"check", kCheck + "section_bad_outside.dml", kCheck + "section_bad_empty.dml"}},
    {"mistakes_nested_check",    {kNested, "check", "--no-path-checks"}},
    {"mistakes_nested_list",     {kNested, "list"}},
    {"mistakes_nested_show",     {kNested, "show", "tstparentd"}},
    {"mistakes_nested_perms",    {kNested, "perms"}},
    {"mistakes_places_check",    {kPlaces, "check", "--no-path-checks"}},
    {"mistakes_places_list",     {kPlaces, "list"}},
    {"mistakes_places_show",     {kPlaces, "--model", "vx960", "show", "tstgroupd"}},
    {"mistakes_values_check",    {kValues, "check", "--no-path-checks"}},
    {"mistakes_values_list",     {kValues, "list"}},
    {"mistakes_values_show",     {kValues, "show", "tstvalued"}},
    {"mistakes_values_show_pid", {kValues, "show", "tstnumberd"}},
    {"mistakes_values_perms",    {kValues, "perms"}},
    {"mistakes_values_decode",   {kValues, "perms", "decode", "two words,all,q,r"}},
    {"mistakes_tables_check",    {kTables, "check", "--no-path-checks"}},
    {"mistakes_tables_list",     {kTables, "list"}},
    {"tree_without_directories_check", {"--root", "@DATA@/tools", "check"}},
    {"damaged_check",            {kDamaged, "check", "--no-path-checks"}},
    {"damaged_check_json",       {kDamaged, "--json", "check", "--no-path-checks"}},
    {"damaged_list",             {kDamaged, "list"}},
    {"damaged_list_quiet",       {kDamaged, "--quiet", "list"}},
    {"damaged_show_twice",       {kDamaged, "show", "flowd"}},
    {"damaged_show_cut",         {kDamaged, "show", "afterd"}},
    {"usage_dir_relative",       {kTree, "--dir", "extra", "list"}},
    {"usage_dir_missing",        {kTree, "--dir", "/nowhere", "list"}},
    {"usage_no_command",         {kTree}},
    {"usage_unknown_command",    {kTree, "frobnicate"}},
    {"usage_unknown_option",     {kTree, "--frob", "list"}},
    {"usage_bad_model",          {kTree, "--model", "vx9999", "list"}},
    {"usage_misspelt_model",     {kTree, "--model", "vx96", "list"}},
    {"usage_misspelt_state",     {kTree, "--state", "protocol-mastr=1", "list"}},
    {"usage_all_elsewhere",      {kTree, "--all", "show", "tstalphad"}},
    {"usage_model_range",        {kTree, "--model", "272", "list"}},
    {"usage_bad_state",          {kTree, "--state", "grup=5", "show", "tstalphad"}},
    {"usage_state_elsewhere",    {kTree, "--state", "group=5", "perms"}},
    {"usage_bad_mask",           {kTree, "perms", "encode", "0xZZ"}},
    {"usage_show_arguments",     {kTree, "show"}},
    // Below the root: binaries and config paths that are not there, or not executable.
    {"check_paths",              {"--root=@DATA@/tools/paths", "check"}},
    {"check_paths_off",          {"--root=@DATA@/tools/paths", "check", "--no-path-checks"}},
    {"check_strict",             {"check", "--strict", kCheck + "unknown_bad_element.dml"}},
    {"check_strict_json",        {"--json", "check", "--strict", kCheck + "product_bad_unknown.dml"}},
    {"check_format_json",        {"check", "--format", "json", kCheck + "good.dml"}},
    {"usage_format_unknown",     {"check", "--format", "xml", kCheck + "good.dml"}},
    {"usage_strict_elsewhere",   {kTree, "--strict", "list"}},
    {"files",                    {kDamaged, "files"}},
    // A base.dml shadowed by an earlier directory's, a backup, a hidden file, a README.
    {"files_passed_over",        {"--root=@DATA@/tools/plan", "files"}},
    {"files_json",               {kTree, "--json", "--dir", "/extra", "files"}},
    {"show_field",               {kTree, "show", "tstalphad", "--field", "binary", "--field", "flags", "--field", "init_passthru", "--field", "config"}},
    {"show_field_unknown",       {kTree, "show", "tstalphad", "--field", "binray"}},
    {"show_state_unmet",         {kTree, "--state", "protocol-master=1", "show", "tstalphad"}},
    {"list_filtered",            {kTree, "list", "--flag", "mode-protocol-master", "tst*"}},
    {"list_product",             {kTree, "list", "--all", "--product", "vx960"}},
    {"usage_flag_unknown",       {kTree, "list", "--flag", "mode-protcol-master"}},
    {"usage_model_twice",        {kTree, "--model", "vx480", "--model", "vx960", "list"}},
    {"usage_state_twice",        {kTree, "--state", "group=5", "--state", "re-master=1", "show", "tstalphad"}},
    {"show_unknown_json",        {kTree, "--json", "show", "tstnosuchd"}},
    {"usage_unknown_option_json", {kTree, "--json", "--frob", "list"}},
    {"damaged_list_json",        {kDamaged, "--json", "--quiet", "list"}},
    {"tree_missing",             {"--root", "@DATA@/tools/no-such-tree", "list"}},
    {"tree_without_directories", {"--root", "@DATA@/tools", "perms"}},
};
// clang-format on

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, MatchesTranscript) {
    const Case &c = GetParam();
    std::string expected_path =
        std::string(VOREX_TEST_DATA_DIR) + "/tools/expected/" + c.name + ".txt";
    std::string actual = dctl::test::transcript(c.args, dctl::test::run_dctl(c.args));
    if (std::getenv("DCTL_UPDATE_GOLDEN")) {
        std::ofstream(expected_path, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    EXPECT_EQ(vorex::test::read_file(expected_path), actual) << "expected in " << expected_path;
}

INSTANTIATE_TEST_SUITE_P(Dctl, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
