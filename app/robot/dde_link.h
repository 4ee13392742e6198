// The system's side of the DDE exchange with the external vision program:
// requests are published on the output item DdeServerItem1 as runs of
// "[name:value]" items followed by the request counter "[n]", and replies
// are taken from the input item DdeServerItem2, which the vision program
// pokes. A reply counts when the input changes, or when the vision program
// pokes again after a new request, even with the text of its previous reply.
#pragma once

constexpr int DDE_TEXT_SIZE = 900;      // texts of the input, at most 899 characters
constexpr int DDE_ITEM_MAX = 150;       // one "[name:value]" item, brackets included
constexpr int DDE_PUBLISH_MAX = 1000;   // a request with its counter

extern char dde_pending_text[DDE_PUBLISH_MAX];
// The last reply received; emptied by every publication.
extern char dde_input_text[DDE_TEXT_SIZE];
// The counter the next publication carries.
extern long dde_output_counter;

void clear_dde_item_text();
void add_dde_item_text(const char* name, const char* value);
void dde_output_text(const char* request);
void poll_dde_input();
