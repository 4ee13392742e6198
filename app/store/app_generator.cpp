// Reading the generator's option files. A section line is exactly its tag;
// inside a section the tags are searched for anywhere in the line.
#include "app/store/app_generator.h"

#include <cstdio>
#include <cstring>

#include "shared/library_trace.h"

// Parses the tagged option files of an example and a gripper into four global lists. Each reader
// clears its lists, then has one line scanner walk both files and hand it the lines that lie
// inside a section. An option refers to its choice only by the text of its type, matched at lookup
// time, so choices and options can be read in either order, but both should come from the same
// pair of files.
std::vector<sApp_Choice> app_choices;
std::vector<sApp_Option> app_options;
std::vector<sApp_Io> app_inputs;
std::vector<sApp_Io> app_outputs;

namespace {

constexpr int LINE_SIZE = 500;

// The text after open up to close (or to the end of the line when close is
// missing), at most APP_TEXT_SIZE - 1 characters; false when open is absent.
bool tag_text(const std::string& line, const char* open, const char* close, std::string& out) {
  size_t at = line.find(open);
  // out keeps its earlier text here, which lets read_app_options and read_app_ios carry a name
  // over several lines.
  if (at == std::string::npos) return false;
  at += strlen(open);
  size_t end = line.find(close, at);
  if (end == std::string::npos) end = line.find_first_of("\r\n", at);
  if (end == std::string::npos) end = line.size();
  out = line.substr(at, std::min(end - at, size_t(APP_TEXT_SIZE - 1)));
  return true;
}

bool has(const std::string& line, const char* tag) { return line.find(tag) != std::string::npos; }

// Calls step(section, line) for every line inside a section of both files;
// section is the opening tag's name, empty outside every section.
template <typename Step>
void read_sections(const char* example_file, const char* gripper_file, Step step) {
  for (const char* path : {example_file, gripper_file}) {
    if (!path) continue;
    FILE* file = fopen(path, "r");
    if (!file) continue;
    // Declared per file, so a section left open in the example's file does not run on into the
    // gripper's.
    std::string section;
    char buffer[LINE_SIZE];
    while (fgets(buffer, sizeof buffer, file)) {
      std::string line(buffer);
      // Dropping CR and LF makes the tag test work for both line endings; a blank before or after
      // the tag still prevents a match.
      std::string bare = line.substr(0, line.find_first_of("\r\n"));
      if (bare.size() > 2 && bare[0] == '<' && bare.back() == '>') {
        std::string tag = bare.substr(1, bare.size() - 2);
        // Only the tag of the open section closes it: a closing Ios tag inside Ios_per_line goes
        // to step like an ordinary line.
        if (tag[0] == '/' && tag.substr(1) == section) {
          section.clear();
          continue;
        }
        if (tag == "Choices" || tag == "Options" || tag == "Ios" || tag == "Ios_per_line") {
          section = tag;
          continue;
        }
      }
      if (!section.empty()) step(section, line);
    }
    fclose(file);
  }
}

template <typename T>
bool room_in(std::vector<T>& list, const char* name) {
  if (int(list.size()) < APP_LIST_CAPACITY) return true;
  dll_trace_text("List full, left out", name);
  return false;
}

}  // namespace

void read_app_choices(const char* example_file, const char* gripper_file) {
  app_choices.clear();
  // create_app stores a value's position as the option's number, so the order counts: No is 0 and
  // Yes is 1.
  app_choices.push_back({"Yes/No", {"No", "Yes"}});
  app_choices.push_back({"On/Off", {"Off", "On"}});
  read_sections(example_file, gripper_file, [](const std::string& section, const std::string& line) {
    if (section != "Choices") return;
    std::string text;
    if (tag_text(line, "<name>", "</name>", text)) {
      if (room_in(app_choices, text.c_str())) app_choices.push_back({text, {}});
    } else if (tag_text(line, "<maybe>", "</maybe>", text) && !app_choices.empty()) {
      auto& values = app_choices.back().values;
      if (int(values.size()) < APP_CHOICE_VALUES) values.push_back(text);
    }
  });
}

void read_app_options(const char* example_file, const char* gripper_file) {
  app_options.clear();
  std::string name, type, description;
  read_sections(example_file, gripper_file, [&](const std::string& section, const std::string& line) {
    if (section != "Options") return;
    tag_text(line, "<option type=", ">", type);
    tag_text(line, "<name>", "</name>", name);
    tag_text(line, "<description>", "</description>", description);
    // Tested after the three texts, so an option written on a single line is complete when it is
    // stored.
    if (has(line, "</option>")) {
      if (room_in(app_options, name.c_str())) app_options.push_back({name, 0, "", type, description});
      type.clear();
      description.clear();
    }
  });
}

void read_app_ios(const char* example_file, const char* gripper_file, int lines) {
  app_inputs.clear();
  app_outputs.clear();
  std::string name, description;
  read_sections(example_file, gripper_file, [&](const std::string& section, const std::string& line) {
    if (section != "Ios" && section != "Ios_per_line") return;
    auto add = [&](std::vector<sApp_Io>& list) {
      if (section == "Ios") {
        if (room_in(list, name.c_str())) list.push_back({name, 0, description});
      } else {
        // With lines at 2, the name Start becomes Start[0] and Start[1]; with 0 or less nothing is
        // added.
        for (int n = 0; n < lines; ++n)
          if (room_in(list, name.c_str()))
            list.push_back({name + "[" + std::to_string(n) + "]", 0, description});
      }
      description.clear();
    };
    // Tested before this line's own texts, so an entry gets the name and description found on
    // earlier lines.
    if (has(line, "</out>")) add(app_outputs);
    if (has(line, "</in>")) add(app_inputs);
    tag_text(line, "<description>", "</description>", description);
    tag_text(line, "<name>", "</name>", name);
  });
}

// Returns the first match as a pointer into app_choices, so it must not be kept across
// read_app_choices, which rebuilds the vector.
const sApp_Choice* find_app_choice(const std::string& name) {
  for (const auto& choice : app_choices)
    if (choice.name == name) return &choice;
  return nullptr;
}

bool option_has_choice(const std::string& option_name) {
  for (const auto& option : app_options)
    if (option.name == option_name && find_app_choice(option.type)) return true;
  return false;
}

std::vector<std::string> option_choice_values(const std::string& option_name) {
  std::vector<std::string> values;
  // Choices that share one name all contribute their values, in list order, whereas
  // find_app_choice stops at the first.
  for (const auto& option : app_options)
    if (option.name == option_name)
      for (const auto& choice : app_choices)
        if (choice.name == option.type) values.insert(values.end(), choice.values.begin(), choice.values.end());
  return values;
}
