// Working copies of a pattern item that windows and lines keep beside the
// store: a whole copy with table rows of its own, so that a reload of the
// pattern group (which gives the stored item's rows away) leaves it sound.
#pragma once

#include "shared/store_item.h"

// Copies the pattern whole into to, with rows of its own. *owns says
// whether to holds rows an earlier copy gave it: they go back for reuse
// first. *owns is true afterwards.
void copy_pattern_item(sUser* to, bool* owns, sUser* from);
// n + m of the pattern's "Pall_Layers:" (each held to 0..500).
int pattern_layout_count(sUser* pattern);
