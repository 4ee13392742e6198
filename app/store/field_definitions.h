// Building blocks of the field definitions (sTitles) that the subsystems
// above the store give their groups at start-up: texts, numbers, links,
// option lists, tables and repeated fields.
#pragma once

#include "app/store/store_groups.h"
#include "shared/store_item.h"

namespace field_definitions {

constexpr sTitles field(const char* key, const char* caption, const char* hint, int type,
                        void* options, int count) {
  return sTitles{key, caption ? caption : key, hint, nullptr, type, 0, options, count};
}
constexpr sTitles text(const char* key, const char* hint = nullptr, const char* caption = nullptr) {
  return field(key, caption, hint, 0, nullptr, 0);
}
constexpr sTitles integer(const char* key, const char* hint = nullptr,
                          const char* caption = nullptr) {
  return field(key, caption, hint, TYPE_INTEGER, nullptr, 0);
}
constexpr sTitles real(const char* key, const char* hint = nullptr) {
  return field(key, nullptr, hint, TYPE_REAL, nullptr, 0);
}
constexpr sTitles colour(const char* key, const char* hint = nullptr) {
  return field(key, nullptr, hint, TYPE_COLOUR, nullptr, 0);
}
constexpr sTitles link(const char* key, int group, const char* caption = nullptr,
                       const char* hint = nullptr) {
  return field(key, caption, hint, TYPE_LINK, nullptr, group);
}
// A field whose shared option list is linked in by its key at start-up.
constexpr sTitles linked_options(const char* key, const char* hint = nullptr) {
  return field(key, nullptr, hint, TYPE_OPTIONS, nullptr, 0);
}
template <int N>
constexpr sTitles options(const char* key, sLangText (&list)[N], const char* hint = nullptr) {
  return field(key, nullptr, hint, TYPE_OPTIONS, list, N);
}
// Stored as "%d, %s": the option's number and its text.
template <int N>
constexpr sTitles numbered(const char* key, sLangText (&list)[N], const char* hint = nullptr) {
  return field(key, nullptr, hint, TYPE_OPTIONS | TYPE_NUMBERED_OPTIONS, list, N);
}
// A column whose choices the group's callback supplies.
constexpr sTitles dynamic(const char* key, const char* hint = nullptr) {
  return field(key, nullptr, hint, TYPE_RUNTIME_CHOICE, nullptr, 0);
}
template <int N>
constexpr sTitles table(const char* key, sTitles (&columns)[N], const char* hint = nullptr,
                        const char* caption = nullptr) {
  return field(key, caption, hint, TYPE_TABLE, columns, N);
}
// The definition with a repeat rule ("Lines: #": one slot per count).
constexpr sTitles repeated(sTitles definition, sRepeat_Rule* rule) {
  definition.repeat = rule;
  return definition;
}

// Group `number` takes the fields as its definitions (nothing for a group
// number outside the table).
template <int N>
void give_group_fields(int number, sTitles (&fields)[N]) {
  sAny_Group* group = store_group(number);
  if (group == nullptr) return;
  group->fields = fields;
  group->field_count = N;
}

}  // namespace field_definitions

// An option of a list defined with its fields: tag and text alike.
#define FIELD_OPTION(t) {t, t, nullptr, nullptr, 0, {}}
