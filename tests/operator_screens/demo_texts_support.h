// The demo's texts as a person reads them: what the texts tests of the
// operator screens share to collect the captions of a page or a window and
// to find the ones that are wrong or cut.
#pragma once

#include <QComboBox>
#include <QRect>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vcl/screen_controls.h"

namespace demo_texts_test {

namespace fs = std::filesystem;

// The tags the language's texts file gives a text for.
std::set<std::string> file_tags(const fs::path& root, const char* language);
// The language's texts file as tag -> text.
std::map<std::string, std::string> file_texts(const fs::path& root, const char* language);
// The language's texts file the demo starts with, as tag -> text.
std::map<std::string, std::string> demo_file_texts(const char* language);
// The lines' titles: the cell's own data ("Line_Title:"), shown as the
// engineer wrote them in any language.
std::set<std::string> line_titles();
bool has_hebrew(const std::string& text);
// The entries of a choice list; a numbered one ("0, Read") also as its name,
// which is the text.
void choice_entries(const QComboBox* box, std::set<std::string>* out);
// Every caption on the screen in the widget, added to out.
void captions_in(QWidget* top, std::set<std::string>* out);
// The captions that a person must never read, each with why.
std::vector<std::string> wrong_captions(const std::set<std::string>& captions,
                                        const std::map<std::string, std::string>& english,
                                        const std::map<std::string, std::string>& hebrew,
                                        const std::set<std::string>& names, const std::set<std::string>& titles);
// The part of the widget that its ancestors up to top let be seen.
QRect seen_part(const QWidget* w, const QWidget* top);
// The labels and buttons in top whose text their control cuts.
std::vector<std::string> cut_texts(QWidget* top);
// Controls of a panel's rows that cover one another.
std::vector<std::string> overlaps(QWidget* top);
// Drop-down lists whose entries do not fit the list's field.
std::vector<std::string> cut_choices(QWidget* top);
// Cells of a grid's first rows wider than their columns.
std::vector<std::string> cut_cells(TStringGrid* grid, int rows, int columns);

// Everything a window shows: its title, its captions (those of each page of
// its page controls too) and what of it is cut, by the checks above and the
// pages' own.
struct WindowSeen {
  std::set<std::string> captions;
  std::set<std::string> names;
  std::set<std::string> cut;
  // What the program writes itself beside the windows' captions: message
  // boxes, the message line, the entries of its windows' choice lists.
  std::set<std::string> fixed;
};

// The names of a component and of everything it owns.
void component_names(const TComponent* c, std::set<std::string>* names);
// Adds what the window shows, on each page of its page controls, to seen.
void look_at(TForm* form, WindowSeen* seen);
// Runs act once the program shows the modal form held by form, then closes
// it as Cancel does.
void when_modal_shown(std::function<TForm*()> form, std::function<void()> act);

}  // namespace demo_texts_test
