// Under the leak sanitizer: the store never frees table rows and sub-tables
// (whole copies of an item share them), fontconfig keeps its cache for the
// life of the process, and the C++ runtime keeps small tables of its own.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:init_s1p_buffers\nleak:fill_item_branch\nleak:fill_root_branch\n"
         "leak:libfontconfig.so\nleak:libstdc++.so\n";
}
