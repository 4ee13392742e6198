// TEMPORARY: stand-ins for library functions whose branches have not landed
// yet; removed at the merge.
#pragma once
#include "shared/lang_text_record.h"

struct S0_quick_sort {
  const char* name;
  int record_length;
  void (*read)(long i, void* out);
  void (*write)(long i, void* in);
  double (*compare)(void* a, void* b);
  int check;
  void* work;
  int depth;
  int max_depth;
};
void set_quick_sort(S0_quick_sort* sort);
void quick_sort(long lo, long hi);
int copy_absolute_directory_from_to(const char* from, const char* to);
sLangText toto(const char* group, const char* text);
void toto_one(const char* group, sLangText* t);
