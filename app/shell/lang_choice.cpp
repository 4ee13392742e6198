#include "app/shell/lang_choice.h"

// The names menu comes with the language choice and its warnings.
void add_names_menu() {}
